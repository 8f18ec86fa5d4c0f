#pragma once

#include "ui/button.h"

#include <functional>

class QShortcut;

namespace velmora {

class TextModelReadiness;
class TextToolSession;

// A text tool's main button: starts a run, or stops the running one. Enabled while a run can be
// stopped, or when the session can start and the writing model is ready. Ctrl+Return anywhere in
// the window does what a click does, under the same enabling.
class TextToolRunButton : public Button {
    Q_OBJECT
public:
    // What the button asks of a tool whose session is not a TextToolSession.
    struct Control {
        std::function<bool()> running;
        std::function<bool()> canStart;
        std::function<void()> start;
        std::function<void()> stop;
        // Calls refresh (in the button's context) whenever running or canStart may have changed.
        std::function<void(QObject *context, std::function<void()> refresh)> watch;
    };

    // The titles are asked for again whenever the in-app language changes.
    TextToolRunButton(TextToolSession &session, TextModelReadiness &model, std::function<QString()> startTitle,
                      std::function<QString()> stopTitle, QWidget *parent = nullptr);
    TextToolRunButton(Control control, TextModelReadiness &model, std::function<QString()> startTitle,
                      std::function<QString()> stopTitle, QWidget *parent = nullptr);

    static QString keyHint();
    QShortcut *shortcut() const { return m_shortcut; }

    // Re-reads the session and the model.
    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    void act();

    static Control controlOf(TextToolSession &session);

    Control m_control;
    TextModelReadiness &m_model;
    std::function<QString()> m_startTitle;
    std::function<QString()> m_stopTitle;
    QShortcut *m_shortcut;
};

} // namespace velmora
