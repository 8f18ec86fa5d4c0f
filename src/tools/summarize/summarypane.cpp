/*
 * Makes the widgets this page adds to the kit's result pane and keeps their words in step with the
 * session. The base needs them at its own construction, so makeParts creates them first, describe
 * passes them to the base, and the private constructor keeps the same pointers. A style change
 * redraws the empty stage, the base's refreshed signal rewrites the failure text, and a new
 * interface language redoes both.
 */
#include "tools/summarize/summarypane.h"

#include "text/countlabel.h"
#include "tools/summarize/summarizesession.h"
#include "tools/summarize/summarylanguagemenu.h"
#include "tools/summarize/summarystylepills.h"
#include "ui/badge.h"
#include "ui/environment.h"
#include "ui/scrollarea.h"
#include "ui/styledlabel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>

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
    auto *scroll = new ScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content is fitted to the viewport, so its labels wrap to the pane's width and what
    // doesn't fit in height is scrolled.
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
    // This is the upper half of the centring. The caller adds its widgets and then a second
    // stretch of 1; without that one they would be pushed to the bottom.
    column->addStretch(1);
    return column;
}

StyledLabel *centredLabel(Typography style, std::optional<ColorName> color) {
    // Made without words: retranslate fills these labels at the end of the constructor and again
    // after a language change.
    auto *label = new StyledLabel(QString(), style);
    label->setColor(color);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// This note and the two below are plain functions because describe hands over their addresses;
// each call looks the words up in the language then in use.
QString summarizingNote() {
    return SummarizeTr::tr("Summarizing…", "Summary pane note while summarizing");
}

QString cutNote() {
    return SummarizeTr::tr("The summary stopped partway through.", "Summary pane note when the summary was cut short");
}

QString editedNote() {
    return SummarizeTr::tr("Edited", "Summary pane note after the user edits the summary");
}

} // namespace

// Runs before the pane exists, so it is static and gives the widgets no parent of its own. Adding
// the pills and the menu to the title's layout makes them the title's children, and each scroll
// area takes over its content. The title and the two scroll areas are left for the base to place.
SummaryPane::Parts SummaryPane::makeParts(SummarizeSession &session) {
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
    // Takes the spare width, so the pills and the menu stay together at the leading edge.
    row->addStretch(1);

    auto *empty = new QWidget;
    QVBoxLayout *column = centredColumn(empty, 16);
    parts.icon = new EmptyStateIcon(styleSymbol(session.style()));
    column->addWidget(parts.icon, 0, Qt::AlignHCenter);
    auto *words = new QVBoxLayout;
    // Title and description form a column of their own, 4 px apart, so the outer spacing of 16 px
    // falls between the icon and the pair.
    words->setSpacing(4);
    parts.emptyTitle = centredLabel(Typography::CardTitle, std::nullopt);
    parts.emptyDescription = centredLabel(Typography::Body, ColorName::TextSecondary);
    words->addWidget(parts.emptyTitle);
    words->addWidget(parts.emptyDescription);
    column->addLayout(words);
    column->addStretch(1);
    parts.empty = scrolled(empty);

    auto *failed = new QWidget;
    QVBoxLayout *failedColumn = centredColumn(failed, 16);
    parts.failed = centredLabel(Typography::Body, ColorName::TextSecondary);
    failedColumn->addWidget(parts.failed);
    failedColumn->addStretch(1);
    parts.failedStage = scrolled(failed);
    return parts;
}

TextToolResultPane::Description SummaryPane::describe(const Parts &parts) {
    Description description;
    description.tool = WorkspaceTool::Summarize;
    description.title = parts.title;
    // The stages handed over are the scroll areas; the labels inside them stay within reach
    // through m_parts.
    description.empty = parts.empty;
    description.failed = parts.failedStage;
    description.animated = true;
    description.fileName = [] { return SummarizeTr::tr("Summary", "History entry section with the summary"); };
    description.runningNote = &summarizingNote;
    description.cutNote = &cutNote;
    description.editedNote = &editedNote;
    // The summary's own language decides between words and characters.
    description.count = [](const TextToolSession &, const std::optional<TextLength> &length) {
        // A missing length stays missing, so the pane gets no label instead of a zero.
        return length ? std::optional(velmora::countLabel(*length)) : std::nullopt;
    };
    description.measure = &measureLength;
    return description;
}

// Delegates so that one set of parts serves both the base and m_parts; calling makeParts for each
// would leave this class updating widgets that aren't on the page.
SummaryPane::SummaryPane(SummarizeSession &session, ToolHandoff &handoff, QWidget *parent)
    : SummaryPane(makeParts(session), session, handoff, parent) {}

// Parts holds plain pointers, so the copies all refer to the same widgets.
SummaryPane::SummaryPane(Parts parts, SummarizeSession &session, ToolHandoff &handoff, QWidget *parent)
    : TextToolResultPane(describe(parts), session, handoff, parent), m_parts(parts), m_session(session) {
    connect(&session, &SummarizeSession::styleChanged, this, &SummaryPane::refreshEmpty);
    connect(this, &TextToolResultPane::refreshed, this, &SummaryPane::refreshFailed);
    retranslate();
}

void SummaryPane::refreshFailed() {
    // One label serves both kinds of failure, so the cause is asked of the session at every
    // refresh and not kept here.
    m_parts.failed->setText(m_session.isTooLong()
                                ? TextToolResultPane::tooLongText()
                                : SummarizeTr::tr("The summary didn't finish. Try again.",
                                                  "Summary pane after a summary failed with no text"));
}

void SummaryPane::refreshEmpty() {
    const SummaryStyle style = m_session.style();
    m_parts.icon->setSymbol(styleSymbol(style));
    // The qualifier is needed: inside the class the bare name finds the accessor, which takes no
    // argument.
    m_parts.emptyDescription->setText(velmora::emptyDescription(style));
}

void SummaryPane::retranslate() {
    m_parts.emptyTitle->setText(SummarizeTr::tr("The summary appears here.", "Empty summary pane"));
    refreshFailed();
    refreshEmpty();
}

void SummaryPane::changeEvent(QEvent *event) {
    // Words set with setText don't follow a language switch by themselves. The event still goes on
    // to the base, which has words of its own to renew.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    TextToolResultPane::changeEvent(event);
}

} // namespace velmora
