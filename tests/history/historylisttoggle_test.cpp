/*
 * Runs the history list's toggle through a table of starting states, checking its title, clicking
 * it once, and checking both the navigation state and the new title.
 */
#include "history/historylisttoggle.h"

#include "workspace/appnavigation.h"
#include "workspace/handofffakes.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The list beside the entry in a wide window, slid over the page in a narrow one.
constexpr double kWide = 1400;
constexpr double kNarrow = 600;

} // namespace

TEST(HistoryListToggle, SaysWhatItWillDoAndHidesOrSlidesTheList) {
    const struct {
        const char *name;
        double width;
        // Counts only at the wide width: a narrow window with this false still offers "Show
        // History List", because nothing is slid over yet.
        bool hidden;
        std::optional<SlidingPanel> slid;
        const char *title;
        // After a click.
        bool hiddenAfter;
        std::optional<SlidingPanel> slidAfter;
        const char *titleAfter;
    } cases[] = {
        {"beside the entry", kWide, false, std::nullopt, "Hide History List", true, std::nullopt, "Show History List"},
        {"hidden", kWide, true, std::nullopt, "Show History List", false, std::nullopt, "Hide History List"},
        {"too narrow", kNarrow, false, std::nullopt, "Show History List", false, SlidingPanel::List,
         "Hide History List"},
        {"slid over", kNarrow, false, SlidingPanel::List, "Hide History List", false, std::nullopt,
         "Show History List"},
        {"too narrow, hidden beside", kNarrow, true, std::nullopt, "Show History List", true, SlidingPanel::List,
         "Hide History List"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::HandoffFakes fakes;
        AppNavigation &navigation = fakes.navigation;
        navigation.open(WorkspacePage::history());
        navigation.setHistoryListHidden(c.hidden);
        navigation.setWindowWidth(c.width);
        navigation.updateLayout();
        // Set after the layout pass, which can itself clear a slide-over, as it does once the list
        // fits beside the entry.
        navigation.setSlideOver(c.slid);
        HistoryListToggle toggle(navigation);
        EXPECT_EQ(toggle.toolTip(), c.title);
        EXPECT_EQ(toggle.accessibleName(), c.title);
        toggle.click();
        // A narrow click must leave this flag alone: in the last case it stays true while the
        // slide-over goes from none to List.
        EXPECT_EQ(navigation.historyListHidden(), c.hiddenAfter);
        EXPECT_EQ(navigation.slideOver(), c.slidAfter);
        // The same toggle object is read again, so its title has to follow the navigation change.
        EXPECT_EQ(toggle.toolTip(), c.titleAfter);
    }
}
