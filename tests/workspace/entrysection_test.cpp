/*
 * Checks the header height, the shrinking of the action buttons and the wrapping of the facts in
 * an EntrySection shown as a window of its own. The fixture builds each section with a label,
 * facts, actions and content, and hands the actions the ToolHandoff from HandoffFakes. Layout
 * settles through the event loop, so checks that follow a resize or a change of text size mostly
 * retry until they hold.
 */
#include "workspace/entrysection.h"

#include "handofffakes.h"
#include "ui/copybutton.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"
#include "workspace/sendtobutton.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Test bodies are subclasses of this fixture, so protected inheritance still lets them use the
// fakes by name. The sections are locals of those bodies and are destroyed before the handoff
// given to their actions.
class EntrySectionTest : public ::testing::Test, protected HandoffFakes {
protected:
    // A section with a text, its Copy and Send to, and the given facts.
    std::unique_ptr<EntrySection> section(const QStringList &stats) {
        auto s = std::make_unique<EntrySection>();
        s->setLabel(QStringLiteral("Corrected"));
        s->setStats(stats);
        // Text and original differ, so a check can tell which of the two ended up where.
        s->setActions(new EntryTextActions(handoff, QStringLiteral("The text."), QStringLiteral("The txet."),
                                           QStringLiteral("Corrected")));
        s->setContent(new QLabel(QStringLiteral("The text.")));
        return s;
    }
};

} // namespace

TEST_F(EntrySectionTest, TheHeaderKeepsItsHeightForEachTextSize) {
    const struct {
        TextSize size;
        int height;
    } cases[] = {{TextSize::Standard, 24}, {TextSize::Large, 28}, {TextSize::Larger, 32}, {TextSize::Largest, 36}};
    for (const auto &c : cases) {
        SCOPED_TRACE(toString(c.size).toStdString());
        auto s = section({});
        Environment::setTextSize(s.get(), c.size);
        s->resize(600, 200);
        s->show();
        // The header may be taller than the minimum if its contents need it, so the actual height
        // is checked from below and only the minimum exactly.
        QTRY_VERIFY(s->header()->height() >= c.height);
        EXPECT_EQ(s->header()->minimumHeight(), c.height);
    }
}

TEST_F(EntrySectionTest, ActionsLoseTheirTitlesBeforeTheTitleGivesWay) {
    auto s = section({});
    s->resize(900, 200);
    s->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s.get()));
    EXPECT_TRUE(s->actionsShowTitles());
    EXPECT_FALSE(Environment::compressesHeaderOptions(static_cast<EntryTextActions *>(s->actions())->sendTo()));
    // Taken while the titles show, this width is the reference both for shrinking and for growing
    // back to the same size.
    const int wide = s->actions()->sizeHint().width();

    // Sixty pixels beyond the title's own width are too few for actions with titles, so the
    // actions have to give way while the title still fits.
    s->resize(s->title()->sizeHint().width() + 60, 200);
    QTRY_VERIFY(!s->actionsShowTitles());
    auto *actions = static_cast<EntryTextActions *>(s->actions());
    EXPECT_TRUE(Environment::compressesHeaderOptions(actions->sendTo()));
    QTRY_VERIFY(s->actions()->sizeHint().width() < wide);
    // The title is whole.
    EXPECT_GE(s->title()->width(), s->title()->sizeHint().width());

    s->resize(900, 200);
    QTRY_VERIFY(s->actionsShowTitles());
    QTRY_COMPARE(s->actions()->sizeHint().width(), wide);
}

TEST_F(EntrySectionTest, FactsStandUnderTheContentOnlyWhenThereAreSomeAndWrapWhenNarrow) {
    auto bare = section({});
    bare->resize(600, 200);
    bare->show();
    EXPECT_FALSE(bare->statsLine()->isVisible());

    const QStringList stats{QStringLiteral("English"), QStringLiteral("42 words"), QStringLiteral("A long fact")};
    auto s = section(stats);
    s->resize(600, 300);
    s->show();
    ASSERT_TRUE(s->statsLine()->isVisible());
    QStringList shown;
    // findChildren returns the labels in child order, so the comparison covers the order of the
    // facts as well as their text.
    for (StyledLabel *fact : s->statsLine()->findChildren<StyledLabel *>())
        shown.append(fact->text());
    EXPECT_EQ(shown, stats);
    QTRY_VERIFY(s->statsLine()->y() > s->header()->geometry().bottom());
    // Read at 600 pixels, before narrowing; at 80 the three facts no longer fit side by side and
    // the line must grow past this height.
    const int oneLine = s->statsLine()->sizeHint().height();
    s->resize(80, 600);
    QTRY_VERIFY(s->statsLine()->height() > oneLine);

    // Copy and Send to carry the text, its original and its name.
    auto *actions = static_cast<EntryTextActions *>(s->actions());
    EXPECT_EQ(actions->copy()->copyText(), QStringLiteral("The text."));
    EXPECT_EQ(actions->sendTo()->content()->original, QStringLiteral("The txet."));
    EXPECT_EQ(actions->sendTo()->content()->fileName, QStringLiteral("Corrected"));
    EXPECT_EQ(actions->sendTo()->content()->from, std::nullopt);
    // A new label has to reach the content that Send to already has; the name is not fixed at
    // construction.
    actions->setLabel(QStringLiteral("校正後"));
    EXPECT_EQ(actions->sendTo()->content()->fileName, QStringLiteral("校正後"));
}
