#pragma once

#include "dictation/dictationoverlaycontent.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace velmora {

class DictationProgressText;
class DictationWaveform;
class FloatingWindows;
class OverlayClock;

// The capsule of the dictation overlay: 36 points high, at least 160 and at most 448 wide, holding
// the waveform, a status line or a failure line. A text too wide for it wraps and the capsule
// grows taller, keeping its corners' radius. A new content fades in (at once under Reduce
// Motion); the waveform keeps its samples while it stays the content.
class DictationPill : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 36;
    static constexpr int kMinimumWidth = 160;
    // Leaves the shadow room inside the overlay's window.
    static constexpr int kMaximumWidth = 448;
    static constexpr int kCornerRadius = kHeight / 2;

    DictationPill(DictationOverlayContent content, std::function<double()> level, OverlayClock &clock,
                  QWidget *parent = nullptr);
    ~DictationPill() override;

    const DictationOverlayContent &content() const { return m_content; }
    void setContent(const DictationOverlayContent &content);

    // The waveform while listening, else null; the line otherwise, else null.
    DictationWaveform *waveform() const { return m_waveform; }
    DictationProgressText *line() const { return m_line; }
    // The floating windows the pill is shown on, given to its waveforms (see DictationWaveform).
    void setFloatingWindows(FloatingWindows *windows);
    // Without its shadow (a window that cannot show one) the border carries the outline.
    void setShadowless(bool shadowless);
    bool isShadowless() const { return m_shadowless; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void contentChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    void placeChild();

    DictationOverlayContent m_content;
    std::function<double()> m_level;
    OverlayClock &m_clock;
    bool m_shadowless = false;
    FloatingWindows *m_windows = nullptr;
    QPointer<QWidget> m_child;
    DictationWaveform *m_waveform = nullptr;
    DictationProgressText *m_line = nullptr;
    QVariantAnimation *m_appear;
};

// The content of the overlay window (480 × 84, or taller for a taller pill): the pill centred at
// its bottom edge with 24 points below it, at the user's text size, with the pill's shadow.
class DictationPanelRoot : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBottomInset = 24;
    // Room above the pill for its shadow.
    static constexpr int kTopInset = 24;

    explicit DictationPanelRoot(DictationPill *pill, QWidget *parent = nullptr);
    DictationPill *pill() const { return m_pill; }
    // The pill's capsule in this widget's coordinates.
    QRect pillRect() const;

signals:
    void pillMoved();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DictationPill *m_pill;
};

} // namespace velmora
