#pragma once

// The time the dictation pill runs on: its hide delays, its fade and its animation frames. The
// system clock drives it in the application; tests move a fake one by hand. Main thread only.

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace velmora {

class OverlayClock {
public:
    virtual ~OverlayClock() = default;
    // Seconds since 1 January 2001, UTC.
    virtual double now() const = 0;
    // The same count for a moment of the system clock.
    static double secondsAt(const QDateTime &moment);
    // Calls back once after the delay, unless the returned handle has been dropped by then.
    virtual std::shared_ptr<void> after(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
    // Calls back every interval until the returned handle is dropped (animation frames: one timer
    // for all of them, not one made and thrown away per frame).
    virtual std::shared_ptr<void> every(std::chrono::milliseconds interval, std::function<void()> callback) = 0;
};

class SystemOverlayClock : public OverlayClock {
public:
    double now() const override;
    std::shared_ptr<void> after(std::chrono::milliseconds delay, std::function<void()> callback) override;
    std::shared_ptr<void> every(std::chrono::milliseconds interval, std::function<void()> callback) override;
};

} // namespace velmora
