/*
 * Paints a status line and, when its text ends in the ellipsis character, draws three pulsing full
 * stops in that character's place. Frames are requested from the clock only while the line is
 * animated and visible, and each frame merely asks for a repaint. The dots' opacity is worked out
 * from the clock's time during painting, so there is no animation state to keep or reset.
 */
#include "dictation/dictationprogresstext.h"

#include "dictation/overlayclock.h"
#include "ui/environment.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace velmora {

namespace {
// About 29 repaints a second.
constexpr std::chrono::milliseconds kFrame{34};
const QChar kEllipsis(0x2026);
} // namespace

DictationProgressText::DictationProgressText(QString text, ColorName color, OverlayClock &clock, QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_color(color), m_clock(clock) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

DictationProgressText::~DictationProgressText() = default;

double DictationProgressText::dotOpacity(double t, int k) {
    const double u = t - 0.2 * k;
    double p = std::fmod(u, 1.2) / 1.2;
    // std::fmod keeps the sign of its first operand. For t = 0.1 and k = 2, u is −0.3 and p is
    // −0.25, which wraps to 0.75.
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
    // Only the style affects the size; a new colour needs no more than a repaint.
    const bool resized = style != m_style;
    m_style = style;
    m_color = color;
    if (resized)
        updateGeometry();
    update();
}

bool DictationProgressText::isAnimated() const {
    return m_animates && m_text.endsWith(kEllipsis) && !Environment::reduceMotion(this);
}

QFont DictationProgressText::font() const {
    return fontFor(m_style, Environment::textSize(this));
}

QSize DictationProgressText::sizeHint() const {
    const QFontMetricsF metrics(font());
    double width = metrics.horizontalAdvance(m_text);
    // Room for whichever is wider, the ellipsis glyph or the three full stops, so the size stays
    // the same when the animation turns on or off.
    if (m_text.endsWith(kEllipsis))
        width = std::max(width, metrics.horizontalAdvance(m_text.chopped(1)) + 3 * metrics.horizontalAdvance(u'.'));
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height()))};
}

void DictationProgressText::restartFrames() {
    // Dropped first, so that an early return leaves no frames running.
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
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    painter.setPen(color);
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
        // Scales the colour's own alpha, so a translucent text colour stays translucent in its
        // dots.
        dot.setAlphaF(static_cast<float>(color.alphaF() * dotOpacity(t, k)));
        painter.setPen(dot);
        painter.drawText(QPointF(x, baseline), QStringLiteral("."));
        x += metrics.horizontalAdvance(u'.');
    }
}

} // namespace velmora
