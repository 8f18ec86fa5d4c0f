#pragma once

#include "home/onboardingservices.h"
#include "home/onboardingstep.h"

#include <QWidget>

#include <optional>

class QVariantAnimation;
class QVBoxLayout;

namespace velmora {

class OnboardingStepRow;
class StyledLabel;

// The "Get started" card under the quick-start box: the heading with the count of steps done,
// then the memory note on a machine the models cannot run on, "You're all set." once every
// step is done, or the five numbered steps. Nothing at all once the checklist is hidden.
class HomeOnboarding : public QWidget {
    Q_OBJECT
public:
    explicit HomeOnboarding(OnboardingServices services, QWidget *parent = nullptr);

    // The memory note's text for a machine with this much memory.
    static QString memoryNote(quint64 memoryBytes);

    StyledLabel *heading() const { return m_heading; }
    StyledLabel *count() const { return m_count; }
    // The body's one text: the memory note or "You're all set."; none while it shows the steps.
    StyledLabel *message() const { return m_message; }
    QList<OnboardingStepRow *> rows() const { return m_rows; }
    // The framed body, and what moves it when the completed steps change: its height follows
    // the new content while that fades in (ease-in-out 0.2 s; at once with Reduce Motion).
    QWidget *card() const { return m_card; }
    QVariantAnimation *changeAnimation() const { return m_change; }

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void refresh();
    void rebuild();
    void buildBody();
    void queueRebuild();
    QString signature() const;
    int naturalCardHeight() const;
    void showChange(qreal progress);

    OnboardingServices m_services;
    StyledLabel *m_heading;
    StyledLabel *m_count;
    QWidget *m_card;
    QWidget *m_content;
    QVBoxLayout *m_body;
    QVariantAnimation *m_change;
    int m_changeFrom = 0;
    std::optional<OnboardingStepSet> m_builtCompleted;
    StyledLabel *m_message = nullptr;
    QList<OnboardingStepRow *> m_rows;
    QString m_built;
    bool m_globeHasAction = false;
    bool m_rebuildQueued = false;
};

} // namespace velmora
