// One copy per X display: real programs on the test's Xvfb, each started with a runtime folder of
// its own (as a launcher that sets its own, or a sandbox, starts it) but the same Library.
#include "velmoraprocess.h"
#include "x11testclient.h"

#include <QDir>
#include <QFile>

#include <X11/keysym.h>

#include <memory>

using namespace velmora::test;

namespace velmora::test {
extern QString x11TestDisplay;
} // namespace velmora::test

namespace {

const QString kOtherCopy = QStringLiteral("Another copy is running; quitting");
const QString kLaunched = QStringLiteral("Launched ");

// Makes a program of the home show on the test's display, its runtime folder named by runtime.
void showOnTheDisplay(VelmoraProcess &copy, const TempHome &home, const QString &runtime) {
    const QString folder = home.path() + QLatin1Char('/') + runtime;
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = copy.environment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), x11TestDisplay);
    copy.setEnvironment(env);
}

// A program of the home that shows on the test's display, its runtime folder named by runtime.
class CopyOnTheDisplay : public VelmoraProcess {
public:
    CopyOnTheDisplay(const TempHome &home, const QString &runtime) : VelmoraProcess(home) {
        showOnTheDisplay(*this, home, runtime);
    }
};

class SingleInstanceX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (x11TestDisplay.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
    }
};

// The second copy asks the first over the display, which comes forward (above the window another
// program put over it) while the second ends with status 0 before it builds anything: only
// the first hears the dictation keys.
TEST_F(SingleInstanceX11, ACopyWithAnotherRuntimeFolderBringsTheFirstForwardAndQuits) {
    TempHome home;
    CopyOnTheDisplay first(home, QStringLiteral("run-first"));
    first.start();
    // Its window is on the screen, raised as the start raises it, and its keys are heard; the
    // display has no tray, which the program says after that first frame.
    ASSERT_TRUE(first.waitForLine(QStringLiteral("Hotkey tap ready"))) << first.output().toStdString();
    ASSERT_TRUE(first.waitForLine(QStringLiteral("No system tray"))) << first.output().toStdString();
    X11TestClient other(x11TestDisplay);
    ASSERT_TRUE(other);
    Window window = 0;
    ASSERT_TRUE(waitUntil([&] { return (window = other.shownWindowOf(first.pid())) != 0; }));
    other.takeFocus();
    ASSERT_TRUE(other.isAbove(other.window(), window));

    CopyOnTheDisplay second(home, QStringLiteral("run-second"));
    second.start();
    EXPECT_EQ(second.waitForExit(), 0) << second.output().toStdString();
    EXPECT_TRUE(second.output().contains(kOtherCopy)) << second.output().toStdString();
    EXPECT_FALSE(second.output().contains(kLaunched));
    EXPECT_FALSE(second.output().contains(QStringLiteral("Hotkey tap ready")));
    EXPECT_TRUE(waitUntil([&] { return other.isAbove(window, other.window()); })) << "the first copy stayed behind";

    EXPECT_TRUE(first.isRunning());
    EXPECT_FALSE(first.output().contains(kOtherCopy));
    first.signal(SIGTERM);
    EXPECT_EQ(first.waitForExit(), 0) << first.output().toStdString();
}

// Started at the same moment: exactly one survives. Repeated, since the race differs from run
// to run.
TEST_F(SingleInstanceX11, TwoCopiesStartedTogetherLeaveExactlyOne) {
    for (int round = 0; round < 2; ++round) {
        TempHome home;
        CopyOnTheDisplay a(home, QStringLiteral("run-a")), b(home, QStringLiteral("run-b"));
        a.start();
        b.start();
        ASSERT_TRUE(a.waitForStarted());
        ASSERT_TRUE(b.waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return !a.isRunning() || !b.isRunning(); }, std::chrono::seconds(90)))
            << "round " << round << ": both copies kept running";
        CopyOnTheDisplay &ended = a.isRunning() ? b : a;
        CopyOnTheDisplay &survivor = a.isRunning() ? a : b;
        EXPECT_EQ(ended.waitForExit(), 0) << ended.output().toStdString();
        EXPECT_TRUE(ended.output().contains(kOtherCopy)) << ended.output().toStdString();
        EXPECT_FALSE(ended.output().contains(kLaunched));
        ASSERT_TRUE(survivor.waitForLine(kLaunched)) << survivor.output().toStdString();
        EXPECT_TRUE(survivor.isRunning());
        survivor.signal(SIGTERM);
        EXPECT_EQ(survivor.waitForExit(), 0) << survivor.output().toStdString();
    }
}

// A copy killed outright leaves the display to the next one, which then is the display's copy
// for those after it.
TEST_F(SingleInstanceX11, ACopyKilledOutrightLeavesTheDisplayToTheNext) {
    TempHome home;
    {
        CopyOnTheDisplay killed(home, QStringLiteral("run-killed"));
        killed.start();
        ASSERT_TRUE(killed.waitForLine(kLaunched)) << killed.output().toStdString();
        killed.signal(SIGKILL);
        killed.waitForExit();
    }
    CopyOnTheDisplay next(home, QStringLiteral("run-next"));
    next.start();
    ASSERT_TRUE(next.waitForLine(kLaunched)) << next.output().toStdString();
    EXPECT_FALSE(next.output().contains(kOtherCopy));

    CopyOnTheDisplay after(home, QStringLiteral("run-after"));
    after.start();
    EXPECT_EQ(after.waitForExit(), 0) << after.output().toStdString();
    EXPECT_TRUE(after.output().contains(kOtherCopy)) << after.output().toStdString();
    EXPECT_TRUE(next.isRunning());
    next.signal(SIGTERM);
    EXPECT_EQ(next.waitForExit(), 0) << next.output().toStdString();
}

} // namespace

namespace {

const QString kNotAnswering = QStringLiteral("Velmora is already running but isn't answering");

// A later copy beside one that holds the display or the lock but does not answer (stopped
// here): it tells the user so and stays, the notice showing, instead of waiting and then ending
// with only a log line; once the running copy answers again, the notice goes and the later copy
// ends as it would have, the running copy brought forward. Over the display (a copy with
// another runtime folder) and over the lock (copies without a display, one runtime folder).
TEST_F(SingleInstanceX11, ACopyBesideOneThatDoesNotAnswerSaysSoUntilItAnswers) {
    for (const bool overTheDisplay : {true, false}) {
        SCOPED_TRACE(overTheDisplay ? "over the display" : "over the lock");
        TempHome home;
        auto first = std::make_unique<VelmoraProcess>(home);
        auto second = std::make_unique<VelmoraProcess>(home);
        if (overTheDisplay) {
            showOnTheDisplay(*first, home, QStringLiteral("run-first"));
            showOnTheDisplay(*second, home, QStringLiteral("run-second"));
        }
        first->start();
        ASSERT_TRUE(first->waitForLine(kLaunched)) << first->output().toStdString();
        first->signal(SIGSTOP);

        second->start();
        ASSERT_TRUE(second->waitForLine(kNotAnswering)) << second->output().toStdString();
        EXPECT_TRUE(second->isRunning()) << second->output().toStdString();
        if (overTheDisplay) {
            X11TestClient user(x11TestDisplay);
            ASSERT_TRUE(user);
            EXPECT_TRUE(waitUntil([&] { return user.shownWindowOf(second->pid()) != 0; })) << "no notice shown";
        }

        first->signal(SIGCONT);
        EXPECT_EQ(second->waitForExit(), 0) << second->output().toStdString();
        EXPECT_TRUE(second->output().contains(kOtherCopy)) << second->output().toStdString();
        EXPECT_FALSE(second->output().contains(kLaunched));
        EXPECT_TRUE(first->isRunning());
        first->signal(SIGTERM);
        EXPECT_EQ(first->waitForExit(), 0) << first->output().toStdString();
    }
}

// Closing the notice, or asking the later copy to end while it shows, ends that copy, which says
// so; the running copy is left as it is.
TEST_F(SingleInstanceX11, ALaterCopyEndsWhenItsNoticeIsClosedOrItIsAskedToEnd) {
    for (const bool closedByTheUser : {true, false}) {
        SCOPED_TRACE(closedByTheUser ? "the notice closed" : "asked to end");
        TempHome home;
        CopyOnTheDisplay first(home, QStringLiteral("run-first")), second(home, QStringLiteral("run-second"));
        first.start();
        ASSERT_TRUE(first.waitForLine(kLaunched)) << first.output().toStdString();
        first.signal(SIGSTOP);
        second.start();
        ASSERT_TRUE(second.waitForLine(kNotAnswering)) << second.output().toStdString();
        X11TestClient user(x11TestDisplay);
        ASSERT_TRUE(user);
        Window notice = 0;
        ASSERT_TRUE(waitUntil([&] { return (notice = user.shownWindowOf(second.pid())) != 0; }));
        if (closedByTheUser) {
            XSetInputFocus(user.display(), notice, RevertToParent, CurrentTime);
            user.tap(user.keyCode(XK_Escape));
        } else {
            second.signal(SIGTERM);
        }
        EXPECT_EQ(second.waitForExit(), 1) << second.output().toStdString();
        EXPECT_TRUE(second.output().contains(QStringLiteral("Another copy does not answer; quitting")))
            << second.output().toStdString();
        EXPECT_FALSE(second.output().contains(kLaunched));
        first.signal(SIGCONT);
        EXPECT_TRUE(first.isRunning());
        first.signal(SIGTERM);
        EXPECT_EQ(first.waitForExit(), 0) << first.output().toStdString();
    }
}

} // namespace
