#pragma once

#include "recording/levelhistory.h"
#include "ui/namedcolors.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace velmora {

class FloatingWindows;
class FrameStrip;
class OverlayClock;

// The input level as a row of bars scrolling from right to left: a new sample enters at the
// right every 80 ms while live, and the row slides smoothly between samples (it steps instead
// under Reduce Motion). Not live, it stands still at 40 % opacity and reads no level.
class DictationWaveform : public QWidget {
    Q_OBJECT
public:
    // The canvas inside the 11-point insets.
    static constexpr int kCanvasWidth = 138;
    static constexpr int kHeight = 20;
    static constexpr int kInset = 11;

    DictationWaveform(std::function<double()> level, bool live, OverlayClock &clock, QWidget *parent = nullptr);
    ~DictationWaveform() override;

    bool isLive() const { return m_live; }
    void setLive(bool live);
    // The solid colour the canvas lies on, where the parent paints one: the canvas then fills
    // itself with it, and a frame repaints nothing under it. None (the default): it is drawn over
    // whatever its parents paint.
    void setBackdrop(std::optional<ColorName> backdrop);
    // On a floating window of these, live frames on a backdrop go to a strip of their own instead
    // of through the window's painting, while nothing above the waveform fades it (see FrameStrip).
    void setFloatingWindows(FloatingWindows *windows);
    const LevelHistory &history() const { return m_history; }
    // The slide of the row at the last frame, 0 to 5 points.
    double offset() const { return m_offset; }

    QSize sizeHint() const override;

signals:
    // A frame was drawn with this target (bench and tests).
    void framed(double target);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class Canvas;
    // One bar of a frame, in the canvas's points, and its opacity.
    struct Bar {
        QRectF rect;
        double alpha = 0;
    };
    struct Frame {
        double target = 0;
        std::array<Bar, LevelHistory::kCount> bars;
    };

    // Frames every interval from now, unless they come at that interval already.
    void scheduleFrames(std::chrono::milliseconds interval);
    // Steps the history to the time (the overlay clock's) and lays out the bars to draw.
    Frame nextFrame(double now);
    void paintCanvas(QPainter &painter);
    void paintStripFrame(qreal ratio, double at);
    // Draws the frame onto the strip, making it first; false when the frame is for Qt to paint.
    // A paced strip is handed the frames of its open refreshes, and the frames then come a few
    // refreshes at a time.
    bool showOnStrip();
    bool refuseStrip();
    bool mayUseStrip() const;
    void dropStrip();

    std::function<double()> m_level;
    bool m_live;
    OverlayClock &m_clock;
    Canvas *m_canvas;
    std::optional<ColorName> m_backdrop;
    LevelHistory m_history;
    double m_offset = 0;
    // The time of the last frame drawn.
    double m_frameTime = 0;
    std::shared_ptr<void> m_frame;
    std::chrono::milliseconds m_frameInterval{0};
    FloatingWindows *m_windows = nullptr;
    std::unique_ptr<FrameStrip> m_strip;
    // A window that could not have one is not asked again.
    bool m_stripRefused = false;
    QImage m_stripFrame;
};

} // namespace velmora
