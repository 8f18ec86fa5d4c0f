// The dictation pill on screen: the CPU of the process and of the X server while the live
// waveform animates (default 30 s; the first argument sets the seconds), beside a bare window of
// the same size repainting at the same rate, a still status pill, nothing shown, and two bare
// processes that only wake as often (what any frame path costs at the least); then the time from
// a new level sample to the first frame that draws it.
// Starts an Xvfb of its own, so the X11 drawing is included. The pill's live frames go to a strip
// of their own (FrameStrip); the bare window's go through Qt's backing store.

#include "core/defaults.h"
#include "dictation/dictationoverlay.h"
#include "dictation/dictationpanel.h"
#include "dictation/dictationpill.h"
#include "dictation/dictationsettings.h"
#include "platform/floatingwindows.h"
#include "recording/dictationwaveform.h"
#include "recording/levelhistory.h"
#include "recording/overlayclock.h"

#include "../support/eventwait.h"
#include "../support/owndisplay.h"
#include "../support/summaryrow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace velmora;

namespace {

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Load {
    double cpuPercent;    // this process
    double serverPercent; // the X server drawing it
    int frames;
    double total() const { return cpuPercent + serverPercent; }
};

// The CPU shares of one core, the program's and the X server's, while the event loop runs for
// the time; and the frames drawn, counted by the caller.
Load measure(int ms, pid_t server, const int *frames = nullptr) {
    const int framesBefore = frames ? *frames : 0;
    const double before = cpuSeconds();
    const double serverBefore = server > 0 ? bench::processCpuMs(server) : 0;
    runFor(ms);
    const double used = cpuSeconds() - before;
    const double serverUsed = server > 0 ? (bench::processCpuMs(server) - serverBefore) / 1000.0 : 0;
    return {used / (ms / 1000.0) * 100.0, serverUsed / (ms / 1000.0) * 100.0, frames ? *frames - framesBefore : 0};
}

// The reference: a bare window of the overlay's size, translucent and frameless as it is, whose
// child of the waveform's size fills itself at the same frame period.
class BareOverlay : public QWidget {
public:
    BareOverlay()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(DictationPanel::kSize);
        m_canvas = new Canvas(this);
        const QSize canvas(DictationWaveform::kCanvasWidth + 2 * DictationWaveform::kInset, DictationWaveform::kHeight);
        m_canvas->setGeometry(QRect(QPoint((width() - canvas.width()) / 2, height() / 2), canvas));
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, m_canvas, qOverload<>(&QWidget::update));
        m_timer.start(17);
    }
    const int *frameCount() const { return &m_canvas->frames; }

private:
    struct Canvas : QWidget {
        using QWidget::QWidget;
        void paintEvent(QPaintEvent *) override {
            QPainter(this).fillRect(rect(), QColor(0x40, 0x80, 0xff, ++frames % 2 ? 255 : 250));
        }
        int frames = 0;
    };
    Canvas *m_canvas;
    QTimer m_timer;
};

// The least any frame path can spend: two processes that do nothing but wake once a frame, one
// from a timer to write 40 bytes to a socket, the other to read them, as the program and the X
// server each wake once a frame. Their shares of one core together, over the time.
double wakeUpsAlone(int ms, int frameMs) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return NAN;
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    const pid_t reader = fork();
    if (reader == 0) {
        close(pair[0]);
        char buffer[64];
        pollfd readable{pair[1], POLLIN, 0};
        while (poll(&readable, 1, -1) >= 0 && read(pair[1], buffer, sizeof buffer) > 0) {
        }
        _exit(0);
    }
    const pid_t writer = fork();
    if (writer == 0) {
        close(pair[1]);
        const char message[40] = {};
        timespec due{};
        clock_gettime(CLOCK_MONOTONIC, &due);
        for (int frame = 0; frame < ms / frameMs; ++frame) {
            due.tv_nsec += static_cast<long>(frameMs) * 1000000;
            if (due.tv_nsec >= 1000000000) {
                due.tv_nsec -= 1000000000;
                ++due.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
            pollfd writable{pair[0], POLLOUT, 0};
            poll(&writable, 1, -1);
            if (write(pair[0], message, sizeof message) < 0)
                break;
        }
        _exit(0);
    }
    close(pair[0]);
    close(pair[1]);
    {
        const bench::WaitLimit limit("the two waking processes to end",
                                     std::chrono::milliseconds(ms) + std::chrono::minutes(1));
        waitpid(writer, nullptr, 0);
        waitpid(reader, nullptr, 0);
    }
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    const auto seconds = [](const rusage &r) {
        return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
               static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    return (seconds(after) - seconds(before)) / (ms / 1000.0) * 100.0;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

} // namespace

int main(int argc, char **argv) {
    bench::OwnDisplay display;
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    double bareTotal = NAN;
    double liveTotal = NAN;
    const int ms = seconds * 1000;
    SystemOverlayClock clock;
    X11FloatingWindows windows;

    const pid_t server = display.serverPid();
    std::printf("overlay CPU over %d s (share of one core; the X server's share after the +)\n", seconds);
    const Load idle = measure(ms, server);
    std::printf("  nothing shown                 %6.2f %% + %5.2f %%\n", idle.cpuPercent, idle.serverPercent);
    {
        BareOverlay bare;
        bare.show();
        runFor(500);
        const Load reference = measure(ms, server, bare.frameCount());
        std::printf("  bare widget, same size/rate   %6.2f %% + %5.2f %%  (%d frames, %.1f per second)\n",
                    reference.cpuPercent, reference.serverPercent, reference.frames,
                    reference.frames / static_cast<double>(seconds));
        bareTotal = reference.total();
    }

    const auto show = [&](const char *preview) {
        Defaults defaults{QString()};
        defaults.setString(kDictationOverlayPreview.name, QLatin1String(preview));
        DictationOverlay::Dependencies deps;
        deps.defaults = &defaults;
        deps.windows = &windows;
        deps.clock = &clock;
        auto overlay = std::make_unique<DictationOverlay>(deps);
        overlay->showPreviewIfRequested();
        runFor(500);
        return overlay;
    };
    {
        auto overlay = show("transcribing");
        const Load still = measure(ms, server);
        std::printf("  status line, dots pulsing     %6.2f %% + %5.2f %%\n", still.cpuPercent, still.serverPercent);
    }
    {
        auto overlay = show("listening");
        DictationWaveform *waveform = overlay->panel()->content()->pill()->waveform();
        int frames = 0;
        QObject::connect(waveform, &DictationWaveform::framed, [&frames] { ++frames; });
        const Load live = measure(ms, server, &frames);
        std::printf("  live waveform                 %6.2f %% + %5.2f %%  (%d frames, %.1f per second)   aim < 2 %%\n",
                    live.cpuPercent, live.serverPercent, live.frames, live.frames / static_cast<double>(seconds));
        bench::row(server > 0 ? "Overlay live waveform CPU + X server vs bare widget"
                              : "Overlay live waveform CPU (no X server counted)",
                   live.total(), bareTotal, "%", bench::Aim::under(2));
        liveTotal = live.total();
    }
    {
        const double alone = wakeUpsAlone(ms, 17);
        std::printf("  two processes only waking     %6.2f %%  (%d wake-ups each, %.1f per second)\n", alone, ms / 17,
                    1000.0 / 17);
        if (server > 0)
            bench::row("Overlay live waveform CPU + X server vs two processes only waking as often", liveTotal, alone,
                       "%");
    }

    // Level sample to frame: a level changes at a random moment; the time until the first frame
    // whose target shows it.
    double level = 0.0;
    QElapsedTimer clockSinceSample;
    bool waiting = false;
    std::vector<double> latencies;
    DictationWaveform waveform([&level] { return level; }, true, clock);
    QObject::connect(&waveform, &DictationWaveform::framed, [&](double target) {
        if (waiting && target == LevelHistory::target(level)) {
            latencies.push_back(static_cast<double>(clockSinceSample.nsecsElapsed()) / 1e6);
            waiting = false;
        }
    });
    waveform.show();
    runFor(300);
    for (int i = 0; i < 300; ++i) {
        runFor(20 + static_cast<int>(QRandomGenerator::global()->bounded(40)));
        level = (i % 2 == 0) ? 0.8 : 0.3;
        clockSinceSample.start();
        waiting = true;
        bench::waitFor("a frame showing the level", [&] { return !waiting; });
    }
    std::printf(
        "level sample to frame over %zu samples: mean %.2f ms, median %.2f ms, p99 %.2f ms, max %.2f ms"
        "   (reference: one frame period is 16.67 ms at 60 per second)\n",
        latencies.size(),
        [&] {
            double sum = 0;
            for (double l : latencies)
                sum += l;
            return sum / static_cast<double>(latencies.size());
        }(),
        percentile(latencies, 0.5), percentile(latencies, 0.99), percentile(latencies, 1.0));
    return 0;
}
