#pragma once

#include "platform/globalshortcutregistry.h"

namespace velmora {

// A registry without a display: chords the test marks as taken fail, the others work, and the
// test presses them.
class FakeGlobalShortcutRegistry : public GlobalShortcutRegistry {
    Q_OBJECT
public:
    using GlobalShortcutRegistry::GlobalShortcutRegistry;

    // Releases the name's chord as a person would; false when it is not active.
    bool press(const QString &name);
    Status probe(const KeyChord &chord) override;
    // The chords other programs hold.
    QList<KeyChord> taken;
    int changes = 0;

protected:
    void entriesChanged() override;
};

} // namespace velmora
