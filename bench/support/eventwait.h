#pragma once

// Waiting in the benchmarks: the thread sleeps in its event loop until something happens, so the
// waiting itself neither takes a core nor hides how long a sleeping thread takes to wake. Every
// wait has a limit (waitlimit.h): a benchmark whose awaited event never comes still ends.

#include "waitlimit.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <type_traits>

namespace velmora::bench {

// How long a wait may take unless its caller says otherwise: far longer than any of the waits
// takes on a loaded machine, short enough that a benchmark stuck in one still ends.
inline constexpr std::chrono::milliseconds kWaitLimit = std::chrono::seconds(60);
inline constexpr std::chrono::milliseconds kTaskLimit = std::chrono::minutes(2);

namespace detail {

// Runs the event loop until done() holds. done() is asked each time the loop has handled
// everything queued and is about to sleep, so it costs nothing while the loop waits.
inline void loopUntil(const std::function<bool()> &done, QEventLoop &loop) {
    const QMetaObject::Connection idle =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
            if (done())
                loop.quit();
        });
    loop.exec();
    QObject::disconnect(idle);
}

inline std::string placeOf(const std::source_location &where) {
    const std::string file = where.file_name();
    return file.substr(file.find_last_of('/') + 1) + ":" + std::to_string(where.line());
}

} // namespace detail

// Runs the event loop until done() holds. When the limit passes first, the benchmark ends with a
// failed row: "waited over <limit> for <what>".
inline void waitFor(const std::string &what, const std::function<bool()> &done,
                    std::chrono::milliseconds limit = kWaitLimit) {
    if (done())
        return;
    const WaitLimit deadline(what, limit);
    QEventLoop loop;
    detail::loopUntil(done, loop);
}

// The same for a caller that goes on without it: false when the limit passed first. A loop that
// cannot return (something inside it stuck) ends the benchmark a minute later.
[[nodiscard]] inline bool waitAtMost(const std::function<bool()> &done, std::chrono::milliseconds limit,
                                     std::source_location where = std::source_location::current()) {
    if (done())
        return true;
    const WaitLimit backstop("the event loop of the wait at " + detail::placeOf(where) + " to return",
                             limit + std::chrono::minutes(1));
    QEventLoop loop;
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    detail::loopUntil(done, loop);
    return done();
}

// Handles everything queued to this thread, and what that queues in turn, without waiting for
// anything new: what a user would see once the loop goes idle.
inline void untilIdle() {
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    // A timer that keeps firing at once would never let the loop go idle: stop after that many.
    for (int pass = 0; pass < 1000 && dispatcher->processEvents(QEventLoop::AllEvents); ++pass) {
    }
}

// Runs the event loop for the duration, sleeping in between.
inline void sleepIn(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the task to its end in a nested event loop and returns its result. A task that throws, or
// that has not ended when the limit passes, ends the benchmark with a failed row naming the place
// of the call: a benchmark cannot go on without its figures.
template <typename T>
T run(QCoro::Task<T> &&task, std::chrono::milliseconds limit = kTaskLimit,
      std::source_location where = std::source_location::current()) {
    struct Outcome {
        QPointer<QEventLoop> loop;
        bool finished = false;
        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    };
    auto outcome = std::make_shared<Outcome>();
    auto driver = [](QCoro::Task<T> t, std::shared_ptr<Outcome> out) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                out->result.emplace(true);
            } else {
                out->result.emplace(co_await std::move(t));
            }
        } catch (...) {
            out->error = std::current_exception();
        }
        out->finished = true;
        if (out->loop)
            out->loop->quit();
    };
    auto running = driver(std::move(task), outcome);
    if (!outcome->finished) {
        const WaitLimit deadline("the task at " + detail::placeOf(where) + " to end", limit);
        QEventLoop loop;
        outcome->loop = &loop;
        loop.exec();
    }
    if (outcome->error) {
        std::string message = "the task at " + detail::placeOf(where) + " failed";
        try {
            std::rethrow_exception(outcome->error);
        } catch (const std::exception &e) {
            message += std::string(": ") + e.what();
        } catch (...) {
        }
        failBenchmark(message);
    }
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->result);
}

} // namespace velmora::bench
