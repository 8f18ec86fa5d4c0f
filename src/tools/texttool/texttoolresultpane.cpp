/*
 * Turns a text session's state into what the pane shows. A change signal from the session leads to
 * refresh(), which reads the session again and sets the result view, stage, notes, count, Copy and
 * Send to together. An edit in the view goes to the session first and comes back as a refresh,
 * while a finished measurement calls showCount() alone. m_stage remembers the stage last shown, so
 * a refresh without a stage change leaves the stack alone.
 */
#include "tools/texttool/texttoolresultpane.h"

#include "tools/texttool/texttoolsession.h"
#include "ui/buttonstyle.h"
#include "ui/copybutton.h"
#include "ui/resulttextview.h"
#include "ui/stageentrance.h"
#include "workspace/selectionsendto.h"
#include "workspace/sendtobutton.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStackedWidget>

namespace velmora {

// The WorkspacePane constructor needs these widgets before a member here can hold them, so they
// are made first and passed through the private constructor to both the base and the members.
TextToolResultPane::Parts TextToolResultPane::makeParts(ToolHandoff &handoff) {
    Parts parts;
    parts.stages = new QStackedWidget;
    parts.copy = new CopyButton(true);
    parts.copy->setButtonStyle(PaneButtonStyle{});
    parts.sendTo = new SendToButton(handoff);
    return parts;
}

TextToolResultPane::TextToolResultPane(Description description, TextToolSession &session, ToolHandoff &handoff,
                                       QWidget *parent)
    : TextToolResultPane(makeParts(handoff), std::move(description), session, handoff, parent) {}

// The base is built before the members, so description.title is still readable there.
// m_description is initialised first among the members and the later ones must read it, because
// the parameter has been moved from by then.
TextToolResultPane::TextToolResultPane(Parts parts, Description description, TextToolSession &session,
                                       ToolHandoff &handoff, QWidget *parent)
    : WorkspacePane(description.title, parts.stages, {parts.copy, parts.sendTo}, parent),
      m_description(std::move(description)), m_session(session), m_stages(parts.stages),
      m_resultView(new ResultTextView), m_copy(parts.copy), m_sendTo(parts.sendTo),
      m_entrance(new StageEntrance(parts.stages)),
      m_resultCount(new TextCount(this, m_description.measure ? m_description.measure : &measureLength)) {
    m_resultView->setInset(QSizeF(16, 16));
    m_resultView->setCentered(false);
    m_resultView->setBulletSpacing(8);
    m_resultView->setSendTo(SelectionSendTo::menuProvider(handoff, m_description.tool));
    connect(m_resultView, &ResultTextView::edited, this, [this](const QString &text) { m_session.editResult(text); });
    connect(m_resultCount, &TextCount::counted, this, &TextToolResultPane::showCount);
    // In the order of Stage.
    m_stages->addWidget(m_description.empty);
    if (m_description.failed)
        m_stages->addWidget(m_description.failed);
    m_stages->addWidget(m_resultView);

    for (auto signal : {&TextToolSession::resultChanged, &TextToolSession::runningChanged,
                        &TextToolSession::editedChanged, &TextToolSession::failedChanged, &TextToolSession::cutChanged})
        connect(&session, signal, this, &TextToolResultPane::refresh);
    // Copy and Send to take the source with the result.
    connect(&session, &TextToolSession::textChanged, this, &TextToolResultPane::refresh);
    // Set directly, so the refresh below finds the stage unchanged and a pane opened on an
    // existing result plays no entrance.
    m_stage = stage(session);
    m_stages->setCurrentWidget(stageView(m_stage));
    retranslate();
}

QWidget *TextToolResultPane::stageView(Stage stage) const {
    switch (stage) {
    case Stage::Empty: return m_description.empty;
    case Stage::Failed: return m_description.failed ? m_description.failed : m_description.empty;
    case Stage::Text: return m_resultView;
    }
    return m_description.empty;
}

bool TextToolResultPane::hasResult(const TextToolSession &session) {
    return !session.result().isEmpty() && !session.isRunning();
}

// Text wins over failure: a run that fails after writing "Hel" stays on Text, one that fails with
// nothing goes to Failed, and one the user stops with nothing goes to Empty, as the session does
// not mark it failed.
TextToolResultPane::Stage TextToolResultPane::stage(const TextToolSession &session) {
    if (session.isRunning() || !session.result().isEmpty())
        return Stage::Text;
    if (session.isFailed())
        return Stage::Failed;
    return Stage::Empty;
}

QString TextToolResultPane::tooLongText() {
    return QCoreApplication::translate(
        "TextTool", "The text is too long for the writing model. Shorten it or split it into parts, then try again.",
        "Result pane after a run failed because the writing model cannot take a text that long");
}

QString TextToolResultPane::pastAnyAnswerText() {
    return QCoreApplication::translate(
        "TextTool", "The writing model's answer ran past any answer's length and was cut.",
        "Result pane note when the writing model went on past any real answer's length and its text was cut there");
}

// isCutPastAnyAnswer() implies isCut(), so the narrower case is asked first. A cut result that was
// then edited gets two notes, the cut first. Unlike runningNote, cutNote and editedNote must be
// set, since calling an empty std::function throws.
QStringList TextToolResultPane::notes(const TextToolSession &session) const {
    if (session.isRunning())
        return m_description.runningNote ? QStringList{m_description.runningNote()} : QStringList();
    if (!hasResult(session))
        return {};
    QStringList notes;
    // A result a timeout or the token limit cut off must not pass for a finished one.
    if (session.isCutPastAnyAnswer())
        notes.append(pastAnyAnswerText());
    else if (session.isCut())
        notes.append(m_description.cutNote());
    if (session.isEdited())
        notes.append(m_description.editedNote());
    return notes;
}

void TextToolResultPane::showStage(Stage stage) {
    // A streaming run refreshes as its text grows; without this return the entrance would start
    // again with each change.
    if (stage == m_stage)
        return;
    m_stage = stage;
    if (m_description.animated)
        m_entrance->show(stageView(stage));
    else
        m_stages->setCurrentWidget(stageView(stage));
}

void TextToolResultPane::refresh() {
    const bool running = m_session.isRunning();
    const bool done = hasResult(m_session);
    // The view is filled before showStage(), so the stage comes up with its text already in place.
    // In the other stages it is emptied and keeps no earlier result.
    if (stage(m_session) == Stage::Text)
        m_resultView->setResult(m_session.result(), running);
    else
        m_resultView->setResult(QString(), false);
    showStage(stage(m_session));

    setNotes(notes(m_session));
    // The same result is measured once, however often the session changes around it.
    if (done && m_description.measure)
        m_resultCount->count(m_session.result(),
                             m_description.countLanguage ? m_description.countLanguage(m_session) : std::nullopt);
    showCount();
    m_copy->setCopyText(done ? std::optional(m_session.result()) : std::nullopt);
    if (done) {
        SendableText content;
        content.text = m_session.result();
        content.original = m_session.text();
        content.fileName = m_description.fileName();
        content.from = m_description.tool;
        content.allowsNewNote = true;
        content.allowsFiles = true;
        m_sendTo->setContent(content);
    } else {
        m_sendTo->setContent(std::nullopt);
    }
    emit refreshed();
}

void TextToolResultPane::showCount() {
    // The pane does not clear the counter when a result goes away, so its length is passed on only
    // for a finished result. Otherwise a new run could show the previous one's figure.
    setCount(m_description.count(m_session, hasResult(m_session) ? m_resultCount->length() : std::nullopt));
}

void TextToolResultPane::retranslate() {
    refresh();
}

void TextToolResultPane::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    WorkspacePane::changeEvent(event);
}

} // namespace velmora
