/*
 * Drives a real Sidebar through synthetic clicks, menus and drag events, and checks the result in
 * the rows and headers as well as in the objects behind them. The fixture owns those objects:
 * Defaults holds the stored strings, PinnedTools the pin order and AppNavigation the open page,
 * and the sidebar works on them by reference. A tool can have two rows, told apart by the flag in
 * SidebarItem: one among the pins and one in its own group. Changes that reach the screen with a
 * delay are polled with waitUntil, while stored values and the open page are checked at once.
 */
#include "workspace/sidebar.h"

#include "core/defaults.h"
#include "menutitles.h"
#include "support/testsupport.h"
#include "ui/badge.h"
#include "ui/environment.h"
#include "workspace/appnavigation.h"
#include "workspace/pinnedtools.h"
#include "workspace/sidebargroupheader.h"
#include "workspace/sidebarrow.h"
#include "workspace/workspacesettings.h"
#include "workspacefakes.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Names the row of a tool in the Pinned group. The flag is part of the row's identity, so this and
// inGroup() find two different rows for the same tool.
SidebarItem pinned(WorkspaceTool tool) {
    return {WorkspacePage::tool(tool), true};
}
SidebarItem inGroup(WorkspaceTool tool) {
    return {WorkspacePage::tool(tool), false};
}

class SidebarTest : public ::testing::Test {
protected:
    // Builds the sidebar only when a test asks for it, so that a test can prepare other state
    // first. The height of 1400 gives the list plenty of room, so that rows can be clicked without
    // scrolling. A failed assertion here leaves only this helper; the calling test runs on.
    void show() {
        sidebar = std::make_unique<Sidebar>(navigation, *pins, defaults, nullptr);
        sidebar->resize(Sidebar::kWidth, 1400);
        sidebar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sidebar.get()));
    }
    QPoint centerOf(const SidebarItem &item) const {
        SidebarRow *row = sidebar->row(item);
        return row->mapTo(sidebar.get(), row->rect().center());
    }

    // The order of these members matters. The navigation and the pins are built from defaults, so
    // it comes first, and the sidebar, which is handed all three, comes last and is therefore
    // destroyed before them.
    Defaults defaults{QString()};
    FakeNotes notes;
    AppNavigation navigation{defaults, notes};
    // The stored list is written before PinnedTools is constructed, so that it starts with
    // Translate at position 0 and Dictation at position 1. The tests below count on that order.
    std::unique_ptr<PinnedTools> pins = [this] {
        defaults.setStringList("pinnedTools", {"translate", "dictation"});
        return std::make_unique<PinnedTools>(defaults);
    }();
    std::unique_ptr<Sidebar> sidebar;
};

} // namespace

TEST_F(SidebarTest, RowsOfEveryPageAndToolWithNumberedTintedPins) {
    show();
    for (const WorkspacePage &page : {WorkspacePage::home(), WorkspacePage::notes(), WorkspacePage::history()})
        ASSERT_TRUE(sidebar->row({page, false}));
    // Also asked for the two pinned tools: being pinned does not take a tool's row out of its
    // group.
    for (WorkspaceTool tool : allTools())
        EXPECT_EQ(sidebar->row(inGroup(tool))->title(), toolName(tool));
    EXPECT_EQ(sidebar->settingsRow()->title(), "Settings");
    EXPECT_FALSE(sidebar->row({WorkspacePage::home(), false})->shortcutText());

    SidebarRow *first = sidebar->row(pinned(WorkspaceTool::Translate));
    SidebarRow *second = sidebar->row(pinned(WorkspaceTool::Dictation));
    // Number and tint both follow the position in the pin list, counted from one: Translate at
    // index 0 gets Ctrl+1 and PinTint1, Dictation at index 1 gets Ctrl+2 and PinTint2.
    EXPECT_EQ(first->shortcutText(), "Ctrl+1");
    EXPECT_EQ(first->iconColor(), "PinTint1");
    EXPECT_EQ(second->shortcutText(), "Ctrl+2");
    EXPECT_EQ(second->iconColor(), "PinTint2");
    // The row pointers taken above are still used after the move: a reorder has to keep the row
    // objects and only renumber and reposition them. Rebuilding the rows would leave these
    // pointers dangling.
    pins->move(WorkspaceTool::Dictation, 0);
    EXPECT_EQ(second->shortcutText(), "Ctrl+1");
    EXPECT_EQ(second->iconColor(), "PinTint1");
    EXPECT_EQ(first->shortcutText(), "Ctrl+2");
    // The labels change at once, but the rows may take a while to reach their new places, so the
    // position is polled.
    EXPECT_TRUE(waitUntil([&] { return second->y() < first->y(); }));

    // Without pins there is no Pinned group at all.
    pins->unpin(WorkspaceTool::Translate);
    // With the last pin gone, the header object still exists but is hidden, while looking up the
    // pinned row gives null.
    pins->unpin(WorkspaceTool::Dictation);
    EXPECT_FALSE(sidebar->header("pinned")->isVisibleTo(sidebar.get()));
    EXPECT_FALSE(sidebar->row(pinned(WorkspaceTool::Translate)));
}

TEST_F(SidebarTest, OneRowOfAPinnedToolIsHighlighted) {
    show();
    QTest::mouseClick(sidebar->row(pinned(WorkspaceTool::Translate)), Qt::LeftButton);
    EXPECT_EQ(navigation.page(), WorkspacePage::tool(WorkspaceTool::Translate));
    EXPECT_TRUE(navigation.fromPinned());
    EXPECT_TRUE(sidebar->row(pinned(WorkspaceTool::Translate))->isSelected());
    // Both rows lead to the same page, so the page alone cannot decide the highlight. The
    // navigation also remembers whether the page was opened from the pins.
    EXPECT_FALSE(sidebar->row(inGroup(WorkspaceTool::Translate))->isSelected());

    QTest::mouseClick(sidebar->row(inGroup(WorkspaceTool::Translate)), Qt::LeftButton);
    // The single step back is the one to home, left by the first click. Moving from the pinned row
    // to the group row changes only the highlight.
    EXPECT_EQ(navigation.history().backSteps().size(), 1); // the same page: nothing recorded
    EXPECT_FALSE(sidebar->row(pinned(WorkspaceTool::Translate))->isSelected());
    EXPECT_TRUE(sidebar->row(inGroup(WorkspaceTool::Translate))->isSelected());
    EXPECT_FALSE(sidebar->row({WorkspacePage::home(), false})->isSelected());

    QTest::mouseClick(sidebar->settingsRow(), Qt::LeftButton);
    EXPECT_EQ(navigation.page(), WorkspacePage::settings());
    EXPECT_TRUE(sidebar->settingsRow()->isSelected());
}

TEST_F(SidebarTest, HeadersCollapseGroupsInEverySidebar) {
    show();
    // A second sidebar on the same defaults and navigation, never shown. It must follow clicks
    // made in the first one, since the collapsed state lives in the shared defaults and not in a
    // widget.
    Sidebar other(navigation, *pins, defaults, nullptr);
    QTest::mouseClick(sidebar->header("audio"), Qt::LeftButton);
    EXPECT_EQ(defaults.get(kCollapsedSidebarGroups), "audio");
    QTest::mouseClick(sidebar->header("writing"), Qt::LeftButton);
    EXPECT_EQ(defaults.get(kCollapsedSidebarGroups), "audio,writing");
    // Both sidebars are checked without waiting: the header's state and chevron change with the
    // stored value, and only the rows below take time to fold.
    for (Sidebar *s : {sidebar.get(), &other}) {
        EXPECT_TRUE(s->header("audio")->isCollapsed());
        EXPECT_EQ(s->header("audio")->chevronSymbol(), "chevron.right");
        EXPECT_EQ(s->header("documents")->chevronSymbol(), "chevron.down");
        EXPECT_EQ(s->header("audio")->accessibleDescription(), "Collapsed");
    }
    ASSERT_TRUE(
        waitUntil([&] { return !sidebar->row(inGroup(WorkspaceTool::Dictation))->isVisibleTo(sidebar.get()); }));
    // Collapsing Audio hides Dictation's row in that group only; its pinned row belongs to another
    // group and stays.
    EXPECT_TRUE(sidebar->row(pinned(WorkspaceTool::Dictation))->isVisibleTo(sidebar.get()));
    QTest::mouseClick(sidebar->header("audio"), Qt::LeftButton);
    EXPECT_EQ(defaults.get(kCollapsedSidebarGroups), "writing");
    ASSERT_TRUE(waitUntil([&] { return sidebar->row(inGroup(WorkspaceTool::Dictation))->isVisibleTo(sidebar.get()); }));
}

TEST_F(SidebarTest, RowMenusHoldThePinItems) {
    show();
    // The caller owns the menu that createMenu() returns, hence the unique_ptr. Rows without pin
    // items, such as home and settings, return null instead of an empty menu.
    std::unique_ptr<QMenu> pinnedMenu(sidebar->row(pinned(WorkspaceTool::Translate))->createMenu());
    // Only the titles are compared. Translate is the first pin, yet Move Up is still listed.
    EXPECT_EQ(menuTitles(*pinnedMenu), (QStringList{"Move Up", "Move Down", "—", "Unpin"}));
    std::unique_ptr<QMenu> groupMenu(sidebar->row(inGroup(WorkspaceTool::Redact))->createMenu());
    EXPECT_EQ(menuTitles(*groupMenu), QStringList{"Pin"});
    std::unique_ptr<QMenu> pinnedInGroup(sidebar->row(inGroup(WorkspaceTool::Translate))->createMenu());
    EXPECT_EQ(menuTitles(*pinnedInGroup), QStringList{"Unpin"});
    EXPECT_FALSE(sidebar->row({WorkspacePage::home(), false})->createMenu());
    EXPECT_FALSE(sidebar->settingsRow()->createMenu());

    // Unpinning the open pinned tool keeps its page, now highlighted in its group.
    navigation.open(WorkspacePage::tool(WorkspaceTool::Translate), true);
    std::unique_ptr<QMenu> menu(sidebar->row(pinned(WorkspaceTool::Translate))->createMenu());
    // Unpin is the last item of a pinned row's menu, as the titles checked above show. Triggering
    // it removes the row that the menu was made from, so the check afterwards looks up the group
    // row.
    menu->actions().last()->trigger();
    EXPECT_EQ(navigation.page(), WorkspacePage::tool(WorkspaceTool::Translate));
    EXPECT_TRUE(sidebar->row(inGroup(WorkspaceTool::Translate))->isSelected());
}

TEST_F(SidebarTest, LinesFollowTheTextSize) {
    show();
    struct Case {
        TextSize size;
        int line, chevron;
    };
    // Rows and group headers share one line height at each text size, so that the list keeps an
    // even rhythm: 32 at Standard, for example, with a chevron of 10 points.
    for (const Case &c : {Case{TextSize::Standard, 32, 10}, Case{TextSize::Large, 36, 12},
                          Case{TextSize::Larger, 40, 13}, Case{TextSize::Largest, 48, 15}}) {
        Environment::setTextSize(sidebar.get(), c.size);
        EXPECT_EQ(sidebar->row(inGroup(WorkspaceTool::Redact))->height(), c.line);
        EXPECT_EQ(sidebar->header("meetings")->height(), c.line);
        EXPECT_EQ(sidebar->header("meetings")->chevronPointSize(), c.chevron);
    }
}

// The count shows as a badge and to screen readers; none (or less) shows neither.
TEST_F(SidebarTest, ARowShowsItsAttentionCount) {
    // A row on its own, without a sidebar, is enough here, since the count is set directly on it.
    SidebarRow row("gearshape", "Settings");
    auto *badge = row.findChild<Badge *>();
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(row.accessibleDescription().isEmpty());
    EXPECT_TRUE(badge->isHidden());
    row.setAttentionCount(3);
    EXPECT_EQ(row.accessibleDescription(), "3 items need attention");
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->count(), 3);
    row.setAttentionCount(1);
    EXPECT_EQ(row.accessibleDescription(), "1 item needs attention");
    EXPECT_EQ(badge->count(), 1);
    // A negative count is treated like zero, so the badge that showed 1 has to disappear again.
    row.setAttentionCount(-1);
    EXPECT_TRUE(row.accessibleValue().isEmpty());
    EXPECT_TRUE(badge->isHidden());
}

// The window system's drag loop is played by the test: it delivers the drag events a person's
// pointer would cause while the drag runs, then the drag ends.
TEST_F(SidebarTest, DraggingAPinReordersLiveAndEndsCleanly) {
    show();
    SidebarRow *source = sidebar->row(pinned(WorkspaceTool::Dictation));
    SidebarRow *target = sidebar->row(pinned(WorkspaceTool::Translate));
    std::optional<WorkspaceTool> dragged;
    bool enterAccepted = false, dropAccepted = false;
    QList<WorkspaceTool> beforeDrop;
    QString payload;
    // Replaces the drag loop, which would otherwise block until the pointer is released. The
    // lambda runs inside the mouse move below and copies what it sees into locals, because the
    // drag and its state are gone by the time the checks run.
    sidebar->setDragLoop([&](QDrag *drag) {
        dragged = sidebar->draggingPin();
        payload = drag->mimeData()->text();
        QDragEnterEvent enter(target->rect().center(), Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        enterAccepted = enter.isAccepted();
        // Read between the enter and the drop, to show which of the two events did the reordering.
        beforeDrop = pins->tools();
        QDropEvent drop(QPointF(target->rect().center()), Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        dropAccepted = drop.isAccepted();
        return Qt::MoveAction;
    });
    // A press and a move past the drag distance start the drag.
    QTest::mousePress(source, Qt::LeftButton, {}, QPoint(40, 10));
    // Two pixels beyond the start distance, so that the move counts as a drag and not as an
    // unsteady click.
    QTest::mouseMove(source, QPoint(40, 10 + QApplication::startDragDistance() + 2));
    EXPECT_EQ(dragged, WorkspaceTool::Dictation);
    EXPECT_EQ(payload, "dictation");
    EXPECT_TRUE(enterAccepted);
    EXPECT_TRUE(dropAccepted);
    // The order changed when the pointer entered the row, before the drop, and was stored.
    EXPECT_EQ(beforeDrop, (QList<WorkspaceTool>{WorkspaceTool::Dictation, WorkspaceTool::Translate}));
    // The drop adds no second move: the order is the one already reached on entering.
    EXPECT_EQ(pins->tools(), beforeDrop);
    EXPECT_EQ(defaults.get(kPinnedTools), (QStringList{"dictation", "translate"}));
    EXPECT_FALSE(sidebar->draggingPin());
    EXPECT_EQ(navigation.page(), WorkspacePage::home()); // a drag is no click
}

TEST_F(SidebarTest, ADragThatEndsElsewhereLeavesNoDragState) {
    show();
    SidebarRow *target = sidebar->row(pinned(WorkspaceTool::Dictation));
    std::optional<WorkspaceTool> during;
    // Dropped outside the pinned rows (or cancelled): no pinned row sees a drop.
    sidebar->setDragLoop([&](QDrag *) {
        during = sidebar->draggingPin();
        return Qt::IgnoreAction;
    });
    // Starts the drag without mouse events. The call returns only after the replaced loop has run,
    // so its result can be checked on the next line.
    sidebar->dragPin(WorkspaceTool::Translate);
    EXPECT_EQ(during, WorkspaceTool::Translate);
    EXPECT_FALSE(sidebar->draggingPin());

    // A text dragged in from elsewhere later does not move the pins.
    QMimeData text;
    // The text is the very one a dragged Dictation pin carries. It is refused all the same,
    // because acceptance depends on a pin being dragged in this sidebar and not on the text alone.
    text.setText("dictation");
    QDragEnterEvent enter(target->rect().center(), Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_EQ(pins->tools(), (QList<WorkspaceTool>{WorkspaceTool::Translate, WorkspaceTool::Dictation}));
}

namespace {

// A sidebar built while a page far down its list is open (the sliding sidebar is built once the
// window is up) shows that page's row when it first shows, as it does for a page opened later.
TEST_F(SidebarTest, ASidebarBuiltWhileAPageFarDownIsOpenShowsItsRowWhenItFirstShows) {
    for (const WorkspacePage &page : {WorkspacePage::tool(WorkspaceTool::Redact),
                                      WorkspacePage::tool(WorkspaceTool::ActionItems), WorkspacePage::history()}) {
        const std::string where = page.title().toStdString();
        // The page is opened before the sidebar is built, so the sidebar gets no page change to
        // react to and has to scroll on its own when first shown.
        navigation.open(page);
        sidebar = std::make_unique<Sidebar>(navigation, *pins, defaults, nullptr);
        // At a height of 360 the list cannot fit: with rows of 32, the twelve tools alone need
        // 384. The row is thus in view only if the list has scrolled to it.
        sidebar->resize(Sidebar::kWidth, 360);
        sidebar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sidebar.get())) << where;
        auto *scroll = sidebar->findChild<QScrollArea *>();
        ASSERT_NE(scroll, nullptr);
        QWidget *viewport = scroll->viewport();
        SidebarRow *row = sidebar->row({page, false});
        // Computed anew at each poll, since the row's place in the viewport changes as the list
        // scrolls.
        auto rowRect = [&] { return QRect(row->mapTo(viewport, QPoint(0, 0)), row->size()); };
        EXPECT_TRUE(waitUntil([&] { return viewport->rect().contains(rowRect()); }))
            << where << ": row at " << rowRect().y() << " of " << viewport->height();
    }
}

} // namespace
