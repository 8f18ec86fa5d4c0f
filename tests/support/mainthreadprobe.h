#pragma once

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace velmora::test {

// A timer on the main thread that notes the most work the thread did between two of its turns
// while it lives: how long a click, a key, a repaint or a stop would have waited behind it. The
// thread's own processor time is counted, not the clock's: on a loaded machine the thread also
// waits for a core, which no program can help.
class MainThreadProbe {
public:
    MainThreadProbe() : m_last(threadTime()) {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { turn(); });
        m_timer.start(std::chrono::milliseconds(10));
    }

    // The most work between two turns so far, that going on now included.
    std::chrono::milliseconds longestWork() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::max(m_longest, threadTime() - m_last));
    }

private:
    static std::chrono::nanoseconds threadTime() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    }

    void turn() {
        const auto now = threadTime();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    std::chrono::nanoseconds m_last;
    std::chrono::nanoseconds m_longest{0};
};

} // namespace velmora::test
