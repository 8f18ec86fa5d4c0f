/*
 * Checks how the page's width is shared between the text pane and the summary pane, for an even
 * and an odd width.
 */
#include "summarizepagefixture.h"

#include "tools/summarize/summarizepanes.h"
#include "tools/summarize/summarizetextpane.h"
#include "tools/summarize/summarypane.h"

using namespace velmora;
using namespace velmora::test;

TEST_F(SummarizePageTest, ThePanesSplitTheWidthWithTheOddPixelToTheSummary) {
    SummarizePanes panes(session(), model(), handoff);
    const int band = WorkspacePane::kRingBand;
    // The 12-pixel gap comes off first: 1000 leaves 988, two times 494, and 1001 leaves 989, so
    // the summary gets 495.
    for (const auto &[width, text, summary] : {std::tuple{1000, 494, 494}, std::tuple{1001, 494, 495}}) {
        SCOPED_TRACE(width);
        // The frames are measured inside the panes' focus-ring bands.
        panes.resize(width + 2 * band, 600);
        panes.show();
        EXPECT_EQ(panes.textPane()->paneRect().width(), text);
        EXPECT_EQ(panes.summaryPane()->paneRect().width(), summary);
        // QRect::right() is left plus width minus one, hence the extra 1 in the gap.
        EXPECT_EQ(panes.summaryPane()->paneRect().translated(panes.summaryPane()->pos()).left() -
                      panes.textPane()->paneRect().translated(panes.textPane()->pos()).right() - 1,
                  12);
        EXPECT_EQ(panes.textPane()->height(), panes.height());
        EXPECT_EQ(panes.summaryPane()->height(), panes.height());
    }
}
