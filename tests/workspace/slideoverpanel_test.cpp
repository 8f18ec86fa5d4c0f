#include "workspace/slideoverpanel.h"

#include "support/testsupport.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

TEST(SlideOverPanelTest, ContentFromAMakerIsBuiltOnceWhenFirstNeeded) {
    // Either way in: presented, or asked for directly (as a test or an accessibility tool may).
    for (const bool presentFirst : {true, false}) {
        SCOPED_TRACE(presentFirst ? "presented" : "asked for");
        QWidget area;
        area.resize(800, 600);
        int made = 0;
        auto *panel = new SlideOverPanel(
            [&made] {
                ++made;
                return new QWidget;
            },
            240, &area);
        area.show();
        EXPECT_EQ(made, 0);

        if (presentFirst) {
            panel->setPresented(true);
            EXPECT_EQ(made, 1);
        }
        QWidget *content = panel->content();
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->parentWidget(), panel);
        EXPECT_EQ(panel->content(), content);
        panel->setPresented(true);
        ASSERT_TRUE(waitUntil([&] { return panel->progress() == 1.0; }));
        EXPECT_EQ(made, 1);
        // Placed in the panel's frame, the full height, once it is in.
        EXPECT_TRUE(content->isVisible());
        EXPECT_EQ(content->geometry(), QRect(0, 0, 240, 600));

        panel->setPresented(false);
        ASSERT_TRUE(waitUntil([&] { return !panel->isVisible(); }));
        panel->setPresented(true);
        EXPECT_EQ(made, 1);
        EXPECT_EQ(panel->content(), content);
    }
}
