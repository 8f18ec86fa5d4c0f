/*
 * Keeps the checklist's finished steps in memory and writes them to the defaults as they change.
 * Steps arrive by two paths, found done through signal or marked by the user through markDone, and
 * both end in complete. The marked set records which ones can still be taken back. The stored flag
 * for a finished checklist is read only at construction, to decide whether it shows.
 */
#include "home/onboardingprogress.h"

#include "core/defaults.h"
#include "core/log.h"
#include "models/modelstore.h"

namespace velmora {

namespace {

OnboardingStepSet readSteps(const Defaults &defaults, const SettingKey<QStringList> &key) {
    OnboardingStepSet steps;
    for (const QString &raw : defaults.storedOrDefault(key)) {
        // A stored name that matches no step is dropped, and is gone from the defaults after the
        // next save.
        if (const std::optional<OnboardingStep> step = Onboarding::stepNamed(raw))
            steps.insert(*step);
    }
    return steps;
}

QStringList rawValues(const OnboardingStepSet &steps) {
    QStringList raw;
    for (OnboardingStep step : steps)
        raw.append(Onboarding::rawValue(step));
    return raw;
}

} // namespace

OnboardingProgress::OnboardingProgress(Defaults &defaults, bool supported, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_supported(supported) {
    // Has to come before the reads below, or this run would still start with the old steps.
    if (defaults.get(kOnboardingReset)) {
        defaults.reset(kOnboardingCompleted);
        defaults.reset(kOnboardingMarked);
        defaults.reset(kOnboardingFinished);
    }
    m_completed = readSteps(defaults, kOnboardingCompleted);
    m_marked = readSteps(defaults, kOnboardingMarked);
    m_visible = !defaults.storedOrDefault(kOnboardingFinished);
}

bool OnboardingProgress::supports(quint64 memoryBytes) {
    return ModelMemory::meetsRequirement(memoryBytes);
}

// Writes nothing to the defaults: a checklist hidden before all steps are done shows again at the
// next launch.
void OnboardingProgress::setVisible(bool visible) {
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit visibleChanged();
}

void OnboardingProgress::signal(const OnboardingStepSet &satisfied) {
    const bool first = !m_recordedThisLaunch;
    m_recordedThisLaunch = true;
    // A set holds a step once, so equal sizes mean that every step is satisfied. Both fields
    // change before the first signal, so a slot never sees a full checklist that still shows.
    if (first && m_visible && m_completed.empty() && satisfied.size() == kOnboardingSteps.size()) {
        m_completed = satisfied;
        m_visible = false;
        save();
        emit completedChanged();
        emit visibleChanged();
        Log::app().notice("Onboarding finished silently");
        return;
    }
    bool unmarked = false;
    for (OnboardingStep step : satisfied)
        unmarked = m_marked.erase(step) > 0 || unmarked;
    if (unmarked) {
        save();
        emit markedChanged();
    }
    for (OnboardingStep step : satisfied) {
        if (!m_completed.contains(step))
            complete(step, QStringLiteral("signal"));
    }
}

void OnboardingProgress::complete(OnboardingStep step, const QString &source) {
    m_completed.insert(step);
    emit completedChanged();
    save();
    Log::app().notice("Onboarding step %{public}s done (%{public}s)", {Onboarding::rawValue(step), source});
}

void OnboardingProgress::markDone(OnboardingStep step) {
    if (step == OnboardingStep::Download || m_completed.contains(step))
        return;
    // Marked before complete is called, because the save in there writes both sets.
    m_marked.insert(step);
    complete(step, QStringLiteral("marked"));
    emit markedChanged();
}

void OnboardingProgress::reopen(OnboardingStep step) {
    if (!m_marked.contains(step))
        return;
    m_marked.erase(step);
    m_completed.erase(step);
    save();
    emit markedChanged();
    emit completedChanged();
    Log::app().notice("Onboarding step %{public}s reopened", {Onboarding::rawValue(step)});
}

void OnboardingProgress::save() {
    m_defaults.set(kOnboardingCompleted, rawValues(m_completed));
    m_defaults.set(kOnboardingMarked, rawValues(m_marked));
    // Completing the last step stores the flag but leaves m_visible alone, so the full checklist
    // stays on screen until it is hidden or the app starts again.
    if (m_completed.size() == kOnboardingSteps.size())
        m_defaults.set(kOnboardingFinished, true);
}

} // namespace velmora
