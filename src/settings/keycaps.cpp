/*
 * Lays out and paints a row of rounded key caps. capRects() is the one source of the layout:
 * sizeHint() takes the widget's size from it and paintEvent() draws into the same frames. It
 * measures with the font that is painted, so the two must change together.
 */
#include "settings/keycaps.h"

#include "ui/environment.h"
#include "ui/typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmora {

namespace {
constexpr int kGap = 2;
constexpr int kPadding = 4;
} // namespace

KeyCaps::KeyCaps(const QStringList &keys, QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setKeys(keys);
}

void KeyCaps::setKeys(const QStringList &keys) {
    m_keys = keys;
    setAccessibleName(keys.join(QLatin1Char(' ')));
    updateGeometry();
    update();
}

int KeyCaps::capMinimum() const {
    return int(scaled(Environment::textSize(this), 20, 4));
}

// A text 9.3 px wide rounds up to 10 and gets 8 of padding; 18 is below a minimum of 20, so the
// cap is 20 wide and the next starts at x = 22.
QList<QRect> KeyCaps::capRects() const {
    const QFontMetricsF metrics(fontFor(Typography::Meta, Environment::textSize(this)));
    const int minimum = capMinimum();
    QList<QRect> rects;
    int x = 0;
    for (const QString &key : m_keys) {
        const int width = std::max(minimum, int(std::ceil(metrics.horizontalAdvance(key))) + 2 * kPadding);
        rects.append(QRect(x, 0, width, minimum));
        x += width + kGap;
    }
    return rects;
}

QSize KeyCaps::sizeHint() const {
    const QList<QRect> rects = capRects();
    if (rects.isEmpty())
        return {0, 0};
    // QRect::right() is x + width - 1, hence the 1; the gap after the last cap isn't counted.
    return {rects.last().right() + 1, capMinimum()};
}

bool KeyCaps::event(QEvent *event) {
    if (Environment::isChange(event)) {
        updateGeometry();
        update();
    }
    return QWidget::event(event);
}

void KeyCaps::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(fontFor(Typography::Meta, Environment::textSize(this)));
    const QList<QRect> rects = capRects();
    const int top = (height() - capMinimum()) / 2;
    for (int i = 0; i < rects.size(); ++i) {
        const QRectF cap = rects[i].translated(0, top);
        QPainterPath path;
        path.addRoundedRect(cap, 4, 4);
        painter.fillPath(path, Environment::color(this, ColorName::SurfaceChip));
        painter.setPen(Environment::color(this, ColorName::TextSecondary));
        painter.drawText(cap, Qt::AlignCenter, m_keys[i]);
    }
}

} // namespace velmora
