#include "quickswitcher/quickswitcheroverlay.h"

#include "quickswitcher/quickswitcher.h"
#include "quickswitcher/quickswitcherfield.h"
#include "quickswitcher/quickswitcherfooter.h"
#include "quickswitcher/quickswitcherheader.h"
#include "quickswitcher/quickswitcherlist.h"
#include "ui/environment.h"
#include "ui/firstframe.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velmora {

QuickSwitcherPanel::QuickSwitcherPanel(QuickSwitcher &switcher, QWidget *parent)
    : QWidget(parent), m_header(new QuickSwitcherHeader(switcher, this)), m_list(new QuickSwitcherList(switcher, this)),
      m_footer(new QuickSwitcherFooter(this)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    // The two hairlines are painted into the spacing.
    column->addWidget(m_header);
    column->addSpacing(1);
    column->addWidget(m_list, 1);
    column->addSpacing(1);
    column->addWidget(m_footer);
    setAccessibleName(QuickSwitcher::title());
}

bool QuickSwitcherPanel::event(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        setAccessibleName(QuickSwitcher::title());
    return QWidget::event(event);
}

void QuickSwitcherPanel::mousePressEvent(QMouseEvent *event) {
    // A click inside the panel never reaches the scrim behind it.
    event->accept();
}

void QuickSwitcherPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(edge, 12, 12);
    painter.fillPath(shape, Environment::color(this, ColorName::SurfacePanel));
    const QColor hairline = Environment::color(this, ColorName::LineHairline);
    painter.fillRect(QRect(1, m_header->geometry().bottom() + 1, width() - 2, 1), hairline);
    painter.fillRect(QRect(1, m_footer->geometry().top() - 1, width() - 2, 1), hairline);
    painter.setPen(QPen(Environment::color(this, ColorName::LineStrong), 1));
    painter.drawPath(shape);
}

QuickSwitcherOverlay::QuickSwitcherOverlay(QuickSwitcher &switcher, QWidget *covered)
    : QWidget(covered), m_switcher(switcher), m_covered(covered) {
    setAccessibleName(QString());
    covered->installEventFilter(this);
    connect(&m_switcher, &QuickSwitcher::isOpenChanged, this, &QuickSwitcherOverlay::follow);
    setGeometry(covered->rect());
    follow();
}

QuickSwitcherPanel *QuickSwitcherOverlay::panel() const {
    if (!m_panel) {
        // Building the panel never changes the overlay itself; it only gains the child.
        auto *self = const_cast<QuickSwitcherOverlay *>(this);
        m_panel = new QuickSwitcherPanel(m_switcher, self);
        self->placePanel();
        m_panel->show();
    }
    return m_panel;
}

QSizeF QuickSwitcherOverlay::panelSize(const QSizeF &area) {
    const qreal width = std::min(std::clamp(0.5 * area.width(), 600.0, 760.0), area.width() - 80);
    const qreal height = std::min(std::clamp(0.6 * area.height(), 420.0, 600.0), area.height() - 80);
    return {width, height};
}

qreal QuickSwitcherOverlay::topInset(const QSizeF &area) {
    return std::max(40.0, 0.45 * area.height() - 0.5 * panelSize(area).height());
}

bool QuickSwitcherOverlay::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_covered && event->type() == QEvent::Resize)
        setGeometry(m_covered->rect());
    if (watched == m_covered && event->type() == QEvent::Show && !m_panel)
        FirstFrame::after(m_covered->window(), this, [this] { panel(); });
    // Stays above whatever the covered widget shows later.
    if (watched == m_covered && event->type() == QEvent::ChildAdded && isVisible())
        raise();
    return QWidget::eventFilter(watched, event);
}

void QuickSwitcherOverlay::mousePressEvent(QMouseEvent *event) {
    // The panel takes its own clicks; whatever reaches here fell on the scrim.
    if (event->button() == Qt::LeftButton)
        m_switcher.close();
    event->accept();
}

void QuickSwitcherOverlay::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Environment::color(this, ColorName::Scrim));
}

void QuickSwitcherOverlay::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placePanel();
}

void QuickSwitcherOverlay::follow() {
    if (m_switcher.isOpen()) {
        panel();
        setGeometry(m_covered->rect());
        placePanel();
        raise();
        show();
        // At once: keys typed right after Ctrl+K while the window was busy come in together with
        // it, before a later turn of the event loop, and are the field's, not the page's below.
        m_panel->header()->field()->setFocus(Qt::OtherFocusReason);
    } else {
        // The focus goes back to the page rather than staying in a hidden field.
        const bool hadFocus = isAncestorOf(QApplication::focusWidget());
        hide();
        if (hadFocus)
            m_covered->setFocus(Qt::OtherFocusReason);
    }
}

void QuickSwitcherOverlay::placePanel() {
    if (!m_panel)
        return;
    const QSizeF area = size();
    const QSizeF panel = panelSize(area);
    const qreal left = (area.width() - panel.width()) / 2;
    m_panel->setGeometry(QRectF(QPointF(left, topInset(area)), panel).toRect());
}

} // namespace velmora
