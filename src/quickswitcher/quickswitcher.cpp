/*
 * Holds the state of a search panel and the list it shows, made from tools, notes and History
 * runs. Changes drop the cached sections, which are built again on the next read. History takes
 * its own path: followHistory() compares a key of revision, limit and query with that of the last
 * load, readHistory() fetches the runs, and writeHistory() turns them into items for setHistory().
 * The selection is a plain index across the sections, so invalidate() moves it when late results
 * shift the selected row.
 */
#include "quickswitcher/quickswitcher.h"

#include "core/defaults.h"
#include "core/runinbackground.h"
#include "history/historyentrylabels.h"
#include "history/historyfeed.h"
#include "library/library.h"
#include "notes/notesstore.h"
#include "quickswitcher/quickswitchersettings.h"
#include "workspace/appnavigation.h"
#include "workspace/pinnedtools.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace velmora {

QuickSwitcher::QuickSwitcher(const Defaults &defaults, Services services, QObject *parent)
    : QObject(parent), m_services(services) {
    Q_ASSERT(services.navigation && services.feed && services.pins);
    // The store folds every note soon after loading them, a slice a turn: a search finds them
    // ready, or lists the notes once they are.
    if (NotesStore *store = m_services.notes)
        m_results = QuickSwitcherResults([store](const LibraryNote &note) { return store->warmSearched(note); });
    m_isOpen = defaults.get(kQuickSwitcherOverride);
    setQuery(defaults.get(kQuickSwitcherQueryOverride));
    m_scope = quickSwitcherScopeFromString(defaults.get(kQuickSwitcherScopeOverride)).value_or(QuickSwitcherScope::All);

    if (m_services.notes) {
        connect(m_services.notes, &NotesStore::notesChanged, this, &QuickSwitcher::invalidate);
        connect(m_services.notes, &NotesStore::searchWarmed, this, &QuickSwitcher::invalidate);
    }
    connect(m_services.pins, &PinnedTools::toolsChanged, this, &QuickSwitcher::invalidate);
    connect(m_services.feed, &HistoryFeed::revisionChanged, this, &QuickSwitcher::followHistory);
    // Needed when the panel is open at launch without a query: setQuery() returned early then and
    // started no load. After a load for the same key this does nothing.
    followHistory();
}

QuickSwitcher::~QuickSwitcher() {
    // A search still running in the Library is given up.
    m_loadCancel.cancel();
}

void QuickSwitcher::setQuery(const QString &query) {
    if (query == m_query)
        return;
    m_query = query;
    // Paging starts over; otherwise a new query would ask at once for as many runs as the last one
    // had reached, say 3 * 200 = 600 instead of 200.
    m_historyPages = 1;
    m_historyFull = false;
    setSelection(0);
    // What the last query listed says nothing of the row selected now, should History's answer
    // come before the list is built again.
    m_sections.reset();
    m_items.reset();
    emit queryChanged();
    // The Library starts searching while the list shows the notes found.
    followHistory();
    rebuild();
}

// Built on the first read and kept until the next reset, which ends the returned reference and the
// item pointers taken from it.
const QList<QuickSwitcherSection> &QuickSwitcher::sections() const {
    if (!m_sections) {
        static const QList<LibraryNote> none;
        m_sections = m_results.build(m_query, m_scope, suggestedTools(),
                                     m_services.notes ? m_services.notes->notes() : none, m_history);
    }
    return *m_sections;
}

const QList<QuickSwitcherItem> &QuickSwitcher::items() const {
    if (!m_items) {
        QList<QuickSwitcherItem> items;
        for (const QuickSwitcherSection &section : sections())
            items.append(section.items);
        m_items = std::move(items);
    }
    return *m_items;
}

bool QuickSwitcher::isSearching() const {
    // Whether the notes wait is known once the sections are built.
    sections();
    const bool listsRuns = m_scope == QuickSwitcherScope::All || m_scope == QuickSwitcherScope::History;
    return (listsRuns && isLoadingHistory()) || m_results.waitsForNotes();
}

qsizetype QuickSwitcher::itemCount() const {
    qsizetype count = 0;
    for (const QuickSwitcherSection &section : sections())
        count += section.items.size();
    return count;
}

// Takes each section's size off the index until it falls inside one: with sections of 3 and 5
// rows, index 4 becomes 4 - 3 = 1, the second row of the second section.
const QuickSwitcherItem *QuickSwitcher::itemAt(qsizetype index) const {
    if (index < 0)
        return nullptr;
    for (const QuickSwitcherSection &section : sections()) {
        if (index < section.items.size())
            return &section.items.at(index);
        index -= section.items.size();
    }
    return nullptr;
}

std::optional<QuickSwitcherItem> QuickSwitcher::selectedItem() const {
    if (const QuickSwitcherItem *item = itemAt(m_selection))
        return *item;
    return std::nullopt;
}

QList<WorkspaceTool> QuickSwitcher::suggestedTools() const {
    QList<WorkspaceTool> tools;
    for (const QList<WorkspaceTool> *source : {&m_recentTools, &m_services.pins->tools(), &allTools()}) {
        for (WorkspaceTool tool : *source) {
            // Recent {A}, pins {A, B} and a catalogue that starts with B, C give A, B, C. The
            // result is shorter than three when the sources together hold fewer tools.
            if (tools.size() == kRecentTools)
                return tools;
            if (!tools.contains(tool))
                tools.append(tool);
        }
    }
    return tools;
}

// The newlines keep the numbers apart: without them revision 1 with limit 1200 would read like
// revision 11 with limit 200. The query is free text, so it goes last.
QString QuickSwitcher::historyTaskID() const {
    return QString::number(m_services.feed->revision()) + u'\n' + QString::number(historyLimit()) + u'\n' + m_query;
}

// Each page widens the whole read instead of fetching the next part: page 3 asks for 3 * 200 = 600
// runs, and that list replaces the one shown.
int QuickSwitcher::historyLimit() const {
    return Library::searchTerms(m_query) ? m_historyPages * kHistoryPage : kHistoryWithoutTerms;
}

void QuickSwitcher::loadMoreHistory() {
    if (!m_historyFull || !m_isOpen || isLoadingHistory())
        return;
    // The larger limit changes the key, which is what lets followHistory() start a load. The check
    // for a running load keeps repeated calls from adding several pages at once.
    ++m_historyPages;
    followHistory();
}

QString QuickSwitcher::title() {
    return QCoreApplication::translate("QuickSwitcher", "Quick Switcher",
                                       "Go menu item and accessibility label of the quick switcher panel");
}

void QuickSwitcher::toggle() {
    if (m_isOpen) {
        close();
        return;
    }
    // Reset while still closed, when followHistory() starts nothing, so that opening begins a
    // single load, for the empty query.
    setQuery(QString());
    setScope(QuickSwitcherScope::All);
    setSelection(0);
    setOpen(true);
}

void QuickSwitcher::close() {
    // Closing comes first, so the running load is cancelled before its runs are dropped. Runs
    // listed without words are kept and can be shown at the next opening before its load answers.
    setOpen(false);
    m_historyPages = 1;
    m_historyFull = false;
    if (Library::searchTerms(m_query))
        setHistory({});
}

void QuickSwitcher::setScope(QuickSwitcherScope scope) {
    if (scope != m_scope) {
        m_scope = scope;
        emit scopeChanged();
        rebuild();
    }
    setSelection(0);
}

void QuickSwitcher::cycleScope(int step) {
    const QList<QuickSwitcherScope> &scopes = allQuickSwitcherScopes();
    const qsizetype count = scopes.size();
    const qsizetype at = scopes.indexOf(m_scope);
    // A remainder can be negative in C++, hence the added count: with four chips, -1 from the
    // first gives -1 % 4 = -1, then -1 + 4 = 3, the last.
    setScope(scopes.at(((at + step) % count + count) % count));
}

void QuickSwitcher::moveSelection(int step) {
    const qsizetype count = itemCount();
    const qsizetype last = std::max<qsizetype>(0, count - 1);
    // Clamping also brings back a selection left past a list that shrank: index 7, moved by -1 in
    // a list of 5, becomes 4. An empty list gives 0.
    setSelection(int(std::clamp<qsizetype>(qsizetype(m_selection) + step, 0, last)));
}

void QuickSwitcher::select(const QString &id) {
    // Runs and notes are matched by the id's UUID, read once, instead of making every item's id.
    std::optional<QuickSwitcherItem::Kind::Type> type;
    QUuid uuid;
    for (const QuickSwitcherItem::Kind::Type kind :
         {QuickSwitcherItem::Kind::Type::History, QuickSwitcherItem::Kind::Type::Note}) {
        const QLatin1StringView prefix = QuickSwitcherItem::idPrefix(kind);
        if (id.startsWith(prefix)) {
            type = kind;
            uuid = QUuid::fromString(QStringView(id).sliced(prefix.size()));
        }
    }
    // An id with neither prefix leaves the type empty, which equals no item's type, so it can
    // match a page alone.
    const auto matches = [&](const QuickSwitcherItem &item) {
        if (item.kind.type() == QuickSwitcherItem::Kind::Type::Page)
            return item.id() == id;
        return item.kind.type() == type && item.kind.id() == uuid;
    };
    qsizetype index = 0;
    for (const QuickSwitcherSection &section : sections()) {
        for (const QuickSwitcherItem &item : section.items) {
            if (matches(item)) {
                setSelection(int(index));
                return;
            }
            ++index;
        }
    }
}

void QuickSwitcher::open(const QuickSwitcherItem &item) {
    // A copy: closing may rebuild the results the item came from.
    const QuickSwitcherItem::Kind kind = item.kind;
    close();
    switch (kind.type()) {
    case QuickSwitcherItem::Kind::Type::Page: m_services.navigation->open(kind.page(), false); break;
    case QuickSwitcherItem::Kind::Type::Note: m_services.navigation->openNote(kind.id()); break;
    case QuickSwitcherItem::Kind::Type::History: m_services.navigation->openHistoryEntry(kind.id()); break;
    }
}

void QuickSwitcher::openSelection() {
    if (const std::optional<QuickSwitcherItem> item = selectedItem())
        open(*item);
}

// The cleared key makes followHistory() load again although revision, limit and query are
// unchanged, and writeHistory() then makes the placeholder titles anew. A closed panel holds no
// key and loads when it opens.
void QuickSwitcher::retranslate() {
    // History items without text show a placeholder in the interface language.
    if (m_isOpen)
        m_loadKey.reset();
    invalidate();
    followHistory();
}

void QuickSwitcher::setOpen(bool open) {
    if (open == m_isOpen)
        return;
    m_isOpen = open;
    emit isOpenChanged();
    followHistory();
}

void QuickSwitcher::setSelection(int selection) {
    if (selection == m_selection)
        return;
    m_selection = selection;
    emit selectionChanged();
}

void QuickSwitcher::setRecentTools(const QList<WorkspaceTool> &tools) {
    if (tools == m_recentTools)
        return;
    m_recentTools = tools;
    emit recentToolsChanged();
    invalidate();
}

void QuickSwitcher::setHistory(QList<QuickSwitcherItem> history) {
    QList<QuickSwitcherItem> previous = std::exchange(m_history, std::move(history));
    emit historyChanged();
    invalidate();
    // The list has let go of the previous runs by now (or holds them until it is shown again).
    releaseInBackground(std::move(previous));
}

void QuickSwitcher::invalidate() {
    // What arrives late (History's runs, the notes found, the recent tools) leaves the result the
    // user sees selected selected, wherever it moves: Enter opens what the panel shows.
    std::optional<QuickSwitcherItem::Kind> selected;
    if (m_isOpen && m_sections) {
        // The kind is copied out because the reset below destroys the item. A closed panel, or one
        // whose sections are not built, has no row to follow.
        if (const QuickSwitcherItem *item = itemAt(m_selection))
            selected = item->kind;
    }
    m_sections.reset();
    m_items.reset();
    bool moved = false;
    if (selected) {
        qsizetype index = 0;
        for (const QuickSwitcherSection &section : sections()) {
            const auto at = std::find_if(section.items.cbegin(), section.items.cend(),
                                         [&](const QuickSwitcherItem &item) { return item.kind == *selected; });
            if (at != section.items.cend()) {
                // The index already counts the sections before this one: after 3 and 5 rows, a
                // match at place 1 gives 3 + 5 + 1 = 9. A result no longer listed leaves the
                // selection's index as it was.
                index += at - section.items.cbegin();
                moved = index != m_selection;
                m_selection = int(index);
                break;
            }
            index += section.items.size();
        }
    }
    emit sectionsChanged();
    // Sent after sectionsChanged, so that views have heard of the new list before they look up the
    // selected row in it.
    if (moved)
        emit selectionChanged();
}

// Does not look for the selected row as invalidate() does: setQuery() and setScope() move the
// selection to the first result themselves.
void QuickSwitcher::rebuild() {
    m_sections.reset();
    m_items.reset();
    emit sectionsChanged();
}

void QuickSwitcher::followHistory() {
    if (!m_isOpen) {
        m_loads.cancel();
        m_loadCancel.cancel();
        // Without a key the next opening loads even when nothing in the key has changed.
        m_loadKey.reset();
        return;
    }
    const QString key = historyTaskID();
    if (m_loadKey == key)
        return;
    // The key stays after the load has ended, so the same revision, limit and query are not read
    // twice while the panel is open.
    m_loadKey = key;
    m_loadCancel.cancel();
    m_loadCancel = CancellationSource();
    const QString query = m_query;
    const qint64 revision = m_services.feed->revision();
    const int limit = historyLimit();
    // The callback keeps copies of what the load was started for, as the members may have changed
    // by the time it writes. The tools are read when m_toolsRevision is empty or differs from this
    // revision.
    m_loads.start(
        readHistory(m_services.feed, query, m_toolsRevision != revision, limit, m_loadCancel.token()),
        [this, query, revision, limit](HistoryLoad load) { writeHistory(std::move(load), query, revision, limit); });
}

QCoro::Task<QuickSwitcher::HistoryLoad> QuickSwitcher::readHistory(HistoryFeed *feed, QString query, bool withTools,
                                                                   int limit, CancellationToken cancel) {
    // The feed outlives the switcher, which the composition root builds last; the guard covers
    // a feed torn down while a read waits.
    QPointer<HistoryFeed> guard(feed);
    HistoryLoad load;
    if (withTools) {
        load.tools = co_await feed->recentTools(kRecentTools);
        if (!guard)
            co_return load;
    }
    if (cancel.isCancelled())
        co_return load;
    load.entries = co_await guard->entries(std::nullopt, query, limit, cancel);
    co_return load;
}

void QuickSwitcher::writeHistory(HistoryLoad load, const QString &query, qint64 revision, int limit) {
    if (load.tools) {
        setRecentTools(*load.tools);
        // The revision the load was started for, not the feed's present one: if the feed has moved
        // on, the next load sees the difference and reads the tools again.
        m_toolsRevision = revision;
    }
    // Paging needs words in the query. With a limit of 200, 200 runs read of which 5 have no known
    // tool list 195 rows and still count as full; 199 read mean the end.
    const bool hasTerms = Library::searchTerms(query).has_value();
    // Runs of no known tool are left out below: whether more follow is told by what was read.
    m_historyFull = hasTerms && load.entries.size() >= limit;
    QList<QuickSwitcherItem> items;
    items.reserve(load.entries.size());
    std::function<QString(const HistoryEntry &, QString)> preview = [](const HistoryEntry &, QString text) {
        return text;
    };
    if (m_services.feed)
        preview = m_services.feed->previews();
    // The Library gives the runs of one tool one string: each string is looked up once.
    QString lastName;
    std::optional<WorkspaceTool> lastTool;
    for (HistoryEntry &entry : load.entries) {
        // Compares the buffers, not the texts. An equal name in another buffer is looked up again
        // with the same result, so the shortcut affects the cost alone.
        if (!entry.tool.isSharedWith(lastName)) {
            lastTool = workspaceToolFromString(entry.tool);
            lastName = entry.tool;
        }
        if (!lastTool)
            continue;
        // Shared, not copied: tens of thousands of texts would each be touched for nothing.
        QString title;
        if (hasTerms && entry.matchText)
            title = preview(entry, std::move(*entry.matchText));
        else if (entry.text)
            title = preview(entry, *entry.text);
        else
            title =
                m_services.feed ? m_services.feed->placeholderText(entry) : HistoryEntryLabels::placeholderText(entry);
        items.append(QuickSwitcherItem{
            .kind = QuickSwitcherItem::Kind::history(*lastTool, entry.id),
            .title = std::move(title),
            .detail = {},
            .date = entry.createdAt,
            .noteText = {},
        });
    }
    setHistory(std::move(items));
    releaseInBackground(std::move(load.entries));
    emit historyLoaded();
}

} // namespace velmora
