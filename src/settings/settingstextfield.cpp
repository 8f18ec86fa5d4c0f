/*
 * Gives QLineEdit a rounded surface and border of its own, drawn before the base class paints the
 * text and cursor. Colours and font come from the environment and are applied again when it
 * changes. With a field width set, fitWidth fixes the width and widens it when the placeholder
 * needs more, so it runs after each change of font, hint or width.
 */
#include "settings/settingstextfield.h"

#include "ui/environment.h"
#include "ui/focusring.h"
#include "ui/typography.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {
// QLineEdit keeps 2 pixels on each side of its text besides the text margins.
constexpr int kSideMargin = 2;
} // namespace

SettingsTextField::SettingsTextField(const QString &label, QWidget *parent) : QLineEdit(parent) {
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    FocusRing::attach(this, 6)->setShows(FocusRing::Shows::AnyFocus);
    setTextMargins(8, 3, 8, 3);
    setLabel(label);
    restyle();
}

void SettingsTextField::restyle() {
    setFont(fontFor(Typography::Body, Environment::textSize(this)));
    QPalette colors = palette();
    colors.setColor(QPalette::Text, Environment::color(this, ColorName::TextPrimary));
    colors.setColor(QPalette::PlaceholderText, Environment::color(this, ColorName::TextTertiary));
    // The base class paints after the custom surface, and an opaque base colour would cover it.
    colors.setColor(QPalette::Base, Qt::transparent);
    setPalette(colors);
    // Must follow setFont, because the placeholder is measured in the current font.
    fitWidth();
    updateGeometry();
    update();
}

void SettingsTextField::setFieldWidth(int width) {
    m_fieldWidth = width;
    fitWidth();
}

void SettingsTextField::setHint(const QString &hint) {
    setPlaceholderText(hint);
    fitWidth();
}

void SettingsTextField::fitWidth() {
    if (m_fieldWidth <= 0)
        return;
    // The placeholder is drawn inside the text margins and the line edit's own side margins.
    const QMargins margins = textMargins();
    // For a field width of 80, a hint 90.2 wide gives 91 + 8 + 8 + 4 = 111, which wins; a hint 50
    // wide gives 70, and the field stays at 80.
    const int hint = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(placeholderText()))) + margins.left() +
                     margins.right() + 2 * kSideMargin;
    setFixedWidth(std::max(m_fieldWidth, hint));
}

bool SettingsTextField::event(QEvent *event) {
    if (Environment::isChange(event))
        restyle();
    return QLineEdit::event(event);
}

void SettingsTextField::paintEvent(QPaintEvent *event) {
    {
        // This painter lives in its own block so that it ends before QLineEdit opens another on
        // the same widget; two cannot be active at once.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF field(rect());
        const bool focused = hasFocus();
        QPainterPath shape;
        shape.addRoundedRect(field.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        const bool dark = Environment::colorScheme(this) == ColorScheme::Dark;
        // Fades only the surface and border, since the text is drawn later by another painter.
        painter.setOpacity(isEnabled() ? 1.0 : 0.6);
        painter.fillPath(shape, Environment::color(this, dark ? ColorName::SurfaceSunken : ColorName::SurfaceContent));
        painter.setPen(QPen(Environment::color(this, focused ? ColorName::Accent : ColorName::LineStrong), 1));
        painter.drawPath(shape);
    }
    QLineEdit::paintEvent(event);
}

} // namespace velmora
