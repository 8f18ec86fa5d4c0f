/*
 * Checks ToolRecentSection, the row of recent cards on a tool's page, as real widgets inside a
 * shown page. Entries come from FakeHistorySource and the cards from a factory whose plain widgets
 * have known sizes, so the tests can compare exact heights and widths. Loading and layout finish
 * through the event loop, so most checks wait for a condition before they look at the result.
 */
#include "workspace/toolrecentsection.h"

#include "core/defaults.h"
#include "support/testsupport.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"
#include "workspace/appnavigation.h"
#include "workspace/recentcardfactory.h"
#include "workspace/toolrecententries.h"
#include "workspacefakes.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Makes blank widgets in place of real cards, each named after its entry's id so that a test can
// tell which entry a card shows. The size is read from the parent once, at creation, so it also
// reveals where the card was made.
class Cards : public RecentCardFactory {
public:
    QWidget *createCard(const HistoryEntry &entry, WorkspaceTool sendFrom, QWidget *parent) override {
        auto *card = new QWidget(parent);
        // Sized by the text size it finds when it is made, as the real card is.
        card->setFixedSize(232, Environment::textSize(parent) == TextSize::Largest ? 244 : 168);
        card->setObjectName(entry.id.toString());
        // Kept in creation order, so a test can check which tool the section passed for each card.
        sendFroms.append(sendFrom);
        return card;
    }
    QList<WorkspaceTool> sendFroms;
};

HistoryEntry entry(const QString &tool) {
    HistoryEntry e;
    e.id = QUuid::createUuid();
    e.tool = tool;
    e.createdAt = QDateTime::currentDateTimeUtc();
    e.text = QStringLiteral("text");
    return e;
}

class ToolRecentSectionTest : public ::testing::Test {
protected:
    Defaults defaults{QString()};
    FakeNotes notes;
    AppNavigation navigation{defaults, notes};
    FakeHistorySource source;
    Cards cards;
};

} // namespace

// A page makes its section before the window holds it; the cards come once it is in place.
TEST_F(ToolRecentSectionTest, ASectionBuiltApartFromItsPageMakesItsCardsInThePage) {
    for (int i = 0; i < 3; ++i)
        source.all.append(entry("translate"));
    QWidget page;
    // The size is set on the page alone. Cards made before the section joined the page would not
    // find it and would be 168 tall instead of 244.
    Environment::setTextSize(&page, TextSize::Largest);
    auto *layout = new QVBoxLayout(&page);
    // No parent is given here; the layout puts the section into the page below.
    auto *section = new ToolRecentSection(WorkspaceTool::Translate, source, navigation, cards);
    // Never a window of its own.
    EXPECT_FALSE(section->isVisible());
    layout->addWidget(section);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return section->cards().size() == 3; }));
    EXPECT_TRUE(section->isVisibleTo(&page));
    for (const QWidget *card : section->cards())
        EXPECT_EQ(card->height(), 244);
}

TEST_F(ToolRecentSectionTest, NothingAtAllWithoutEntries) {
    QWidget page;
    auto *section = new ToolRecentSection(WorkspaceTool::Summarize, source, navigation, cards, &page);
    page.show();
    // Waiting for the request keeps the checks below from passing merely because the section has
    // not asked for its entries yet.
    ASSERT_TRUE(waitUntil([&] { return !source.requests.isEmpty(); }));
    EXPECT_FALSE(section->isVisibleTo(&page));
    EXPECT_TRUE(section->cards().isEmpty());
}

TEST_F(ToolRecentSectionTest, CardsOfTheToolNewestFirstAndSeeAll) {
    for (int i = 0; i < 30; ++i)
        source.all.append(entry("translate"));
    // The second newest entry belongs to another tool and must take none of the twelve places.
    source.all.insert(1, entry("proofread"));
    QWidget page;
    auto *section = new ToolRecentSection(WorkspaceTool::Translate, source, navigation, cards, &page);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return section->cards().size() == 12; }));
    EXPECT_TRUE(section->isVisibleTo(&page));
    EXPECT_EQ(section->cards().first()->objectName(), source.all.first().id.toString());
    EXPECT_EQ(cards.sendFroms.value(0), WorkspaceTool::Translate);
    EXPECT_EQ(section->title()->text(), "Recent");

    // A finished run puts the new entry first.
    const HistoryEntry fresh = entry("translate");
    source.all.prepend(fresh);
    source.bump();
    ASSERT_TRUE(waitUntil([&] { return section->cards().value(0)->objectName() == fresh.id.toString(); }));

    // Starting from the tool's page makes sure that the History page seen below is the result of
    // the click.
    navigation.open(WorkspacePage::tool(WorkspaceTool::Translate));
    QTest::mouseClick(section->seeAllButton(), Qt::LeftButton);
    EXPECT_EQ(navigation.page(), WorkspacePage::history());
    EXPECT_EQ(navigation.historyTools(), QSet<WorkspaceTool>{WorkspaceTool::Translate});
}

TEST_F(ToolRecentSectionTest, TheRowIsAsTallAsItsCardsAndShowsABarOnlyWhileTheyOverflow) {
    for (int i = 0; i < 4; ++i)
        source.all.append(entry("translate"));
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    // Without margins the section gets the page's full width, so the page widths used here compare
    // directly with the width of the cards.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *section = new ToolRecentSection(WorkspaceTool::Translate, source, navigation, cards);
    layout->addWidget(section);
    // The stretch takes the spare height of the 800 tall page, so the row's height comes from its
    // cards and not from the layout filling the page.
    layout->addStretch(1);
    // Four cards and their gaps take 964: the first width holds them, the second cuts the fourth.
    page.resize(1000, 800);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return section->cards().size() == 4; }));
    QScrollBar *bar = section->row()->horizontalScrollBar();
    // The cards fit: no bar, and no room kept for one.
    EXPECT_TRUE(waitUntil([&] { return section->row()->height() == 168 && !bar->isVisible(); }))
        << section->row()->height() << " " << bar->isVisible();
    EXPECT_EQ(section->row()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // Four cards of 232 take 928 and three gaps of 12 take 36, which makes 964. At 900 the row is
    // 64 short and has to scroll.
    page.resize(900, 800);
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
    // The bar lies under the cards, not over them, and reaches the fourth card's far edge.
    EXPECT_TRUE(waitUntil([&] { return section->row()->viewport()->height() == 168; }))
        << section->row()->viewport()->height();
    bar->setValue(bar->maximum());
    const QWidget *last = section->cards().last();
    // The card's right edge is measured in viewport coordinates with the bar at its maximum. A
    // value beyond the viewport's width would mean that the end of the last card can't be reached.
    EXPECT_LE(last->mapTo(section->row()->viewport(), QPoint(last->width(), 0)).x(),
              section->row()->viewport()->width());

    // Cards grow with the text size; the row follows.
    for (QWidget *card : section->cards())
        card->setFixedSize(232, 244);
    // The viewport is measured here because the bar still shows at 900 and takes height of its own
    // within the row.
    EXPECT_TRUE(waitUntil([&] { return section->row()->viewport()->height() == 244; }));
    // 1100 holds the 964 again, so the bar goes and the row gives back its height, leaving exactly
    // the 244 of the cards.
    page.resize(1100, 800);
    EXPECT_TRUE(waitUntil([&] { return !bar->isVisible() && section->row()->height() == 244; }));
}
