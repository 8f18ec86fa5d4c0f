/*
 * Translates between Qt's key events and the chord numbering that KeyChord stores. An event is
 * taken in two halves: carbonModifiers turns its modifiers into mask bits, and virtualKey turns
 * its native scan code into a virtual key. qtKeys goes the other way, from a stored chord to a Qt
 * combination.
 */
#include "platform/keycapture.h"

#include "platform/keychord.h"
#include "platform/virtualkeys.h"

#include <QKeyEvent>

namespace velmora {

// Modifiers without a chord bit, such as the keypad one, are dropped, and fn is never set.
// Ctrl+Shift gives 0x100 | 0x200 = 0x300.
int KeyCapture::carbonModifiers(Qt::KeyboardModifiers modifiers) {
    int carbon = 0;
    if (modifiers & Qt::ControlModifier)
        carbon |= KeyChord::kCommand;
    if (modifiers & Qt::ShiftModifier)
        carbon |= KeyChord::kShift;
    if (modifiers & Qt::AltModifier)
        carbon |= KeyChord::kOption;
    if (modifiers & Qt::MetaModifier)
        carbon |= KeyChord::kControl;
    return carbon;
}

// The inverse of carbonModifiers for its four bits. The fn bit has no Qt modifier, so a chord with
// it gives the same keys as one without.
std::optional<QKeyCombination> KeyCapture::qtKeys(const KeyChord &chord) {
    Qt::KeyboardModifiers modifiers;
    if (chord.carbonModifiers & KeyChord::kCommand)
        modifiers |= Qt::ControlModifier;
    if (chord.carbonModifiers & KeyChord::kShift)
        modifiers |= Qt::ShiftModifier;
    if (chord.carbonModifiers & KeyChord::kOption)
        modifiers |= Qt::AltModifier;
    if (chord.carbonModifiers & KeyChord::kControl)
        modifiers |= Qt::MetaModifier;
    std::optional<Qt::Key> key;
    switch (chord.carbonKeyCode) {
    case VirtualKeys::kReturn: key = Qt::Key_Return; break;
    case VirtualKeys::kTab: key = Qt::Key_Tab; break;
    case VirtualKeys::kSpace: key = Qt::Key_Space; break;
    case VirtualKeys::kDelete: key = Qt::Key_Backspace; break;
    case VirtualKeys::kEscape: key = Qt::Key_Escape; break;
    default:
        // Qt's key of a character is its upper-case code.
        if (const std::optional<QChar> character = VirtualKeys::usCharacter(chord.carbonKeyCode))
            key = Qt::Key(character->toUpper().unicode());
        else if (const std::optional<QString> text = VirtualKeys::fixedText(chord.carbonKeyCode);
                 text && text->size() > 1 && text->startsWith(QLatin1Char('F'))) {
            // "F5" gives n = 5 and so Key_F1 + 4, which is Key_F5. Text without a number after the
            // F leaves the key unset.
            bool number = false;
            const int n = QStringView(*text).mid(1).toInt(&number);
            if (number)
                key = Qt::Key(Qt::Key_F1 + n - 1);
        }
    }
    if (!key)
        return std::nullopt;
    return QKeyCombination(modifiers, *key);
}

std::optional<int> X11KeyCapture::virtualKey(const QKeyEvent &event) const {
    // Qt reports 0 when an event carries no native scan code.
    if (event.nativeScanCode() == 0)
        return std::nullopt;
    return VirtualKeys::virtualKey(event.nativeScanCode());
}

} // namespace velmora
