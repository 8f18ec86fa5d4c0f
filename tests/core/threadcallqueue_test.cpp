#include "core/promise.h"
#include "core/serialexecutor.h"
#include "core/threadcallqueue.h"
#include "support/testsupport.h"

#include <QTimer>

#include <future>
#include <optional>

#include <gtest/gtest.h>

using namespace velmora;
using namespace std::chrono_literals;
using QCoro::Task;

namespace {
Task<> awaitThenMark(Task<> task, bool *finished) {
    co_await std::move(task);
    *finished = true;
}

Task<> awaitThenMark(Promise<int>::Awaiter awaiter, bool *finished) {
    co_await std::move(awaiter);
    *finished = true;
}
} // namespace

// A program's end: a job still queued on another thread (a Library read behind a long write)
// resumes its coroutine on this thread only after it has run, so the coroutine has nothing
// queued here yet when the end begins; it must still resume and free its frame.
TEST(ThreadCallQueue, SettlingWaitsForACoroutineWhoseJobAnotherThreadStillHolds) {
    SerialExecutor executor(QStringLiteral("test.executor"));
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    bool finished = false;
    std::optional<Task<>> waiting;
    waiting.emplace(awaitThenMark(executor.run([opened] { opened.wait(); }), &finished));
    // Opened from this thread's event loop once settling has begun, and after a turn in which
    // nothing of the kit's is queued here.
    QTimer::singleShot(20ms, [&gate] { gate.set_value(); });
    EXPECT_EQ(ThreadCallQueue::current()->awaiting(), 1);
    EXPECT_TRUE(ThreadCallQueue::settleCurrent(std::chrono::milliseconds(test::kPatienceMs)));
    EXPECT_TRUE(finished);
    EXPECT_EQ(ThreadCallQueue::current()->awaiting(), 0);
    EXPECT_EQ(ThreadCallQueue::current()->pending(), 0);
}

TEST(ThreadCallQueue, SettlingGivesUpAtItsLimitWhileAWaitIsLeft) {
    Promise<int> promise;
    bool finished = false;
    std::optional<Task<>> waiting;
    waiting.emplace(awaitThenMark(promise.waiter(), &finished));
    EXPECT_FALSE(ThreadCallQueue::settleCurrent(30ms));
    EXPECT_FALSE(finished);
    // Settled here: counted as queued, then run by the next settling.
    promise.resolve(1);
    EXPECT_EQ(ThreadCallQueue::current()->awaiting(), 0);
    EXPECT_TRUE(ThreadCallQueue::settleCurrent(std::chrono::milliseconds(test::kPatienceMs)));
    EXPECT_TRUE(finished);
}
