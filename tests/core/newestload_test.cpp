/*
 * Checks that when loads overlap on one NewestLoad, only the latest delivers its result. Each load
 * is a task waiting on a Promise that the test settles by hand, which fixes the order in which the
 * loads end. Results arrive through the event loop, so the tests wait for them, and they prove
 * that a result was dropped by letting a later one arrive.
 */
#include "core/error.h"
#include "core/newestload.h"
#include "core/promise.h"
#include "promisetasks.h"
#include "support/testsupport.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::test;

TEST(NewestLoad, OnlyTheNewestLoadIsDeliveredWhicheverEndsFirst) {
    struct Case {
        const char *name;
        bool olderEndsFirst;
    };
    for (const Case &c : {Case{"older ends first", true}, Case{"newer ends first", false}}) {
        SCOPED_TRACE(c.name);
        QObject owner;
        NewestLoad loads(&owner);
        QList<int> delivered;
        Promise<int> older, newer;
        loads.start(valueOf(older), [&](int value) { delivered << value; });
        // Starting this load supersedes the first, which is still unsettled, so 1 must not be
        // delivered from here on.
        loads.start(valueOf(newer), [&](int value) { delivered << value; });
        EXPECT_TRUE(loads.isLoading());
        if (c.olderEndsFirst) {
            older.resolve(1);
            newer.resolve(2);
        } else {
            newer.resolve(2);
            older.resolve(1);
        }
        ASSERT_TRUE(test::waitUntil([&] { return !loads.isLoading(); }));
        // The older load's end is queued too; one more load shows it was dropped, not late.
        Promise<int> last;
        loads.start(valueOf(last), [&](int value) { delivered << value; });
        last.resolve(3);
        ASSERT_TRUE(test::waitUntil([&] { return delivered.size() >= 2; }));
        // A late delivery of the older load would show as 1 before the 3, whichever promise was
        // resolved first.
        EXPECT_EQ(delivered, (QList<int>{2, 3}));
    }
}

TEST(NewestLoad, AFailureReachesOnlyItsOwnLoadsErrorCallback) {
    QObject owner;
    NewestLoad loads(&owner);
    int failedWith = 0;
    Promise<int> failing;
    loads.start(
        valueOf(failing), [&](int) { ADD_FAILURE() << "a failed load has no result"; },
        [&](std::exception_ptr error) {
            // An exception_ptr can only be inspected by throwing it again.
            try {
                std::rethrow_exception(error);
            } catch (const Error &e) {
                failedWith = int(e.code());
            }
        });
    failing.reject(std::make_exception_ptr(Error("Test", 6)));
    ASSERT_TRUE(test::waitUntil([&] { return failedWith == 6; }));
    // A failure ends the loading state just as a result does.
    EXPECT_FALSE(loads.isLoading());
}

TEST(NewestLoad, CancelAndAGoneOwnerDropTheLoadUnderWay) {
    QObject owner;
    NewestLoad loads(&owner);
    bool delivered = false;
    Promise<int> cancelled;
    loads.start(valueOf(cancelled), [&](int) { delivered = true; });
    // Takes effect at once, while the promise is still unsettled. Resolving it afterwards must not
    // reach the callback.
    loads.cancel();
    EXPECT_FALSE(loads.isLoading());
    cancelled.resolve(1);

    auto gone = std::make_unique<QObject>();
    auto goneLoads = std::make_unique<NewestLoad>(gone.get());
    Promise<int> orphaned;
    goneLoads->start(valueOf(orphaned), [&](int) { delivered = true; });
    // The NewestLoad goes before the owner it was given, and both are gone when the promise is
    // resolved, so the load ends with nobody left to deliver to.
    goneLoads.reset();
    gone.reset();
    orphaned.resolve(2);

    // Both ends are queued before this load's; once it is delivered, the others were dropped.
    int after = 0;
    Promise<int> later;
    loads.start(valueOf(later), [&](int value) { after = value; });
    later.resolve(5);
    ASSERT_TRUE(test::waitUntil([&] { return after == 5; }));
    EXPECT_FALSE(delivered);
}
