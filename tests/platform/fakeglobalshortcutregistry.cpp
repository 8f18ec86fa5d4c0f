/*
 * Settles shortcut statuses from the taken list and the chord's own usability, without a display.
 * entriesChanged() writes a status for each entry, and press() goes by that status to decide
 * whether released is emitted.
 */
#include "platform/fakeglobalshortcutregistry.h"

namespace velmora {

bool FakeGlobalShortcutRegistry::press(const QString &name) {
    if (status(name) != Status::Active)
        return false;
    emit released(name);
    return true;
}

GlobalShortcutRegistry::Status FakeGlobalShortcutRegistry::probe(const KeyChord &chord) {
    if (!chord.isUsable())
        return Status::Unsupported;
    return taken.contains(chord) ? Status::Taken : Status::Active;
}

void FakeGlobalShortcutRegistry::entriesChanged() {
    ++changes;
    const QHash<QString, Entry> all = entries();
    for (auto it = all.begin(); it != all.end(); ++it) {
        Status status = Status::Off;
        // A disabled entry stays Off even when its chord is in taken.
        if (it->enabled && it->chord) {
            if (!it->chord->isUsable())
                status = Status::Unsupported;
            else if (taken.contains(*it->chord))
                status = Status::Taken;
            else
                status = Status::Active;
        }
        setStatus(it.key(), status);
    }
}

} // namespace velmora
