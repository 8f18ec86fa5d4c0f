/*
 * Lays out the Proofread page's two panes, the text with its buttons and the suggestions beside
 * it, and keeps them in step with the session. User edits, clicked marks and the buttons call the
 * session; its signals lead back to refreshText and refreshNotes, which read the state anew. The
 * panes keep no copy of the text themselves. The undo stack belongs to them but is lent to the
 * session, which must outlive them.
 */
#include "tools/proofread/proofreadpanes.h"

#include "tools/proofread/proofreadsession.h"
#include "tools/proofread/proofreadtext.h"
#include "tools/proofread/proofreadtextview.h"
#include "tools/proofread/proofreadundostack.h"
#include "tools/proofread/suggestionspane.h"
#include "tools/texttool/texttoolrunbutton.h"
#include "ui/button.h"
#include "ui/buttonstyle.h"
#include "ui/copybutton.h"
#include "ui/namedcolors.h"
#include "ui/styledlabel.h"
#include "ui/typography.h"
#include "ui/workspacepane.h"
#include "workspace/selectionsendto.h"
#include "workspace/sendabletext.h"
#include "workspace/sendtobutton.h"
#include "workspace/workspacetool.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

ProofreadPanes::ProofreadPanes(ProofreadSession &session, TextModelReadiness &model, ToolHandoff &handoff,
                               bool modelMissing, QWidget *parent)
    : QWidget(parent), m_session(session), m_undo(new ProofreadUndoStack(this)) {
    m_editor = new ProofreadTextView;
    m_editor->setUndoStack(m_undo);
    m_editor->setSendTo(SelectionSendTo::menuProvider(handoff, WorkspaceTool::Proofread));
    // Editor and session work on the same undo stack. The session gets a plain pointer, which the
    // destructor takes back.
    session.setUndoStack(m_undo);

    // The placeholder lies over the text and lets clicks through to it.
    auto *editorBox = new QWidget;
    auto *stack = new QGridLayout(editorBox);
    stack->setContentsMargins(0, 0, 0, 0);
    m_placeholder = new StyledLabel(QString(), Typography::Reading);
    m_placeholder->setColor(ColorName::TextTertiary);
    m_placeholder->setWordWrap(true);
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Inset as the text is, by the document's margin (a label draws over its own margins).
    m_placeholderBox = new QVBoxLayout;
    m_placeholderBox->setContentsMargins(16, 16, 16, 16);
    m_placeholderBox->addWidget(m_placeholder);
    // Both go into the same grid cell, which is what makes them overlap; the placeholder takes
    // only its own size at the top left, while the editor fills the cell.
    stack->addWidget(m_editor, 0, 0);
    stack->addLayout(m_placeholderBox, 0, 0, Qt::AlignTop | Qt::AlignLeft);

    m_copy = new CopyButton(true);
    m_copy->setButtonStyle(PaneButtonStyle{});
    m_sendTo = new SendToButton(handoff);
    m_clear = new Button(QString(), QStringLiteral("xmark"), PaneButtonStyle{});
    m_clear->setObjectName(QStringLiteral("clear"));
    TextToolRunButton::Control control;
    // These callbacks hold the session by reference and ask it at each call, so the button needs
    // no state of its own but must not outlive the session.
    control.running = [&session] { return session.phase() == ProofreadSession::Phase::Checking; };
    // On a page that acts out a missing model a check can never start, whatever the session says.
    control.canStart = [&session, modelMissing] { return !modelMissing && session.canCheck(); };
    control.start = [&session] { session.start(); };
    control.stop = [&session] { session.stop(); };
    // Listens to text changes as well as phase changes, since an edit can alter whether a check
    // may start. The context object ends both connections when it is destroyed.
    control.watch = [&session](QObject *context, std::function<void()> refresh) {
        QObject::connect(&session, &ProofreadSession::phaseChanged, context, refresh);
        QObject::connect(&session, &ProofreadSession::textChanged, context, refresh);
    };
    m_check = new TextToolRunButton(control, model, &ProofreadText::check, &ProofreadText::stop);
    m_label = new StyledLabel(QString(), Typography::BodyEmphasis);
    m_textPane = new WorkspacePane(m_label, editorBox, {m_copy, m_sendTo, m_clear, m_check}, this);
    m_suggestions = new SuggestionsPane(session, this);

    connect(m_editor, &ProofreadTextView::edited, &session, &ProofreadSession::applyUserEdit);
    connect(m_editor, &ProofreadTextView::markClicked, &session, &ProofreadSession::setSelectedId);
    // While the editor has focus the placeholder moves 3 pixels to the right, from an inset of 16
    // to 19; the other sides stay as they are.
    connect(m_editor, &ProofreadTextView::focusChanged, this, [this](bool focused) {
        m_placeholderBox->setContentsMargins(focused ? 19 : 16, 16, 16, 16);
        m_textPane->setLive(focused);
    });
    connect(m_clear, &QAbstractButton::clicked, &session, &ProofreadSession::reset);
    // These four signals touch what showSession displays, so one slot redraws it all from the
    // session instead of following single changes.
    for (auto signal : {&ProofreadSession::textChanged, &ProofreadSession::suggestionsChanged,
                        &ProofreadSession::selectedIdChanged, &ProofreadSession::resetsChanged})
        connect(&session, signal, this, &ProofreadPanes::refreshText);
    connect(&session, &ProofreadSession::saveNoteChanged, this, &ProofreadPanes::refreshNotes);
    connect(&session, &ProofreadSession::historyUnavailableChanged, this, &ProofreadPanes::refreshNotes);
    retranslate();
    refreshText();
    refreshNotes();
}

// The undo stack is a child of this widget and is deleted with it, after this body has run. The
// session lives on and would otherwise keep a dangling pointer.
ProofreadPanes::~ProofreadPanes() {
    m_session.setUndoStack(nullptr);
}

// Takes 38 percent of what the gap leaves, rounded, and holds it between 300 and 400. A rest of
// 1000 gives 380; 700 gives 266, raised to 300; 1200 gives 456, lowered to 400.
int ProofreadPanes::suggestionsWidth(int width) {
    const double w = width - kGap;
    return int(std::min(std::max(std::round(0.38 * w), 300.0), 400.0));
}

// Returns at most one note, the first that applies: History being unavailable comes before a
// failed draft save, and that before a failed History save. Drafts and history can be null, so
// each is tested before it is asked. An empty string means there is nothing to report.
QString ProofreadPanes::storageNote(const ProofreadSession &session) {
    if (session.isHistoryUnavailable())
        return ProofreadText::historyUnavailable();
    if (session.drafts() && session.drafts()->saveFailed()) {
        // The storage's cause says whether keeping the program open still saves the text.
        const std::optional<SaveFailure> failure = session.saveFailure();
        return failure ? failure->textNote() : ProofreadText::draftSaveFailed();
    }
    if (session.history() && session.history()->saveFailed()) {
        // A check or an edit History doesn't hold yet is tried again while the cause may go.
        const std::optional<SaveFailure> failure = session.saveFailure();
        return failure ? failure->textNote() : ProofreadText::historySaveFailed();
    }
    return {};
}

// The suggestions get their width first and the text takes the rest. In a window narrower than the
// gap and the suggestions together, the text's width stops at 0 rather than going negative, and
// the suggestions run past the edge.
void ProofreadPanes::place() {
    const int suggestions = suggestionsWidth(width());
    const int text = std::max(0, width() - kGap - suggestions);
    m_textPane->setGeometry(0, 0, text, height());
    m_suggestions->setGeometry(text + kGap, 0, suggestions, height());
}

void ProofreadPanes::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void ProofreadPanes::refreshText() {
    m_editor->showSession(m_session.text(), m_session.suggestions(), m_session.selectedId(), m_session.resets());
    const QString &text = m_session.text();
    m_placeholder->setVisible(text.isEmpty());
    m_textPane->setCount(ProofreadText::characterCount(m_session.textCharacters()));
    // Exactly the maximum is still within the limit; one character more is over it.
    m_textPane->setCountOverLimit(m_session.textCharacters() > ProofreadSession::kMaxCharacters);
    // An empty text is passed on as no content at all, here and for the Send to button below, so
    // that neither is handed an empty string.
    m_copy->setCopyText(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
    if (text.isEmpty()) {
        m_sendTo->setContent(std::nullopt);
    } else {
        SendableText content;
        content.text = text;
        content.fileName = toolName(WorkspaceTool::Proofread);
        content.from = WorkspaceTool::Proofread;
        m_sendTo->setContent(content);
    }
    m_clear->setEnabled(!text.isEmpty());
}

void ProofreadPanes::refreshNotes() {
    const QString note = storageNote(m_session);
    // No note becomes an empty list, not a list holding one empty line.
    m_textPane->setNotes(note.isEmpty() ? QStringList() : QStringList{note});
}

// Also refreshes the count and the notes, because their wording comes from ProofreadText and would
// otherwise stay in the old language.
void ProofreadPanes::retranslate() {
    m_label->setText(ProofreadText::textLabel());
    m_placeholder->setText(ProofreadText::emptyText());
    m_clear->setText(ProofreadText::clear());
    m_clear->setToolTip(ProofreadText::clear());
    refreshText();
    refreshNotes();
}

void ProofreadPanes::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace velmora
