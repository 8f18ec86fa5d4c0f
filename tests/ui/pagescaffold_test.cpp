/*
 * Lays out page widgets in real, shown windows and checks the geometry they end up with. A test
 * builds the page or header from raw child widgets, resizes and shows it, then compares positions
 * mapped into the viewport or the content widget. Layout can need several event loop turns, so
 * most geometry checks poll through test::waitUntil, while size hints and static size functions
 * are read directly. The per-text-size tables are indexed by position(size), so their rows must
 * stay in that order.
 */
#include "ui/pagescaffold.h"

#include "support/testsupport.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"
#include "ui/toolicon.h"
#include "ui/toolpageheader.h"
#include "ui/workspacepane.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velmora;

TEST(ToolPageScaffold, ShortWorkspaceFillsTheFirstScreenAndRecentShowsAtItsBottom) {
    auto *workspace = new QWidget;
    workspace->setMinimumHeight(100);
    auto *recent = new StyledLabel(QStringLiteral("Recent"), Typography::SectionHeader);
    ToolPageScaffold page(new StyledLabel(QStringLiteral("Header"), Typography::Title), workspace, recent);
    page.resize(800, 700);
    page.show();
    // The window's new size and the layout arrive over a few turns of the event loop.
    int height = 700;
    // Captures height by reference, so assigning 900 below makes the same condition serve the
    // second size. The page's own height is part of it so that a layout still matching the old
    // size does not count as settled.
    auto settled = [&] {
        const int visible = page.viewport()->height();
        // With a 700 px viewport this means a block 600 px tall and a recent section starting at y
        // 664. mapTo needs the viewport to be an ancestor of recent, so the scaffold must have
        // taken it into its content.
        return page.height() == height && page.workBlock()->height() == visible - 100 &&
               recent->mapTo(page.viewport(), QPoint(0, 0)).y() == visible - 36;
    };
    // The block reaches 100 px above the bottom; the recent section starts 36 px above it.
    EXPECT_TRUE(test::waitUntil(settled))
        << page.height() << " " << page.workBlock()->height() << " " << page.viewport()->height();

    height = 900;
    page.resize(800, height);
    EXPECT_TRUE(test::waitUntil(settled))
        << page.height() << " " << page.workBlock()->height() << " " << page.viewport()->height();

    // A tall workspace is not clipped: the recent section follows it.
    workspace->setMinimumHeight(2000);
    // Measured in the content widget rather than the viewport, so the scroll position plays no
    // part. The bounds are open because the block may hold more than the workspace's 2000 px.
    EXPECT_TRUE(test::waitUntil([&] {
        return page.workBlock()->height() >= 2000 && recent->mapTo(page.widget(), QPoint(0, 0)).y() > 2000;
    })) << page.workBlock()->height();
}

// A banner that wraps needs its lines' height at the page's width, not the height it would take
// squeezed to its narrowest, so it does not push the workspace past the first screen.
TEST(ToolPageScaffold, AWrappingBannerTakesItsHeightAtThePagesWidth) {
    auto *workspace = new QWidget;
    auto *column = new QVBoxLayout(workspace);
    column->setContentsMargins(0, 0, 0, 0);
    auto *banner = new SetupBanner(QStringLiteral("Voice Compose needs the speech recognition and writing models."),
                                   QStringLiteral("Download in Settings"));
    auto *body = new QWidget;
    body->setMinimumHeight(350);
    column->addWidget(banner);
    // The stretch gives spare height to the body; without it the banner could be stretched past
    // the height the last check expects.
    column->addWidget(body, 1);
    ToolPageScaffold page(new StyledLabel(QStringLiteral("Header"), Typography::Title), workspace,
                          new StyledLabel(QStringLiteral("Recent"), Typography::SectionHeader));
    page.resize(800, 620);
    page.show();
    // The checks below compare against the viewport's height, so they mean something only once the
    // window has its 620 px.
    ASSERT_TRUE(test::waitUntil([&] { return page.height() == 620; }));
    // A precondition of the test: the layout's plain minimum has to exceed the room available (520
    // px for a 620 px viewport). If it fitted, the next check would pass without height-for-width
    // being used at all.
    ASSERT_GT(page.workBlock()->layout()->minimumSize().height(), page.viewport()->height() - 100)
        << "the banner squeezed to its narrowest would not fit";
    EXPECT_TRUE(test::waitUntil([&] { return page.workBlock()->height() == page.viewport()->height() - 100; }))
        << page.workBlock()->height() << " " << page.viewport()->height();
    // Equal, not just large enough: the banner is neither squeezed nor given part of the spare
    // height.
    EXPECT_EQ(banner->height(), banner->heightForWidth(banner->width()));
}

TEST(ToolPageScaffold, MinimumBlockHeightNeverGoesBelowZero) {
    EXPECT_EQ(ToolPageScaffold::minimumBlockHeight(100), 0);
    // 40 - 100 would be -60, which is clamped to 0; 101 below is the first height that leaves a
    // pixel.
    EXPECT_EQ(ToolPageScaffold::minimumBlockHeight(40), 0);
    EXPECT_EQ(ToolPageScaffold::minimumBlockHeight(101), 1);
    EXPECT_EQ(ToolPageScaffold::minimumBlockHeight(700), 600);
}

TEST(PageScaffold, InsetsStayFixedAtEveryTextSize) {
    PageScaffold page(32, 24);
    auto *header = new StyledLabel(QStringLiteral("Header"), Typography::Title);
    auto *section = new StyledLabel(QStringLiteral("Section"), Typography::Body);
    page.setHeader(header);
    page.addSection(section);
    page.resize(700, 500);
    page.show();
    for (TextSize size : allTextSizes()) {
        Environment::setTextSize(&page, size);
        // The header's size hint changes with the text size, so both its height and the section's
        // position, which depends on it, must have caught up before the insets are compared.
        EXPECT_TRUE(test::waitUntil([&] {
            return header->height() == header->sizeHint().height() &&
                   section->mapTo(page.widget(), QPoint(0, 0)).y() == 32 + header->height() + 24;
        }));
        EXPECT_EQ(header->mapTo(page.widget(), QPoint(0, 0)), QPoint(40, 32));
        // 40 px on either side: a 700 px viewport leaves a 620 px header.
        EXPECT_EQ(header->width(), page.viewport()->width() - 80);
    }
}

TEST(ToolPageHeader, IconSizesNameAndMoreMenu) {
    QString language = QStringLiteral("en");
    ToolPageHeader header(
        QStringLiteral("character.bubble"),
        [&] { return language == "en" ? QStringLiteral("Translate") : QStringLiteral("\u7FFB\u8A33"); },
        QStringLiteral("Translate between Japanese and English."));
    header.resize(600, 120);
    header.show();
    EXPECT_EQ(header.nameLabel()->text(), "Translate");
    EXPECT_TRUE(header.nameLabel()->isHeading());
    EXPECT_EQ(header.moreButton()->accessibleName(), "More");

    // Each pair is the symbol's point size, then the width of its frame.
    const std::array<std::pair<int, int>, 4> icons{{{30, 36}, {32, 39}, {35, 42}, {37, 44}}};
    const std::array<int, 4> more{19, 22, 25, 27}; // 18, 21, 24, 26 pt symbols in their box
    for (TextSize size : allTextSizes()) {
        EXPECT_EQ(ToolIcon::symbolPointSize(ToolIcon::Size::Header, size), icons[position(size)].first);
        EXPECT_EQ(ToolIcon::frameWidth(ToolIcon::Size::Header, size), icons[position(size)].second);
        Environment::setTextSize(&header, size);
        // Read without waiting, so the new text size has to reach the icon within the setTextSize
        // call.
        EXPECT_EQ(header.icon()->sizeHint().width(), icons[position(size)].second);
        EXPECT_GE(header.moreButton()->sizeHint().width(), more[position(size)]);
    }
    // The frame is not a fixed margin around the symbol: both 22 and 25 pt sit in 28 px.
    const std::array<std::pair<int, int>, 4> sidebar{{{17, 20}, {20, 24}, {22, 28}, {25, 28}}};
    for (TextSize size : allTextSizes()) {
        EXPECT_EQ(ToolIcon::symbolPointSize(ToolIcon::Size::Sidebar, size), sidebar[position(size)].first);
        EXPECT_EQ(ToolIcon::frameWidth(ToolIcon::Size::Sidebar, size), sidebar[position(size)].second);
    }

    // The name follows a language change at once.
    language = QStringLiteral("ja");
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers before it returns, so the label can be checked on the next line; language
    // must already hold the new value by then.
    QApplication::sendEvent(&header, &change);
    EXPECT_EQ(header.nameLabel()->text(), QStringLiteral("\u7FFB\u8A33"));

    // A long description wraps and is never cut off.
    header.setDescription(QString(QStringLiteral("A long description that wraps. ")).repeated(20));
    header.resize(400, header.heightForWidth(400));
    // The text is 620 characters long, far more than three lines of 300 px can hold.
    EXPECT_GT(header.descriptionLabel()->heightForWidth(300), header.descriptionLabel()->lineHeight() * 3);
}

TEST(SectionHeader, TrailingControlOverlaysTheTitleLine) {
    auto *trailing = new Button(QStringLiteral("Clear"), QString(), TextButtonStyle{});
    SectionHeader header(QStringLiteral("A section title"), trailing);
    header.resize(400, header.sizeHint().height());
    header.show();
    // QRect::right() is left + width - 1, so 399 is flush with the edge of a 400 px header.
    EXPECT_TRUE(test::waitUntil([&] { return trailing->geometry().right() == 399; }));
    EXPECT_EQ(header.titleLabel()->width(), 400);
    EXPECT_EQ(header.rule()->height(), 1);
    // bottom() is the title's last pixel row, hence the + 1 before the 8 px gap: a 30 px title at
    // y 0 has bottom 29 and puts the rule at 38.
    EXPECT_EQ(header.rule()->y(), header.titleLabel()->geometry().bottom() + 1 + 8);
    // The title keeps its full line height: body line plus half the spacing above and below.
    EXPECT_EQ(header.titleLabel()->lineHeight(), header.titleLabel()->sizeHint().height());
}
