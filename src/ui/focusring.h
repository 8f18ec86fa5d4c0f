#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QPainter;

namespace velmora {

// The kit's keyboard focus ring for controls that paint themselves: a band of LineFocus 3 px wide
// just outside the control's shape (a rounded rectangle), drawn by paint() as the text fields
// and panes draw theirs. It shows while the control has a focus that came by keyboard (Tab, Shift+Tab, a
// shortcut), as the desktop's own styles do; focus given by a click or by the program shows none. The band
// lies outside the control, so the ring is drawn over the nearest ancestor with room for it (a
// control at a row's edge keeps its whole ring): the control's size and layout stay as they are.
class Overhang;

class FocusRing : public QObject {
    Q_OBJECT
public:
    // Gives control a ring (the ring belongs to the control); radius is that of its shape, or
    // kCapsule for a shape rounded by half its height (a pill, a switch, a circle).
    static FocusRing *attach(QWidget *control, qreal radius);
    // The control's ring, if it has one.
    static FocusRing *of(const QWidget *control);
    ~FocusRing() override;

    // Text fields show their ring for any focus, a click's included; other controls only for
    // the keyboard's.
    enum class Shows { KeyboardFocus, AnyFocus };
    void setShows(Shows shows);

    void setRadius(qreal radius);
    qreal radius() const { return m_radius; }
    // The part of the control the ring goes around (control coordinates), for a control whose
    // focus stands for one of its parts, such as a list's current row; none: the whole control.
    void setArea(std::function<QRect()> area);
    // Follows the control or its area again (after the area moved).
    void place();

    // Whether the ring is on screen now.
    bool isShown() const;
    // The drawn ring, over the control's parent or an ancestor with room for it.
    QWidget *ringWidget() const;

    static constexpr int kBand = 3;
    static constexpr qreal kCapsule = -1;

    // Draws the ring around shape, a rounded rectangle of radius: a band of kBand px in color
    // just outside it. The painter's state is left as it was.
    static void paint(QPainter &painter, const QRectF &shape, qreal radius, const QColor &color);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FocusRing(QWidget *control, qreal radius);
    bool wanted() const;

    QWidget *m_control;
    qreal m_radius;
    std::function<QRect()> m_area;
    // The focus last came by Tab, Shift+Tab or a shortcut.
    bool m_byKeyboard = false;
    Shows m_shows = Shows::KeyboardFocus;
    Overhang *m_overhang;
};

} // namespace velmora
