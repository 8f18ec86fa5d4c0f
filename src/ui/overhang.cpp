/*
 * Keeps a separate drawing widget lined up with a control while letting it reach past the
 * control's edges. setRect(), setShown() and the event filter all end in place(), which picks an
 * ancestor to host the drawing, moves it there and stacks it. The filter sits on the control and,
 * through watch(), on the widgets between it and the host, so movement in that chain places the
 * drawing again.
 */
#include "ui/overhang.h"

#include <QEvent>
#include <QWidget>

namespace velmora {

Overhang::Overhang(QWidget *control, QWidget *drawing, Stacking stacking)
    : QObject(control), m_control(control), m_drawing(drawing), m_stacking(stacking) {
    m_drawing->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_drawing->setFocusPolicy(Qt::NoFocus);
    m_drawing->hide();
    control->installEventFilter(this);
}

Overhang::~Overhang() {
    // Once placed, the drawing is a child of its host, which may have deleted it first; the
    // QPointer is then null and this does nothing.
    delete m_drawing;
}

void Overhang::setRect(const QRect &rect) {
    m_rect = rect;
    place();
}

void Overhang::setShown(bool shown) {
    m_shown = shown;
    place();
}

bool Overhang::isShown() const {
    return m_drawing && m_drawing->isVisible();
}

void Overhang::watch(QWidget *host) {
    QList<QPointer<QWidget>> chain;
    for (QWidget *w = m_control->parentWidget(); w && w != host; w = w->parentWidget())
        chain.append(w);
    // place() runs on every move, so the filters are left alone while the chain is the same.
    if (chain == m_watched)
        return;
    for (const QPointer<QWidget> &w : std::as_const(m_watched)) {
        if (w)
            w->removeEventFilter(this);
    }
    m_watched = chain;
    for (const QPointer<QWidget> &w : std::as_const(m_watched))
        w->installEventFilter(this);
}

void Overhang::place() {
    if (!m_drawing)
        return;
    QWidget *parent = m_control->parentWidget();
    if (!m_shown || !parent || !m_control->isVisible()) {
        m_drawing->hide();
        return;
    }
    // The nearest ancestor whose rectangle holds the whole drawing; else the window.
    QWidget *host = parent;
    // In a parent 100 wide, a drawing mapped to x 6 and 108 wide would end at 114, so the search
    // climbs one level.
    while (!host->isWindow() && host->parentWidget() &&
           !host->rect().contains(QRect(m_control->mapTo(host, m_rect.topLeft()), m_rect.size())))
        host = host->parentWidget();
    watch(host);
    if (m_drawing->parentWidget() != host)
        m_drawing->setParent(host);
    m_drawing->setGeometry(QRect(m_control->mapTo(host, m_rect.topLeft()), m_rect.size()));
    if (m_stacking == Stacking::Above)
        m_drawing->raise();
    else
        m_drawing->lower();
    m_drawing->show();
    m_drawing->update();
}

bool Overhang::eventFilter(QObject *watched, QEvent *event) {
    if (m_shown) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange: place(); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmora
