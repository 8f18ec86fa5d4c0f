/*
 * Draws a status line that sizes itself to its text and can replace a trailing ellipsis with three
 * pulsing dots. Setters and environment changes ask for a new layout or repaint, and where needed
 * restart the frames. While the dots pulse, the overlay clock's callback only requests a repaint;
 * painting reads the time afresh, so a late frame never puts the pulse out of step. The clock is
 * held by reference and must outlive the widget.
 */
#include "recording/dictationprogresstext.h"

#include "recording/overlayclock.h"
#include "ui/environment.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <numbers>

namespace velmora {

namespace {
constexpr std::chrono::milliseconds kFrame{34};
const QChar kEllipsis(0x2026);
} // namespace

DictationProgressText::DictationProgressText(QString text, ColorName color, OverlayClock &clock, QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_color(color), m_clock(clock) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(m_text);
    // The layout gives the widget its sizeHint, which is why a single line can be painted from x =
    // 0 without aligning it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

DictationProgressText::~DictationProgressText() = default;

// Each dot runs the same 1.2 s cycle, 0.2 s behind the one before. The first 40 % of a cycle is
// half a sine wave from 0.3 up to 1 and back, the rest stays at 0.3. At t = 0.24, dot 0 has p =
// 0.2 and opacity 1, dot 1 about 0.48, and dot 2 is still at 0.3.
double DictationProgressText::dotOpacity(double t, int k) {
    const double u = t - 0.2 * k;
    double p = std::fmod(u, 1.2) / 1.2;
    // fmod keeps the sign of u, which is negative for the later dots near t = 0; adding 1 moves p
    // back into the cycle.
    if (p < 0)
        p += 1;
    return p < 0.4 ? std::sin(p * std::numbers::pi / 0.4) * 0.7 + 0.3 : 0.3;
}

void DictationProgressText::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(m_text);
    updateGeometry();
    update();
    restartFrames();
}

void DictationProgressText::setAnimates(bool animates) {
    m_animates = animates;
    update();
    restartFrames();
}

void DictationProgressText::setStyle(Typography style, ColorName color) {
    if (style == m_style && color == m_color)
        return;
    const bool resized = style != m_style;
    m_style = style;
    m_color = color;
    // A new colour leaves the size alone and needs only the repaint.
    if (resized)
        updateGeometry();
    update();
}

void DictationProgressText::setWrapWidth(int width) {
    if (width == m_wrapWidth)
        return;
    m_wrapWidth = width;
    updateGeometry();
    update();
    restartFrames();
}

bool DictationProgressText::wraps() const {
    // Text exactly as wide as the limit stays on one line.
    return m_wrapWidth > 0 && QFontMetricsF(font()).horizontalAdvance(m_text) > m_wrapWidth;
}

bool DictationProgressText::isAnimated() const {
    return m_animates && m_text.endsWith(kEllipsis) && !Environment::reduceMotion(this) && !wraps();
}

QSizeF DictationProgressText::layOut(QTextLayout &layout, double width) const {
    layout.setText(m_text);
    layout.setFont(font());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    double y = 0;
    double widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        // The natural width is what the text takes up, not the width offered, so short lines give
        // a narrow widget.
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, y};
}

QFont DictationProgressText::font() const {
    return fontFor(m_style, Environment::textSize(this));
}

QSize DictationProgressText::sizeHint() const {
    if (wraps()) {
        QTextLayout layout;
        const QSizeF size = layOut(layout, m_wrapWidth);
        return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
    }
    const QFontMetricsF metrics(font());
    double width = metrics.horizontalAdvance(m_text);
    // Room for whichever is wider, the ellipsis glyph or three full stops, so the size is the same
    // whether or not the dots are animated.
    if (m_text.endsWith(kEllipsis))
        width = std::max(width, metrics.horizontalAdvance(m_text.chopped(1)) + 3 * metrics.horizontalAdvance(u'.'));
    // The line's height with the fonts its characters fall back to (Japanese runs taller).
    QTextLayout layout;
    // The width of 1e6 is far beyond real text, so this measures a single line.
    const double height = std::max(metrics.height(), layOut(layout, 1e6).height());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void DictationProgressText::restartFrames() {
    // Releasing the handle ends the old callback first, so there is never more than one, and none
    // while hidden; showEvent starts it again.
    m_frame.reset();
    if (!isAnimated() || !isVisible())
        return;
    // Whatever decides isAnimated() restarts the frames when it changes.
    m_frame = m_clock.every(kFrame, [this] { update(); });
}

void DictationProgressText::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    restartFrames();
}

void DictationProgressText::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    m_frame.reset();
}

void DictationProgressText::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (Environment::isChange(event)) {
        updateGeometry();
        update();
        restartFrames();
    }
}

void DictationProgressText::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont f = font();
    painter.setFont(f);
    const QColor color = Environment::color(this, m_color);
    const QFontMetricsF metrics(f);
    // Centres the font's line in the widget: with a height of 20, a line of 16 and an ascent of
    // 12, the baseline is at 14.
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    painter.setPen(color);
    if (wraps()) {
        // The lines break where sizeHint broke them: the width is at least the widest line.
        QTextLayout layout;
        const QSizeF size = layOut(layout, width());
        layout.draw(&painter, QPointF(0, (height() - size.height()) / 2));
        return;
    }
    if (!isAnimated()) {
        painter.drawText(QPointF(0, baseline), m_text);
        return;
    }
    const QString head = m_text.chopped(1);
    painter.drawText(QPointF(0, baseline), head);
    double x = metrics.horizontalAdvance(head);
    const double t = m_clock.now();
    for (int k = 0; k < 3; ++k) {
        QColor dot = color;
        // The pulse scales the colour's own alpha, so a translucent colour stays translucent at
        // the peak.
        dot.setAlphaF(static_cast<float>(color.alphaF() * dotOpacity(t, k)));
        painter.setPen(dot);
        painter.drawText(QPointF(x, baseline), QStringLiteral("."));
        x += metrics.horizontalAdvance(u'.');
    }
}

} // namespace velmora
