#pragma once

#include <QObject>
#include <QPointer>

class QStackedWidget;
class QVariantAnimation;
class QWidget;

namespace velmora {

// Switches the stages of a pane the way a new stage comes in: it fades in while rising a few
// points into place (ease-out 0.22 s) while the stage it replaces fades out where it stood.
// Shown at once while the stack is off screen, when asked, or with Reduce Motion on. Both fades
// draw through pixmaps (the old stage as it last looked), so they are dropped when the entrance
// ends and a streaming text is drawn directly again. Owned by the stack.
class StageEntrance : public QObject {
    Q_OBJECT
public:
    static constexpr int kRise = 4;

    explicit StageEntrance(QStackedWidget *stages);

    // Makes the view the current stage; nothing when it already is.
    void show(QWidget *view, bool animated = true);
    bool isRunning() const;
    QVariantAnimation *animation() const { return m_animation; }
    // The picture of the stage going out, laid over the stack while it fades; none otherwise.
    QWidget *leaving() const { return m_leaving; }
    // How much of the stage going out still shows: 1 at the start, 0 at the end.
    qreal leavingOpacity() const;

private:
    void reset();

    QStackedWidget *m_stages;
    QVariantAnimation *m_animation;
    QPointer<QWidget> m_leaving;
};

} // namespace velmora
