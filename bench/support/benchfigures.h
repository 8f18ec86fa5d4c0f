#pragma once

// What the page benchmarks share: figures of a series, typing into a widget and timing the paint
// that shows a change.

#include "eventwait.h"
#include "summaryrow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace velmora::bench {

inline void print(const char *name, const std::vector<double> &ms) {
    std::printf("  %-28s median %.3f ms, p90 %.3f ms, worst %.3f ms\n", name, percentile(ms, 0.5), percentile(ms, 0.9),
                *std::max_element(ms.begin(), ms.end()));
}

inline void settle() {
    untilIdle();
}

// One key typed and taken back, alternately; each until the event loop is idle.
inline std::vector<double> type(QWidget *editor, int keys) {
    std::vector<double> times;
    for (int i = 0; i < keys; ++i) {
        const bool add = i % 2 == 0;
        const int key = add ? Qt::Key_A : Qt::Key_Backspace;
        const QString text = add ? QStringLiteral("a") : QString();
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(editor, &release);
        settle();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return times;
}

// Ends a measurement when the watched widget's next paint has been flushed.
class FrameWatch : public QObject {
public:
    explicit FrameWatch(QWidget *painted) { painted->installEventFilter(this); }
    void arm() {
        armed = true;
        done = false;
        clock.start();
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (armed && event->type() == QEvent::Paint) {
            armed = false;
            // Runs once this paint and the window's flush are over.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    ms = double(clock.nsecsElapsed()) / 1e6;
                    done = true;
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
    bool armed = false;
    bool done = false;
    double ms = 0;
    QElapsedTimer clock;
};

} // namespace velmora::bench
