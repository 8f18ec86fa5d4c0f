#include "ui/stageentrance.h"

#include "ui/animation.h"

#include <QGraphicsOpacityEffect>
#include <QStackedWidget>
#include <QVariantAnimation>

namespace velmora {

StageEntrance::StageEntrance(QStackedWidget *stages)
    : QObject(stages), m_stages(stages), m_animation(new QVariantAnimation(this)) {
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        QWidget *view = m_stages->currentWidget();
        const qreal shown = value.toReal();
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect()))
            effect->setOpacity(shown);
        view->setContentsMargins(0, qRound(kRise * (1 - shown)), 0, 0);
    });
    connect(m_animation, &QVariantAnimation::finished, this, &StageEntrance::reset);
}

void StageEntrance::reset() {
    for (int i = 0; i < m_stages->count(); ++i) {
        m_stages->widget(i)->setGraphicsEffect(nullptr);
        m_stages->widget(i)->setContentsMargins(0, 0, 0, 0);
    }
}

bool StageEntrance::isRunning() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

void StageEntrance::show(QWidget *view, bool animated) {
    if (m_stages->currentWidget() == view)
        return;
    m_animation->stop();
    reset();
    m_stages->setCurrentWidget(view);
    if (!animated || !m_stages->isVisible())
        return;
    auto *effect = new QGraphicsOpacityEffect(view);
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
