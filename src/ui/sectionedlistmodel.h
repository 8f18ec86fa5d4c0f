#pragma once

#include "core/newestload.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <unordered_map>

namespace velmora {

// One row of a list drawn by ListRowDelegate: what the History, note and quick switcher lists
// show of an entry, a note or a result. The owner fills the texts already formatted for the row
// (the time label for its date section, the snippet for the search).
struct ListItem {
    QString id; // unique within the list; selection and scrolling go by it
    // Items in a row with the same section share one heading above the first of them, so the
    // order of the items decides the headings (as with date sections, newest first).
    QString section;
    QString sectionTitle; // the heading's text, taken from the first item of the run
    QString title;
    QString subtitle;
    QString meta;     // a second trailing text, before the trailing one (a tool's name)
    QString trailing; // the time or date label at the trailing end
    QString symbol;   // a leading symbol (Symbols), none when empty
    // The subtitle stands in for missing text (a run without output): secondary colour, never
    // highlighted.
    bool placeholder = false;
    QVariant payload; // the owner's value behind the row (a History entry, a note's id)

    bool operator==(const ListItem &) const = default;
};

// A list of ListItems cut into sections, each heading a row of its own before its items, so a
// QListView can draw and scroll both. The items are made as something reads them: given all at
// once (setMadeItems, or setItems for items already made) or by a loader asked for `limit` items
// from `offset` on. A loaded list starts with the first page and grows by a page each time the
// view reaches its end (canFetchMore/fetchMore) while the last page came back full; one loaded
// around an item far in (loadAround) grows at its start too (fetchBefore). Only the newest load
// is ever shown: a reload, a refresh or a longer page started while another load runs drops that
// load's result. Main thread only.
class SectionedListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class RowKind { Header, Item };
    enum Role {
        KindRole = Qt::UserRole + 1, // RowKind, as an int
        IdRole,                      // the item's id; the section's for a heading
        SectionRole,
        SubtitleRole,
        MetaRole,
        TrailingRole,
        SymbolRole,
        PlaceholderRole,
        PayloadRole,
        TermsRole, // the highlight terms of the whole list
    };
    // Qt::DisplayRole gives the title of an item and the text of a heading.

    static constexpr int kDefaultPageSize = 200;

    explicit SectionedListModel(QObject *parent = nullptr);

    // A list given whole (never fetches more); a load under way is dropped.
    void setItems(QList<ListItem> items);

    // A list given as its length, its sections and each item's id, whose items are made only when
    // something reads more of them than their kind, section and id (a view draws a screenful of
    // thousands of results). Never fetches more; a load under way is dropped.
    struct Section {
        int first = 0; // the index of its first item; sections are in order and none is empty
        QString id;
        QString title;
    };
    struct MadeItems {
        int count = 0;
        QList<Section> sections;
        std::function<QString(int index)> idAt;
        std::function<ListItem(int index)> make;
        // Set by a maker that knows these are the rows it gave last (the same sections and ids
        // in the same order): the model then keeps them without comparing every id, which at
        // tens of thousands of rows costs more than the rest of the change.
        bool sameRowsAsBefore = false;
        // Set when the list goes on past these items: called when the view reaches the end, it
        // asks for more. A maker's gives a longer list through setMadeItems; the model sets it on
        // a loaded page that came back full.
        std::function<void()> more;
        // Set by a loader whose items begin the whole list though they were asked for
        // from further in (it knew where the window lies only as a bound): the list holds them
        // from its start and grows there no more.
        bool fromStart = false;
    };
    void setMadeItems(MadeItems items);
    // Items given whole as made ones, for a loader that has them all at hand.
    static MadeItems madeOf(QList<ListItem> items);
    // Where in sections (in order, none empty, the first at 0) the section of the made item at
    // index stands: the last that starts at or before it.
    static qsizetype sectionIndexOf(const QList<Section> &sections, int index);

    // Answers `limit` items (fewer when there are no more) from `offset` on, the whole list's
    // index of the first, in list order; a page of thousands makes only the rows something
    // reads. The offset is 0 unless the list was loaded around an item far in. The task may
    // outlive the model: a coroutine lambda must not capture (its captures go with the model); a
    // plain lambda that calls a service's coroutine may.
    using Loader = std::function<QCoro::Task<MadeItems>(int offset, int limit)>;

    // Pages through loader from now on; the first page loads at once.
    void setLoader(Loader loader, int pageSize = kDefaultPageSize);
    // Loads a page around the item at this index of the whole list instead of every item up to
    // it, dropping a load under way; the list then grows at its end (fetchMore) and at its start
    // (fetchBefore).
    void loadAround(int index);
    // The whole list's index of the first item held (0 unless a window was loaded).
    int offset() const { return m_offset; }
    // Whether items before the first held can be loaded: a window starts past the list's start.
    bool canFetchBefore() const;
    // Loads a page more before the first item held; grewAtStart tells when they are shown.
    void fetchBefore();
    // From the first page again (a new search or filter): the rows shown stay until it arrives.
    void reload();
    // The same length again (the stored items changed).
    void refresh();

    // An accepted load (or setItems) has filled the list, even with nothing; before that a view
    // shows neither rows nor an empty state.
    bool isLoaded() const { return m_loaded; }
    bool isLoading() const { return m_loads.isLoading(); }
    // How many items the current load asks for.
    int limit() const { return m_limit; }
    int pageSize() const { return m_pageSize; }

    // How many items the list holds, whichever way they came.
    int itemCount() const;
    // The id of an item by its index in the list (0 … itemCount() - 1), without making it.
    QString idAt(int index) const;
    // The item at an index, made if need be; it stays put until the list changes.
    const ListItem &item(int index) const;
    // The item of a row, none for a heading or a row outside the list.
    const ListItem *itemAt(int row) const;
    bool isHeader(int row) const;
    // Whether a row holds an item (not a heading), without making it.
    bool isItem(int row) const;
    // The row of the item with this id, -1 when it is not loaded.
    int rowOf(const QString &id) const;
    // Takes the item out of the list at once (with its heading when it was the section's only
    // item), ahead of the load that will no longer find it; a load under way, which may still
    // hold it, is dropped. False when the item is not in the list.
    bool removeItem(const QString &id);

    // The terms a delegate highlights in every row (empty: no highlight).
    void setHighlightTerms(const QStringList &terms);
    const QStringList &highlightTerms() const { return m_terms; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // An accepted load (or setItems) has been shown.
    void loaded();
    // Items were added before the one that was first (its id given): a view keeps it in place.
    void grewAtStart(const QString &firstBefore);
    // A load failed (the loader logs why); the rows shown stay and the list stops growing until
    // the next reload or refresh.
    void loadFailed();

private:
    struct Row {
        RowKind kind;
        int item; // the item, or the first item of the heading's section
    };

    void load();
    void showMade(MadeItems made);
    static QList<Row> rowsOf(const MadeItems &made);
    // The section of a made item: the last that starts at or before it.
    const Section &sectionOf(int index) const;
    static const Section &sectionIn(const QList<Section> &sections, int index);

    MadeItems m_made;
    // Made items kept until the list changes; nodes stay put, so itemAt's pointers do too.
    mutable std::unordered_map<int, ListItem> m_madeCache;
    QList<Row> m_rows;
    QStringList m_terms;
    Loader m_loader;
    int m_pageSize = kDefaultPageSize;
    int m_limit = kDefaultPageSize;
    int m_offset = 0;
    std::optional<QString> m_firstBefore; // of a load that grows the list at its start
    bool m_loaded = false;
    NewestLoad m_loads{this};
};

} // namespace velmora
