/*
 * Checks the Go menu: its item titles and shortcuts, and what its actions do to the navigation.
 * The menu is built over a navigation, the pinned tools and the defaults, plus a callback that
 * here counts requests to open the window. The tests either trigger menu actions and read the
 * navigation, or change the navigation, pins or settings directly and read the menu, so both
 * directions are covered.
 */
#include "workspace/navigationcommands.h"

#include "core/defaults.h"
#include "menutitles.h"
#include "support/testsupport.h"
#include "workspace/appnavigation.h"
#include "workspace/pinnedtools.h"
#include "workspace/workspacesettings.h"
#include "workspacefakes.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

class NavigationCommandsTest : public ::testing::Test {
protected:
    Defaults defaults{QString()};
    FakeNotes notes;
    AppNavigation navigation{defaults, notes};
    PinnedTools pins{defaults};
    int windowOpened = 0;
    // Declared last because it takes the members above by reference: they are built before it and
    // destroyed after it.
    NavigationCommands menu{navigation, pins, defaults, [this] { ++windowOpened; }};
};

} // namespace

TEST_F(NavigationCommandsTest, ItemsShortcutsAndPinnedTools) {
    EXPECT_EQ(menu.title(), "&Go");
    EXPECT_EQ(visibleMenuTitles(menu), (QStringList{"Back", "Forward", "—", "Previous Sidebar Item",
                                                    "Next Sidebar Item", "—", "Dictation", "OCR", "Translate"}));
    EXPECT_EQ(menu.backAction()->shortcut(), QKeySequence("Ctrl+["));
    EXPECT_EQ(menu.forwardAction()->shortcut(), QKeySequence("Ctrl+]"));
    EXPECT_EQ(menu.previousSidebarItemAction()->shortcut(), QKeySequence("Alt+Up"));
    EXPECT_EQ(menu.nextSidebarItemAction()->shortcut(), QKeySequence("Alt+Down"));
    ASSERT_EQ(menu.pinnedToolActions().size(), 3);
    EXPECT_EQ(menu.pinnedToolActions()[1]->shortcut(), QKeySequence("Ctrl+2"));

    // Ctrl+2 opens the second pin as reached from the Pinned group, bringing the window up.
    menu.pinnedToolActions()[1]->trigger();
    EXPECT_EQ(navigation.page(), WorkspacePage::tool(WorkspaceTool::ExtractText));
    EXPECT_TRUE(navigation.fromPinned());
    EXPECT_EQ(windowOpened, 1);

    // Walks a copy of the list, since each unpin changes the pins being read.
    for (WorkspaceTool tool : QList<WorkspaceTool>(pins.tools()))
        pins.unpin(tool);
    // With no pins left, the separator before them goes too, or it would be the last title here.
    EXPECT_EQ(visibleMenuTitles(menu).last(), "Next Sidebar Item");
    pins.pin(WorkspaceTool::Proofread);
    // mid(5) skips the fixed start of the menu: Back, Forward, a separator and the two sidebar
    // items.
    EXPECT_EQ(visibleMenuTitles(menu).mid(5), (QStringList{"—", "Proofread"}));
    // Shortcuts go by position, not by tool, so the only pin gets Ctrl+1.
    EXPECT_EQ(menu.pinnedToolActions()[0]->shortcut(), QKeySequence("Ctrl+1"));

    QAction quickSwitcher("Quick Switcher");
    menu.setQuickSwitcherAction(&quickSwitcher);
    EXPECT_EQ(visibleMenuTitles(menu).mid(5), (QStringList{"—", "Quick Switcher", "—", "Proofread"}));
}

TEST_F(NavigationCommandsTest, BackAndForwardFollowTheHistory) {
    EXPECT_FALSE(menu.backAction()->isEnabled());
    EXPECT_FALSE(menu.forwardAction()->isEnabled());
    navigation.open(WorkspacePage::history());
    EXPECT_TRUE(menu.backAction()->isEnabled());
    EXPECT_FALSE(menu.forwardAction()->isEnabled());
    // Going back uses up the only back step and creates a forward one, so the two actions swap
    // their enabled state.
    menu.backAction()->trigger();
    EXPECT_EQ(navigation.page(), WorkspacePage::home());
    EXPECT_FALSE(menu.backAction()->isEnabled());
    EXPECT_TRUE(menu.forwardAction()->isEnabled());
    EXPECT_EQ(windowOpened, 0); // Back and Forward leave the window alone
}

TEST_F(NavigationCommandsTest, SidebarItemsWalkTheVisibleRows) {
    menu.nextSidebarItemAction()->trigger();
    EXPECT_EQ(navigation.page(), WorkspacePage::notes());
    // The first step returns from Notes to Home, the second wraps from the first row to the last,
    // Humanize. With the step before them that makes three window requests.
    menu.previousSidebarItemAction()->trigger();
    menu.previousSidebarItemAction()->trigger();
    EXPECT_EQ(navigation.page(), WorkspacePage::tool(WorkspaceTool::Humanize));
    EXPECT_EQ(windowOpened, 3);

    // Translate has two rows, one among the pins and one in its own group, and the flag decides
    // where the walk starts. From the pin, the last of three, the next row is Dictation, outside
    // the Pinned group; from its own row it is Summarize.
    navigation.open(WorkspacePage::tool(WorkspaceTool::Translate), true);
    menu.nextSidebarItemAction()->trigger();
    EXPECT_EQ(navigation.page(), WorkspacePage::tool(WorkspaceTool::Dictation));
    EXPECT_FALSE(navigation.fromPinned());
    navigation.open(WorkspacePage::tool(WorkspaceTool::Translate), false);
    menu.nextSidebarItemAction()->trigger();
    EXPECT_EQ(navigation.page(), WorkspacePage::tool(WorkspaceTool::Summarize));

    // Collapsing the groups takes their rows out of the walk and leaves History as the last one.
    // Settings is not a row: Previous from there goes to History, and Next from History wraps to
    // Home.
    defaults.set(kCollapsedSidebarGroups, QString("pinned,audio,meetings,documents,writing"));
    navigation.openSettings();
    menu.previousSidebarItemAction()->trigger();
    EXPECT_EQ(navigation.page(), WorkspacePage::history());
    menu.nextSidebarItemAction()->trigger();
    EXPECT_EQ(navigation.page(), WorkspacePage::home());
}

TEST_F(NavigationCommandsTest, SwitchingTheLanguageRenamesTheMenu) {
    // Held in an optional so that reset can remove the translators halfway through and the menu
    // can be checked in English again.
    std::optional<test::JapaneseTranslators> translators(std::in_place);
    QCoreApplication::sendPostedEvents(); // the language change reaches the menu
    EXPECT_EQ(menu.title(), QString::fromUtf8("移動(&G)"));
    EXPECT_EQ(menu.backAction()->text(), QString::fromUtf8("戻る"));
    EXPECT_EQ(menu.pinnedToolActions()[2]->text(), QString::fromUtf8("翻訳"));
    translators.reset();
    // Removing the translators is a language change as well, so its events have to be delivered
    // before the title is read.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(menu.title(), "&Go");
}
