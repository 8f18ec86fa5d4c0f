#pragma once

#include "core/cancellationtoken.h"
#include "core/newestload.h"
#include "library/history.h"
#include "quickswitcher/quickswitcheritem.h"
#include "quickswitcher/quickswitcherresults.h"
#include "quickswitcher/quickswitcherscope.h"
#include "quickswitcher/quickswitchersection.h"
#include "workspace/workspacetool.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace velmora {

class AppNavigation;
class Defaults;
class HistoryFeed;
class NotesStore;
class PinnedTools;

// The quick switcher's state: whether the panel is open, the query, the chip, the selected
// result and the History results of the query, with every command the panel's keys and clicks
// run. Built once, last, by the composition root. While open it keeps one History load running
// for the feed's revision and the query, and a load that a newer query or revision overtook
// never writes. The sections are built once per change of what they show (query, chip, notes,
// History results, pins, language) and read from then on. Main thread only.
class QuickSwitcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kRecentTools = 3;
    static constexpr int kHistoryWithoutTerms = 50;
    // A query's History runs come a page at a time, newest first, the next when the list's end is
    // reached.
    static constexpr int kHistoryPage = 200;

    struct Services {
        AppNavigation *navigation = nullptr;
        NotesStore *notes = nullptr; // none: no note results
        HistoryFeed *feed = nullptr;
        PinnedTools *pins = nullptr;
    };

    // Reads the launch overrides: open at once, the query, the chip.
    QuickSwitcher(const Defaults &defaults, Services services, QObject *parent = nullptr);
    ~QuickSwitcher() override;

    bool isOpen() const { return m_isOpen; }
    const QString &query() const { return m_query; }
    QuickSwitcherScope scope() const { return m_scope; }
    int selection() const { return m_selection; }
    // The tools of the newest History runs, newest first, from the last load.
    const QList<WorkspaceTool> &recentTools() const { return m_recentTools; }
    // The History results of the last load, newest first.
    const QList<QuickSwitcherItem> &history() const { return m_history; }

    // A different query resets the selection to the first result and reloads History.
    void setQuery(const QString &query);

    const QList<QuickSwitcherSection> &sections() const;
    // The results of every section in order; the selection indexes them.
    const QList<QuickSwitcherItem> &items() const;
    // None when the selection is past the results (they shrank since it was made).
    std::optional<QuickSwitcherItem> selectedItem() const;
    // The recent tools, then the pinned ones, then the catalogue, each once, the first three.
    QList<WorkspaceTool> suggestedTools() const;
    // Whether a History load has been started that has not written yet.
    bool isLoadingHistory() const { return m_loads.isLoading(); }
    // Whether a search that may still add results to the sections is out: History's load, on a
    // chip that lists runs, or the notes of a query with words, which are listed once the store
    // has folded every note.
    bool isSearching() const;
    // Whether the query's History runs go on past those loaded: the last load came back full.
    bool hasMoreHistory() const { return m_historyFull; }
    // Loads a page more of the query's History runs (the rows shown stay until they come);
    // nothing when there are no more or a load runs.
    void loadMoreHistory();
    // What the History load is for: the feed's revision, the query and how many runs.
    QString historyTaskID() const;
    // "Quick Switcher" in the interface language: the Go menu item and the panel's name.
    static QString title();

    // Opens with an empty query on All and the first result, or closes when open.
    void toggle();
    // Closes; History results of a query with words are dropped.
    void close();
    void setScope(QuickSwitcherScope scope);
    // The neighbouring chip, wrapping at both ends.
    void cycleScope(int step);
    // Moves the selection, stopping at the first and the last result.
    void moveSelection(int step);
    // Selects the result with this id; nothing when there is none.
    void select(const QString &id);
    // Closes, then opens the item's page, note or History entry.
    void open(const QuickSwitcherItem &item);
    // Opens the selected result; nothing (and the panel stays) when none is selected.
    void openSelection();

public slots:
    // The interface language changed: the sections are titled again.
    void retranslate();

signals:
    void isOpenChanged();
    void queryChanged();
    void scopeChanged();
    void selectionChanged();
    void recentToolsChanged();
    void historyChanged();
    // The sections may differ: read them again.
    void sectionsChanged();
    // A History load has been written (also one that found nothing).
    void historyLoaded();

private:
    struct HistoryLoad {
        std::optional<QList<WorkspaceTool>> tools; // none: not read, the revision's are known
        QList<HistoryEntry> entries;
    };
    static QCoro::Task<HistoryLoad> readHistory(HistoryFeed *feed, QString query, bool withTools, int limit,
                                                CancellationToken cancel);

    void setOpen(bool open);
    void setSelection(int selection);
    void setRecentTools(const QList<WorkspaceTool> &tools);
    void setHistory(QList<QuickSwitcherItem> history);
    // The sections are built again, the selected result staying selected where it is still listed.
    void invalidate();
    // The sections are built again for another query or chip: the selection stays at its index.
    void rebuild();
    // Starts a load for the current key unless one for it runs or has run; stops while closed.
    void followHistory();
    void writeHistory(HistoryLoad load, const QString &query, qint64 revision, int limit);
    // How many runs the load of the current query asks for.
    int historyLimit() const;
    // The results of every section in order, without gathering them.
    qsizetype itemCount() const;
    const QuickSwitcherItem *itemAt(qsizetype index) const;

    Services m_services;
    bool m_isOpen = false;
    QString m_query;
    QuickSwitcherScope m_scope = QuickSwitcherScope::All;
    int m_selection = 0;
    QList<WorkspaceTool> m_recentTools;
    QList<QuickSwitcherItem> m_history;
    int m_historyPages = 1; // of the query's runs
    bool m_historyFull = false;

    mutable QuickSwitcherResults m_results;
    mutable std::optional<QList<QuickSwitcherSection>> m_sections;
    mutable std::optional<QList<QuickSwitcherItem>> m_items;

    NewestLoad m_loads{this};
    // Gives up the Library's search of a load that a newer one overtook.
    CancellationSource m_loadCancel;
    std::optional<QString> m_loadKey; // the key of the load started last, while open
    // The revision whose recent tools are known: they are read once per revision, not per key.
    std::optional<qint64> m_toolsRevision;
};

} // namespace velmora
