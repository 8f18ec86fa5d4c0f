#include "ui/sectionedlistview.h"

#include "support/testsupport.h"
#include "ui/sectionedlistmodel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalSpy>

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

QCoro::Task<QList<ListItem>> numbered(int count, int limit) {
    QList<ListItem> items;
    for (int i = 0; i < std::min(count, limit); ++i)
        items.append(item(QString::number(i), i < 10 ? QStringLiteral("Today") : QStringLiteral("Older")));
    co_return items;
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
    model.setLoader([](int limit) { return numbered(120, limit); }, 50);
    ASSERT_TRUE(waitUntil([&] { return model.items().size() == 50; }));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.limit(), 50); // the end is out of sight
    view.scrollToBottom();
    ASSERT_TRUE(waitUntil([&] { return model.items().size() == 100; }));
    view.scrollToBottom();
    ASSERT_TRUE(waitUntil([&] { return model.items().size() == 120; }));
    EXPECT_FALSE(model.canFetchMore({}));
}

TEST_F(SectionedListViewTest, AListThatFitsAsksForMoreAsSoonAsItIsShown) {
    view.show();
    model.setLoader([](int limit) { return numbered(7, limit); }, 3);
    ASSERT_TRUE(waitUntil([&] { return model.items().size() == 7; }));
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
