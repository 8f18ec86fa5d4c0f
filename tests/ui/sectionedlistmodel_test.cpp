#include "ui/sectionedlistmodel.h"

#include "core/promise.h"
#include "support/testsupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace velmora;
using namespace velmora::test;

namespace {

ListItem item(const QString &id, const QString &section = QStringLiteral("today")) {
    ListItem i;
    i.id = id;
    i.section = section;
    i.sectionTitle = section.toUpper();
    i.title = QStringLiteral("title ") + id;
    return i;
}

// Stored items the loader reads, with a gate that holds answers until the test opens it.
struct Source {
    QList<ListItem> all;
    QList<int> requests;
    std::optional<Promise<void>> hold;
    bool fail = false;
};

QCoro::Task<SectionedListModel::MadeItems> firstItems(std::shared_ptr<Source> source, int limit) {
    source->requests.append(limit);
    const QList<ListItem> snapshot = source->all;
    const bool fail = source->fail;
    if (source->hold) {
        Promise<void> gate = *source->hold;
        co_await gate;
    }
    if (fail)
        throw std::runtime_error("unreadable");
    co_return SectionedListModel::madeOf(snapshot.mid(0, limit));
}

SectionedListModel::Loader loaderOf(const std::shared_ptr<Source> &source) {
    return [source](int, int limit) { return firstItems(source, limit); };
}

std::shared_ptr<Source> sourceOf(int count) {
    auto source = std::make_shared<Source>();
    for (int i = 0; i < count; ++i)
        source->all.append(item(QString::number(i), i < 3 ? QStringLiteral("today") : QStringLiteral("older")));
    return source;
}

QStringList idsOf(const SectionedListModel &model) {
    QStringList ids;
    for (int i = 0; i < model.itemCount(); ++i)
        ids.append(model.idAt(i));
    return ids;
}

} // namespace

TEST(SectionedListModel, GrowsOnePageAtATimeUntilAPageComesBackShort) {
    auto source = sourceOf(450);
    SectionedListModel model;
    QSignalSpy loaded(&model, &SectionedListModel::loaded);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    EXPECT_FALSE(model.isLoaded());
    EXPECT_FALSE(model.canFetchMore({}));
    model.setLoader(loaderOf(source));
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    EXPECT_EQ(model.itemCount(), 200);
    EXPECT_TRUE(model.canFetchMore({}));

    source->hold = Promise<void>();
    Promise<void> gate = *source->hold;
    model.fetchMore({});
    source->hold.reset();
    EXPECT_FALSE(model.canFetchMore({})); // one longer page at a time
    model.fetchMore({});
    gate.resolve();
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 2; }));
    EXPECT_EQ(model.itemCount(), 400);
    model.fetchMore({});
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 3; }));
    EXPECT_EQ(model.itemCount(), 450);
    EXPECT_FALSE(model.canFetchMore({})); // everything is loaded
    EXPECT_EQ(source->requests, (QList<int>{200, 400, 600}));
    // Each longer page only added rows at the end (the view keeps its place).
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(inserted.count(), 3);
    EXPECT_EQ(model.rowCount(), 450 + 2);

    // A reload starts from the first page again.
    model.reload();
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 4; }));
    EXPECT_EQ(source->requests.last(), 200);
    EXPECT_EQ(model.itemCount(), 200);
}

TEST(SectionedListModel, AnOvertakenLoadIsNeverShown) {
    auto source = sourceOf(300);
    SectionedListModel model;
    QSignalSpy loaded(&model, &SectionedListModel::loaded);
    model.setLoader(loaderOf(source));
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));

    // A longer page is under way when a new search reloads from the first page.
    source->hold = Promise<void>();
    Promise<void> longer = *source->hold;
    model.fetchMore({});
    EXPECT_TRUE(model.isLoading());
    source->hold.reset();
    source->all = {item("fresh")};
    model.reload();
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 2; }));
    EXPECT_EQ(idsOf(model), QStringList{"fresh"});

    longer.resolve(); // the old, longer answer arrives last
    drainPostedEvents();
    EXPECT_EQ(idsOf(model), QStringList{"fresh"});
    EXPECT_EQ(loaded.count(), 2);
    EXPECT_EQ(model.limit(), 200);
    EXPECT_FALSE(model.canFetchMore({}));

    // Rows given whole drop a load under way as well.
    source->hold = Promise<void>();
    Promise<void> refresh = *source->hold;
    model.refresh();
    model.setItems({item("given")});
    refresh.resolve();
    drainPostedEvents();
    EXPECT_EQ(idsOf(model), QStringList{"given"});
    EXPECT_FALSE(model.canFetchMore({}));
}

TEST(SectionedListModel, AFailedLoadKeepsTheRowsAndStopsGrowing) {
    auto source = sourceOf(250);
    SectionedListModel model;
    QSignalSpy loaded(&model, &SectionedListModel::loaded);
    QSignalSpy failed(&model, &SectionedListModel::loadFailed);
    model.setLoader(loaderOf(source));
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    source->fail = true;
    model.fetchMore({});
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }));
    EXPECT_EQ(model.itemCount(), 200);
    EXPECT_FALSE(model.canFetchMore({}));
    source->fail = false;
    model.refresh();
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 2; }));
    EXPECT_EQ(model.itemCount(), 250);
}

TEST(SectionedListModel, ARemovedItemGoesAtOnceAndTheListStillGrows) {
    // A list paged by a loader, and made items whose owner gives more.
    auto source = sourceOf(450);
    SectionedListModel paged;
    QSignalSpy loaded(&paged, &SectionedListModel::loaded);
    paged.setLoader(loaderOf(source));
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    SectionedListModel made;
    int asked = 0;
    SectionedListModel::MadeItems items = SectionedListModel::madeOf(source->all.mid(0, 200));
    items.more = [&] { ++asked; };
    made.setMadeItems(items);
    for (SectionedListModel *model : {&paged, &made}) {
        ASSERT_TRUE(model->removeItem("5"));
        EXPECT_EQ(model->rowOf("5"), -1);
        EXPECT_EQ(model->itemCount(), 199);
        EXPECT_TRUE(model->canFetchMore({}));
    }
    source->all.removeAt(5);
    paged.fetchMore({});
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 2; }));
    EXPECT_EQ(paged.itemCount(), 400);
    made.fetchMore({});
    EXPECT_EQ(asked, 1);
}

TEST(SectionedListModel, HeadsEachRunOfASectionWithARowOfItsOwn) {
    SectionedListModel model;
    model.setItems({item("a", "today"), item("b", "today"), item("c", "march"), item("d", "today")});
    // Only the order decides: a section that comes back after another gets a second heading.
    struct Row {
        bool header;
        QString id;
        QString display;
    };
    const QList<Row> expected = {{true, "today", "TODAY"}, {false, "a", "title a"}, {false, "b", "title b"},
                                 {true, "march", "MARCH"}, {false, "c", "title c"}, {true, "today", "TODAY"},
                                 {false, "d", "title d"}};
    ASSERT_EQ(model.rowCount(), expected.size());
    for (int row = 0; row < expected.size(); ++row) {
        SCOPED_TRACE(row);
        const QModelIndex index = model.index(row);
        EXPECT_EQ(model.isHeader(row), expected[row].header);
        EXPECT_EQ(model.itemAt(row) == nullptr, expected[row].header);
        EXPECT_EQ(index.data(SectionedListModel::IdRole).toString(), expected[row].id);
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), expected[row].display);
        EXPECT_EQ(model.flags(index).testFlag(Qt::ItemIsSelectable), !expected[row].header);
        EXPECT_EQ(model.flags(index).testFlag(Qt::ItemIsEnabled), !expected[row].header);
    }
    EXPECT_EQ(model.rowOf("c"), 4);
    EXPECT_EQ(model.rowOf("today"), -1); // a section is no item
    EXPECT_EQ(model.rowOf("gone"), -1);
    EXPECT_TRUE(model.isLoaded());
    EXPECT_FALSE(model.canFetchMore({}));
}

TEST(SectionedListModel, ChangesAsLittleOfTheViewAsTheNewRowsAllow) {
    SectionedListModel model;
    model.setItems({item("a"), item("b")});
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    // The same rows with another text: only their data changes.
    ListItem renamed = item("b");
    renamed.title = "renamed";
    model.setItems({item("a"), renamed});
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.index(2).data().toString(), "renamed");

    // Items after the last: inserted, with the heading of a new section.
    model.setItems({item("a"), renamed, item("c", "older")});
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 3);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 4);
    EXPECT_EQ(reset.count(), 0);

    // Anything else (a new entry on top) starts the view over.
    model.setItems({item("new"), item("a"), renamed, item("c", "older")});
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowOf("new"), 1);

    // The terms reach every row.
    changed.clear();
    model.setHighlightTerms({"tok"});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.index(3).data(SectionedListModel::TermsRole).toStringList(), QStringList{"tok"});
    model.setHighlightTerms({"tok"});
    EXPECT_EQ(changed.count(), 1);
}

namespace {

// Items given by index as the made list asks for them, counting each one made.
struct Maker {
    QList<ListItem> all;
    std::shared_ptr<QList<int>> made = std::make_shared<QList<int>>();

    SectionedListModel::MadeItems items() const {
        SectionedListModel::MadeItems list = SectionedListModel::madeOf(all);
        list.make = [whole = list.make, made = made](int index) {
            made->append(index);
            return whole(index);
        };
        return list;
    }
};

Maker makerOf(const QList<ListItem> &items) {
    return Maker{items};
}

QCoro::Task<SectionedListModel::MadeItems> answer(SectionedListModel::MadeItems items) {
    co_return items;
}

} // namespace

TEST(SectionedListModel, MadeItemsShowAsWholeOnesAndAreMadeOnlyWhenTheirTextsAreRead) {
    const QList<ListItem> items{item("a", "today"), item("b", "today"), item("c", "march"), item("d", "today")};
    SectionedListModel whole;
    whole.setItems(items);
    SectionedListModel made;
    const Maker maker = makerOf(items);
    made.setMadeItems(maker.items());

    ASSERT_EQ(made.rowCount(), whole.rowCount());
    EXPECT_EQ(made.itemCount(), 4);
    EXPECT_TRUE(made.isLoaded());
    EXPECT_FALSE(made.canFetchMore({}));
    // What a view reads of every row to lay it out and to find an item makes nothing.
    for (int row = 0; row < whole.rowCount(); ++row) {
        SCOPED_TRACE(row);
        const QModelIndex index = made.index(row);
        EXPECT_EQ(made.isHeader(row), whole.isHeader(row));
        EXPECT_EQ(made.isItem(row), !whole.isHeader(row));
        for (int role :
             {int(SectionedListModel::KindRole), int(SectionedListModel::IdRole), int(SectionedListModel::SectionRole)})
            EXPECT_EQ(index.data(role), whole.index(row).data(role)) << role;
        if (whole.isHeader(row)) {
            EXPECT_EQ(index.data(Qt::DisplayRole), whole.index(row).data(Qt::DisplayRole));
        }
    }
    EXPECT_EQ(made.rowOf("c"), 4);
    EXPECT_EQ(made.rowOf("today"), -1);
    EXPECT_TRUE(maker.made->isEmpty());

    // A row's texts make its item, once.
    EXPECT_EQ(made.index(4).data(Qt::DisplayRole).toString(), "title c");
    EXPECT_EQ(made.itemAt(4)->title, "title c");
    EXPECT_EQ(made.itemAt(3), nullptr);
    EXPECT_EQ(*maker.made, QList<int>{2});

    // A loaded page is made as lazily: finding the selected row makes nothing either.
    const Maker page = makerOf(items);
    SectionedListModel paged;
    QSignalSpy loaded(&paged, &SectionedListModel::loaded);
    paged.setLoader([page](int, int) { return answer(page.items()); });
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    EXPECT_EQ(paged.rowCount(), whole.rowCount());
    EXPECT_EQ(paged.rowOf("d"), 6);
    EXPECT_TRUE(page.made->isEmpty());
    EXPECT_EQ(paged.index(6).data(Qt::DisplayRole).toString(), "title d");
    EXPECT_EQ(*page.made, QList<int>{3});
}

TEST(SectionedListModel, MadeItemsChangeAsLittleOfTheViewAsTheNewRowsAllow) {
    SectionedListModel model;
    model.setItems({item("a"), item("b")});
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    // The same rows as whole items had: their texts are made afresh.
    Maker renamed = makerOf({item("a"), item("b")});
    renamed.all[1].title = "renamed";
    model.setMadeItems(renamed.items());
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.index(2).data().toString(), "renamed");

    // The maker's word that the rows are the same spares comparing their ids, but not a row
    // count that changed.
    SectionedListModel::MadeItems vouched = makerOf({item("a"), item("b")}).items();
    int idsRead = 0;
    vouched.idAt = [ids = vouched.idAt, &idsRead](int index) {
        ++idsRead;
        return ids(index);
    };
    vouched.sameRowsAsBefore = true;
    model.setMadeItems(vouched);
    EXPECT_EQ(idsRead, 0);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(changed.count(), 2);

    // Items after the last, in a new section: inserted with their heading.
    Maker longer = makerOf({item("a"), item("b"), item("c", "older")});
    model.setMadeItems(longer.items());
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 3);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 4);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(model.index(4).data().toString(), "title c");

    // Another order, fewer rows, or whole items again start the view over.
    model.setMadeItems(makerOf({item("b"), item("a")}).items());
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowOf("b"), 1);
    SectionedListModel::MadeItems fewer = makerOf({item("b")}).items();
    fewer.sameRowsAsBefore = true;
    model.setMadeItems(fewer);
    EXPECT_EQ(reset.count(), 2);
    model.setItems({item("z")});
    EXPECT_EQ(reset.count(), 3);
    EXPECT_EQ(model.rowOf("z"), 1);
    EXPECT_EQ(model.index(1).data().toString(), "title z");
    model.setMadeItems(makerOf({}).items());
    EXPECT_EQ(reset.count(), 4);
    EXPECT_EQ(model.rowCount(), 0);
}

// A window around an item whose place is known only as a bound (at most 380 items before it,
// where 250 are): growing at its start, the list reaches its first item, holds it from index 0
// and grows there no more, still growing at its end.
TEST(SectionedListModel, AWindowPlacedByABoundStopsGrowingAtItsStartOnceItMeetsIt) {
    auto source = sourceOf(600);
    static constexpr int kAnchor = 250, kBound = 380;
    SectionedListModel model;
    QSignalSpy loaded(&model, &SectionedListModel::loaded);
    model.setLoader(
        [source](int offset, int limit) -> QCoro::Task<SectionedListModel::MadeItems> {
            // The items before the anchor the offset asks for, as far as there are any.
            const int wanted = kBound - offset;
            const int before = std::min(wanted, kAnchor);
            SectionedListModel::MadeItems made = SectionedListModel::madeOf(source->all.mid(kAnchor - before, limit));
            made.fromStart = offset > 0 && before < wanted;
            return [](SectionedListModel::MadeItems made) -> QCoro::Task<SectionedListModel::MadeItems> {
                co_return made;
            }(std::move(made));
        },
        100);
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    model.loadAround(kBound);
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 2; }));
    EXPECT_EQ(model.offset(), 330);
    EXPECT_EQ(idsOf(model).first(), "200");
    int pages = 0;
    for (; model.canFetchBefore(); ++pages) {
        ASSERT_LT(pages, 5);
        const qsizetype before = loaded.count();
        model.fetchBefore();
        ASSERT_TRUE(waitUntil([&] { return loaded.count() > before; }));
    }
    // Two pages of 100 and the one that met the start; none that adds nothing.
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(model.offset(), 0);
    EXPECT_EQ(idsOf(model).first(), "0");
    EXPECT_TRUE(model.canFetchMore({}));
    EXPECT_EQ(idsOf(model).size(), model.limit());
}
