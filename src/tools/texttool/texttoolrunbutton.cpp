/*
 * Drives one button that both starts and stops a run, through the callbacks in Control, so it
 * works with a TextToolSession or another kind of session. Changes of the session, the model or
 * the language lead to refresh(), which works out title, symbol and enabling anew. Clicks and both
 * shortcuts end in act(). The button stores no running flag of its own.
 */
#include "tools/texttool/texttoolrunbutton.h"

#include "tools/texttool/texttoolsession.h"
#include "workspace/textmodelreadiness.h"

#include <QEvent>
#include <QShortcut>

namespace velmora {

// The callbacks hold the session by reference, so it must outlive the button. Only running and
// text changes are watched: a change in a tool's own mayStart() condition shows at the next
// refresh().
TextToolRunButton::Control TextToolRunButton::controlOf(TextToolSession &session) {
    Control control;
    control.running = [&session] { return session.isRunning(); };
    control.canStart = [&session] { return session.canStart(); };
    control.start = [&session] { session.start(); };
    control.stop = [&session] { session.stop(); };
    control.watch = [&session](QObject *context, std::function<void()> refresh) {
        QObject::connect(&session, &TextToolSession::runningChanged, context, refresh);
        QObject::connect(&session, &TextToolSession::textChanged, context, refresh);
    };
    return control;
}

TextToolRunButton::TextToolRunButton(TextToolSession &session, TextModelReadiness &model,
                                     std::function<QString()> startTitle, std::function<QString()> stopTitle,
                                     QWidget *parent)
    : TextToolRunButton(controlOf(session), model, std::move(startTitle), std::move(stopTitle), parent) {}

TextToolRunButton::TextToolRunButton(Control control, TextModelReadiness &model, std::function<QString()> startTitle,
                                     std::function<QString()> stopTitle, QWidget *parent)
    : Button(QString(), QString(), PrimaryButtonStyle{false, keyHint()}, parent), m_control(std::move(control)),
      m_model(model), m_startTitle(std::move(startTitle)), m_stopTitle(std::move(stopTitle)),
      m_shortcut(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_shortcut->setContext(Qt::WindowShortcut);
    // The keypad's Enter acts the same.
    auto *enter = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    enter->setContext(Qt::WindowShortcut);
    connect(this, &QAbstractButton::clicked, this, &TextToolRunButton::act);
    // act() does not look at whether the button is enabled, so the key handler does, which holds
    // the keys to the same rule as a click.
    for (QShortcut *key : {m_shortcut, enter}) {
        connect(key, &QShortcut::activated, this, [this] {
            if (isEnabled())
                act();
        });
    }
    m_control.watch(this, [this] { refresh(); });
    connect(&model, &TextModelReadiness::changed, this, &TextToolRunButton::refresh);
    refresh();
}

// Static because the constructor calls it while the base is still being built. It is display text
// only: the real keys are set in the constructor and must be changed along with it.
QString TextToolRunButton::keyHint() {
    return QStringLiteral("Ctrl+\u21A9");
}

void TextToolRunButton::refresh() {
    // Called on every keystroke: only real changes reach the button.
    const bool running = m_control.running();
    const QString title = running ? m_stopTitle() : m_startTitle();
    if (title != text())
        setText(title);
    const QString symbolName = running ? QStringLiteral("stop.fill") : QString();
    if (symbolName != symbol())
        setSymbol(symbolName);
    // canStart() is false during a run, so running is asked separately; otherwise Stop would be
    // disabled. A model that stops being ready mid-run does not block stopping either.
    const bool enabled = running || (m_control.canStart() && m_model.isReady());
    if (enabled != isEnabled())
        setEnabled(enabled);
}

void TextToolRunButton::act() {
    // Running is read at the press. A TextToolSession still counts as running until its record
    // attempt is over, so a second press before then cancels again and starts nothing.
    if (m_control.running())
        m_control.stop();
    else
        m_control.start();
}

void TextToolRunButton::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        refresh();
    Button::changeEvent(event);
}

} // namespace velmora
