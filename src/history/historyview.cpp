#include "history/historyview.h"

#include <QDir>

#include "core/enumname.h"
#include "core/starttask.h"
#include "history/historydeleteconfirmation.h"
#include "history/historyentrylabels.h"
#include "history/historyfeed.h"
#include "history/historylist.h"
#include "text/dateskeletoncache.h"
#include "text/searchmatches.h"
#include "ui/hairline.h"
#include "ui/sectionedlistmodel.h"
#include "ui/sectionedlistview.h"
#include "workspace/appnavigation.h"
#include "workspace/datesection.h"
#include "workspace/librarynotice.h"
#include "workspace/slideoverpanel.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QMessageBox>
#include <QPointer>
#include <QVBoxLayout>

namespace velmora {

namespace {

QString idOf(const QUuid &id) {
    return id.toString(QUuid::WithoutBraces);
}

QString sectionId(const DateSection &section) {
    QString name = enumName(section.kind());
    if (section.kind() == DateSection::Kind::Month)
        return name + u' ' + section.monthStart().toString(Qt::ISODate);
    return name;
}

// The rows of a page: the time by its date section, the tool, and the text, as a snippet
// around the first match while searching. A row is written only when the list reads it: a page
// that reaches a run far back holds tens of thousands.
SectionedListModel::MadeItems rowsOf(QList<HistoryEntry> entries, const QStringList &terms,
                                     std::function<QString(const HistoryEntry &)> placeholder,
                                     std::function<QString(const HistoryEntry &, QString)> preview) {
    struct Rows {
        QList<HistoryEntry> entries; // in list order
        QStringList ids;
        std::unique_ptr<icu::Calendar> calendar;
        DateSkeletonCache times;
        QList<const char *> timeSkeletons; // by section
    };
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    auto rows = std::make_shared<Rows>(Rows{{}, {}, DateSection::currentCalendar(), DateSkeletonCache(locale), {}});
    SectionedListModel::MadeItems made;
    if (rows->calendar) {
        for (const DateSectionStart &start : DateSection::starts(entries, now, *rows->calendar)) {
            made.sections.append({int(start.first), sectionId(start.section),
                                  DateSection::historyTitle(start.section, now, *rows->calendar, locale)});
            rows->timeSkeletons.append(HistoryEntryLabels::rowTimeSkeleton(start.section));
        }
        rows->ids.reserve(entries.size());
        for (const HistoryEntry &entry : std::as_const(entries))
            rows->ids.append(idOf(entry.id));
        rows->entries = std::move(entries);
    }
    made.count = int(rows->entries.size());
    made.idAt = [rows](int index) { return rows->ids.at(index); };
    made.make = [rows, starts = made.sections, terms, placeholder, preview](int index) {
        const qsizetype at = SectionedListModel::sectionIndexOf(starts, index);
        const HistoryEntry &entry = rows->entries.at(index);
        ListItem item;
        item.id = rows->ids.at(index);
        item.section = starts.at(at).id;
        item.sectionTitle = starts.at(at).title;
        item.title = rows->times[rows->timeSkeletons.at(at)].format(entry.createdAt, *rows->calendar);
        const std::optional<WorkspaceTool> tool = workspaceToolFromString(entry.tool);
        item.trailing = tool ? toolName(*tool) : entry.tool;
        const std::optional<QString> source = entry.matchText ? entry.matchText : entry.text;
        if (source) {
            item.subtitle = preview(entry, *source);
            if (!terms.isEmpty())
                if (std::optional<QString> snippet = searchSnippet(item.subtitle, terms, 20, 300))
                    item.subtitle = *snippet;
        } else {
            item.subtitle = placeholder(entry);
            item.placeholder = true;
        }
        item.payload = QVariant::fromValue(entry);
        return item;
    };
    return made;
}

QCoro::Task<SectionedListModel::MadeItems> loadPage(QPointer<HistoryFeed> feed,
                                                    std::optional<QSet<WorkspaceTool>> tools, QString query, int limit,
                                                    CancellationToken cancel) {
    if (!feed)
        co_return {};
    const QStringList terms = Library::searchTerms(query).value_or(QStringList());
    auto reading = feed->window(std::move(tools), query, limit, std::move(cancel));
    QList<HistoryEntry> entries = co_await std::move(reading);
    if (!feed)
        co_return {};
    co_return rowsOf(std::move(entries), terms, feed->placeholders(), feed->previews());
}

// The window around a run far back: the runs from `offset` on, the anchor's place in the list
// known as at most `anchor.before`; a window that meets the list's start sooner says so.
QCoro::Task<SectionedListModel::MadeItems> loadAround(QPointer<HistoryFeed> feed,
                                                      std::optional<QSet<WorkspaceTool>> tools, QString query,
                                                      HistoryEntry::Anchor anchor, int offset, int limit,
                                                      CancellationToken cancel) {
    if (!feed)
        co_return {};
    const QStringList terms = Library::searchTerms(query).value_or(QStringList());
    const int before = std::max(0, anchor.before - offset);
    auto reading = feed->around(std::move(tools), query, anchor, before, limit, std::move(cancel));
    HistoryEntry::Window window = co_await std::move(reading);
    if (!feed)
        co_return {};
    const bool fromStart = offset > 0 && window.before < before;
    SectionedListModel::MadeItems made =
        rowsOf(std::move(window.entries), terms, feed->placeholders(), feed->previews());
    made.fromStart = fromStart;
    co_return made;
}

} // namespace

HistoryView::HistoryView(Services services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_model(new SectionedListModel(this)),
      m_list(new HistoryList(*m_services.navigation, *m_model, m_services.handoff, m_services.feed)),
      m_column(new QWidget(this)),
      m_entry(new HistoryEntryPage(
          {m_services.feed, m_services.handoff, m_services.feature, m_services.playback, m_services.reveal})) {
    AppNavigation &navigation = *m_services.navigation;
    m_query = navigation.historyQuery().trimmed();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *column = new QHBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_list->setFixedWidth(kListWidth);
    column->addWidget(m_list);
    // The rule between the list column and the entry.
    column->addWidget(new Hairline(Qt::Vertical));
    row->addWidget(m_column);
    // The entry panel takes the rest of the row also while it shows nothing, so the list stays
    // at the leading edge.
    auto *panel = new QWidget;
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(m_entry);
    row->addWidget(panel, 1);
    m_entry->hide();

    m_panel = new SlideOverPanel(new QWidget, kListWidth, this);
    new QVBoxLayout(m_panel->content());
    m_panel->content()->layout()->setContentsMargins(0, 0, 0, 0);
    connect(m_panel, &SlideOverPanel::dismissRequested, &navigation, &AppNavigation::closeSlideOver);

    connect(m_services.feed, &RecentHistorySource::revisionChanged, this, &HistoryView::revisionChanged);
    // A write of any owner may end the storage's refusal the notice names.
    connect(m_services.feed, &HistoryFeed::libraryWritten, this, &HistoryView::updateUnavailable);
    connect(&navigation, &AppNavigation::historyQueryChanged, this, &HistoryView::queryChanged);
    connect(&navigation, &AppNavigation::historyToolsChanged, this, &HistoryView::toolsChanged);
    connect(&navigation, &AppNavigation::historySelectionChanged, this, &HistoryView::selectionChanged);
    for (auto signal :
         {&AppNavigation::listFitsChanged, &AppNavigation::slideOverChanged, &AppNavigation::historyListHiddenChanged})
        connect(&navigation, signal, this, &HistoryView::updateLayout);
    connect(m_model, &SectionedListModel::loaded, this, &HistoryView::pageLoaded);
    connect(m_list, &HistoryList::deleteRequested, this, &HistoryView::requestDelete);
    connect(m_entry, &HistoryEntryPage::deleteRequested, this,
            [this](const HistoryEntry &entry) { requestDelete(entry.id); });

    m_entry->setSearchTerms(Library::searchTerms(navigation.historyQuery()).value_or(QStringList()));
    updateLayout();
    updateUnavailable();
    // Before the Library is handed over nothing is read: the list stays blank, not empty. The
    // first load starts once the page is built, so its owner hears how it ends.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_services.feed->revision() >= 1 && !m_model->isLoaded() && !m_model->isLoading())
                revisionChanged();
        },
        Qt::QueuedConnection);
}

HistoryView::~HistoryView() {
    if (m_reading)
        m_reading->cancel();
}

std::optional<QSet<WorkspaceTool>> HistoryView::filter() const {
    const QSet<WorkspaceTool> tools = m_services.navigation->historyTools();
    return tools.isEmpty() ? std::nullopt : std::optional(tools);
}

HistoryView::LoadKey HistoryView::loadKey() const {
    return {m_services.feed->revision(), m_query, m_services.navigation->historyTools(), m_model->limit()};
}

QList<HistoryEntry> HistoryView::entries() const {
    QList<HistoryEntry> entries;
    for (int i = 0; i < m_model->itemCount(); ++i)
        entries.append(m_model->item(i).payload.value<HistoryEntry>());
    return entries;
}

std::optional<QUuid> HistoryView::firstId() const {
    if (m_model->itemCount() == 0)
        return std::nullopt;
    return QUuid::fromString(m_model->idAt(0));
}

bool HistoryView::isLoaded() const {
    return m_model->isLoaded();
}

void HistoryView::revisionChanged() {
    updateUnavailable();
    loadTools();
    if (m_services.feed->revision() < 1)
        return;
    QPointer<HistoryFeed> feed(m_services.feed);
    QPointer<HistoryView> self(this);
    if (!m_model->isLoaded() && !m_model->isLoading()) {
        m_model->setLoader(
            [self, feed](int offset, int limit) -> QCoro::Task<SectionedListModel::MadeItems> {
                if (!self)
                    return loadPage(nullptr, std::nullopt, QString(), limit, CancellationToken());
                // Only the newest read counts: the one it overtakes stops in the Library too.
                if (self->m_reading)
                    self->m_reading->cancel();
                self->m_reading = std::make_shared<CancellationSource>();
                // From the list's start a page is the same rows however the run far back was found.
                if (self->m_anchor && offset > 0)
                    return loadAround(feed, self->filter(), self->m_query, *self->m_anchor, offset, limit,
                                      self->m_reading->token());
                return loadPage(feed, self->filter(), self->m_query, limit, self->m_reading->token());
            },
            kPageSize);
        return;
    }
    // Everything written anywhere: the same length again.
    m_model->refresh();
}

void HistoryView::queryChanged() {
    const QString query = m_services.navigation->historyQuery();
    m_entry->setSearchTerms(Library::searchTerms(query).value_or(QStringList()));
    // White space at the ends is no other search.
    if (query.trimmed() == m_query)
        return;
    m_query = query.trimmed();
    m_located.reset();
    m_anchor.reset();
    if (m_services.feed->revision() >= 1)
        m_model->reload();
}

void HistoryView::toolsChanged() {
    m_located.reset();
    m_anchor.reset();
    if (m_services.feed->revision() >= 1)
        m_model->reload();
}

void HistoryView::pageLoaded() {
    AppNavigation &navigation = *m_services.navigation;
    const std::optional<QUuid> selected = navigation.historySelection();
    if (selected && m_model->rowOf(idOf(*selected)) >= 0) {
        m_list->listView()->setCurrentId(idOf(*selected));
        selectionChanged();
        emit settled();
        return;
    }
    // A selected run further back than a full page: ask once where it stands and load the runs
    // around it, read by its place in the list's order; the list grows both ways from there.
    if (selected && m_model->itemCount() >= m_model->limit() && m_located != selected) {
        m_located = selected;
        const QUuid id = *selected;
        m_anchors.start(m_services.feed->anchor(filter(), m_query, id),
                        [this, id](std::optional<HistoryEntry::Anchor> anchor) {
                            if (anchor && m_services.navigation->historySelection() == id) {
                                m_anchor = anchor;
                                m_model->loadAround(anchor->before);
                                return;
                            }
                            m_services.navigation->setHistorySelection(firstId());
                            emit settled();
                        });
        return;
    }
    navigation.setHistorySelection(firstId());
    selectionChanged();
    emit settled();
}

void HistoryView::selectionChanged() {
    const std::optional<QUuid> selected = m_services.navigation->historySelection();
    const int row = selected ? m_model->rowOf(idOf(*selected)) : -1;
    const ListItem *item = m_model->itemAt(row);
    if (!item) {
        // No placeholder: the panel stays empty while the run is not on the page.
        m_entry->hide();
        return;
    }
    m_entry->setEntry(item->payload.value<HistoryEntry>());
    m_entry->show();
}

void HistoryView::loadTools() {
    m_toolLoads.start(m_services.feed->usedTools(), [this](QList<WorkspaceTool> tools) {
        m_tools = tools;
        m_list->setTools(tools);
    });
}

void HistoryView::updateUnavailable() {
    const std::shared_ptr<Library> &library = m_services.feed->library();
    const Library::Status status = library ? library->status() : Library::Status::ready();
    const QString folder = library ? QDir::toNativeSeparators(library->root()) : QString();
    const auto withDetails = [&library](const QString &text) { return LibraryNotice::withDetails(text, *library); };
    if (!status.isReady() && library->isReadable()) {
        m_list->setUnavailable(std::nullopt);
        m_list->setNotice(withDetails(HistoryList::readOnlyText(int(*status.reason()), folder)));
    } else if (!status.isReady()) {
        m_list->setUnavailable(withDetails(HistoryList::unavailableText(int(*status.reason()), folder)));
        m_list->setNotice(std::nullopt);
    } else if (const std::optional<Library::UnavailableReason> failure =
                   library ? library->writeFailure() : std::nullopt) {
        // The storage refuses writes now; the next write that goes through takes the notice away.
        m_list->setUnavailable(std::nullopt);
        m_list->setNotice(HistoryList::writeFailureText(int(*failure), folder));
    } else {
        m_list->setUnavailable(std::nullopt);
        m_list->setNotice(std::nullopt);
    }
}

void HistoryView::updateLayout() {
    AppNavigation &navigation = *m_services.navigation;
    const bool slid = navigation.slideOver() == SlidingPanel::List;
    const bool beside = !navigation.listHidden() && navigation.listFits();
    QWidget *home = slid ? m_panel->content() : m_column;
    if (m_list->parentWidget() != home) {
        if (slid)
            m_panel->content()->layout()->addWidget(m_list);
        else
            static_cast<QHBoxLayout *>(m_column->layout())->insertWidget(0, m_list);
        m_list->show();
    }
    m_column->setVisible(beside && !slid);
    m_panel->setGeometry(rect());
    m_panel->setPresented(slid);
    m_panel->raise();
}

void HistoryView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    m_panel->setGeometry(rect());
}

void HistoryView::requestDelete(const QUuid &id) {
    const int row = m_model->rowOf(idOf(id));
    const ListItem *item = m_model->itemAt(row);
    if (!item || m_confirmation)
        return;
    m_confirmation = HistoryDeleteConfirmation::open(this, item->payload.value<HistoryEntry>(),
                                                     [this](const HistoryEntry &entry) { deleteEntry(entry); });
}

void HistoryView::deleteEntry(const HistoryEntry &entry) {
    AppNavigation &navigation = *m_services.navigation;
    const QString id = idOf(entry.id);
    const int count = m_model->itemCount();
    for (int k = 0; k < count; ++k) {
        if (m_model->idAt(k) != id)
            continue;
        std::optional<QUuid> neighbour;
        if (k + 1 < count)
            neighbour = QUuid::fromString(m_model->idAt(k + 1));
        else if (k > 0)
            neighbour = QUuid::fromString(m_model->idAt(k - 1));
        navigation.setHistorySelection(neighbour);
        break;
    }
    navigation.forgetHistoryEntry(entry.id);
    // The row goes at once; the feed's revision then reloads every History list, this one too,
    // with what is really stored (the row again, should the deletion fail).
    m_model->removeItem(id);
    startTask(m_services.feed, m_services.feed->deleteEntry(entry.id), [] {});
}

void HistoryView::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    // Leaving the page, not the window going away (minimised, another desktop).
    if (!event->spontaneous())
        m_services.navigation->setHistorySelection(std::nullopt);
}

} // namespace velmora
