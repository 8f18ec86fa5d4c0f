// The one copy on a display, claimed through a selection of a private X server.

#include "platform/displayclaim.h"

#include <gtest/gtest.h>

#include "support/testsupport.h"
#include "xvfbserver.h"

#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <future>
#include <latch>
#include <memory>
#include <optional>
#include <vector>

// Xlib's macros last.
#include "x11testclient.h"

#include <X11/Xatom.h>

using namespace velmora;
using namespace velmora::test;

namespace {

using namespace std::chrono_literals;

// Longer than any test waits: an answer that comes, comes for another reason than this running out.
constexpr std::chrono::milliseconds kNeverRunsOut = 10min;

class DisplayClaimX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XvfbServer::isInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_FALSE(server.display().isEmpty());
    }

    // Asks on a thread of its own, as a second copy asks from its process: the holder answers
    // from this thread's event loop, which waitUntil turns.
    static std::future<DisplayClaim::Answer> askInBackground(X11DisplayClaim &asker,
                                                             std::chrono::milliseconds timeout = kNeverRunsOut) {
        return std::async(std::launch::async, [&asker, timeout] { return asker.askHolderToActivate(timeout); });
    }
    template <typename T>
    static bool ready(std::future<T> &future) {
        return waitUntil([&] { return future.wait_for(0s) == std::future_status::ready; });
    }

    XvfbServer server;
};

TEST_F(DisplayClaimX11, TheHolderComesForwardWhenAskedAndSaysSoWhileQuitting) {
    X11DisplayClaim first(server.display());
    X11DisplayClaim second(server.display());
    QSignalSpy activations(&first, &DisplayClaim::activationRequested);
    ASSERT_EQ(first.claim(), DisplayClaim::Outcome::Claimed);
    // Claiming again changes nothing.
    EXPECT_EQ(first.claim(), DisplayClaim::Outcome::Claimed);
    EXPECT_EQ(second.claim(), DisplayClaim::Outcome::HeldByAnother);

    std::future<DisplayClaim::Answer> asked = askInBackground(second);
    ASSERT_TRUE(ready(asked));
    EXPECT_EQ(asked.get(), DisplayClaim::Answer::Activated);
    EXPECT_EQ(activations.count(), 1);

    first.setQuitting();
    std::future<DisplayClaim::Answer> askedWhileQuitting = askInBackground(second);
    ASSERT_TRUE(ready(askedWhileQuitting));
    EXPECT_EQ(askedWhileQuitting.get(), DisplayClaim::Answer::Quitting);
    EXPECT_EQ(activations.count(), 1) << "a quitting copy does not come forward";
    EXPECT_EQ(second.claim(), DisplayClaim::Outcome::HeldByAnother);
}

// A copy that ends (a crash, kill -9) has its connection closed, and the server frees its
// selection: a copy waiting for its answer stops waiting, and the display can be claimed.
TEST_F(DisplayClaimX11, AHolderThatEndsLeavesTheDisplayFree) {
    // The holder of this case is a client that never answers, as a copy that hangs.
    auto holder = std::make_unique<X11TestClient>(server.display());
    ASSERT_TRUE(*holder);
    Display *x = holder->display();
    const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(x, X11DisplayClaim::kSelection, False);
    XSetSelectionOwner(x, selection, window, CurrentTime);
    XSync(x, False);

    X11DisplayClaim next(server.display());
    ASSERT_EQ(next.claim(), DisplayClaim::Outcome::HeldByAnother);
    std::future<DisplayClaim::Answer> asked = askInBackground(next);
    // The request has reached the holder, so the copy asking waits for an answer now.
    ASSERT_TRUE(waitUntil([&] {
        while (XPending(x)) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type == ClientMessage && event.xclient.window == window)
                return true;
        }
        return false;
    }));
    EXPECT_EQ(asked.wait_for(0s), std::future_status::timeout);

    holder.reset();
    ASSERT_TRUE(ready(asked));
    EXPECT_EQ(asked.get(), DisplayClaim::Answer::None);
    EXPECT_EQ(next.claim(), DisplayClaim::Outcome::Claimed);
}

// The display is free the moment the object has gone, not once the server gets round to its
// closed connection: handed on many times, since the server may read the next copy's look first.
TEST_F(DisplayClaimX11, TheClaimEndsWithItsObject) {
    auto holder = std::make_unique<X11DisplayClaim>(server.display());
    ASSERT_EQ(holder->claim(), DisplayClaim::Outcome::Claimed);
    for (int round = 0; round < 200; ++round) {
        auto next = std::make_unique<X11DisplayClaim>(server.display());
        ASSERT_EQ(next->claim(), DisplayClaim::Outcome::HeldByAnother) << "round " << round;
        holder = std::move(next);
        ASSERT_EQ(holder->claim(), DisplayClaim::Outcome::Claimed) << "round " << round;
    }
    // With nobody else on the display there is nobody to ask.
    EXPECT_EQ(holder->askHolderToActivate(kNeverRunsOut), DisplayClaim::Answer::None);
}

// Copies started at the same moment: each claims from a thread of its own, all at once, and
// exactly one gets the display. Repeated, since the race differs from round to round.
TEST_F(DisplayClaimX11, CopiesClaimingAtOnceLeaveExactlyOneHolder) {
    constexpr int kCopies = 4;
    for (int round = 0; round < 5; ++round) {
        std::latch connected(kCopies);
        std::latch claimed(kCopies);
        std::atomic<int> holders = 0;
        std::vector<std::unique_ptr<QThread>> copies;
        for (int i = 0; i < kCopies; ++i) {
            copies.emplace_back(QThread::create([&] {
                X11DisplayClaim claim(server.display());
                connected.arrive_and_wait();
                if (claim.claim() == DisplayClaim::Outcome::Claimed)
                    ++holders;
                // Each holds its claim until every copy has tried.
                claimed.arrive_and_wait();
            }));
        }
        for (const std::unique_ptr<QThread> &copy : copies)
            copy->start();
        for (const std::unique_ptr<QThread> &copy : copies)
            ASSERT_TRUE(copy->wait(QDeadlineTimer(kPatienceMs)));
        EXPECT_EQ(holders, 1) << "round " << round;
    }
}

// Nothing is kept under the selection: a program asking for its content is refused at once
// instead of waiting for an answer that never comes.
TEST_F(DisplayClaimX11, AskingForTheSelectionsContentIsRefused) {
    X11DisplayClaim holder(server.display());
    ASSERT_EQ(holder.claim(), DisplayClaim::Outcome::Claimed);
    X11TestClient other(server.display());
    ASSERT_TRUE(other);
    Display *x = other.display();
    const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    const Atom property = XInternAtom(x, "VELMORA_TEST_CONTENT", False);
    XConvertSelection(x, XInternAtom(x, X11DisplayClaim::kSelection, False), XA_STRING, property, window, CurrentTime);
    XSync(x, False);
    std::optional<Atom> answered;
    ASSERT_TRUE(waitUntil([&] {
        while (XPending(x)) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type == SelectionNotify)
                answered = event.xselection.property;
        }
        return answered.has_value();
    }));
    EXPECT_EQ(*answered, Atom(0)) << "refused: no property holds an answer";
}

TEST(DisplayClaim, WithoutADisplayThereIsNothingToClaim) {
    X11DisplayClaim claim(QStringLiteral(":4242"));
    EXPECT_EQ(claim.claim(), DisplayClaim::Outcome::NoDisplay);
    EXPECT_EQ(claim.askHolderToActivate(1min), DisplayClaim::Answer::None);
}

} // namespace
