/*
 * Turns a Qt key event into a virtual key, from the native scan code if there is one and otherwise
 * from the Qt key.
 */
#include "platform/fakekeycapture.h"

#include "platform/virtualkeys.h"

#include <QKeyEvent>

namespace velmora {

std::optional<int> FakeKeyCapture::virtualKey(const QKeyEvent &event) const {
    if (event.nativeScanCode() != 0)
        return VirtualKeys::virtualKey(event.nativeScanCode());
    switch (event.key()) {
    case Qt::Key_Return: return VirtualKeys::kReturn;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own.
    case Qt::Key_Backtab: return VirtualKeys::kTab;
    case Qt::Key_Space: return VirtualKeys::kSpace;
    case Qt::Key_Backspace: return VirtualKeys::kDelete;
    case Qt::Key_Escape: return VirtualKeys::kEscape;
    default: break;
    }
    // Qt numbers letters by their capitals (Key_D is 0x44), so they are lowered for the
    // comparison.
    const QChar typed = QChar(event.key()).toLower();
    for (int key = 0; key < 0x80; ++key) {
        if (VirtualKeys::usCharacter(key) == typed)
            return key;
    }
    return std::nullopt;
}

} // namespace velmora
