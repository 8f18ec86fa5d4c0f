#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace velmora::bench {

// The longest gap between turns of the event loop while it runs: a timer due every `interval`
// (at once by default) fires late by as much as a turn held the thread.
class LoopGaps : public QObject {
public:
    explicit LoopGaps(std::chrono::milliseconds interval = std::chrono::milliseconds(0)) {
        m_timer.setInterval(interval);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const double now = double(m_clock.nsecsElapsed()) / 1e6;
            longest = std::max(longest, now - m_last);
            m_last = now;
        });
    }
    void start() {
        longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    bool isRunning() const { return m_timer.isActive(); }
    double longest = 0; // ms

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
};

} // namespace velmora::bench
