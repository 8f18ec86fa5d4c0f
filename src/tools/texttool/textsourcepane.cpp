/*
 * Binds an editor to a text tool's session and derives the count, the Clear button's state and the
 * notes from that session. Typing writes the text to the session, whose change signal then
 * refreshes the pane; text set by the session takes the same route back into the editor. Both
 * directions compare before they write, which ends the loop. The child widgets are made before the
 * base class, because its constructor takes them.
 */
#include "tools/texttool/textsourcepane.h"

#include "tools/texttool/textsourceeditor.h"
#include "tools/texttool/texttoolcount.h"
#include "tools/texttool/texttoolrunbutton.h"
#include "tools/texttool/texttoolsession.h"
#include "ui/button.h"
#include "ui/buttonstyle.h"
#include "ui/styledlabel.h"
#include "workspace/selectionsendto.h"

#include <QEvent>

namespace velmora {

TextSourcePane::Parts TextSourcePane::makeParts(const Description &description) {
    Parts parts;
    if (description.title) {
        parts.title = description.title;
    } else {
        parts.titleLabel = new StyledLabel(QString(), Typography::BodyEmphasis);
        parts.title = parts.titleLabel;
    }
    parts.editor = new TextSourceEditor;
    parts.clear = new Button(QString(), QStringLiteral("xmark"), PaneButtonStyle{});
    return parts;
}

// The order in which the two arguments are evaluated is unspecified. That is harmless because
// makeParts reads only title, a plain pointer that a move leaves unchanged; reading one of the
// std::function members there would not be.
TextSourcePane::TextSourcePane(Description description, TextToolSession &session, ToolHandoff &handoff, QWidget *parent)
    : TextSourcePane(makeParts(description), std::move(description), session, handoff, parent) {}

// The base reads description.run before the description is moved into m_description; m_run then
// reads the moved copy, so m_description has to stay declared ahead of it.
TextSourcePane::TextSourcePane(Parts parts, Description description, TextToolSession &session, ToolHandoff &handoff,
                               QWidget *parent)
    : WorkspacePane(parts.title, parts.editor, {parts.clear, description.run}, parent),
      m_description(std::move(description)), m_session(session), m_titleLabel(parts.titleLabel), m_editor(parts.editor),
      m_clear(parts.clear), m_run(m_description.run) {
    SelectionSendTo::attach(m_editor, handoff, m_description.tool);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_editor->toPlainText();
        if (text != m_session.text())
            m_session.setText(text);
    });
    connect(m_clear, &QAbstractButton::clicked, this, &TextSourcePane::clear);
    connect(&session, &TextToolSession::textChanged, this, &TextSourcePane::refreshText);
    for (auto signal : {&TextToolSession::resultChanged, &TextToolSession::runningChanged})
        connect(&session, signal, this, &TextSourcePane::refreshClear);
    connect(&session, &TextToolSession::saveNoteChanged, this, &TextSourcePane::refreshNotes);
    retranslate();
}

std::optional<QString> TextSourcePane::countNote(qint64 characters) const {
    return TextToolCount::note(characters, m_session.description().maxCharacters, m_description.count,
                               m_description.countNearLimit);
}

void TextSourcePane::clear() {
    m_session.clear();
}

void TextSourcePane::refreshText() {
    const QString &text = m_session.text();
    // Setting the same text again would move the caret to the start and drop the undo history at
    // each keystroke.
    if (m_editor->toPlainText() != text)
        m_editor->setPlainText(text);
    setCount(countNote(m_session.textCharacters()));
    // The disabled button alone would not say why.
    setCountOverLimit(m_session.textCharacters() > m_session.description().maxCharacters);
    refreshClear();
}

void TextSourcePane::refreshClear() {
    // Clear stays available for a result whose text has already been deleted, and is disabled when
    // both are empty or a run is going.
    m_clear->setEnabled(!m_session.isRunning() && !(m_session.text().isEmpty() && m_session.result().isEmpty()));
}

void TextSourcePane::refreshNotes() {
    QStringList notes;
    if (const std::optional<QString> note = m_session.saveNote())
        notes.append(*note);
    setNotes(notes);
}

void TextSourcePane::retranslate() {
    // A title view supplied by the tool has no label here and is left to translate itself.
    if (m_titleLabel && m_description.titleText)
        m_titleLabel->setText(m_description.titleText());
    m_editor->placeholder()->setText(m_description.placeholder());
    const QString clear = m_description.clear();
    m_clear->setText(clear);
    m_clear->setToolTip(clear);
    // The count and the notes hold translated words too, so they are rebuilt even though the
    // session has not changed.
    refreshText();
    refreshNotes();
}

void TextSourcePane::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    WorkspacePane::changeEvent(event);
}

} // namespace velmora
