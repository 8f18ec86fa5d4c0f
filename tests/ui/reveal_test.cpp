/*
 * Checks how a row appears and disappears between two fixed labels, using the label below as the
 * gauge of how much height the row takes up. One test covers changes that must land within the
 * call itself, the other follows an animated change through its middle, its end and a reversal.
 * Layout moves arrive through the event loop, so positions are polled, while the row's visibility
 * and effect are read directly.
 */
#include "ui/reveal.h"

#include "ui/environment.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// A column with the revealed row between two fixed ones, so what stands below it can be seen to
// move.
struct Column {
    QWidget window;
    QLabel *above = new QLabel(QStringLiteral("above"));
    QLabel *row = new QLabel(QStringLiteral("revealed\nrow"));
    QLabel *below = new QLabel(QStringLiteral("below"));
    Reveal *reveal = new Reveal(row);

    Column() {
        auto *layout = new QVBoxLayout(&window);
        // With no spacing, a fully closed row leaves the lower label touching the upper one, which
        // is the position the second test waits for.
        layout->setSpacing(0);
        layout->addWidget(above);
        layout->addWidget(row);
        layout->addWidget(below);
        // The stretch takes the spare height, so the labels keep their natural heights and the
        // lower label's position depends on the row alone.
        layout->addStretch(1);
        window.resize(300, 300);
    }
};

} // namespace

TEST(RevealTest, TheFirstStateAndReducedMotionApplyAtOnce) {
    const struct {
        const char *name;
        bool reduce;
        bool firstShown;
    } cases[] = {{"first shown", false, true}, {"first hidden", false, false}, {"reduced", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Column column;
        // Set before the first setShown, so even the first change is made under the reduced
        // setting.
        Environment::setReduceMotion(&column.window, c.reduce);
        column.window.show();
        column.reveal->setShown(c.firstShown);
        EXPECT_FALSE(column.reveal->isRunning());
        EXPECT_EQ(column.row->isVisible(), c.firstShown);
        if (c.reduce) {
            // Later changes too.
            column.reveal->setShown(!c.firstShown);
            EXPECT_FALSE(column.reveal->isRunning());
            EXPECT_EQ(column.row->isVisible(), !c.firstShown);
        }
        // No opacity effect or height cap may stay behind, even when the row ends hidden.
        EXPECT_EQ(column.row->graphicsEffect(), nullptr);
        EXPECT_EQ(column.row->maximumHeight(), QWIDGETSIZE_MAX);
    }
}

TEST(RevealTest, ShowingAndHidingFadeWhileWhatIsBelowSlides) {
    Column column;
    column.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column.window));
    column.reveal->setShown(false);
    // QRect::bottom() is the last row inside the rectangle: a label at y 10 and 16 high has bottom
    // 25, so the next one starts at 26.
    QTRY_COMPARE(column.below->y(), column.above->geometry().bottom() + 1);
    const int closed = column.below->y();
    const int full = column.row->sizeHint().height();

    column.reveal->setShown(true);
    EXPECT_TRUE(column.reveal->isRunning());
    // Half way: drawn through a fade, and the row below partly pushed down.
    column.reveal->animation()->pause();
    // Jumping to the midpoint of a paused animation makes the checks independent of machine speed.
    // The bounds of 0.2 and 0.8 leave room for easing, and the pause holds the height still while
    // the layout catches up.
    column.reveal->animation()->setCurrentTime(column.reveal->animation()->duration() / 2);
    EXPECT_GT(column.reveal->progress(), 0.2);
    EXPECT_LT(column.reveal->progress(), 0.8);
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(column.row->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_GT(effect->opacity(), 0.0);
    EXPECT_LT(effect->opacity(), 1.0);
    EXPECT_TRUE(column.row->isVisible());
    EXPECT_LT(column.row->maximumHeight(), full);
    QTRY_VERIFY(column.below->y() > closed && column.below->y() < closed + full);
    column.reveal->animation()->resume();
    QTRY_VERIFY(!column.reveal->isRunning());
    EXPECT_EQ(column.row->graphicsEffect(), nullptr);
    EXPECT_TRUE(column.row->isVisible());
    QTRY_VERIFY(column.below->y() >= closed + full);

    // Turned back part way, it goes on from where it stands.
    column.reveal->setShown(false);
    column.reveal->animation()->pause();
    column.reveal->animation()->setCurrentTime(column.reveal->animation()->duration() / 2);
    const qreal turned = column.reveal->progress();
    column.reveal->setShown(true);
    // Exact equality: the new run must start from the very progress read above, or the row would
    // jump.
    EXPECT_EQ(column.reveal->animation()->startValue().toReal(), turned);
    column.reveal->setShown(false);
    QTRY_VERIFY(!column.reveal->isRunning());
    EXPECT_FALSE(column.row->isVisible());
    EXPECT_EQ(column.row->graphicsEffect(), nullptr);
    QTRY_COMPARE(column.below->y(), closed);
}
