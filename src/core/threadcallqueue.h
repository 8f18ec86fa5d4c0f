#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

class QObject;
class QThread;

namespace velmora {

// The receiver of queued calls on one thread. The async kit posts each resumption of a
// coroutine (and each cancellation callback raised from another thread) to the queue of the
// thread that waited, so the code after a co_await runs on that thread from its event loop,
// never inside whoever settled the wait (another thread, a destructor, a signal emission).
class ThreadCallQueue {
public:
    // The calling thread's queue, made on first use; it ends with the thread.
    static std::shared_ptr<ThreadCallQueue> current();
    // The queue of the application's (main) thread, from any thread.
    static std::shared_ptr<ThreadCallQueue> mainThread();

    // Queues call to run on the queue's thread; false (call dropped) once that thread has ended.
    bool post(std::function<void()> call);
    bool isCurrent() const;
    // Calls posted here that have neither run nor been dropped.
    int pending() const { return m_pending->load(); }
    // Runs the calling thread's queued calls, and those they queue in turn, until none is left
    // or the limit passes (a call that requeues itself forever). Used after the event loop has
    // ended, so coroutines waiting there still finish and free their frames.
    static void drainCurrent(std::chrono::milliseconds limit);
    // As drainCurrent, and on until no coroutine of the calling thread still waits for another
    // thread to settle what it awaits: for the end of a program, where a read still queued on the
    // Library's thread resumes its coroutine here once it has run. False when the limit passed
    // with such a wait left.
    static bool settleCurrent(std::chrono::milliseconds limit);

    // A coroutine of this queue's thread counts as waiting from awaitBegun() until
    // resumeAwaited() has queued its resumption here.
    void awaitBegun();
    bool resumeAwaited(std::function<void()> resume);
    // Coroutines of this thread waiting for a resumption not yet queued.
    int awaiting() const { return m_awaiting->load(); }

    ThreadCallQueue(const ThreadCallQueue &) = delete;
    ThreadCallQueue &operator=(const ThreadCallQueue &) = delete;
    ~ThreadCallQueue();

private:
    explicit ThreadCallQueue(QThread *thread);
    void end();
    friend struct ThreadCallQueueHolder;

    mutable std::mutex m_mutex;
    QObject *m_receiver;
    QThread *m_thread;
    std::shared_ptr<std::atomic<int>> m_pending;
    std::shared_ptr<std::atomic<int>> m_awaiting;
};

} // namespace velmora
