#include "tools/summarize/summarypane.h"

#include "text/countlabel.h"
#include "tools/summarize/summarizesession.h"
#include "tools/summarize/summarylanguagemenu.h"
#include "tools/summarize/summarystylepills.h"
#include "ui/badge.h"
#include "ui/buttonstyle.h"
#include "ui/copybutton.h"
#include "ui/environment.h"
#include "ui/resulttextview.h"
#include "ui/stageentrance.h"
#include "ui/styledlabel.h"
#include "workspace/selectionsendto.h"
#include "workspace/sendtobutton.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>

namespace velmora {

namespace {

// Translates with the "Summarize" table; being a class, it lets lupdate see which table.
struct SummarizeTr {
    Q_DECLARE_TR_FUNCTIONS(Summarize)
};

QString styleSymbol(SummaryStyle style) {
    return style == SummaryStyle::KeyPoints ? QStringLiteral("list.bullet") : QStringLiteral("text.alignleft");
}

// A stage that the pane scrolls when it is taller than the pane (the largest text in a low window).
QScrollArea *scrolled(QWidget *content) {
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // setWidget fills the content's background, which would cover the pane's frame.
    content->setAutoFillBackground(false);
    return scroll;
}

// A centred message stack: 32 px padding, centred in all the room there is.
QVBoxLayout *centredColumn(QWidget *stage, int spacing) {
    auto *column = new QVBoxLayout(stage);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(spacing);
    column->addStretch(1);
    return column;
}

StyledLabel *centredLabel(Typography style, std::optional<ColorName> color) {
    auto *label = new StyledLabel(QString(), style);
    label->setColor(color);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

} // namespace

SummaryPane::Parts SummaryPane::makeParts(SummarizeSession &session, ToolHandoff &handoff) {
    Parts parts;
    parts.title = new QWidget;
    auto *row = new QHBoxLayout(parts.title);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    parts.pills = new SummaryStylePills(session);
    // In a narrow header the pills give way to a menu first, its symbol standing for the style.
    Environment::setCompressesHeaderOptions(parts.pills, true);
    parts.pills->fallbackMenu()->setCompactSymbol(QStringLiteral("list.bullet"));
    parts.language = new SummaryLanguageMenu(session);
    row->addWidget(parts.pills, 0, Qt::AlignVCenter);
    row->addWidget(parts.language, 0, Qt::AlignVCenter);
    row->addStretch(1);
    parts.stages = new QStackedWidget;
    parts.copy = new CopyButton(true);
    parts.copy->setButtonStyle(PaneButtonStyle{});
    parts.sendTo = new SendToButton(handoff);
    return parts;
}

SummaryPane::SummaryPane(SummarizeSession &session, ToolHandoff &handoff, QWidget *parent)
    : SummaryPane(makeParts(session, handoff), session, handoff, parent) {}

SummaryPane::SummaryPane(Parts parts, SummarizeSession &session, ToolHandoff &handoff, QWidget *parent)
    : WorkspacePane(parts.title, parts.stages, {parts.copy, parts.sendTo}, parent), m_session(session),
      m_pills(parts.pills), m_language(parts.language), m_stages(parts.stages), m_copy(parts.copy),
      m_sendTo(parts.sendTo), m_entrance(new StageEntrance(parts.stages)) {
    m_resultView = new ResultTextView;
    m_resultView->setInset(QSizeF(16, 16));
    m_resultView->setCentered(false);
    m_resultView->setBulletSpacing(8);
    m_resultView->setSendTo(SelectionSendTo::menuProvider(handoff, WorkspaceTool::Summarize));
    connect(m_resultView, &ResultTextView::edited, this, [this](const QString &text) { m_session.editResult(text); });
    // In the order of Stage.
    m_stages->addWidget(scrolled(makeEmptyStage()));
    m_stages->addWidget(scrolled(makeFailedStage()));
    m_stages->addWidget(m_resultView);

    for (auto signal :
         {&SummarizeSession::resultChanged, &SummarizeSession::runningChanged, &SummarizeSession::editedChanged,
          &SummarizeSession::failedChanged, &SummarizeSession::cutChanged})
        connect(&session, signal, this, &SummaryPane::refresh);
    connect(&session, &SummarizeSession::styleChanged, this, &SummaryPane::refreshEmpty);
    // Copy and Send to take the source with the summary.
    connect(&session, &SummarizeSession::textChanged, this, &SummaryPane::refresh);
    m_stage = stage(session);
    m_stages->setCurrentIndex(static_cast<int>(m_stage));
    retranslate();
}

QWidget *SummaryPane::makeEmptyStage() {
    auto *view = new QWidget;
    QVBoxLayout *column = centredColumn(view, 16);
    m_icon = new EmptyStateIcon(styleSymbol(m_session.style()));
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    auto *words = new QVBoxLayout;
    words->setSpacing(4);
    m_emptyTitle = centredLabel(Typography::CardTitle, std::nullopt);
    m_emptyDescription = centredLabel(Typography::Body, ColorName::TextSecondary);
    words->addWidget(m_emptyTitle);
    words->addWidget(m_emptyDescription);
    column->addLayout(words);
    column->addStretch(1);
    return view;
}

QWidget *SummaryPane::makeFailedStage() {
    auto *view = new QWidget;
    QVBoxLayout *column = centredColumn(view, 16);
    m_failed = centredLabel(Typography::Body, ColorName::TextSecondary);
    column->addWidget(m_failed);
    column->addStretch(1);
    return view;
}

QWidget *SummaryPane::stageView(Stage stage) const {
    return m_stages->widget(static_cast<int>(stage));
}

bool SummaryPane::hasResult(const SummarizeSession &session) {
    return !session.result().isEmpty() && !session.isRunning();
}

SummaryPane::Stage SummaryPane::stage(const SummarizeSession &session) {
    if (session.isRunning() || !session.result().isEmpty())
        return Stage::Text;
    if (session.isFailed())
        return Stage::Failed;
    return Stage::Empty;
}

QStringList SummaryPane::notes(const SummarizeSession &session) {
    if (session.isRunning())
        return {SummarizeTr::tr("Summarizing…", "Summary pane note while summarizing")};
    if (!hasResult(session))
        return {};
    QStringList notes;
    // A summary a timeout or the token limit cut off must not pass for a finished one.
    if (session.isCut())
        notes.append(SummarizeTr::tr("The summary stopped partway through.",
                                     "Summary pane note when the summary was cut short"));
    if (session.isEdited())
        notes.append(SummarizeTr::tr("Edited", "Summary pane note after the user edits the summary"));
    return notes;
}

void SummaryPane::showStage(Stage stage) {
    if (stage == m_stage)
        return;
    m_stage = stage;
    m_entrance->show(stageView(stage));
}

void SummaryPane::refresh() {
    const bool running = m_session.isRunning();
    const bool done = hasResult(m_session);
    if (stage(m_session) == Stage::Text)
        m_resultView->setResult(m_session.result(), running);
    else
        m_resultView->setResult(QString(), false);
    showStage(stage(m_session));

    const QStringList notes = SummaryPane::notes(m_session);
    if (notes != m_notes) {
        m_notes = notes;
        setNotes(notes);
    }
    // The summary's own language decides between words and characters.
    const std::optional<QString> count =
        done ? std::optional(velmora::countLabel(m_session.result(), std::nullopt)) : std::nullopt;
    if (count != m_count) {
        m_count = count;
        setCount(count);
    }
    m_copy->setCopyText(done ? std::optional(m_session.result()) : std::nullopt);
    if (done) {
        SendableText content;
        content.text = m_session.result();
        content.original = m_session.text();
        content.fileName = SummarizeTr::tr("Summary", "History entry section with the summary");
        content.from = WorkspaceTool::Summarize;
        content.allowsNewNote = true;
        content.allowsFiles = true;
        m_sendTo->setContent(content);
    } else {
        m_sendTo->setContent(std::nullopt);
    }
}

void SummaryPane::refreshEmpty() {
    const SummaryStyle style = m_session.style();
    m_icon->setSymbol(styleSymbol(style));
    m_emptyDescription->setText(velmora::emptyDescription(style));
}

void SummaryPane::retranslate() {
    m_emptyTitle->setText(SummarizeTr::tr("The summary appears here.", "Empty summary pane"));
    m_failed->setText(
        SummarizeTr::tr("The summary didn't finish. Try again.", "Summary pane after a summary failed with no text"));
    refreshEmpty();
    // Every text is drawn anew in the new language.
    m_notes.clear();
    m_count.reset();
    setNotes({});
    setCount(std::nullopt);
    refresh();
}

void SummaryPane::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    WorkspacePane::changeEvent(event);
}

} // namespace velmora
