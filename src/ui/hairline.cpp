/*
 * Draws a rule by fixing the widget's thickness to one pixel and filling its whole rectangle. The
 * colour is looked up in the environment at each paint, so a repaint is enough after an
 * environment change.
 */
#include "ui/hairline.h"

#include "ui/environment.h"

#include <QPainter>

namespace velmora {

Hairline::Hairline(Qt::Orientation orientation, QWidget *parent) : QWidget(parent) {
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

bool Hairline::event(QEvent *event) {
    // The colour follows the scheme.
    if (Environment::isChange(event))
        update();
    return QWidget::event(event);
}

void Hairline::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), Environment::color(this, ColorName::LineHairline));
}

} // namespace velmora
