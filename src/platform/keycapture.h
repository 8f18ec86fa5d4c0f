#pragma once

// A key event of Velmora's own window in the numbering of the global shortcuts: a shortcut
// recorded in the window must name the key the registry grabs, whatever the layout prints on it.

#include <QtCore/qnamespace.h>

#include <optional>

class QKeyEvent;

namespace velmora {
struct KeyChord;
}

namespace velmora {

class KeyCapture {
public:
    virtual ~KeyCapture() = default;

    // The virtual key (virtualkeys.h) of a key press or release; none for a key outside the
    // table. Right Ctrl is the fn key.
    virtual std::optional<int> virtualKey(const QKeyEvent &event) const = 0;

    // The chord modifiers of an event's: Ctrl is command, Alt option, Meta control.
    static int carbonModifiers(Qt::KeyboardModifiers modifiers);
    // The keys Qt names a chord by on a US layout (what the window's own shortcuts are written
    // in); none for a key Qt names otherwise.
    static std::optional<QKeyCombination> qtKeys(const KeyChord &chord);
};

// Reads the X11 key code an X11 window's key event carries as its native scan code.
class X11KeyCapture : public KeyCapture {
public:
    std::optional<int> virtualKey(const QKeyEvent &event) const override;
};

} // namespace velmora
