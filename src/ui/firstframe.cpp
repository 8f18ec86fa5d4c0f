#include "ui/firstframe.h"

#include <QEvent>
#include <QWidget>

#include <utility>

namespace velmora {

namespace {

FirstFrame *watchOf(QWidget *window) {
    return window->findChild<FirstFrame *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

FirstFrame::FirstFrame(QWidget *window) : QObject(window), m_window(window) {
    window->installEventFilter(this);
    m_longestWait.setSingleShot(true);
    m_longestWait.setTimerType(Qt::PreciseTimer);
    m_longestWait.setInterval(kLongestWait);
    connect(&m_longestWait, &QTimer::timeout, this, &FirstFrame::runAll);
    // The wait is counted from the showing: building a large window can take a while.
    if (window->isVisible())
        m_longestWait.start();
}

void FirstFrame::after(QWidget *window, QObject *context, std::function<void()> work) {
    FirstFrame *watch = watchOf(window);
    if (!watch)
        watch = new FirstFrame(window);
    if (watch->m_ran) {
        QTimer::singleShot(0, context, std::move(work));
        return;
    }
    watch->m_pending.push_back({context, std::move(work)});
}

bool FirstFrame::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_window && event->type() == QEvent::Show && !m_longestWait.isActive())
        m_longestWait.start();
    // The window is painted before its children and the whole frame is flushed after them: work
    // queued now runs once the frame is on the screen.
    if (watched == m_window && event->type() == QEvent::Paint) {
        m_window->removeEventFilter(this);
        QTimer::singleShot(0, this, &FirstFrame::runAll);
    }
    return QObject::eventFilter(watched, event);
}

void FirstFrame::runAll() {
    if (m_ran)
        return;
    m_ran = true;
    m_longestWait.stop();
    m_window->removeEventFilter(this);
    for (Pending &pending : std::exchange(m_pending, {})) {
        if (pending.context)
            pending.work();
    }
}

} // namespace velmora
