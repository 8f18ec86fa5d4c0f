/*
 * Paints a small on/off switch on top of QAbstractButton, which handles clicks, keys and the
 * checked state. The size hint follows the environment's text size, and the track and knob are
 * worked out from the widget's actual rectangle.
 */
#include "settings/settingsswitch.h"

#include "ui/environment.h"
#include "ui/focusring.h"

#include <QPainter>

namespace velmora {

SettingsSwitch::SettingsSwitch(const QString &label, QWidget *parent) : QAbstractButton(parent) {
    setCheckable(true);
    setAccessibleName(label);
    setFocusPolicy(Qt::TabFocus);
    FocusRing::attach(this, FocusRing::kCapsule);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SettingsSwitch::sizeHint() const {
    const TextSize size = Environment::textSize(this);
    return {int(scaled(size, 26, 2)), int(scaled(size, 15, 1))};
}

bool SettingsSwitch::event(QEvent *event) {
    // The size policy is Fixed, so the layout must be told to read the new size hint.
    if (Environment::isChange(event))
        updateGeometry();
    return QAbstractButton::event(event);
}

void SettingsSwitch::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Environment::color(this, isChecked() ? ColorName::AccentFill : ColorName::LineStrong));
    painter.drawRoundedRect(track, radius, radius);
    // In a 26 by 15 widget the track is 25 by 14 and the knob 11 across; it starts at x = 2 when
    // off and 13 when on, 1.5 pixels from the track's end either way.
    const qreal knob = track.height() - 3;
    const qreal x = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
}

} // namespace velmora
