/*
 * Checks that a main window's place outlives the window through the store alone. One window is
 * shown, moved and destroyed over a Defaults, then a second one over the same Defaults is shown
 * and its geometry compared. Cases that store something start from a fresh Defaults, so no place
 * carries over from the case before.
 */
#include "app/mainwindow.h"

#include "app/appsettings.h"
#include "core/defaults.h"
#include "support/testsupport.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

QRect available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Leaves a window in the store where the user left it, then closes it as a quit does.
void leaveWindow(Defaults &defaults, const QRect &geometry, bool maximised) {
    // Destroyed when the function returns, so afterwards only the store knows the place. The
    // function returns void because ASSERT_TRUE needs to return without a value.
    MainWindow first(&defaults);
    first.show();
    ASSERT_TRUE(test::waitUntil([&] { return first.isVisible(); }));
    first.setGeometry(geometry);
    // The geometry has to arrive before maximising, as it is the normal geometry the window goes
    // back to.
    ASSERT_TRUE(test::waitUntil([&] { return first.geometry() == geometry; }));
    if (maximised) {
        first.showMaximized();
        ASSERT_TRUE(test::waitUntil([&] { return first.isMaximized(); }));
    }
}

} // namespace

TEST(MainWindowTest, ASecondWindowOverTheSameStoreComesBackWhereTheFirstWasLeft) {
    const QRect placed(available().topLeft() + QPoint(30, 40), QSize(560, 420));
    for (bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        Defaults defaults{QString()};
        leaveWindow(defaults, placed, maximised);
        ASSERT_TRUE(defaults.isStored(kMainWindowGeometry));

        MainWindow second(&defaults);
        second.show();
        ASSERT_TRUE(test::waitUntil([&] { return second.isMaximized() == maximised; }));
        // Leaving the maximised state returns to the size the user had before maximising.
        EXPECT_EQ(second.normalGeometry(), placed);
        if (!maximised) {
            EXPECT_EQ(second.geometry(), placed);
        }
    }
}

TEST(MainWindowTest, APlaceNoScreenShowsAnyMoreFallsBackToAVisibleOne) {
    const QRect screen = available();
    const QSize size(560, 420);
    // On a screen covering 0,0 to 799,799 the first starts at x 3799, and the last ends at x
    // -3441, so neither touches the screen.
    const QRect offScreen[] = {QRect(screen.topRight() + QPoint(3000, 0), size),
                               QRect(screen.bottomLeft() + QPoint(0, 3000), size),
                               QRect(screen.topLeft() - QPoint(4000, 4000), size)};
    for (const QRect &left : offScreen) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(left.x()).arg(left.y()).toStdString());
        Defaults defaults{QString()};
        leaveWindow(defaults, left, false);
        MainWindow second(&defaults);
        second.show();
        ASSERT_TRUE(test::waitUntil([&] { return second.isVisible(); }));
        // The whole window must be on the screen, not just a corner, and it keeps its stored size.
        EXPECT_TRUE(screen.contains(second.geometry())) << second.geometry().x() << "," << second.geometry().y();
        EXPECT_EQ(second.size(), size);
    }
}

TEST(MainWindowTest, AWindowWithoutAStoreOrWithNothingStoredOpensAtTheDefaultSize) {
    Defaults defaults{QString()};
    MainWindow stored(&defaults);
    MainWindow unstored;
    // Neither window has been shown, so this is the size the constructor gave.
    EXPECT_EQ(stored.size(), MainWindow::kDefaultSize);
    EXPECT_EQ(unstored.size(), MainWindow::kDefaultSize);
    // Nothing is written before the window is on screen.
    EXPECT_FALSE(defaults.isStored(kMainWindowGeometry));
}
