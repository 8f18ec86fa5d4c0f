#include "ui/focusring.h"

#include "ui/environment.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>

namespace velmora {

namespace {

// The band itself: no focus, no mouse, only paint.
class RingBand : public QWidget {
public:
    RingBand(QWidget *parent, const FocusRing *ring) : QWidget(parent), m_ring(ring) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int band = FocusRing::kBand;
        const qreal radius = m_ring->radius() < 0 ? (height() - 2 * band) / 2.0 : m_ring->radius();
        FocusRing::paint(painter, QRectF(rect()).adjusted(band, band, -band, -band), radius,
                         Environment::color(this, ColorName::LineFocus));
    }

private:
    const FocusRing *m_ring;
};

} // namespace

void FocusRing::paint(QPainter &painter, const QRectF &shape, qreal radius, const QColor &color) {
    painter.save();
    const qreal half = kBand / 2.0;
    painter.setPen(QPen(color, kBand));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape.adjusted(-half, -half, half, half), radius + half, radius + half);
    painter.restore();
}

FocusRing::FocusRing(QWidget *control, qreal radius) : QObject(control), m_control(control), m_radius(radius) {
    setObjectName(QStringLiteral("focusRing"));
    control->installEventFilter(this);
}

FocusRing::~FocusRing() {
    delete m_ring;
}

FocusRing *FocusRing::attach(QWidget *control, qreal radius) {
    if (FocusRing *ring = of(control)) {
        ring->setRadius(radius);
        return ring;
    }
    return new FocusRing(control, radius);
}

FocusRing *FocusRing::of(const QWidget *control) {
    return control ? control->findChild<FocusRing *>(QStringLiteral("focusRing"), Qt::FindDirectChildrenOnly) : nullptr;
}

void FocusRing::setRadius(qreal radius) {
    if (radius == m_radius)
        return;
    m_radius = radius;
    if (m_ring)
        m_ring->update();
}

void FocusRing::setArea(std::function<QRect()> area) {
    m_area = std::move(area);
    place();
}

bool FocusRing::wanted() const {
    return m_byKeyboard && m_control->hasFocus() && m_control->isVisible();
}

bool FocusRing::isShown() const {
    return m_ring && m_ring->isVisible();
}

void FocusRing::place() {
    QWidget *parent = m_control->parentWidget();
    if (!wanted() || !parent) {
        if (m_ring)
            m_ring->hide();
        return;
    }
    if (!m_ring || m_ring->parentWidget() != parent) {
        delete m_ring;
        m_ring = new RingBand(parent, this);
    }
    const QRect area = m_area ? m_area() : m_control->rect();
    const QRect inParent(m_control->mapTo(parent, area.topLeft()), area.size());
    m_ring->setGeometry(inParent.adjusted(-kBand, -kBand, kBand, kBand));
    m_ring->raise();
    m_ring->show();
    m_ring->update();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_control) {
        switch (event->type()) {
        case QEvent::FocusIn:
            switch (static_cast<QFocusEvent *>(event)->reason()) {
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::ShortcutFocusReason: m_byKeyboard = true; break;
            // The window coming back or a menu closing returns the focus as it was.
            case Qt::ActiveWindowFocusReason:
            case Qt::PopupFocusReason: break;
            default: m_byKeyboard = false; break;
            }
            place();
            break;
        case QEvent::FocusOut:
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
