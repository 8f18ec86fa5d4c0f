#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace velmora {

// Places a drawing that reaches past a control's edges (a focus ring, a hover surface that bleeds
// past the control's layout frame) where nothing clips it: in the nearest ancestor of the control
// with room for it, above or below that ancestor's children, following the control as it or any
// widget between the two moves or resizes. Ancestors in between must not paint a background over
// a drawing placed below them.
class Overhang : public QObject {
    Q_OBJECT
public:
    enum class Stacking { Above, Below };

    // The drawing belongs to the overhang; rect says where it goes, in control coordinates.
    Overhang(QWidget *control, QWidget *drawing, Stacking stacking);
    ~Overhang() override;

    void setRect(const QRect &rect);
    // Shows the drawing (placed) or hides it.
    void setShown(bool shown);
    bool isShown() const;
    QWidget *drawing() const { return m_drawing; }
    // Places the drawing again, as after the control moved.
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QWidget *host);

    QWidget *m_control;
    QPointer<QWidget> m_drawing;
    Stacking m_stacking;
    QRect m_rect;
    bool m_shown = false;
    QList<QPointer<QWidget>> m_watched;
};

} // namespace velmora
