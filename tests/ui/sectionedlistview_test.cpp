#include "ui/sectionedlistview.h"

#include "support/testsupport.h"
#include "ui/environment.h"
#include "ui/sectionedlistmodel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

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
