#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <vector>

class QWidget;

namespace velmora {

// Start-up work that a window's first frame doesn't show (a tray item, a panel built ahead of its
// first use, the window's icon) waits until that frame is on the screen, so it doesn't hold the
// frame up. A new window is painted only once the display asks for it, several turns of the event
// loop after it is shown: work put off to "the first turn" still comes before the frame.
class FirstFrame final : public QObject {
    Q_OBJECT

public:
    // A window shown but never painted (on another desktop, say) holds the work back this long
    // from its showing at most; a hidden window holds it until it is shown.
    static constexpr std::chrono::milliseconds kLongestWait{3000};

    // Runs work in context's turn once window (a top-level widget) has put its first frame on the
    // screen; on the next turn where it already has. Nothing runs once context is gone.
    static void after(QWidget *window, QObject *context, std::function<void()> work);

private:
    explicit FirstFrame(QWidget *window);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void runAll();

    struct Pending {
        QPointer<QObject> context;
        std::function<void()> work;
    };
    QWidget *m_window;
    std::vector<Pending> m_pending;
    QTimer m_longestWait;
    bool m_ran = false;
};

} // namespace velmora
