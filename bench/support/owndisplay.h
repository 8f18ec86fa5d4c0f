#pragma once

// A private X server for a benchmark that draws or reads keys, started before the application
// object so that the program connects to it; and the CPU time of a process, so that the server's
// share of the drawing can be counted with the program's own.

#include "waitlimit.h"

#include <QDir>
#include <QStandardPaths>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::bench {

// CPU time of every thread of a process so far, in ms: the scheduler's nanosecond counts.
inline double processCpuMs(pid_t pid) {
    double total = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream schedstat((tasks + QLatin1Char('/') + tid + QStringLiteral("/schedstat")).toStdString());
        unsigned long long runNs = 0;
        if (schedstat >> runNs)
            total += static_cast<double>(runNs) / 1e6;
    }
    return total;
}

class OwnDisplay {
public:
    // Starts Xvfb on a display number it picks and points DISPLAY and the Qt platform at it.
    // Without Xvfb, or when it does not come up, the program keeps the display it was given.
    OwnDisplay() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        int fds[2];
        if (xvfb.isEmpty() || pipe(fds) != 0)
            return;
        const std::string program = xvfb.toStdString();
        const std::string fd = std::to_string(fds[1]);
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid == 0) {
            // The server ends with the benchmark, however that ends.
            if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
                _exit(1);
            close(fds[0]);
            execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0",
                  "1600x1000x24", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        {
            // The server writes its display number and a newline once it takes connections.
            const WaitLimit limit("Xvfb to take connections", std::chrono::minutes(1));
            while (read(fds[0], &c, 1) == 1 && c != '\n')
                number += c;
        }
        close(fds[0]);
        if (m_pid < 0 || number.empty()) {
            stop();
            return;
        }
        m_display = ":" + number;
        setenv("DISPLAY", m_display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    ~OwnDisplay() { stop(); }
    OwnDisplay(const OwnDisplay &) = delete;
    OwnDisplay &operator=(const OwnDisplay &) = delete;

    // Empty when the program runs on the display it was given.
    const std::string &name() const { return m_display; }
    pid_t serverPid() const { return m_display.empty() ? -1 : m_pid; }

private:
    void stop() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            const WaitLimit limit("Xvfb to end", std::chrono::minutes(1));
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

    pid_t m_pid = -1;
    std::string m_display;
};

} // namespace velmora::bench
