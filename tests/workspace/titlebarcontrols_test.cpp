/*
 * Checks where the title bar's buttons sit and how they follow the navigation.
 * TitleBarControls::positions() computes the places from the navigation's layout and a text size,
 * so the first test needs no widget and compares it with a table. The second builds the bar and
 * clicks its buttons: each click changes AppNavigation, and the bar updates its places, tooltips
 * and enabled states from there.
 */
#include "workspace/titlebarcontrols.h"

#include "core/defaults.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/pagescaffold.h"
#include "workspace/appnavigation.h"
#include "workspacefakes.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

class TitleBarTest : public ::testing::Test {
protected:
    // Gives the navigation its inputs in place of a real window. updateLayout() comes last, so
    // that it works with both the new width and the new text size.
    void layout(double width, TextSize size = TextSize::Standard) {
        navigation.setWindowWidth(width);
        navigation.setTextBodySize(bodyPointSize(size));
        navigation.updateLayout();
    }
    Defaults defaults{QString()};
    FakeNotes notes;
    AppNavigation navigation{defaults, notes};
};

} // namespace

TEST_F(TitleBarTest, PositionsLineUpWithTheColumnsAtEveryTextSize) {
    struct Row {
        TextSize size;
        int b, x1Shown, x1Not, x2Shown, x2Not, x3ListShown, x3ListShownNoSidebar, x3NoList, x3NoListNoSidebar;
    };
    // The shown columns fix a button's right edge, so a larger button starts further left: 204 +
    // 24 and 192 + 36 both end at 228. Without a column, buttons follow one another with gaps of
    // 4: at Standard with the sidebar hidden, back is at 40 + 24 + 4 = 68 and the list toggle at
    // 68 + 2 * (24 + 4) = 124.
    const Row table[] = {
        {TextSize::Standard, 24, 204, 40, 253, 68, 525, 284, 309, 124},
        {TextSize::Large, 28, 200, 40, 253, 72, 521, 280, 317, 136},
        {TextSize::Larger, 32, 196, 40, 253, 76, 517, 276, 325, 148},
        {TextSize::Largest, 36, 192, 40, 253, 80, 513, 272, 333, 160},
    };
    // The note list belongs to this page, and the list toggle's place depends on whether that list
    // is shown.
    navigation.open(WorkspacePage::notes());
    for (const Row &r : table) {
        SCOPED_TRACE(toString(r.size).toStdString());
        layout(2000, r.size); // everything fits
        // Both are set again in each round, because the previous one ends with the sidebar hidden.
        navigation.setSidebarHidden(false);
        navigation.setNoteListHidden(false);
        auto p = TitleBarControls::positions(navigation, r.size);
        EXPECT_EQ(p.buttonSize, r.b);
        EXPECT_EQ(p.sidebarToggle, r.x1Shown);
        EXPECT_EQ(p.back, r.x2Shown);
        EXPECT_EQ(p.forward, r.x2Shown + r.b + 4);
        EXPECT_EQ(p.listToggle, r.x3ListShown);
        navigation.setNoteListHidden(true);
        EXPECT_EQ(TitleBarControls::positions(navigation, r.size).listToggle, r.x3NoList);
        navigation.setSidebarHidden(true);
        p = TitleBarControls::positions(navigation, r.size);
        // In line with the page's content, not set in from it.
        EXPECT_EQ(p.sidebarToggle, PageScaffold::kSideMargin);
        EXPECT_EQ(p.sidebarToggle, r.x1Not);
        EXPECT_EQ(p.back, r.x2Not);
        EXPECT_EQ(p.listToggle, r.x3NoListNoSidebar);
        navigation.setNoteListHidden(false);
        EXPECT_EQ(TitleBarControls::positions(navigation, r.size).listToggle, r.x3ListShownNoSidebar);
    }
}

TEST_F(TitleBarTest, ButtonsTitlesAndEnabledStates) {
    layout(1200);
    TitleBarControls bar(navigation, nullptr);
    bar.resize(1200, 40);
    EXPECT_EQ(bar.sidebarToggle()->x(), 204);
    EXPECT_EQ(bar.backButton()->x(), 253);
    // One button and one gap after back: 253 + 24 + 4 = 281. With the sidebar hidden the same sum
    // gives 68 + 24 + 4 = 96.
    EXPECT_EQ(bar.forwardButton()->x(), 281);
    EXPECT_EQ(bar.sidebarToggle()->toolTip(), "Hide Sidebar");
    EXPECT_EQ(bar.backButton()->toolTip(), "Back");
    EXPECT_FALSE(bar.backButton()->isEnabled());
    EXPECT_FALSE(bar.forwardButton()->isEnabled());

    QTest::mouseClick(bar.sidebarToggle(), Qt::LeftButton);
    EXPECT_TRUE(navigation.sidebarHidden());
    // Checked straight after the click, with no layout call from the test: the bar itself has to
    // follow the navigation's change.
    EXPECT_EQ(bar.sidebarToggle()->x(), 40);
    EXPECT_EQ(bar.backButton()->x(), 68);
    EXPECT_EQ(bar.forwardButton()->x(), 96);
    EXPECT_EQ(bar.sidebarToggle()->toolTip(), "Show Sidebar");

    navigation.open(WorkspacePage::history());
    EXPECT_TRUE(bar.backButton()->isEnabled());
    // Going back uses up the only step, so back becomes disabled and forward enabled.
    QTest::mouseClick(bar.backButton(), Qt::LeftButton);
    EXPECT_EQ(navigation.page(), WorkspacePage::home());
    EXPECT_FALSE(bar.backButton()->isEnabled());
    EXPECT_TRUE(bar.forwardButton()->isEnabled());

    // A narrow window: the sidebar slides over, the toggle stays at 40 and reads "Hide Sidebar".
    navigation.setSidebarHidden(false);
    // The sidebar is wanted again but has no room at a width of 1000. A click on the toggle now
    // slides it over the page instead of changing the hidden setting.
    layout(1000);
    QTest::mouseClick(bar.sidebarToggle(), Qt::LeftButton);
    EXPECT_EQ(navigation.slideOver(), SlidingPanel::Sidebar);
    EXPECT_EQ(bar.sidebarToggle()->x(), 40);
    EXPECT_EQ(bar.sidebarToggle()->toolTip(), "Hide Sidebar");
    navigation.closeSlideOver();
    EXPECT_EQ(bar.sidebarToggle()->toolTip(), "Show Sidebar");

    // The bar takes its button size from its own environment; the navigation's text size stays at
    // Standard here.
    Environment::setTextSize(&bar, TextSize::Largest);
    EXPECT_EQ(bar.sidebarToggle()->width(), 36);
}
