/*
 * Gives a thread a QObject as receiver and turns each posted function into a queued Qt event for
 * it. Two atomic counters go with it: pending covers calls posted but not yet run or dropped,
 * awaiting covers coroutines whose resumption isn't queued yet. The drain functions read both to
 * decide when a thread has nothing left to do. The receiver is guarded by a mutex, since other
 * threads post while the owning thread may be ending.
 */
#include "core/threadcallqueue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace velmora {

namespace {
// Counts a posted call from the post until it has run or been dropped with its receiver.
class Counted {
public:
    Counted(std::function<void()> call, std::shared_ptr<std::atomic<int>> pending)
        : m_call(std::make_shared<std::function<void()>>(std::move(call))), m_pending(std::move(pending)) {
        ++*m_pending;
    }
    // A copy counts too, so the count can't reach zero while Qt still holds one: the temporary
    // makes 1, Qt's copy 2, and the temporary's end leaves 1.
    Counted(const Counted &other) : m_call(other.m_call), m_pending(other.m_pending) { ++*m_pending; }
    Counted &operator=(const Counted &) = delete;
    ~Counted() { --*m_pending; }
    void operator()() const {
        // Released as soon as it has run, not when Qt drops the event.
        auto call = std::exchange(*m_call, nullptr);
        if (call)
            call();
    }

private:
    std::shared_ptr<std::function<void()>> m_call;
    std::shared_ptr<std::atomic<int>> m_pending;
};
} // namespace

struct ThreadCallQueueHolder {
    std::shared_ptr<ThreadCallQueue> context;
    ~ThreadCallQueueHolder() {
        if (context)
            context->end();
    }
};

ThreadCallQueue::ThreadCallQueue(QThread *thread)
    : m_receiver(new QObject), m_thread(thread), m_pending(std::make_shared<std::atomic<int>>(0)),
      m_awaiting(std::make_shared<std::atomic<int>>(0)) {
    if (thread != QThread::currentThread())
        m_receiver->moveToThread(thread);
}

ThreadCallQueue::~ThreadCallQueue() {
    end();
}

std::shared_ptr<ThreadCallQueue> ThreadCallQueue::mainThread() {
    static std::mutex mutex;
    static std::shared_ptr<ThreadCallQueue> context;
    std::lock_guard lock(mutex);
    if (!context) {
        QCoreApplication *app = QCoreApplication::instance();
        context.reset(new ThreadCallQueue(app ? app->thread() : QThread::currentThread()));
    }
    return context;
}

std::shared_ptr<ThreadCallQueue> ThreadCallQueue::current() {
    thread_local ThreadCallQueueHolder holder;
    if (!holder.context) {
        QCoreApplication *app = QCoreApplication::instance();
        if (app && app->thread() == QThread::currentThread())
            holder.context = mainThread();
        else
            holder.context.reset(new ThreadCallQueue(QThread::currentThread()));
    }
    return holder.context;
}

void ThreadCallQueue::end() {
    QObject *receiver = nullptr;
    {
        // Only the pointer is taken under the lock. Deleting the receiver destroys queued calls,
        // and a capture that posts from its destructor would otherwise deadlock on this mutex.
        std::lock_guard lock(m_mutex);
        receiver = std::exchange(m_receiver, nullptr);
    }
    // Calls still queued go with the receiver, unrun.
    delete receiver;
}

bool ThreadCallQueue::post(std::function<void()> call) {
    // Held through invokeMethod, so end() can't delete the receiver between the test and the post.
    std::lock_guard lock(m_mutex);
    if (!m_receiver)
        return false;
    return QMetaObject::invokeMethod(m_receiver, Counted(std::move(call), m_pending), Qt::QueuedConnection);
}

void ThreadCallQueue::awaitBegun() {
    ++*m_awaiting;
}

bool ThreadCallQueue::resumeAwaited(std::function<void()> resume) {
    // Counted as pending before it stops counting as awaiting, so a drain never sees neither.
    const bool posted = post(std::move(resume));
    --*m_awaiting;
    return posted;
}

void ThreadCallQueue::drainCurrent(std::chrono::milliseconds limit) {
    const std::shared_ptr<ThreadCallQueue> context = current();
    QDeadlineTimer deadline(limit);
    do {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    } while (context->pending() > 0 && !deadline.hasExpired());
}

bool ThreadCallQueue::settleCurrent(std::chrono::milliseconds limit) {
    const std::shared_ptr<ThreadCallQueue> context = current();
    QDeadlineTimer deadline(limit);
    for (;;) {
        drainCurrent(std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
        // Awaiting is read first: resumeAwaited() posts before it lowers that count, so a zero
        // here means the call already shows in pending. Read the other way round, a resumption
        // could slip between the two.
        if (context->awaiting() == 0 && context->pending() == 0)
            return true;
        if (deadline.hasExpired())
            return false;
        // The other thread is still at it: wait for its resumption, not in a busy loop.
        QEventLoop wait;
        // Waits 10 ms at most, or what is left of the limit: with 4 ms left, 4 ms. A resumption
        // arriving meanwhile runs inside this loop.
        QTimer::singleShot(std::min<qint64>(10, deadline.remainingTime()), &wait, &QEventLoop::quit);
        wait.exec();
    }
}

bool ThreadCallQueue::isCurrent() const {
    return QThread::currentThread() == m_thread;
}

} // namespace velmora
