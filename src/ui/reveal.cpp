/*
 * Drives one progress value from 0 to 1 and draws it on a widget as opacity and maximum height.
 * setShown() picks the end value and starts the animation; each value it delivers goes through
 * apply(), which settles the widget at the end value.
 */
#include "ui/reveal.h"

#include "ui/animation.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

namespace velmora {

Reveal::Reveal(QWidget *widget, Animation timing)
    : QObject(widget), m_widget(widget), m_timing(timing), m_animation(new QVariantAnimation(this)) {
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { apply(value.toReal()); });
}

bool Reveal::isRunning() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

void Reveal::setShown(bool shown, bool animated) {
    if (m_set && shown == m_shown)
        return;
    const bool first = !m_set || !animated;
    m_set = true;
    m_shown = shown;
    m_animation->stop();
    // Starting from the drawn progress keeps a reversal smooth: a hide asked for at 0.6 runs from
    // 0.6 to 0.
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(shown ? 1.0 : 0.0);
    startReducibleAnimation(m_animation, first ? std::nullopt : std::optional(m_timing), m_widget);
}

void Reveal::apply(qreal progress) {
    m_progress = progress;
    // The first frame of a run may deliver its start value: only the end settles.
    const bool settled = progress == m_animation->endValue().toReal();
    if (settled) {
        // At rest the widget lays out and draws as it would without us.
        m_widget->setMaximumHeight(QWIDGETSIZE_MAX);
        if (m_effect) {
            // The pointer must be cleared too, or the next run would use the deleted effect.
            m_widget->setGraphicsEffect(nullptr); // deletes it
            m_effect = nullptr;
        }
        m_widget->setVisible(progress >= 1.0);
        return;
    }
    if (!m_effect) {
        m_effect = new QGraphicsOpacityEffect(m_widget);
        m_widget->setGraphicsEffect(m_effect);
    }
    m_effect->setOpacity(progress);
    // With a size hint 80 px high, progress 0.25 leaves 20 px.
    m_widget->setMaximumHeight(int(std::lround(progress * m_widget->sizeHint().height())));
    m_widget->setVisible(true);
}

} // namespace velmora
