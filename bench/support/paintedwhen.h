#pragma once

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaObject>
#include <QObject>

#include <functional>
#include <utility>

namespace velmora::bench {

// The time on the clock of a widget's first paint once ready() holds (at once by default),
// taken when that paint and the window's flush are over: what the user sees, and when. Watching
// the application, any widget's paint counts.
class PaintedWhen : public QObject {
public:
    PaintedWhen(
        QObject *painted, const QElapsedTimer &clock, std::function<bool()> ready = [] { return true; })
        : m_clock(clock), m_ready(std::move(ready)) {
        painted->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (at < 0 && !m_queued && event->type() == QEvent::Paint && m_ready()) {
            m_queued = true;
            QMetaObject::invokeMethod(
                this, [this] { at = double(m_clock.nsecsElapsed()) / 1e6; }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
    bool isDone() const { return at >= 0; }
    double at = -1; // ms

private:
    const QElapsedTimer &m_clock;
    std::function<bool()> m_ready;
    bool m_queued = false;
};

// A list with rows to paint.
inline bool hasRows(const QAbstractItemView *list) {
    return list->model() && list->model()->rowCount() > 0;
}

} // namespace velmora::bench
