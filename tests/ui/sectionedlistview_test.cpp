#include "ui/sectionedlistview.h"

#include "support/testsupport.h"
#include "ui/environment.h"
#include "ui/sectionedlistmodel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMap>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

ListItem item(const QString &id, const QString &section) {
    ListItem i;
    i.id = id;
    i.section = section;
    i.sectionTitle = section;
    i.title = id;
    return i;
}

// Sends a key to the view; whether the view took it.
bool press(QWidget &view, Qt::Key key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    event.setAccepted(false);
    QApplication::sendEvent(&view, &event);
    return event.isAccepted();
}

QCoro::Task<SectionedListModel::MadeItems> numbered(int count, int limit) {
    QList<ListItem> items;
    for (int i = 0; i < std::min(count, limit); ++i)
        items.append(item(QString::number(i), i < 10 ? QStringLiteral("Today") : QStringLiteral("Older")));
    co_return SectionedListModel::madeOf(std::move(items));
}

class SectionedListViewTest : public ::testing::Test {
protected:
    SectionedListModel model;
    SectionedListView view;

    void SetUp() override {
        view.setListModel(&model);
        view.resize(320, 400);
    }
};

} // namespace

TEST_F(SectionedListViewTest, ArrowsMoveBetweenItemsOverTheHeadings) {
    model.setItems({item("a1", "A"), item("a2", "A"), item("b1", "B"), item("c1", "C")});
    QSignalSpy current(&view, &SectionedListView::currentIdChanged);
    // From no selection either arrow goes to the first item.
    struct Step {
        Qt::Key key;
        QString expected;
    };
    const QList<Step> steps = {{Qt::Key_Up, "a1"},   {Qt::Key_Down, "a2"}, {Qt::Key_Down, "b1"}, {Qt::Key_Down, "c1"},
                               {Qt::Key_Down, "c1"}, {Qt::Key_Up, "b1"},   {Qt::Key_Up, "a2"},   {Qt::Key_Up, "a1"},
                               {Qt::Key_Up, "a1"},   {Qt::Key_End, "c1"},  {Qt::Key_Home, "a1"}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.expected.toStdString());
        // Held at either end the key is still handled, so it does not reach the window.
        EXPECT_TRUE(press(view, step.key));
        EXPECT_EQ(view.currentId(), step.expected);
        EXPECT_FALSE(model.isHeader(view.currentIndex().row()));
        ASSERT_EQ(view.selectionModel()->selectedIndexes().size(), 1);
        EXPECT_EQ(view.selectionModel()->selectedIndexes().first(), view.currentIndex());
    }
    QStringList reported;
    for (const auto &signal : current)
        reported.append(signal.at(0).toString());
    EXPECT_EQ(reported, (QStringList{"a1", "a2", "b1", "c1", "b1", "a2", "a1", "c1", "a1"}));
}

TEST_F(SectionedListViewTest, AnEmptyListLeavesTheArrowsToTheWindow) {
    EXPECT_FALSE(press(view, Qt::Key_Down));
    model.setItems({});
    EXPECT_FALSE(press(view, Qt::Key_Up));
    EXPECT_TRUE(view.currentId().isEmpty());
}

TEST_F(SectionedListViewTest, SelectsByIdAndClearsForAnIdNotInTheList) {
    model.setItems({item("a1", "A"), item("b1", "B")});
    QSignalSpy current(&view, &SectionedListView::currentIdChanged);
    view.setCurrentId("b1");
    EXPECT_EQ(view.currentId(), "b1");
    EXPECT_EQ(view.currentIndex().row(), 3);
    view.setCurrentId("b1");
    EXPECT_EQ(current.count(), 1);
    view.setCurrentId("elsewhere");
    EXPECT_TRUE(view.currentId().isEmpty());
    EXPECT_TRUE(view.selectionModel()->selectedIndexes().isEmpty());
    EXPECT_EQ(current.count(), 2);
}

TEST_F(SectionedListViewTest, ScrollingToTheEndLoadsTheNextPage) {
    view.show();
    model.setLoader([](int, int limit) { return numbered(120, limit); }, 50);
    ASSERT_TRUE(waitUntil([&] { return model.itemCount() == 50; }));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.limit(), 50); // the end is out of sight
    view.scrollToBottom();
    ASSERT_TRUE(waitUntil([&] { return model.itemCount() == 100; }));
    view.scrollToBottom();
    ASSERT_TRUE(waitUntil([&] { return model.itemCount() == 120; }));
    EXPECT_FALSE(model.canFetchMore({}));
}

TEST_F(SectionedListViewTest, AListThatFitsAsksForMoreAsSoonAsItIsShown) {
    view.show();
    model.setLoader([](int, int limit) { return numbered(7, limit); }, 3);
    ASSERT_TRUE(waitUntil([&] { return model.itemCount() == 7; }));
    EXPECT_EQ(model.limit(), 9);
}

TEST_F(SectionedListViewTest, OnlyARowsHighlightTakesThePointer) {
    model.setItems({item("a1", "A")});
    view.show();
    const QRect row = view.visualRect(model.index(1));
    const QRect hit = view.rowDelegate()->hitRect(row);
    ASSERT_GT(hit.left(), row.left()); // the style has an outer margin
    EXPECT_EQ(view.indexAt(hit.center()), model.index(1));
    EXPECT_FALSE(view.indexAt(QPoint(row.left() + 1, row.center().y())).isValid());
    // A heading is no row to click.
    const QRect heading = view.visualRect(model.index(0));
    QSignalSpy clicked(&view, &SectionedListView::itemClicked);
    emit view.clicked(model.index(0));
    EXPECT_EQ(clicked.count(), 0);
    emit view.clicked(view.indexAt(hit.center()));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), "a1");
    EXPECT_LT(heading.bottom(), row.top());
}

namespace {

using Kind = SectionedListView::MovingRow::Kind;

const SectionedListView::MovingRow *moving(const SectionedListView &view, const QString &key) {
    for (const auto &row : view.movingRows())
        if (row.key == key)
            return &row;
    return nullptr;
}

// How many pixels of that part of the rows, as drawn now, differ from the empty list below them.
int inkIn(SectionedListView &view, const QRect &rect) {
    const QImage image = view.viewport()->grab().toImage();
    const QRect part = QRect(rect.topLeft() * image.devicePixelRatio(), rect.size() * image.devicePixelRatio());
    const QRgb empty = image.pixel(image.width() - 1, image.height() - 1);
    int ink = 0;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            ink += image.pixel(x, y) != empty;
    return ink;
}

} // namespace

TEST_F(SectionedListViewTest, AChangeMovesTheRowsToTheirNewPlaces) {
    model.setItems({item("a1", "A"), item("a2", "A"), item("b1", "B")});
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QRect a2Before = view.visualRect(model.index(2));
    const QRect b1Before = view.visualRect(model.index(4));
    view.transition([&] { model.setItems({item("a1", "A"), item("b1", "B"), item("c1", "C")}); });
    ASSERT_TRUE(view.isInTransition());
    EXPECT_EQ(model.itemCount(), 3) << "the change itself is made at once";

    const auto *a1 = moving(view, "item:a1");
    const auto *a2 = moving(view, "item:a2");
    const auto *b1 = moving(view, "item:b1");
    const auto *c1 = moving(view, "item:c1");
    ASSERT_TRUE(a1 && a2 && b1 && c1);
    EXPECT_EQ(a1->kind, Kind::Stays);
    EXPECT_EQ(a1->from, a1->to);
    // A row that stays goes from where it stood to its new place.
    EXPECT_EQ(b1->kind, Kind::Stays);
    EXPECT_EQ(b1->from, b1Before);
    EXPECT_EQ(b1->to, view.visualRect(model.index(3)));
    EXPECT_EQ(SectionedListView::frameAt(*b1, 0), QRectF(b1Before));
    EXPECT_EQ(SectionedListView::frameAt(*b1, 1), QRectF(b1->to));
    // A row that went fades out where it stood.
    EXPECT_EQ(a2->kind, Kind::Leaves);
    EXPECT_EQ(SectionedListView::frameAt(*a2, 0.5), QRectF(a2Before));
    EXPECT_EQ(SectionedListView::opacityAt(*a2, 0), 1);
    EXPECT_EQ(SectionedListView::opacityAt(*a2, 1), 0);
    // A new row fades in while rising 4 points into place; so does its heading.
    EXPECT_EQ(c1->kind, Kind::Enters);
    EXPECT_EQ(moving(view, "section:C")->kind, Kind::Enters);
    EXPECT_EQ(SectionedListView::frameAt(*c1, 0), QRectF(c1->to).translated(0, 4));
    EXPECT_EQ(SectionedListView::frameAt(*c1, 1), QRectF(c1->to));
    EXPECT_EQ(SectionedListView::opacityAt(*c1, 0), 0);
    EXPECT_EQ(SectionedListView::opacityAt(*c1, 1), 1);
    // The row that went is gone by halfway and the new one only starts then: never both at once.
    EXPECT_EQ(SectionedListView::opacityAt(*a2, 0.5), 0);
    EXPECT_EQ(SectionedListView::opacityAt(*c1, 0.5), 0);
    EXPECT_GT(SectionedListView::opacityAt(*c1, 0.75), 0);

    // What is drawn follows: at the start the new row is not there yet and the one that went is.
    QVariantAnimation *animation = view.transitionAnimation();
    animation->pause();
    animation->setCurrentTime(0);
    EXPECT_EQ(inkIn(view, c1->to.adjusted(0, 0, 0, 4)), 0);
    EXPECT_GT(inkIn(view, a2Before), 0);
    animation->resume();
    ASSERT_TRUE(waitUntil([&] { return !view.isInTransition(); }));
    EXPECT_GT(inkIn(view, view.visualRect(model.index(5))), 0);
}

TEST_F(SectionedListViewTest, WhatChangesDuringATransitionIsWhereTheRowsGo) {
    QList<ListItem> many;
    for (int i = 0; i < 40; ++i)
        many.append(item(QString::number(i), "A"));
    model.setItems(many);
    view.resize(320, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    many.removeAt(1);
    view.transition([&] { model.setItems(many); });
    ASSERT_TRUE(view.isInTransition());
    // The selection that follows the new list scrolls it; the rows head for where they are now.
    view.setCurrentId("30");
    ASSERT_TRUE(view.isInTransition());
    const int row = model.rowOf("30");
    ASSERT_GE(row, 0);
    const auto *selected = moving(view, "item:30");
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->kind, Kind::Enters);
    EXPECT_EQ(selected->to, view.visualRect(model.index(row)));
    EXPECT_TRUE(view.viewport()->rect().contains(selected->to));
}

TEST_F(SectionedListViewTest, AChangeIsMadeAtOnceWithReduceMotionOrOffScreen) {
    for (const bool reduce : {true, false}) {
        SCOPED_TRACE(reduce);
        SectionedListModel rows;
        SectionedListView list;
        list.setListModel(&rows);
        rows.setItems({item("a1", "A")});
        Environment::setReduceMotion(&list, reduce);
        if (reduce) {
            list.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        }
        list.transition([&] { rows.setItems({item("b1", "B")}); });
        EXPECT_FALSE(list.isInTransition());
        EXPECT_EQ(rows.idAt(0), "b1");
    }
}

namespace {

// Where every row of the view stands now, measured row by row, and whether it shows.
struct Place {
    QRect rect;
    bool shown = false;
};
QMap<QString, Place> everyPlace(SectionedListView &view, const SectionedListModel &model) {
    QMap<QString, Place> places;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        const QString key = (model.isHeader(row) ? QStringLiteral("section:") : QStringLiteral("item:")) +
                            index.data(SectionedListModel::IdRole).toString();
        const QRect rect = view.visualRect(index);
        places.insert(key, {rect, rect.intersects(view.viewport()->rect())});
    }
    return places;
}

// The moving rows as the rule says, from every row's place before and after: a row shown before
// that is still in the list stays, one shown only after enters, one shown before and gone leaves;
// nothing moves when every row shown stays where it stood.
std::string expectedMoves(const QMap<QString, Place> &before, const QMap<QString, Place> &after) {
    QStringList moves;
    bool still = true;
    const auto rect = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto was = before.constFind(it.key());
        if (was != before.cend() && was->shown) {
            moves.append(it.key() + " stays " + rect(was->rect) + " to " + rect(it->rect));
            still = still && was->rect == it->rect;
        } else if (it->shown) {
            moves.append(it.key() + " enters " + rect(it->rect) + " to " + rect(it->rect));
            still = false;
        }
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it->shown && !after.contains(it.key())) {
            moves.append(it.key() + " leaves " + rect(it->rect) + " to " + rect(it->rect));
            still = false;
        }
    }
    if (still)
        moves.clear();
    moves.sort();
    return moves.join(u'\n').toStdString();
}

std::string movesOf(const SectionedListView &view) {
    const auto rect = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QStringList moves;
    for (const auto &row : view.movingRows()) {
        const char *kind = row.kind == Kind::Stays ? " stays " : row.kind == Kind::Enters ? " enters " : " leaves ";
        moves.append(row.key + kind + rect(row.from) + " to " + rect(row.to));
    }
    moves.sort();
    return moves.join(u'\n').toStdString();
}

QList<ListItem> longList(int count, int from = 0) {
    QList<ListItem> items;
    for (int i = from; i < from + count; ++i)
        items.append(item(QString::number(i), QStringLiteral("S%1").arg(i / 50)));
    return items;
}

} // namespace

// However far into thousands of rows the view stands, a transition moves exactly the rows that
// show before or after it, from and to where each stands, as a measure of every row gives; so
// does a change made while it runs.
TEST_F(SectionedListViewTest, ATransitionInALongListMovesTheRowsShownBeforeOrAfter) {
    const QList<ListItem> all = longList(2000);
    const auto keep = [&](const std::function<bool(int)> &kept) {
        QList<ListItem> items;
        for (int i = 0; i < all.size(); ++i)
            if (kept(i))
                items.append(all[i]);
        return items;
    };
    struct Change {
        const char *name;
        QList<ListItem> items;
    };
    const Change changes[] = {
        {"every other row goes", keep([](int i) { return i % 2 == 0; })},
        {"the first 500 go", keep([](int i) { return i >= 500; })},
        {"a few around the middle stay", keep([](int i) { return i >= 990 && i < 1010; })},
        {"thirty come first", longList(30, 5000) + all},
        {"nothing changes", all},
        {"all go", {}},
    };
    const QList<ListItem> later = keep([](int i) { return i % 3 == 0; });
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    for (const char *at : {"0", "1000", "1999"}) {
        for (const Change &change : changes) {
            SCOPED_TRACE(std::string("at ") + at + ", " + change.name);
            view.transition([] {});
            model.setItems(all);
            view.scrollToId(at, QAbstractItemView::PositionAtTop);
            ASSERT_FALSE(view.isInTransition());
            const QMap<QString, Place> before = everyPlace(view, model);

            view.transition([&] { model.setItems(change.items); });
            EXPECT_EQ(movesOf(view), expectedMoves(before, everyPlace(view, model)));
            // (A list that grows from none shows its scroll bar, and the resize ends a transition.)
            if (!view.isInTransition() || change.items.isEmpty())
                continue;
            // Typing on: the list changes again and the selection follows while the rows move.
            view.changeRows([&] {
                model.setItems(later);
                view.setCurrentId(QStringLiteral("999"));
            });
            EXPECT_EQ(movesOf(view), expectedMoves(before, everyPlace(view, model)));
        }
    }
}
