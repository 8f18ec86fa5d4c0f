#include "tools/summarize/summarizetextpane.h"

#include "tools/summarize/summarizebutton.h"
#include "tools/summarize/summarizesession.h"
#include "tools/summarize/summaryprompt.h"
#include "tools/texttool/textsourceeditor.h"
#include "tools/texttool/texttoolcount.h"
#include "ui/button.h"
#include "ui/styledlabel.h"
#include "workspace/selectionsendto.h"

#include <QCoreApplication>
#include <QEvent>

namespace velmora {

namespace {

// Translates with the "Summarize" table; being a class, it lets lupdate see which table.
struct SummarizeTr {
    Q_DECLARE_TR_FUNCTIONS(Summarize)
};

} // namespace

SummarizeTextPane::Parts SummarizeTextPane::makeParts(SummarizeSession &session, TextModelReadiness &model) {
    Parts parts;
    parts.title = new StyledLabel(QString(), Typography::BodyEmphasis);
    parts.editor = new TextSourceEditor;
    parts.clear = new Button(QString(), QStringLiteral("xmark"), PaneButtonStyle{});
    parts.run = new SummarizeButton(session, model);
    return parts;
}

SummarizeTextPane::SummarizeTextPane(SummarizeSession &session, TextModelReadiness &model, ToolHandoff &handoff,
                                     QWidget *parent)
    : SummarizeTextPane(makeParts(session, model), session, handoff, parent) {}

SummarizeTextPane::SummarizeTextPane(Parts parts, SummarizeSession &session, ToolHandoff &handoff, QWidget *parent)
    : WorkspacePane(parts.title, parts.editor, {parts.clear, parts.run}, parent), m_parts(parts), m_session(session) {
    SelectionSendTo::attach(m_parts.editor, handoff, WorkspaceTool::Summarize);
    // The editor stays editable during a run: the text of the next run may be on its way.
    connect(m_parts.editor, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_parts.editor->toPlainText();
        if (text != m_session.text())
            m_session.setText(text);
    });
    connect(m_parts.clear, &QAbstractButton::clicked, this, &SummarizeTextPane::clear);
    connect(&session, &SummarizeSession::textChanged, this, &SummarizeTextPane::refreshText);
    for (auto signal : {&SummarizeSession::resultChanged, &SummarizeSession::runningChanged})
        connect(&session, signal, this, &SummarizeTextPane::refreshClear);
    connect(&session, &SummarizeSession::saveNoteChanged, this, &SummarizeTextPane::refreshNotes);
    retranslate();
}

std::optional<QString> SummarizeTextPane::countNote(qint64 characters) {
    return TextToolCount::note(
        characters, SummaryPrompt::kMaxCharacters,
        [](int n) { return SummarizeTr::tr("%Ln characters", "Character count of the text", n); },
        [](const QString &count, const QString &limit) {
            return SummarizeTr::tr("%1 / %2 characters",
                                   "Character count near or over the limit; Summarize is disabled over it")
                .arg(count, limit);
        });
}

std::optional<QString> SummarizeTextPane::storageNote(const SummarizeSession &session) {
    return session.saveNote();
}

void SummarizeTextPane::clear() {
    m_session.clear();
}

void SummarizeTextPane::refreshText() {
    const QString &text = m_session.text();
    if (m_parts.editor->toPlainText() != text)
        m_parts.editor->setPlainText(text);
    const std::optional<QString> count = countNote(m_session.textCharacters());
    if (count != m_count) {
        m_count = count;
        setCount(count);
    }
    // The disabled button alone would not say why.
    setCountOverLimit(m_session.textCharacters() > SummaryPrompt::kMaxCharacters);
    refreshClear();
}

void SummarizeTextPane::refreshClear() {
    m_parts.clear->setEnabled(!m_session.isRunning() && !(m_session.text().isEmpty() && m_session.result().isEmpty()));
}

void SummarizeTextPane::refreshNotes() {
    QStringList notes;
    if (const std::optional<QString> note = storageNote(m_session))
        notes.append(*note);
    if (notes != m_notes) {
        m_notes = notes;
        setNotes(notes);
    }
}

void SummarizeTextPane::retranslate() {
    m_parts.title->setText(SummarizeTr::tr("Text", "Text pane label: the text to summarize"));
    m_parts.editor->placeholder()->setText(SummarizeTr::tr("Paste or type the text to summarize.", "Empty text pane"));
    const QString clear = SummarizeTr::tr("Clear", "Clears the text and the summary");
    m_parts.clear->setText(clear);
    m_parts.clear->setToolTip(clear);
    // Every text is drawn anew in the new language.
    m_count.reset();
    m_notes.clear();
    refreshText();
    refreshNotes();
}

void SummarizeTextPane::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    WorkspacePane::changeEvent(event);
}

} // namespace velmora
