/*
 * Checks that guarded passes on the outcome of awaited work while an object lives and throws
 * CancelledError once it is gone. Owner's coroutines await a promise through a value task,
 * directly, or through a completion task, and touch the object only afterwards. The tests settle
 * the promises by hand, which decides whether the object or the wait ends first.
 */
#include "core/guarded.h"
#include "core/promise.h"
#include "promisetasks.h"
#include "support/testsupport.h"

#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

// A coroutine of an object that counts what it reached after the await.
struct Owner : QObject {
    int reached = 0;
    QCoro::Task<int> take(Promise<int> work) {
        // Taken before the await, since a QPointer clears itself when its object is destroyed,
        // while this would be left dangling.
        QPointer self(this);
        auto waiting = valueOf(work);
        // This has to throw when self is gone: a normal return would go on to write reached in a
        // destroyed object.
        const int value = co_await guarded(self, std::move(waiting));
        ++reached;
        co_return value;
    }
    // A promise awaited as it is, not through a task.
    QCoro::Task<int> takeDirectly(Promise<int> work) {
        QPointer self(this);
        const int value = co_await guarded(self, work);
        ++reached;
        co_return value;
    }
    QCoro::Task<> finish(Promise<int> work) {
        QPointer self(this);
        auto waiting = completionOf(work);
        co_await guarded(self, std::move(waiting));
        ++reached;
    }
};
} // namespace

TEST(Guarded, PassesTheOutcomeThroughWhileTheObjectLives) {
    Owner owner;
    Promise<int> value, done, failing;
    value.resolve(4);
    done.resolve(0);
    EXPECT_EQ(test::run(owner.take(value)), 4);
    EXPECT_EQ(test::run(owner.takeDirectly(value)), 4);
    test::run(owner.finish(done));
    EXPECT_EQ(owner.reached, 3);

    failing.reject(std::make_exception_ptr(Error("Test", 9)));
    try {
        test::run(owner.take(failing));
        ADD_FAILURE() << "the work's error is not passed on";
    } catch (const Error &e) {
        EXPECT_EQ(e.code(), 9);
    }
    // Still 3, because the error left take before its increment.
    EXPECT_EQ(owner.reached, 3);
}

TEST(Guarded, ThrowsCancelledOnceTheObjectIsGoneAndTouchesNothingOfIt) {
    // The object goes while its coroutine waits; ASan reports a touch of it after the await.
    auto owner = std::make_unique<Owner>();
    Promise<int> value, done;
    // A QCoro task runs at once up to its first suspension, so all three coroutines are already
    // waiting on unsettled promises when the owner is destroyed.
    QCoro::Task<int> taking = owner->take(value);
    QCoro::Task<int> takingDirectly = owner->takeDirectly(value);
    QCoro::Task<> finishing = owner->finish(done);
    owner.reset();
    value.resolve(1);
    done.resolve(1);
    EXPECT_THROW(test::run(std::move(taking)), CancelledError);
    EXPECT_THROW(test::run(std::move(takingDirectly)), CancelledError);
    EXPECT_THROW(test::run(std::move(finishing)), CancelledError);
}
