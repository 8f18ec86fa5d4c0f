#include "ui/firstframe.h"

#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

// Work waits for the window's first paint and runs after it, in the order it was asked for;
// asked for afterwards, it runs on the next turn. Work whose context is gone never runs.
TEST(FirstFrame, WorkFollowsTheFirstPaint) {
    QWidget window;
    window.resize(400, 300);
    QStringList ran;
    bool painted = false;
    bool ranBeforePaint = false;
    struct PaintSeen : QObject {
        std::function<void()> seen;
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::Paint)
                seen();
            return false;
        }
    } paintSeen;
    paintSeen.seen = [&] {
        painted = true;
        ranBeforePaint = ranBeforePaint || !ran.isEmpty();
    };
    window.installEventFilter(&paintSeen);
    auto gone = std::make_unique<QObject>();
    FirstFrame::after(&window, &window, [&] { ran << "first"; });
    FirstFrame::after(&window, gone.get(), [&] { ran << "gone"; });
    FirstFrame::after(&window, &window, [&] { ran << "second"; });
    gone.reset();
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return ran.size() == 2; }));
    EXPECT_TRUE(painted);
    EXPECT_FALSE(ranBeforePaint);
    EXPECT_EQ(ran, (QStringList{"first", "second"}));

    FirstFrame::after(&window, &window, [&] { ran << "later"; });
    EXPECT_EQ(ran.size(), 2);
    ASSERT_TRUE(test::waitUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran.last(), "later");
}

// A window that is shown but never painted holds the work back for a while from its showing, not
// for ever; a hidden one holds it until it is shown.
TEST(FirstFrame, AnUnpaintedWindowHoldsTheWorkBackForAWhileOnly) {
    QWidget window;
    window.resize(400, 300);
    // Painting nothing stands in for a window the display never asks to paint.
    struct NoPaint : QObject {
        bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::Paint; }
    } noPaint;
    bool ran = false;
    FirstFrame::after(&window, &window, [&] { ran = true; });
    window.installEventFilter(&noPaint);
    bool turned = false;
    QTimer::singleShot(FirstFrame::kLongestWait * 2, [&] { turned = true; });
    ASSERT_TRUE(test::waitUntil([&] { return turned; }));
    EXPECT_FALSE(ran);

    QElapsedTimer clock;
    clock.start();
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return ran; }));
    // Not on the first turns: a good part of the wait has passed.
    EXPECT_GE(clock.elapsed(), FirstFrame::kLongestWait.count() / 2);
}
