/*
 * Supplies the overlay's time, in seconds since the start of 2001, and its timed callbacks. Each
 * callback belongs to the returned handle: releasing the last copy cancels it, so even a one-shot
 * caller must keep the handle until it fires.
 */
#include "recording/overlayclock.h"

#include <QDateTime>
#include <QTimer>

namespace velmora {

namespace {
// 1 January 2001, UTC, in milliseconds since 1970.
constexpr qint64 kReferenceDateMs = 978'307'200'000;
} // namespace

double OverlayClock::secondsAt(const QDateTime &moment) {
    return static_cast<double>(moment.toMSecsSinceEpoch() - kReferenceDateMs) / 1000.0;
}

// This is wall-clock time, so it can jump when the system time is changed.
double SystemOverlayClock::now() const {
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch() - kReferenceDateMs) / 1000.0;
}

namespace {
std::shared_ptr<void> startTimer(std::chrono::milliseconds delay, bool once, std::function<void()> callback) {
    auto *timer = new QTimer;
    timer->setSingleShot(once);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, std::move(callback));
    timer->start(delay);
    // Dropped from inside its own callback too, so the timer goes later, never under itself.
    return std::shared_ptr<void>(timer, [](void *object) {
        auto *t = static_cast<QTimer *>(object);
        // Deletion waits for the event loop; stopping now keeps the timer from firing again in the
        // meantime.
        t->stop();
        t->deleteLater();
    });
}
} // namespace

std::shared_ptr<void> SystemOverlayClock::after(std::chrono::milliseconds delay, std::function<void()> callback) {
    return startTimer(delay, true, std::move(callback));
}

std::shared_ptr<void> SystemOverlayClock::every(std::chrono::milliseconds interval, std::function<void()> callback) {
    return startTimer(interval, false, std::move(callback));
}

} // namespace velmora
