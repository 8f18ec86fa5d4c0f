#pragma once

#include <QObject>

class QStackedWidget;
class QVariantAnimation;
class QWidget;

namespace velmora {

// Switches the stages of a pane the way a new stage comes in: it fades in while rising a few
// points into place (ease-out 0.22 s); the stage it replaces goes at once. Shown at once while
// the stack is off screen, when asked, or with Reduce Motion on. The fade draws through a
// pixmap, so it is dropped when the entrance ends and a streaming text is drawn directly again.
// Owned by the stack.
class StageEntrance : public QObject {
    Q_OBJECT
public:
    static constexpr int kRise = 4;

    explicit StageEntrance(QStackedWidget *stages);

    // Makes the view the current stage; nothing when it already is.
    void show(QWidget *view, bool animated = true);
    bool isRunning() const;
    QVariantAnimation *animation() const { return m_animation; }

private:
    void reset();

    QStackedWidget *m_stages;
    QVariantAnimation *m_animation;
};

} // namespace velmora
