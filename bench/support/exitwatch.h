#pragma once

// The moment a process ends, heard through a pidfd in the event loop: it works for any process
// we may signal, not only our own children (a helper the program under test started), and
// nothing polls while the process runs.

#include <QSocketNotifier>

#include <chrono>
#include <memory>
#include <optional>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace velmora::bench {

class ExitWatch {
public:
    using Clock = std::chrono::steady_clock;

    explicit ExitWatch(pid_t pid) {
        m_fd = int(::syscall(SYS_pidfd_open, pid, 0));
        if (m_fd < 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
            m_ended = Clock::now();
            m_notifier->setEnabled(false);
        });
    }
    ~ExitWatch() {
        m_notifier.reset();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ExitWatch(const ExitWatch &) = delete;
    ExitWatch &operator=(const ExitWatch &) = delete;

    // False when the process was gone before the watch began, or pidfds are not available.
    bool isWatching() const { return m_fd >= 0; }
    bool hasEnded() const { return m_ended.has_value(); }
    // When the event loop heard of the end; only once hasEnded().
    Clock::time_point endedAt() const { return *m_ended; }

private:
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::optional<Clock::time_point> m_ended;
};

} // namespace velmora::bench
