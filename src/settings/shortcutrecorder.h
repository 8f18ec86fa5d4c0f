#pragma once

#include "settings/shortcutbutton.h"

#include <QWidget>

class QAbstractButton;

namespace velmora {

// A shortcut row's control: the recording pill and, while it does not record and the owner
// allows it, a small clear button inside its trailing end that asks for the default key.
class ShortcutRecorder : public QWidget {
    Q_OBJECT
public:
    // label names what is recorded (the pill's accessible name); isToggle: the default is the fn
    // tap (else Escape).
    ShortcutRecorder(const QString &label, const KeyCapture &keys, bool isToggle, ShortcutButton::Callbacks callbacks,
                     QWidget *parent = nullptr);
    // Ends a recording while the recorder still stands, after telling its owner.
    ~ShortcutRecorder() override;

    void setLabel(const QString &label);
    void setValue(const std::optional<QString> &value) { m_button->setValue(value); }
    void setConflict(bool conflict) { m_button->setConflict(conflict); }
    void setCanClear(bool canClear);

    ShortcutButton *button() const { return m_button; }
    QAbstractButton *clearButton() const { return m_clear; }

    QSize sizeHint() const override { return m_button->sizeHint(); }
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The recorder is going away: from now on its owner must not reach it or its row.
    void tearingDown();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    ShortcutButton *m_button;
    QAbstractButton *m_clear;
    bool m_canClear = false;
};

} // namespace velmora
