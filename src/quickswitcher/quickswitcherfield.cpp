/*
 * A line edit that keeps the focus while its keys drive a result list. Key presses reach
 * handleKey() through keyPressEvent(), or earlier through event() for Tab; it either emits a
 * request signal and takes the key, or leaves it to QLineEdit. The field does not act on the list
 * itself.
 */
#include "quickswitcher/quickswitcherfield.h"

#include "ui/environment.h"
#include "ui/typography.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTimer>

namespace velmora {

QuickSwitcherField::QuickSwitcherField(QWidget *parent) : QLineEdit(parent) {
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAutoFillBackground(false);
    applyLook();
}

void QuickSwitcherField::setPlaceholder(const QString &placeholder) {
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
}

bool QuickSwitcherField::event(QEvent *event) {
    // Tab and Shift+Tab would move the focus before keyPressEvent ever saw them.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A Tab that handleKey() refuses, as during composition, goes on to QLineEdit.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && handleKey(key)) {
            key->accept();
            return true;
        }
    }
    if (Environment::isChange(event))
        applyLook();
    return QLineEdit::event(event);
}

void QuickSwitcherField::keyPressEvent(QKeyEvent *event) {
    if (handleKey(event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool QuickSwitcherField::handleKey(const QKeyEvent *event) {
    // While an input method composes, arrows, Return and Escape belong to it, for instance to
    // choose a candidate.
    if (m_composing)
        return false;
    // Only the bare keys: Shift, Ctrl or Alt with an arrow keep their editing meaning.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // The keypad flag is masked out above, so arrows that carry it still count as bare.
    const bool bare = modifiers == Qt::NoModifier;
    const qsizetype length = text().size();
    const bool caretOnly = !hasSelectedText();
    switch (event->key()) {
    case Qt::Key_Up:
        if (!bare)
            return false;
        emit moveRequested(-1);
        return true;
    case Qt::Key_Down:
        if (!bare)
            return false;
        emit moveRequested(+1);
        return true;
    case Qt::Key_Left:
        if (!bare || !(length == 0 || (caretOnly && cursorPosition() == 0)))
            return false;
        emit cycleRequested(-1);
        return true;
    case Qt::Key_Right:
        // Right changes the chip just where the caret can go no further: in a text of 4 characters
        // at position 4 without a selection, while at 3 it moves the caret.
        if (!bare || !(length == 0 || (caretOnly && cursorPosition() == length)))
            return false;
        emit cycleRequested(+1);
        return true;
    case Qt::Key_Tab:
        if (!bare)
            return false;
        emit cycleRequested(+1);
        return true;
    // Not held to bare keys, because Shift is part of Shift+Tab.
    case Qt::Key_Backtab: emit cycleRequested(-1); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: emit openRequested(); return true;
    case Qt::Key_Escape: emit closeRequested(); return true;
    default: return false;
    }
}

void QuickSwitcherField::inputMethodEvent(QInputMethodEvent *event) {
    // Set before the base class handles the event, so signals sent from there find the flag
    // current. A commit with no preedit text clears it.
    m_composing = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
}

void QuickSwitcherField::showEvent(QShowEvent *event) {
    QLineEdit::showEvent(event);
    // After the panel around it has been laid out and shown.
    QTimer::singleShot(0, this, [this] {
        // The panel may have been hidden again before the timer fires.
        if (window() && isVisible())
            setFocus(Qt::OtherFocusReason);
    });
}

void QuickSwitcherField::applyLook() {
    setFont(fontFor(Typography::Reading, Environment::textSize(this)));
    QPalette look = palette();
    look.setColor(QPalette::Text, Environment::color(this, ColorName::TextPrimary));
    look.setColor(QPalette::PlaceholderText, Environment::color(this, ColorName::TextTertiary));
    look.setColor(QPalette::Base, Qt::transparent);
    setPalette(look);
}

} // namespace velmora
