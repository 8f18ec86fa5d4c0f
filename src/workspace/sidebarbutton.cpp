/*
 * Draws one clickable line and turns mouse events into clicks. The mouse handlers share m_pressed:
 * a left press sets it, and the release clears it and emits clicked() if the pointer is still
 * inside the line. fill() picks one colour from the pressed, selected and hover state, and
 * paintEvent() draws just that. An environment change arrives in event(), which sets the line's
 * height before textSizeChanged() lets a subclass adjust its content.
 */
#include "workspace/sidebarbutton.h"

#include "ui/environment.h"
#include "ui/styledlabel.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velmora {

SidebarButton::SidebarButton(QWidget *parent)
    : QWidget(parent), m_layout(new QHBoxLayout(this)), m_hover(new HoverFade(this)) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_layout->setContentsMargins(kOuterMargin + kInnerMargin, 0, kOuterMargin + kInnerMargin, 0);
    m_layout->setSpacing(kSpacing);
    connect(m_hover, &HoverFade::hoveringChanged, this, &SidebarButton::hoveringChanged);
    applyMetrics();
}

void SidebarButton::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

int SidebarButton::lineHeight() const {
    return int(scaled(Environment::textSize(this), 32, 4));
}

QSize SidebarButton::sizeHint() const {
    return {QWidget::sizeHint().width(), lineHeight()};
}

// Counts the margins alone, 2 * (10 + 10) = 40, so a long title does not force the sidebar wider.
QSize SidebarButton::minimumSizeHint() const {
    return {2 * (kOuterMargin + kInnerMargin), lineHeight()};
}

int SidebarButton::idealWidth() const {
    const QMargins margins = m_layout->contentsMargins();
    int width = margins.left() + margins.right();
    int shown = 0;
    for (int i = 0; i < m_layout->count(); ++i) {
        const QWidget *part = m_layout->itemAt(i)->widget();
        if (!part || part->isHidden())
            continue;
        // A title gives up its width to the row's and is elided: ask for its whole text.
        const auto *label = qobject_cast<const StyledLabel *>(part);
        width += label ? int(std::ceil(label->idealTextWidth())) : part->sizeHint().width();
        ++shown;
    }
    // Gaps lie only between shown parts: margins of 40, parts of 16, 100 and 20 and two gaps of 8
    // make 192. The max keeps a line with no shown part at its margins instead of 8 below them.
    return width + std::max(0, shown - 1) * m_layout->spacing();
}

QColor SidebarButton::fill() const {
    if (m_pressed)
        return Environment::color(this, ColorName::SurfacePressed);
    if (m_selected)
        return Environment::color(this, ColorName::SurfaceSelection);
    QColor hover = Environment::color(this, ColorName::SurfaceHover);
    // Scales the colour's own alpha, so a translucent hover colour of 0.1 is 0.05 halfway through
    // the fade; at 0 paintEvent() draws nothing.
    hover.setAlphaF(float(hover.alphaF() * m_hover->progress()));
    return hover;
}

void SidebarButton::applyMetrics() {
    setFixedHeight(lineHeight());
    updateGeometry();
}

bool SidebarButton::event(QEvent *event) {
    if (Environment::isChange(event)) {
        applyMetrics();
        textSizeChanged();
        update();
    }
    return QWidget::event(event);
}

void SidebarButton::paintEvent(QPaintEvent *) {
    const QColor color = fill();
    if (color.alpha() == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(kOuterMargin, 0, -kOuterMargin, 0), kRadius, kRadius);
    painter.fillPath(path, color);
}

void SidebarButton::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_pressAt = event->position().toPoint();
    update();
}

void SidebarButton::mouseMoveEvent(QMouseEvent *event) {
    if (!m_pressed)
        return QWidget::mouseMoveEvent(event);
    // The pressed widget keeps the mouse until the release, so moves outside the line arrive here
    // too and the hover state is worked out from the position.
    m_hover->setHovering(rect().contains(event->position().toPoint()));
}

void SidebarButton::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Cleared before clicked() goes out, so a slot sees isPressed() false; a release outside the
    // line ends the press as well.
    m_pressed = false;
    update();
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

void SidebarButton::cancelPress() {
    // A release that comes later finds no press and goes to QWidget, so no click follows.
    m_pressed = false;
    update();
}

} // namespace velmora
