#pragma once

// Waiting in the benchmarks: the thread sleeps in its event loop until something happens, so the
// waiting itself neither takes a core nor hides how long a sleeping thread takes to wake.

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
#include <type_traits>

namespace velmora::bench {

// Runs the event loop until done() holds or the timeout passes; returns done(). done() is asked
// each time the loop has handled everything queued and is about to sleep, so it costs nothing
// while the loop waits.
inline bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    if (done())
        return true;
    QEventLoop loop;
    const QMetaObject::Connection idle =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
            if (done())
                loop.quit();
        });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(idle);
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

// Runs the task to its end in a nested event loop and returns its result. A task that throws ends
// the program with its message: a benchmark cannot go on without its figures.
template <typename T>
T run(QCoro::Task<T> &&task) {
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
        QEventLoop loop;
        outcome->loop = &loop;
        loop.exec();
    }
    if (outcome->error) {
        try {
            std::rethrow_exception(outcome->error);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "benchmark failed\n");
        }
        std::exit(1);
    }
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->result);
}

} // namespace velmora::bench
