#include "settings/settingstextfield.h"

#include "ui/environment.h"
#include "ui/focusring.h"
#include "ui/typography.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

SettingsTextField::SettingsTextField(const QString &label, QWidget *parent) : QLineEdit(parent) {
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setContentsMargins(kRing, kRing, kRing, kRing);
    setTextMargins(8, 3, 8, 3);
    setLabel(label);
    restyle();
}

void SettingsTextField::restyle() {
    setFont(fontFor(Typography::Body, Environment::textSize(this)));
    QPalette colors = palette();
    colors.setColor(QPalette::Text, Environment::color(this, ColorName::TextPrimary));
    colors.setColor(QPalette::PlaceholderText, Environment::color(this, ColorName::TextTertiary));
    colors.setColor(QPalette::Base, Qt::transparent);
    setPalette(colors);
    updateGeometry();
    update();
}

bool SettingsTextField::event(QEvent *event) {
    if (Environment::isChange(event))
        restyle();
    return QLineEdit::event(event);
}

void SettingsTextField::paintEvent(QPaintEvent *event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF field = QRectF(rect()).adjusted(kRing, kRing, -kRing, -kRing);
        const bool focused = hasFocus();
        if (focused) {
            FocusRing::paint(painter, field, 6, Environment::color(this, ColorName::LineFocus));
        }
        QPainterPath shape;
        shape.addRoundedRect(field.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        const bool dark = Environment::colorScheme(this) == ColorScheme::Dark;
        painter.setOpacity(isEnabled() ? 1.0 : 0.6);
        painter.fillPath(shape, Environment::color(this, dark ? ColorName::SurfaceSunken : ColorName::SurfaceContent));
        painter.setPen(QPen(Environment::color(this, focused ? ColorName::Accent : ColorName::LineStrong), 1));
        painter.drawPath(shape);
    }
    QLineEdit::paintEvent(event);
}

} // namespace velmora
