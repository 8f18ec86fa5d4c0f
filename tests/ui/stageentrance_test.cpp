#include "ui/stageentrance.h"

#include "support/testsupport.h"
#include "ui/environment.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QStackedWidget>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

struct Stack {
    QStackedWidget stages;
    QLabel *first = new QLabel(QStringLiteral("first"));
    QLabel *second = new QLabel(QStringLiteral("second"));
    StageEntrance *entrance = new StageEntrance(&stages);

    Stack() {
        stages.addWidget(first);
        stages.addWidget(second);
        stages.resize(200, 100);
    }
};

qreal opacityOf(const QWidget *widget) {
    const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

} // namespace

// A stage comes in faded out and a little low while the one it replaces fades out where it
// stood, and ends in place drawn without the effect, the old one gone.
TEST(StageEntranceTest, ANewStageFadesInRisingIntoPlaceAndTheOldOneFadesOut) {
    Stack stack;
    stack.stages.show();
    const QPixmap before = stack.first->grab();
    stack.entrance->show(stack.second);

    EXPECT_EQ(stack.stages.currentWidget(), stack.second);
    EXPECT_TRUE(stack.first->isHidden());
    ASSERT_TRUE(stack.entrance->isRunning());
    EXPECT_EQ(stack.entrance->animation()->duration(), 220);
    EXPECT_EQ(stack.entrance->animation()->easingCurve().type(), QEasingCurve::OutCubic);
    EXPECT_LT(opacityOf(stack.second), 1.0);
    EXPECT_GT(stack.second->contentsMargins().top(), 0);
    EXPECT_LE(stack.second->contentsMargins().top(), StageEntrance::kRise);

    // The old stage's picture lies over the whole stack, fading as the new one comes in, and
    // never takes a click.
    QWidget *leaving = stack.entrance->leaving();
    ASSERT_NE(leaving, nullptr);
    EXPECT_TRUE(leaving->isVisible());
    EXPECT_EQ(leaving->geometry(), stack.stages.rect());
    EXPECT_TRUE(leaving->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(stack.stages.childAt(stack.stages.rect().center()), stack.second);
    EXPECT_GT(stack.entrance->leavingOpacity(), 0.0);
    EXPECT_NEAR(stack.entrance->leavingOpacity() + opacityOf(stack.second), 1.0, 1e-9);
    EXPECT_EQ(before.size(), leaving->size());
    // On a loaded machine the whole entrance can pass within one wait, the picture gone with it.
    const qreal early = stack.entrance->leavingOpacity();
    ASSERT_TRUE(test::waitUntil([&] { return stack.entrance->leavingOpacity() < early; }));

    ASSERT_TRUE(test::waitUntil([&] { return !stack.entrance->isRunning(); }));
    EXPECT_EQ(stack.second->graphicsEffect(), nullptr);
    EXPECT_EQ(stack.second->contentsMargins(), QMargins());
    EXPECT_EQ(stack.entrance->leaving(), nullptr);

    // A stage replaced while coming in leaves no effect behind.
    stack.entrance->show(stack.first);
    ASSERT_TRUE(stack.entrance->isRunning());
    stack.entrance->show(stack.second);
    EXPECT_EQ(stack.first->graphicsEffect(), nullptr);
    EXPECT_EQ(stack.first->contentsMargins(), QMargins());
}

TEST(StageEntranceTest, SomeChangesApplyAtOnce) {
    const struct {
        const char *name;
        bool shown;
        bool reduce;
        bool animated;
    } cases[] = {{"off screen", false, false, true},
                 {"reduced motion", true, true, true},
                 {"asked not to animate", true, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Stack stack;
        Environment::setReduceMotion(&stack.stages, c.reduce);
        if (c.shown)
            stack.stages.show();
        stack.entrance->show(stack.second, c.animated);
        EXPECT_EQ(stack.stages.currentWidget(), stack.second);
        EXPECT_FALSE(stack.entrance->isRunning());
        EXPECT_EQ(stack.second->graphicsEffect(), nullptr);
        EXPECT_EQ(stack.second->contentsMargins(), QMargins());
        // The old stage went at once too.
        EXPECT_EQ(stack.entrance->leaving(), nullptr);
        EXPECT_TRUE(stack.first->isHidden());
    }
}
