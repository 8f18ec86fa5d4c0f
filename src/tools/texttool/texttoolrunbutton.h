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
    // The titles are asked for again whenever the in-app language changes.
    TextToolRunButton(TextToolSession &session, TextModelReadiness &model, std::function<QString()> startTitle,
                      std::function<QString()> stopTitle, QWidget *parent = nullptr);

    static QString keyHint();
    QShortcut *shortcut() const { return m_shortcut; }

    // Re-reads the session and the model.
    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    void act();

    TextToolSession &m_session;
    TextModelReadiness &m_model;
    std::function<QString()> m_startTitle;
    std::function<QString()> m_stopTitle;
    QShortcut *m_shortcut;
};

} // namespace velmora
