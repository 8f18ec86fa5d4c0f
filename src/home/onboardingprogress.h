#pragma once

#include "core/settingkey.h"
#include "home/onboardingstep.h"

#include <QObject>

namespace velmora {

class Defaults;

inline const SettingKey<QStringList> kOnboardingCompleted{QStringLiteral("onboarding.completedSteps"), {}};
inline const SettingKey<QStringList> kOnboardingMarked{QStringLiteral("onboarding.markedSteps"), {}};
inline const SettingKey<bool> kOnboardingFinished{QStringLiteral("onboarding.finished"), false};
// Set from outside (a launch argument): every launch starts the checklist afresh.
inline const SettingKey<bool> kOnboardingReset{QStringLiteral("onboardingReset"), false};

// The stored state of the "Get started" checklist: the steps done, those of them the user only
// marked as done, and whether the checklist still shows. One per run, built by the composition
// root; the signals report what they find done, the checklist marks, reopens and hides. Main
// thread only.
class OnboardingProgress : public QObject {
    Q_OBJECT
public:
    // supported: the machine has the memory the models need.
    OnboardingProgress(Defaults &defaults, bool supported, QObject *parent = nullptr);

    // Whether a machine with this much memory (the models' figure, "fakeMemoryGB" included) may
    // run the models. The models' own rounded rule, so a 16 GB machine whose kernel keeps half a
    // GiB is neither refused here nor told it has 16 GB while being refused.
    static bool supports(quint64 memoryBytes);

    const OnboardingStepSet &completed() const { return m_completed; }
    // Always a subset of completed().
    const OnboardingStepSet &marked() const { return m_marked; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    bool isSupported() const { return m_supported; }

    // The steps the signals find satisfied. The first report of a run that finds every step
    // satisfied with none done yet finishes the checklist without showing it.
    void signal(const OnboardingStepSet &satisfied);
    // source: "signal" or "marked".
    void complete(OnboardingStep step, const QString &source);
    // The download step is done only by the models becoming ready.
    void markDone(OnboardingStep step);
    // Only a marked step can be reopened; one found done stays done.
    void reopen(OnboardingStep step);

signals:
    void completedChanged();
    void markedChanged();
    void visibleChanged();

private:
    void save();

    Defaults &m_defaults;
    bool m_supported;
    OnboardingStepSet m_completed;
    OnboardingStepSet m_marked;
    bool m_visible = true;
    bool m_recordedThisLaunch = false;
};

} // namespace velmora
