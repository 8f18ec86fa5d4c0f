/*
 * Shows one symbol as a fixed square that ignores the mouse. The size rules are called with the
 * current text size at each size hint and paint, so a change in the environment needs only a new
 * layout and a repaint.
 */
#include "ui/symbollabel.h"

#include "ui/environment.h"
#include "ui/symbols.h"

#include <QEvent>
#include <QPainter>

namespace velmora {

SymbolLabel::SymbolLabel(QString symbol, ColorName color, Metric pointSize, QWidget *parent)
    : QWidget(parent), m_symbol(std::move(symbol)), m_color(color), m_pointSize(std::move(pointSize)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolLabel::setSymbol(const QString &symbol) {
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    // A repaint is enough, since the size hint does not depend on the symbol.
    update();
}

void SymbolLabel::setSide(Metric side) {
    m_side = std::move(side);
    updateGeometry();
}

QSize SymbolLabel::sizeHint() const {
    const TextSize size = Environment::textSize(this);
    // An empty m_side falls back to the point size; m_pointSize has no fallback, and calling an
    // empty std::function throws.
    const int side = m_side ? m_side(size) : m_pointSize(size);
    return {side, side};
}

bool SymbolLabel::event(QEvent *event) {
    if (Environment::isChange(event)) {
        updateGeometry();
        update();
    }
    return QWidget::event(event);
}

void SymbolLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Symbols::paint(&painter, rect(), m_symbol, m_pointSize(Environment::textSize(this)),
                   Environment::color(this, m_color));
}

} // namespace velmora
