#pragma once

// A limit on a wait. While a WaitLimit lives, a thread of its own watches the clock; when the
// limit passes first, the benchmark ends there with a failed row naming the wait, whatever the
// waiting thread is doing: an event loop that never returns, a blocking call, a lock.

#include "summaryrow.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace velmora::bench {

namespace detail {

// The processes this one started that still run, found by their parent in /proc.
inline std::vector<pid_t> runningChildren() {
    std::vector<pid_t> found;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return found;
    const pid_t self = ::getpid();
    while (const dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        FILE *stat = std::fopen(path, "re");
        if (!stat)
            continue;
        char line[512] = {};
        const bool read = std::fgets(line, sizeof line, stat) != nullptr;
        std::fclose(stat);
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const char *close = read ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        long parent = 0;
        if (close && std::sscanf(close + 1, " %c %ld", &state, &parent) == 2 && parent == self && state != 'Z')
            found.push_back(pid_t(pid));
    }
    ::closedir(proc);
    return found;
}

// Asks them to end and gives them a few seconds (a program quits in order, its helpers with it);
// those still there then are killed. Each is reached through a pidfd, so a process that ended and
// whose number went to another is never signalled.
inline void stopChildren() {
    std::vector<int> handles;
    std::vector<pollfd> running;
    for (pid_t child : runningChildren()) {
        const int fd = int(::syscall(SYS_pidfd_open, child, 0));
        if (fd < 0)
            continue;
        handles.push_back(fd);
        running.push_back({fd, POLLIN, 0});
        ::syscall(SYS_pidfd_send_signal, fd, SIGTERM, nullptr, 0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        // An ended process's entry is left out of the next poll (a negative descriptor).
        bool any = false;
        for (pollfd &entry : running) {
            if (entry.fd >= 0 && (entry.revents & POLLIN))
                entry.fd = -1;
            any = any || entry.fd >= 0;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!any || left.count() <= 0)
            break;
        if (::poll(running.data(), nfds_t(running.size()), int(left.count())) < 0 && errno != EINTR)
            break;
    }
    for (const pollfd &entry : running) {
        if (entry.fd >= 0)
            ::syscall(SYS_pidfd_send_signal, entry.fd, SIGKILL, nullptr, 0);
    }
    for (int fd : handles)
        ::close(fd);
}

struct Leftovers {
    std::mutex mutex;
    std::vector<std::string> folders;
};

// Made once and never destroyed, as the watch thread may read it while the program exits.
inline Leftovers &leftovers() {
    static Leftovers *const left = new Leftovers;
    return *left;
}

inline void writeAll(int fd, const std::string &text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0 && errno != EINTR)
            return;
        done += n > 0 ? size_t(n) : 0;
    }
}

} // namespace detail

// A scratch folder removed when the benchmark fails: its owner's destructor does not run then,
// and a seeded Library takes hundreds of megabytes.
inline void removeOnFailure(const std::string &folder) {
    detail::Leftovers &left = detail::leftovers();
    const std::lock_guard lock(left.mutex);
    left.folders.push_back(folder);
}

// Ends the benchmark, from any thread: a failed row with the reason (scripts/bench.sh puts it in
// its table), the processes it started stopped, the scratch folders removed, exit status 1.
// Nothing else of the program runs its course: the thread that should have may be stuck for good.
[[noreturn]] inline void failBenchmark(const std::string &reason) {
    static std::atomic_flag ending;
    // A second failure while the first ends the program waits for that end.
    if (ending.test_and_set()) {
        for (;;)
            ::pause();
    }
    // What the program printed so far, unless a thread is stuck inside the stream.
    if (::ftrylockfile(stdout) == 0) {
        std::fflush(stdout);
        ::funlockfile(stdout);
    }
    detail::writeAll(STDOUT_FILENO, failedRowText(reason));
    detail::writeAll(STDERR_FILENO, "benchmark failed: " + reason + "\n");
    detail::stopChildren();
    {
        detail::Leftovers &left = detail::leftovers();
        const std::lock_guard lock(left.mutex);
        for (const std::string &folder : left.folders) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
    ::_exit(1);
}

class WaitLimit {
public:
    using Clock = std::chrono::steady_clock;

    // what names the awaited thing as it ends "waited over <limit> for <what>".
    WaitLimit(const std::string &what, std::chrono::milliseconds limit) {
        Watchdog &dog = watchdog();
        const std::lock_guard lock(dog.mutex);
        const bool earliest = dog.limits.empty() || Clock::now() + limit < dog.limits.begin()->first;
        m_entry = dog.limits.emplace(Clock::now() + limit, reason(what, limit));
        // The watch sleeps until the earliest limit: only a new earliest one must wake it.
        if (earliest)
            dog.changed.notify_one();
    }
    ~WaitLimit() {
        Watchdog &dog = watchdog();
        const std::lock_guard lock(dog.mutex);
        dog.limits.erase(m_entry);
    }
    WaitLimit(const WaitLimit &) = delete;
    WaitLimit &operator=(const WaitLimit &) = delete;

    static std::string reason(const std::string &what, std::chrono::milliseconds limit) {
        const auto seconds = std::chrono::duration<double>(limit).count();
        char span[32];
        if (seconds >= 120)
            std::snprintf(span, sizeof span, "%g min", seconds / 60);
        else
            std::snprintf(span, sizeof span, "%g s", seconds);
        return "waited over " + std::string(span) + " for " + what;
    }

private:
    using Limits = std::multimap<Clock::time_point, std::string>;

    struct Watchdog {
        std::mutex mutex;
        std::condition_variable changed;
        Limits limits;

        Watchdog() {
            std::thread([this] { watch(); }).detach();
        }

        void watch() {
            std::unique_lock lock(mutex);
            for (;;) {
                if (limits.empty()) {
                    changed.wait(lock);
                    continue;
                }
                // A copy: the limit may be taken away while the watch sleeps.
                const Clock::time_point next = limits.begin()->first;
                if (Clock::now() >= next) {
                    const std::string reason = limits.begin()->second;
                    lock.unlock();
                    failBenchmark(reason);
                }
                changed.wait_until(lock, next);
            }
        }
    };

    // Made once and never destroyed: its thread may still watch while the program exits.
    static Watchdog &watchdog() {
        static Watchdog *const dog = new Watchdog;
        return *dog;
    }

    Limits::iterator m_entry;
};

} // namespace velmora::bench
