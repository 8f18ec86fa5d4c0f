/*
 * Paints one themed symbol and leaves its explanation to a HoverTip installed on the widget. The
 * tip holds the only copy of the text, so setText() and text() depend on the constructor having
 * installed it.
 */
#include "settings/infotip.h"

#include "ui/environment.h"
#include "ui/hovertip.h"
#include "ui/symbols.h"

#include <QPainter>

namespace velmora {

InfoTip::InfoTip(const QString &text, QWidget *parent) : QWidget(parent) {
    HoverTip::install(this, text);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The accessible name is set along with the tip, so a screen reader gets the same explanation.
void InfoTip::setText(const QString &text) {
    HoverTip::of(this)->setText(text);
    setAccessibleName(text);
}

QString InfoTip::text() const {
    return HoverTip::of(this)->text();
}

int InfoTip::symbolSize() const {
    return int(scaled(Environment::textSize(this), 13, 1));
}

QSize InfoTip::sizeHint() const {
    return {symbolSize(), symbolSize()};
}

bool InfoTip::event(QEvent *event) {
    if (Environment::isChange(event)) {
        updateGeometry();
        update();
    }
    return QWidget::event(event);
}

void InfoTip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    Symbols::paint(&painter, rect(), QStringLiteral("info.circle"), symbolSize(),
                   Environment::color(this, ColorName::TextTertiary));
}

} // namespace velmora
