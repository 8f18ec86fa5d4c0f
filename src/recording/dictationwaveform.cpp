#include "recording/dictationwaveform.h"

#include "platform/floatingwindows.h"
#include "recording/overlayclock.h"
#include "ui/capsuleraster.h"
#include "ui/environment.h"

#include <QCoreApplication>
#include <QGraphicsEffect>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora {

namespace {
constexpr std::chrono::milliseconds kFrame{17};
// On a paced strip, frames are handed over this many refreshes at a time.
constexpr int kRefreshesPerWake = 4;
constexpr double kPitch = 5;
constexpr double kBarWidth = 3;
constexpr double kFadeWidth = 16;
} // namespace

// The strip of bars inside the insets: the only part a frame changes. On a known backdrop it
// fills itself, so a frame repaints neither the pill under it nor the window's background.
class DictationWaveform::Canvas : public QWidget {
public:
    explicit Canvas(DictationWaveform *owner) : QWidget(owner), m_owner(owner) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(kInset, 0, kCanvasWidth, kHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        m_owner->paintCanvas(painter);
    }

private:
    DictationWaveform *m_owner;
};

DictationWaveform::DictationWaveform(std::function<double()> level, bool live, OverlayClock &clock, QWidget *parent)
    : QWidget(parent), m_level(std::move(level)), m_live(live), m_clock(clock), m_canvas(new Canvas(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    setAccessibleName(QCoreApplication::translate("Dictation", "Input level", "Accessibility label of the waveform"));
}

DictationWaveform::~DictationWaveform() = default;

QSize DictationWaveform::sizeHint() const {
    return {kCanvasWidth + 2 * kInset, kHeight};
}

void DictationWaveform::setLive(bool live) {
    if (live == m_live)
        return;
    m_live = live;
    m_frame.reset();
    dropStrip();
    m_canvas->update();
    if (m_live && isVisible())
        scheduleFrames(kFrame);
}

void DictationWaveform::setBackdrop(std::optional<ColorName> backdrop) {
    m_backdrop = backdrop;
    m_canvas->setAttribute(Qt::WA_OpaquePaintEvent, backdrop.has_value());
    m_canvas->update();
}

void DictationWaveform::setFloatingWindows(FloatingWindows *windows) {
    m_windows = windows;
    m_stripRefused = false;
    dropStrip();
}

void DictationWaveform::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_live)
        scheduleFrames(kFrame);
}

void DictationWaveform::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    m_frame.reset();
    dropStrip();
}

void DictationWaveform::scheduleFrames(std::chrono::milliseconds interval) {
    if (m_frame && interval == m_frameInterval)
        return;
    m_frameInterval = interval;
    m_frame = m_clock.every(interval, [this] {
        if (!showOnStrip())
            m_canvas->update();
    });
}

bool DictationWaveform::mayUseStrip() const {
    if (!m_windows || m_stripRefused || !m_live || !m_backdrop || !isVisible())
        return false;
    const QWindow *handle = window()->windowHandle();
    if (!handle || !handle->isExposed())
        return false;
    // A fade is Qt painting the waveform with its parents at part opacity: the strip would stay solid.
    for (const QWidget *widget = this; widget; widget = widget->parentWidget())
        if (widget->graphicsEffect())
            return false;
    return true;
}

bool DictationWaveform::showOnStrip() {
    if (!mayUseStrip()) {
        dropStrip();
        scheduleFrames(kFrame);
        return false;
    }
    QWidget *top = window();
    const qreal ratio = top->devicePixelRatioF();
    const QPoint at = m_canvas->mapTo(top, QPoint(0, 0));
    const QRect rect(QPoint(qRound(at.x() * ratio), qRound(at.y() * ratio)),
                     QSize(qCeil(m_canvas->width() * ratio), qCeil(m_canvas->height() * ratio)));
    if (m_strip) {
        m_strip->setGeometry(rect);
    } else {
        m_strip = m_windows->frameStrip(top->winId(), rect);
        if (!m_strip) {
            m_stripRefused = true;
            return false;
        }
    }
    if (m_stripFrame.size() != rect.size())
        m_stripFrame = QImage(rect.size(), QImage::Format_ARGB32_Premultiplied);
    if (!m_strip->isPaced()) {
        paintStripFrame(ratio, m_clock.now());
        if (!m_strip->show(m_stripFrame))
            return refuseStrip();
        scheduleFrames(kFrame);
        return true;
    }
    // Each frame is drawn for the moment its refresh is shown.
    const double now = m_clock.now();
    for (const FrameStrip::Slot &slot : m_strip->openSlots()) {
        paintStripFrame(ratio, now + std::chrono::duration<double>(slot.in).count());
        if (!m_strip->showAt(m_stripFrame, slot.refresh))
            return refuseStrip();
    }
    const auto wake =
        std::chrono::duration_cast<std::chrono::milliseconds>(kRefreshesPerWake * m_strip->refreshPeriod());
    if (wake.count() > 0)
        scheduleFrames(wake);
    return true;
}

bool DictationWaveform::refuseStrip() {
    m_stripRefused = true;
    dropStrip();
    scheduleFrames(kFrame);
    return false;
}

void DictationWaveform::dropStrip() {
    if (!m_strip)
        return;
    // Qt's picture under the strip is as old as the strip.
    m_strip.reset();
    m_canvas->update();
}

DictationWaveform::Frame DictationWaveform::nextFrame(double now) {
    // Frames handed to a paced strip ahead of time have stepped the history past the clock: a
    // frame drawn after them goes on from where they ended, never back.
    now = std::max(now, m_frameTime);
    m_frameTime = now;
    Frame frame;
    frame.target = m_live ? LevelHistory::target(m_level()) : 0.0;
    const double progress = m_history.step(now, frame.target);
    m_offset = Environment::reduceMotion(this) ? 0.0 : progress * kPitch;

    const double opacity = m_live ? 1.0 : 0.4;
    const auto &values = m_history.values();
    for (int i = 0; i < LevelHistory::kCount; ++i) {
        const double x = kPitch * i - m_offset;
        const double g = (x + kBarWidth / 2) / kCanvasWidth;
        const double envelope = g >= 0 ? std::pow(std::sin(std::min(g, 1.0) * std::numbers::pi), 0.6) : 0.0;
        const double h = values[static_cast<size_t>(i)] * 17 * envelope + 3;
        // Both ends of the strip fade out over 16 points.
        const double centre = x + kBarWidth / 2;
        const double fade = std::clamp(std::min(centre, kCanvasWidth - centre) / kFadeWidth, 0.0, 1.0);
        frame.bars[static_cast<size_t>(i)] = {QRectF(x, (kHeight - h) / 2, kBarWidth, h), fade * opacity};
    }
    return frame;
}

void DictationWaveform::paintCanvas(QPainter &painter) {
    // Qt paints the canvas again when a fade starts: the strip, with frames queued ahead, goes at
    // once rather than at its next wake-up, and Qt's frames come at the display's rate again.
    if (m_strip && !mayUseStrip()) {
        m_strip.reset();
        if (m_frame)
            scheduleFrames(kFrame);
    }
    const Frame frame = nextFrame(m_clock.now());
    if (m_backdrop)
        painter.fillRect(m_canvas->rect(), Environment::color(this, *m_backdrop));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor accent = Environment::color(this, ColorName::Accent);
    for (const Bar &bar : frame.bars) {
        if (bar.alpha <= 0)
            continue;
        accent.setAlphaF(static_cast<float>(bar.alpha));
        painter.setBrush(accent);
        painter.drawRoundedRect(bar.rect, kBarWidth / 2, kBarWidth / 2);
    }
    emit framed(frame.target);
}

// The strip's frames are drawn at the display's rate: straight into the pixels, with no painter.
void DictationWaveform::paintStripFrame(qreal ratio, double at) {
    const Frame frame = nextFrame(at);
    m_stripFrame.fill(Environment::color(this, *m_backdrop));
    QColor accent = Environment::color(this, ColorName::Accent);
    for (const Bar &bar : frame.bars) {
        if (bar.alpha <= 0)
            continue;
        accent.setAlphaF(static_cast<float>(bar.alpha));
        const QRectF &r = bar.rect;
        CapsuleRaster::fill(m_stripFrame, QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio),
                            accent);
    }
    emit framed(frame.target);
}

} // namespace velmora
