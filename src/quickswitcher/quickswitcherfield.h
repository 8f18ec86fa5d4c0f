#pragma once

#include <QLineEdit>

namespace velmora {

// The quick switcher's search field: a bare one-line field (no frame, no background, no focus
// ring) in the reading style that turns the keys the switcher needs into requests and leaves
// every other key its editing meaning. Up and Down always move the selection; Left and Right
// change the chip only at the very ends of the text (or in an empty field) with nothing
// selected; Tab and Shift+Tab change the chip and never move the focus; Return opens; Escape
// closes. While an input method composes (a preedit is showing) every key is the input
// method's. The field takes the focus one event-loop turn after it is shown.
class QuickSwitcherField : public QLineEdit {
    Q_OBJECT
public:
    explicit QuickSwitcherField(QWidget *parent = nullptr);

    // Shown greyed while the field is empty; also the field's accessible name.
    void setPlaceholder(const QString &placeholder);
    // Whether an input method shows uncommitted text.
    bool isComposing() const { return m_composing; }

signals:
    void moveRequested(int step);
    void cycleRequested(int step);
    void openRequested();
    void closeRequested();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Whether the key was one of the switcher's and is handled.
    bool handleKey(const QKeyEvent *event);
    void applyLook();

    bool m_composing = false;
};

} // namespace velmora
