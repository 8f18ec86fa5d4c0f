/*
 * Measures time in seconds since the reference date and runs callbacks after a delay or at an
 * interval. The caller keeps the returned handle for as long as the callback is wanted; dropping
 * it cancels. The system clock uses Qt timers, while the fake one moves only in advance(), which
 * runs due entries in time order.
 */
#include "dictation/overlayclock.h"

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
        t->stop();
        t->deleteLater();
    });
}

double seconds(std::chrono::milliseconds span) {
    return static_cast<double>(span.count()) / 1000.0;
}
} // namespace

std::shared_ptr<void> SystemOverlayClock::after(std::chrono::milliseconds delay, std::function<void()> callback) {
    return startTimer(delay, true, std::move(callback));
}

std::shared_ptr<void> SystemOverlayClock::every(std::chrono::milliseconds interval, std::function<void()> callback) {
    return startTimer(interval, false, std::move(callback));
}

void FakeOverlayClock::add(Entry entry) {
    const double due = entry.due;
    // The sequence number keeps entries with equal due times apart and runs them in the order they
    // were added.
    m_entries.emplace(std::pair{due, m_sequence++}, std::move(entry));
}

std::shared_ptr<void> FakeOverlayClock::after(std::chrono::milliseconds delay, std::function<void()> callback) {
    auto handle = std::make_shared<int>(0);
    add({m_now + seconds(delay), handle, std::move(callback)});
    return handle;
}

std::shared_ptr<void> FakeOverlayClock::every(std::chrono::milliseconds interval, std::function<void()> callback) {
    auto handle = std::make_shared<int>(0);
    // The interval is at least 1 ms, since advance() takes 0 to mean a single run and the time
    // must move on between repeats.
    add({m_now + seconds(interval), handle, std::move(callback),
         seconds(std::max(interval, std::chrono::milliseconds(1)))});
    return handle;
}

void FakeOverlayClock::advance(std::chrono::milliseconds by) {
    const double end = m_now + seconds(by);
    // The tolerance absorbs rounding: ten steps of 0.1 s add up to slightly under 1.0, yet an
    // entry due at 1.0 still runs.
    while (!m_entries.empty() && m_entries.begin()->first.first <= end + 1e-6) {
        // Taken out before its callback runs, so the callback may add entries; those due within
        // the span run in this same call.
        auto node = m_entries.extract(m_entries.begin());
        Entry &entry = node.mapped();
        m_now = std::max(m_now, entry.due);
        if (entry.handle.expired())
            continue;
        entry.callback();
        // The handle is tested again because the callback may have dropped it. An interval of 400
        // ms advanced by 1000 runs at 0.4 and 0.8 and stays queued for 1.2.
        if (entry.interval > 0 && !entry.handle.expired()) {
            entry.due = m_now + entry.interval;
            add(std::move(entry));
        }
    }
    m_now = end;
}

int FakeOverlayClock::pending() const {
    int count = 0;
    for (const auto &[key, entry] : m_entries)
        count += entry.handle.expired() ? 0 : 1;
    return count;
}

} // namespace velmora
