/*
 * Keeps a band just outside a control on screen while the control's focus calls for it. An event
 * filter on the control records how the focus came and runs place() on focus, geometry, visibility
 * and parent changes; place() asks wanted(), then hides the Overhang or gives it the control's
 * area grown by the band. RingBand, the widget handed to the Overhang, reads the radius from the
 * ring at each paint.
 */
#include "ui/focusring.h"

#include "ui/environment.h"
#include "ui/overhang.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>

namespace velmora {

namespace {

// The band itself: no focus, no mouse, only paint.
class RingBand : public QWidget {
public:
    explicit RingBand(const FocusRing *ring) : m_ring(ring) { setAttribute(Qt::WA_NoSystemBackground); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int band = FocusRing::kBand;
        // A negative radius means half the shape's height. The widget is larger than the shape by
        // the band on both sides: at height 46 the shape is 40 high and the radius 20.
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
    // A pen is centred on its path. Moving the path out by 1.5 makes the 3 px stroke run from the
    // shape's edge to 3 px outside it, and the radius grows by the same 1.5 to keep the corners
    // concentric.
    const qreal half = kBand / 2.0;
    painter.setPen(QPen(color, kBand));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape.adjusted(-half, -half, half, half), radius + half, radius + half);
    painter.restore();
}

FocusRing::FocusRing(QWidget *control, qreal radius)
    : QObject(control), m_control(control), m_radius(radius),
      m_overhang(new Overhang(control, new RingBand(this), Overhang::Stacking::Above)) {
    // of() finds the ring by this name among the control's direct children, which is how attach()
    // avoids making a second one.
    setObjectName(QStringLiteral("focusRing"));
    control->installEventFilter(this);
}

FocusRing::~FocusRing() {
    delete m_overhang;
}

QWidget *FocusRing::ringWidget() const {
    return m_overhang->drawing();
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
    if (ringWidget())
        ringWidget()->update();
}

void FocusRing::setArea(std::function<QRect()> area) {
    m_area = std::move(area);
    place();
}

void FocusRing::setShows(Shows shows) {
    m_shows = shows;
    place();
}

// m_byKeyboard keeps its value after the focus leaves, so hasFocus() has to be checked as well.
bool FocusRing::wanted() const {
    return (m_byKeyboard || m_shows == Shows::AnyFocus) && m_control->hasFocus() && m_control->isVisible();
}

bool FocusRing::isShown() const {
    return m_overhang->isShown();
}

void FocusRing::place() {
    if (!wanted()) {
        m_overhang->setShown(false);
        return;
    }
    const QRect area = m_area ? m_area() : m_control->rect();
    // The rectangle is set before showing, so the band appears in place. A 100 x 40 control gives
    // (-3, -3) with size 106 x 46.
    m_overhang->setRect(area.adjusted(-kBand, -kBand, kBand, kBand));
    m_overhang->setShown(true);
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
