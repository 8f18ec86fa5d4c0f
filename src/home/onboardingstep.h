#pragma once

// The five steps of the "Get started" checklist, their words, and what keeps a step from being
// done yet.

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <set>

namespace velmora {

class GlobalShortcutRegistry;
class LocalModels;
class SpeechPermissions;
class SpeechShortcuts;

// Gives the enumerators their stored and logged names (core/enumname.h).
struct OnboardingStepNames {
    Q_GADGET
public:
    enum class OnboardingStep { Download, Access, Dictate, TryTool, SaveNote };
    Q_ENUM(OnboardingStep)
};
using OnboardingStep = OnboardingStepNames::OnboardingStep;

// Every ordered list of steps (stored arrays, rows) follows this order.
inline constexpr std::array<OnboardingStep, 5> kOnboardingSteps{OnboardingStep::Download, OnboardingStep::Access,
                                                                OnboardingStep::Dictate, OnboardingStep::TryTool,
                                                                OnboardingStep::SaveNote};

using OnboardingStepSet = std::set<OnboardingStep>;

// What the steps' conditions read of the model stores and the permissions.
struct OnboardingConditions {
    bool speechReady = false;
    bool textReady = false;
    bool accessGranted = false;

    static OnboardingConditions of(const LocalModels &models, const SpeechPermissions &permissions);
};

namespace Onboarding {

// The stored name: "download", "access", "dictate", "tryTool", "saveNote".
QString rawValue(OnboardingStep step);
std::optional<OnboardingStep> stepNamed(const QString &raw);

QString title(OnboardingStep step);
// size: the download size as file-size text; key: the dictation key, when one is set.
QString detail(OnboardingStep step, const QString &size, const std::optional<QString> &key);
// The dictation step's detail with the languages the speech engine hears (names, in the
// interface language) after it.
QString withHeardLanguages(const QString &detail, const QStringList &languages, const QLocale &locale);
// Why the step cannot be done now; none when it can.
std::optional<QString> blockedReason(OnboardingStep step, const OnboardingConditions &conditions);
// Right Ctrl (the fn key) while it toggles, else the chord as the registry shows it, else none.
std::optional<QString> dictationKeyLabel(const SpeechShortcuts &shortcuts, const GlobalShortcutRegistry &registry);
// The stores still to fetch (failed, unavailable, canceled), or both when none is.
qint64 downloadSize(const LocalModels &models);

} // namespace Onboarding

} // namespace velmora
