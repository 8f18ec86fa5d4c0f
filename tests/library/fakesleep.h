/*
 * Stands in for real retry delays: each requested wait is recorded, then suspends its coroutine
 * until the test or a cancellation resolves its promise, so no real time has to pass.
 */
#pragma once

#include "core/cancellationtoken.h"
#include "core/promise.h"
#include "library/writeretry.h"
#include "support/testsupport.h"

#include <QList>

#include <chrono>
#include <memory>
#include <vector>

namespace velmora::test {

// Retry waits (WriteRetry::Sleep) that end when the test says, or when cut short.
struct FakeSleep {
    struct Wait {
        std::chrono::milliseconds duration;
        Promise<void> done;
        CancellationRegistration cancelled;
    };
    // Ended waits stay here, so positions and sizes count every wait since the start.
    std::vector<std::shared_ptr<Wait>> waits;

    // Static, with self by value, so the suspended coroutine keeps the object alive.
    static QCoro::Task<> sleep(std::shared_ptr<FakeSleep> self, std::chrono::milliseconds duration,
                               CancellationToken token) {
        auto wait = std::make_shared<Wait>();
        wait->duration = duration;
        wait->cancelled = token.onCancelled([done = wait->done]() mutable { done.resolve(); });
        // Recorded before suspending, or endWait could never see it.
        self->waits.push_back(wait);
        auto waiting = wait->done.waiter();
        co_await waiting;
    }
    static WriteRetry::Sleep function(const std::shared_ptr<FakeSleep> &self) {
        return [self](std::chrono::milliseconds d, CancellationToken t) { return sleep(self, d, std::move(t)); };
    }
    // Fractions are dropped: 1500 ms is listed as 1.
    QList<qint64> seconds() const {
        QList<qint64> out;
        for (const auto &w : waits)
            out.append(std::chrono::duration_cast<std::chrono::seconds>(w->duration).count());
        return out;
    }
    // Ends the count-th wait once it has begun.
    bool endWait(size_t count) {
        // Counts from 1: endWait(2) needs two recorded waits, then resolves waits[1].
        if (!test::waitUntil([&] { return waits.size() >= count; }))
            return false;
        waits.at(count - 1)->done.resolve();
        return true;
    }
};

} // namespace velmora::test
