// The main window as an X11 window manager sees it: closed to the tray and opened again, it must
// ask for the place it had, or the manager places it anew.
#include "app/mainwindow.h"
#include "support/testsupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace velmora::test {
extern QString x11TestDisplay;
} // namespace velmora::test

using namespace velmora;

namespace {

struct DisplayCloser {
    void operator()(Display *display) const { XCloseDisplay(display); }
};

TEST(MainWindowX11Test, OpenedAgainFromTheTrayItAsksForThePlaceItWasLeftAt) {
    if (test::x11TestDisplay.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(test::x11TestDisplay.toLocal8Bit().constData()));
    ASSERT_TRUE(display);

    // A fresh home: nothing stored, so the first place is the window manager's choice.
    MainWindow window;
    window.present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The user drags it elsewhere: the move comes from outside, as a window manager's does.
    const QPoint left(310, 170);
    XMoveWindow(display.get(), Window(window.winId()), left.x(), left.y());
    XSync(display.get(), False);
    ASSERT_TRUE(test::waitUntil([&] { return window.pos() == left; })) << window.pos().x() << "," << window.pos().y();

    window.close();
    ASSERT_TRUE(test::waitUntil([&] { return !window.isVisible(); }));
    window.present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.pos(), left);

    // What the window manager reads when the window is mapped again.
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_NE(XGetWMNormalHints(display.get(), Window(window.winId()), &hints, &supplied), 0);
    EXPECT_NE(hints.flags & (USPosition | PPosition), 0) << "the window leaves its place to the window manager";
    EXPECT_EQ(QPoint(hints.x, hints.y), left);
}

} // namespace
