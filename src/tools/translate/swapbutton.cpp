/*
 * Draws a round symbol button and accepts clicks only inside its circle. Size and colours are read
 * from Environment at each call, so layout, painting, hit testing and the focus ring share one
 * diameter(). When Environment changes, event() requests a new layout and a repaint, and
 * paintEvent() takes its colours from look().
 */
#include "tools/translate/swapbutton.h"

#include "ui/environment.h"
#include "ui/focusring.h"
#include "ui/symbols.h"

#include <QPainter>

namespace velmora {

SwapButton::SwapButton(const QString &symbol, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_hover(new HoverFade(this)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Around the circle, not the room left for it.
    FocusRing::attach(this, FocusRing::kCapsule)->setArea([this] {
        const int side = int(diameter());
        return QRect((width() - side) / 2, (height() - side) / 2, side, side);
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int SwapButton::diameter() const {
    return int(scaled(Environment::textSize(this), 24, 4));
}

int SwapButton::symbolPointSize() const {
    return int(scaled(Environment::textSize(this), 13, 1));
}

SwapButton::Look SwapButton::look() const {
    const bool dark = Environment::colorScheme(this) == ColorScheme::Dark;
    const QColor rest = Environment::color(this, dark ? ColorName::SurfacePressed : ColorName::SurfaceContent);
    Look look;
    // While the button is down the fill skips the hover mix, but the symbol colour still follows
    // the fade.
    look.fill = isDown() ? Environment::color(this, ColorName::SurfacePressed)
                         : mixColors(rest, Environment::color(this, ColorName::SurfaceHover), m_hover->progress());
    look.border = Environment::color(this, ColorName::LineStrong);
    look.symbol = mixColors(Environment::color(this, ColorName::TextSecondary),
                            Environment::color(this, ColorName::TextPrimary), m_hover->progress());
    return look;
}

QSize SwapButton::sizeHint() const {
    return {diameter(), diameter()};
}

bool SwapButton::hitButton(const QPoint &pos) const {
    const QPointF centre = QRectF(rect()).center();
    const qreal radius = diameter() / 2.0;
    // Measures from the pixel's middle, hence the added half. At 24 by 24 with diameter 24, pixel
    // (0, 12) gives 132.5 against 144 and hits; corner (0, 0) gives 264.5 and misses.
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - centre;
    return d.x() * d.x() + d.y() * d.y() <= radius * radius;
}

bool SwapButton::event(QEvent *event) {
    if (Environment::isChange(event)) {
        // The size hint depends on the text size, so the layout must ask for it again.
        updateGeometry();
        update();
    }
    return QAbstractButton::event(event);
}

void SwapButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look colours = look();
    const qreal side = diameter();
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.fill);
    painter.drawEllipse(circle);
    painter.setPen(QPen(colours.border, 1));
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path, so the half-pixel inset keeps the outline within the filled
    // circle.
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    Symbols::paint(&painter, circle, m_symbol, symbolPointSize(), colours.symbol);
}

} // namespace velmora
