/*
 * Shows one run in a scrolling column, drawing the header at once from the list's entry and the
 * sections when the feed has answered. A newly shown run and every feed revision lead to reload(),
 * whose answer passes through showDetail() to rebuildSections(), where the run's feature makes the
 * widget. Until then m_detail may still belong to the run shown before, so the code here checks
 * isLoaded() before using it. Heights of long texts are fitted again after a rebuild, a resize or
 * a new layout of the column.
 */
#include "history/historyentrypage.h"

#include "history/historyentrylabels.h"
#include "history/historyentrynote.h"
#include "history/historyfeed.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/longtextview.h"
#include "ui/scrollarea.h"
#include "ui/scrollbarstyle.h"
#include "ui/styledlabel.h"
#include "ui/textsize.h"
#include "ui/typography.h"
#include "workspace/entrysection.h"
#include "workspace/toolhandoff.h"
#include "workspace/workspacetool.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Translates with the "Workspace" table; being a class, it lets lupdate see which table.
struct WorkspaceTr {
    Q_DECLARE_TR_FUNCTIONS(Workspace)
};

// The stored tool's name in the interface language; a name of no tool stands as stored.
QString toolTitle(const QString &tool) {
    const std::optional<WorkspaceTool> known = workspaceToolFromString(tool);
    return known ? toolName(*known) : tool;
}

constexpr int kTopMargin = 32;
constexpr int kBottomMargin = 40;
constexpr int kLeastLongTextHeight = 240;

} // namespace

int HistoryEntryPage::columnWidth(int textSizePosition) {
    static constexpr int kReading[] = {15, 17, 19, 21};
    const int reading = kReading[std::clamp(textSizePosition, 0, 3)];
    // Scales 672 by the reading size and rounds to a multiple of 4. Position 1 gives 672 * 17 / 15
    // = 761.6, a quarter of that rounds to 190, and the width is 760; positions 2 and 3 give 852
    // and 940.
    return reading == 15 ? 672 : 4 * int(std::lround(672.0 * reading / 15 / 4));
}

// The argument is moved from in the initialisers, so the body reads m_services. m_column is
// declared before m_columnLayout, which is built on it.
HistoryEntryPage::HistoryEntryPage(Services services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_scroll(new ScrollArea(this)), m_column(new QWidget),
      m_columnLayout(new QVBoxLayout(m_column)), m_title(new StyledLabel(Typography::Title)),
      m_date(new StyledLabel(Typography::Description)),
      m_more(new Button(QString(), QStringLiteral("ellipsis"), IconButtonStyle{})), m_saveAsNote(new QAction(this)),
      m_delete(new QAction(this)) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list's bar beside it, and the long texts' inside it.
    ScrollBarStyle::apply(m_scroll->verticalScrollBar(), this);

    // The column is centred in the panel and grows no wider than its reading width.
    auto *canvas = new QWidget;
    auto *centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(40, kTopMargin, 40, kBottomMargin);
    centring->addStretch(0);
    centring->addWidget(m_column, 1, Qt::AlignTop);
    centring->addStretch(0);
    m_scroll->setWidget(canvas);

    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(32);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(8);
    m_title->setHeading(true);
    m_title->setWordWrap(true);
    m_date->setWordWrap(true);
    titles->addWidget(m_title);
    titles->addWidget(m_date);
    header->addLayout(titles, 1);
    header->addWidget(m_more, 0, Qt::AlignTop);
    m_columnLayout->addLayout(header);
    // Keeps the content at the top when it is shorter than the panel. The header is item 0 and
    // this stretch the last, which leaves index 1 for the sections.
    m_columnLayout->addStretch(1);

    connect(m_more, &QAbstractButton::clicked, this, [this] {
        // The menu is made for one click and deletes itself on closing. The actions belong to the
        // page, so they outlive it.
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        updateMenu();
        menu->addAction(m_saveAsNote);
        menu->addSeparator();
        menu->addAction(m_delete);
        menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height())));
    });
    connect(m_saveAsNote, &QAction::triggered, this, [this] {
        const std::optional<QString> note = noteText();
        // A notes store that is not ready takes nothing, silently.
        if (note && m_services.handoff)
            m_services.handoff->newNote(*note);
    });
    connect(m_delete, &QAction::triggered, this, [this] {
        if (m_entry)
            emit deleteRequested(*m_entry);
    });
    if (m_services.feed)
        connect(m_services.feed, &RecentHistorySource::revisionChanged, this, &HistoryEntryPage::reload);
    m_column->installEventFilter(this);
    retranslate();
    fitColumn();
}

void HistoryEntryPage::setEntry(const HistoryEntry &entry) {
    // Must be worked out before m_entry is replaced. The same run gets a new header here and no
    // reload, since its content is read again on the feed's revisions.
    const bool another = !m_entry || m_entry->id != entry.id;
    m_entry = entry;
    retranslate();
    if (another) {
        // Takes the former run's sections away before the new read answers. Going from A to B and
        // back to A before B has answered finds A's detail still in memory, so its sections return
        // at once.
        rebuildSections();
        m_scroll->verticalScrollBar()->setValue(0);
        reload();
    }
}

void HistoryEntryPage::setSearchTerms(const QStringList &terms) {
    if (terms == m_terms)
        return;
    m_terms = terms;
    // Only the marks change: the sections are not made again, nor their texts cut or counted.
    setEntryTextsSearchTerms(m_sections, m_terms);
}

void HistoryEntryPage::reload() {
    if (!m_entry || !m_services.feed)
        return;
    // An answer for a run shown before never replaces a newer one.
    m_loads.start(m_services.feed->detail(m_entry->id),
                  [this](std::optional<HistoryEntryDetail> detail) { showDetail(std::move(detail)); });
}

void HistoryEntryPage::showDetail(std::optional<HistoryEntryDetail> detail) {
    // None is a valid answer: isLoaded() turns false, the header stands alone, and detailLoaded()
    // is still emitted.
    m_detail = std::move(detail);
    // The same run written again keeps its place on the page.
    const int position = m_scroll->verticalScrollBar()->value();
    rebuildSections();
    // For another run setEntry() has already moved the bar to 0, so this restores the top unless
    // the user has scrolled since.
    m_scroll->verticalScrollBar()->setValue(position);
    updateMenu();
    emit detailLoaded();
}

void HistoryEntryPage::rebuildSections() {
    delete m_sections;
    // The returns below can leave the page without sections, and fitLongTexts() would then search
    // a deleted widget.
    m_sections = nullptr;
    if (!isLoaded() || !m_services.feature)
        return;
    Feature *feature = m_services.feature(m_entry->tool);
    if (!feature)
        return;
    EntrySectionContext context;
    context.searchTerms = m_terms;
    context.handoff = m_services.handoff;
    // The callback is handed to the sections and may be called later; the guarded pointer turns
    // null when the feed is destroyed, and the answer is then none.
    QPointer<HistoryFeed> feed(m_services.feed);
    context.audio = [feed](const QString &path) -> std::optional<QUrl> {
        return feed ? feed->audioUrl(path) : std::nullopt;
    };
    context.player = {m_services.playback, m_services.reveal};
    m_sections = feature->createEntrySections(*m_detail, context, m_column);
    if (m_sections)
        m_columnLayout->insertWidget(1, m_sections);
    fitLongTexts();
}

void HistoryEntryPage::fitLongTexts() {
    if (!m_sections)
        return;
    // A long text takes the panel's height within the page's margins, so that scrolled to, it
    // fills what is in view and scrolls inside itself.
    const int tall = std::max(height() - kTopMargin - kBottomMargin, kLeastLongTextHeight);
    // The search goes through nested children too. Setting a height that is already fixed asks for
    // no new layout, so the call from eventFilter() does not keep triggering itself.
    for (LongTextView *text : m_sections->findChildren<LongTextView *>())
        text->setFixedHeight(tall);
}

std::optional<EntrySectionLabels> HistoryEntryPage::noteLabels() const {
    // A stored name that is no known tool gives no labels, and so no note, even if a feature
    // answers for it.
    if (!isLoaded() || !m_services.feature || !workspaceToolFromString(m_entry->tool))
        return std::nullopt;
    const Feature *feature = m_services.feature(m_entry->tool);
    return feature ? feature->entrySectionLabels() : std::nullopt;
}

std::optional<QString> HistoryEntryPage::noteText() const {
    const std::optional<EntrySectionLabels> labels = noteLabels();
    if (!labels)
        return std::nullopt;
    // Labels exist only when isLoaded() held, so m_entry and m_detail can be dereferenced here.
    return HistoryEntryNote::text(toolTitle(m_entry->tool), m_entry->createdAt, *m_detail, labels, QLocale());
}

void HistoryEntryPage::updateMenu() {
    // Only whether there is one: the note itself is written when asked for.
    const std::optional<EntrySectionLabels> labels = noteLabels();
    m_saveAsNote->setEnabled(labels && HistoryEntryNote::hasText(*m_detail, labels));
}

void HistoryEntryPage::retranslate() {
    m_saveAsNote->setText(
        WorkspaceTr::tr("Save as Note", "History entry ⋯ menu item: saves every text section as one new note"));
    m_delete->setText(WorkspaceTr::tr("Delete…", "History entry ⋯ menu item"));
    const QString more = WorkspaceTr::tr("More", "VoiceOver label for a History entry's ⋯ menu");
    m_more->setAccessibleName(more);
    m_more->setToolTip(more);
    if (m_entry) {
        m_title->setText(toolTitle(m_entry->tool));
        m_date->setText(
            HistoryEntryLabels::dateTime(m_entry->createdAt, HistoryEntryLabels::DateStyle::Full, QLocale()));
    }
    // setEntry() comes through here as well, so "Save as Note" goes off as soon as a run without
    // loaded content is shown.
    updateMenu();
}

void HistoryEntryPage::fitColumn() {
    m_more->setSymbolSize(18);
    m_column->setMaximumWidth(columnWidth(position(Environment::textSize(this))));
}

void HistoryEntryPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The detail is still in memory, so the sections are made again in the new language
        // without another read.
        rebuildSections();
    }
}

bool HistoryEntryPage::eventFilter(QObject *watched, QEvent *event) {
    // Sections that make their texts again (at another text size, say) have them fitted too.
    if (watched == m_column && event->type() == QEvent::LayoutRequest)
        fitLongTexts();
    // The event is only observed; the column still gets it and does its own layout.
    return QWidget::eventFilter(watched, event);
}

bool HistoryEntryPage::event(QEvent *event) {
    if (Environment::isChange(event)) {
        fitColumn();
        ScrollBarStyle::apply(m_scroll->verticalScrollBar(), this);
    }
    return QWidget::event(event);
}

void HistoryEntryPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The width limit depends on the text size, while the long texts depend on the panel's new
    // height.
    fitColumn();
    fitLongTexts();
}

} // namespace velmora
