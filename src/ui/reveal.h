#pragma once

#include "ui/animation.h"

#include <QObject>

class QGraphicsOpacityEffect;
class QVariantAnimation;
class QWidget;

namespace velmora {

// Shows and hides a widget the way inserted and removed content moves: it fades while its height
// opens or closes, so what stands below slides instead of jumping (ease-in-out 0.2 s unless told
// otherwise). At once when Reduce Motion is on, and for the first state set. Owned by the widget
// it reveals.
class Reveal : public QObject {
    Q_OBJECT
public:
    explicit Reveal(QWidget *widget, Animation timing = Animation::standard());

    // Towards shown or hidden; the first call, or one not animated, only sets the state.
    void setShown(bool shown, bool animated = true);
    bool isShown() const { return m_shown; }
    // Between 0 (hidden) and 1 (shown), as the widget is drawn now.
    qreal progress() const { return m_progress; }
    bool isRunning() const;
    QVariantAnimation *animation() const { return m_animation; }

private:
    void apply(qreal progress);

    QWidget *m_widget;
    Animation m_timing;
    QVariantAnimation *m_animation;
    QGraphicsOpacityEffect *m_effect = nullptr;
    bool m_shown = false;
    bool m_set = false;
    qreal m_progress = 0;
};

} // namespace velmora
