// A benchmark program whose wait never ends, for the wait limits' test: it starts a helper
// process and makes a scratch folder as the benchmarks do, prints "helper <pid>" and
// "scratch <path>", then waits in the way its argument names:
//   blocking   a read of a pipe nobody writes, under a WaitLimit
//   loop       waitFor a condition that never holds
//   task       run() of a task that never ends
//   released   a limit taken back at once, then waitFor a condition that never holds
//   met        waitFor a condition a timer makes true (the program ends with status 0)

#include "eventwait.h"
#include "summaryrow.h"
#include "waitlimit.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include <unistd.h>

using namespace velmora::bench;
using namespace std::chrono_literals;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const char *mode = argc > 1 ? argv[1] : "";
    const pid_t helper = fork();
    if (helper == 0) {
        for (;;)
            pause();
    }
    QTemporaryDir scratch;
    removeOnFailure(scratch.path().toStdString());
    std::printf("helper %d\nscratch %s\n", int(helper), qPrintable(scratch.path()));
    std::fflush(stdout);

    if (std::strcmp(mode, "blocking") == 0) {
        int never[2];
        if (pipe(never) != 0)
            return 2;
        char byte = 0;
        const WaitLimit limit("the blocked read", 300ms);
        [[maybe_unused]] const ssize_t n = read(never[0], &byte, 1);
    } else if (std::strcmp(mode, "loop") == 0) {
        waitFor(
            "a condition that never holds", [] { return false; }, 300ms);
    } else if (std::strcmp(mode, "task") == 0) {
        QObject silent;
        run([](QObject *object) -> QCoro::Task<> { co_await qCoro(object, &QObject::objectNameChanged); }(&silent),
            300ms);
    } else if (std::strcmp(mode, "released") == 0) {
        // Its limit passes before the later one's: taken back at once, it must not count.
        std::optional<WaitLimit> released(std::in_place, "the released wait", 1s);
        released.reset();
        waitFor(
            "the later wait", [] { return false; }, 3s);
    } else if (std::strcmp(mode, "met") == 0) {
        bool fired = false;
        QTimer::singleShot(10ms, [&] { fired = true; });
        waitFor("the timer", [&] { return fired; });
        row("a wait that ended", 1, NAN, "ms");
    }
    kill(helper, SIGKILL);
    return 0;
}
