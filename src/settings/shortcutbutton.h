#pragma once

#include "platform/keychord.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <optional>

namespace velmora {

class KeyCapture;
class Overhang;

// The pill that shows a global shortcut and records a new one. A click, or Return or Space,
// starts recording; while it records the button takes every key before the window's shortcuts
// and menus, and reports a chord, a bare tap of the fn stand-in (Right Ctrl) or Escape through
// its callbacks. It stores nothing: record() answers whether its owner took the input. A click
// elsewhere, Tab, focus loss or the window's deactivation ends a recording, so the owner's
// editing flag always returns to false.
class ShortcutButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Callbacks {
        // True when recording starts, false when it ends, whatever ends it.
        std::function<void(bool)> editing;
        // A chord to use, or none to ask for the default key; true when the owner took it.
        std::function<bool(std::optional<KeyChord>)> record;
        // Something that can never be a shortcut was pressed; recording goes on.
        std::function<void()> reject;
    };

    ShortcutButton(const KeyCapture &keys, bool isToggle, Callbacks callbacks, QWidget *parent = nullptr);
    ~ShortcutButton() override;

    // The text shown when not recording: the shortcut, or none for the placeholder.
    void setValue(const std::optional<QString> &value);
    // The owner's last attempt here was refused: the border shows it once recording ends.
    void setConflict(bool conflict);

    bool isRecording() const { return m_recording; }
    bool isWaitingForKeyUp() const { return m_waitingForKeyUp; }
    // What the pill shows now.
    QString shownText() const;
    // The pill's size at the environment's text size: 132 by 24 up to 192 by 36.
    QSize sizeHint() const override;
    // The focus ring, drawn just outside the pill (where the row leaves it room) while the pill
    // records or has the keyboard's focus.
    QWidget *focusRing() const;
    QSize minimumSizeHint() const override { return sizeHint(); }

    void begin();
    void endRecording();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void recordedKey(QKeyEvent *event);
    void refresh();
    void placeRing();

    Overhang *m_ring;
    const KeyCapture &m_keys;
    bool m_isToggle;
    Callbacks m_callbacks;
    std::optional<QString> m_value;
    bool m_conflict = false;
    bool m_recording = false;
    bool m_waitingForKeyUp = false;
    bool m_focusRing = false;
    // The fn stand-in's tap: held, with no other modifier or key since its press.
    bool m_globeDown = false;
    bool m_globeBare = false;
    quint32 m_keyDowns = 0;
    quint32 m_keyDownsAtGlobe = 0;
};

} // namespace velmora
