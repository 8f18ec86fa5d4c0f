/*
 * Brings in a stage of a QStackedWidget with one animation running from 0 to 1, which sets the new
 * stage's opacity and top margin and fades a picture of the old stage laid over the stack. show()
 * grabs the picture, clears what an earlier entrance left, switches the page and starts the
 * animation. reset() ends an entrance, whether it finished, was interrupted or never ran.
 */
#include "ui/stageentrance.h"

#include "ui/animation.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPixmap>
#include <QStackedWidget>
#include <QVariantAnimation>

namespace velmora {

namespace {

// A still of the stage going out, drawn fading over the stack.
class LeavingStage : public QWidget {
public:
    LeavingStage(QPixmap picture, QWidget *over) : QWidget(over), m_picture(std::move(picture)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(over->rect());
    }

    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity) {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    qreal m_opacity = 1;
};

} // namespace

StageEntrance::StageEntrance(QStackedWidget *stages)
    : QObject(stages), m_stages(stages), m_animation(new QVariantAnimation(this)) {
    // At 0.25, the new stage has opacity 0.25 and a top margin of qRound(4 * 0.75) = 3, and the
    // picture has opacity 0.75.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        QWidget *view = m_stages->currentWidget();
        const qreal shown = value.toReal();
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect()))
            effect->setOpacity(shown);
        view->setContentsMargins(0, qRound(kRise * (1 - shown)), 0, 0);
        if (m_leaving)
            static_cast<LeavingStage *>(m_leaving.data())->setOpacity(1 - shown);
    });
    connect(m_animation, &QVariantAnimation::finished, this, &StageEntrance::reset);
}

// Setting a null effect deletes the installed one. Contents margins a stage set on itself are
// zeroed here too.
void StageEntrance::reset() {
    for (int i = 0; i < m_stages->count(); ++i) {
        m_stages->widget(i)->setGraphicsEffect(nullptr);
        m_stages->widget(i)->setContentsMargins(0, 0, 0, 0);
    }
    delete m_leaving;
}

bool StageEntrance::isRunning() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

qreal StageEntrance::leavingOpacity() const {
    return m_leaving ? static_cast<const LeavingStage *>(m_leaving.data())->opacity() : 0;
}

void StageEntrance::show(QWidget *view, bool animated) {
    QWidget *old = m_stages->currentWidget();
    if (old == view)
        return;
    m_animation->stop();
    const bool fades = animated && m_stages->isVisible();
    // The stage going out as it looks now, before it is hidden (one still coming in is taken
    // at its present fade).
    QPixmap picture;
    if (fades && old)
        picture = old->grab();
    // Stopping the animation short of its end emits no finished(), so an interrupted entrance is
    // cleared here, after the grab that needs its effect.
    reset();
    m_stages->setCurrentWidget(view);
    if (!fades)
        return;
    if (!picture.isNull()) {
        // A child of the stack but not one of its pages, so it never counts as a stage.
        auto *leaving = new LeavingStage(picture, m_stages);
        leaving->show();
        leaving->raise();
        m_leaving = leaving;
    }
    auto *effect = new QGraphicsOpacityEffect(view);
    // Set before the animation starts, so the stage is not painted opaque first.
    effect->setOpacity(0);
    view->setGraphicsEffect(effect);
    view->setContentsMargins(0, kRise, 0, 0);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    startReducibleAnimation(m_animation, Animation::gentle(), m_stages);
    // Reduce Motion: the end came at once.
    if (!isRunning())
        reset();
}

} // namespace velmora
