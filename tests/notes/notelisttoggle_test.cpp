#include "notes/notelisttoggle.h"

#include "notespagefixture.h"
#include "workspace/workspacepage.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

class NoteListToggleTest : public test::NotesPageTest {};

} // namespace

// A click hides or shows the list beside the page when it fits, or slides it over the page when
// it does not; the title says what the next click does.
TEST_F(NoteListToggleTest, AClickHidesOrShowsTheListAndTheTitleFollows) {
    load();
    navigation->open(WorkspacePage::notes());
    struct Case {
        const char *name;
        double windowWidth;
    };
    for (const Case &c : {Case{"beside the page", 1400}, Case{"sliding over it", 700}}) {
        SCOPED_TRACE(c.name);
        navigation->setWindowWidth(c.windowWidth);
        navigation->updateLayout();
        navigation->setNoteListHidden(false);
        navigation->setSlideOver(std::nullopt);
        NoteListToggle toggle(*navigation);
        const bool shown = navigation->listVisible();
        EXPECT_EQ(toggle.text(), shown ? QStringLiteral("Hide Note List") : QStringLiteral("Show Note List"));
        toggle.click();
        EXPECT_EQ(navigation->listVisible(), !shown);
        EXPECT_EQ(toggle.text(), NoteListToggle::title(*navigation));
        EXPECT_EQ(toggle.text(), shown ? QStringLiteral("Show Note List") : QStringLiteral("Hide Note List"));
        toggle.click();
        EXPECT_EQ(navigation->listVisible(), shown);
    }
}
