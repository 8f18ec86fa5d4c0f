/*
 * Holds the words and rules of the checklist steps as functions without state of their own.
 * OnboardingConditions::of reduces the model stores and permissions to three flags, and
 * blockedReason turns a step and those flags into a sentence or none. Texts are translated at each
 * call, so a caller that keeps one must ask again after the interface language changes.
 */
#include "home/onboardingstep.h"

#include "core/enumname.h"
#include "dictation/speechshortcuts.h"
#include "models/localmodels.h"
#include "platform/globalshortcutregistry.h"
#include "speech/speechpermissions.h"

#include <QCoreApplication>

namespace velmora {

OnboardingConditions OnboardingConditions::of(const LocalModels &models, const SpeechPermissions &permissions) {
    using Kind = ModelStore::State::Kind;
    // The values fill the struct in its declaration order: speech, text, access. Access needs both
    // grants, so an authorized microphone with Accessibility still off gives false.
    return {models.speech().state().kind == Kind::Ready, models.text().state().kind == Kind::Ready,
            permissions.microphone() == SpeechPermissions::MicrophoneStatus::Authorized && permissions.accessibility()};
}

namespace Onboarding {

// The name comes from the enumerator itself, so renaming an enumerator also changes the name that
// is stored.
QString rawValue(OnboardingStep step) {
    return enumName(step);
}

std::optional<OnboardingStep> stepNamed(const QString &raw) {
    return enumFromName<OnboardingStep>(raw);
}

QString title(OnboardingStep step) {
    switch (step) {
    case OnboardingStep::Download:
        return QCoreApplication::translate("Onboarding", "Download the AI models", "Get started step title");
    case OnboardingStep::Access:
        return QCoreApplication::translate("Onboarding", "Allow access",
                                           "Get started step title: microphone and Accessibility");
    case OnboardingStep::Dictate:
        return QCoreApplication::translate("Onboarding", "Dictate anywhere", "Get started step title");
    case OnboardingStep::TryTool:
        return QCoreApplication::translate("Onboarding", "Try a tool", "Get started step title");
    case OnboardingStep::SaveNote:
        return QCoreApplication::translate("Onboarding", "Save a note", "Get started step title");
    }
    return {};
}

// Only the download step uses size and only the dictation step uses key; the others ignore both.
QString detail(OnboardingStep step, const QString &size, const std::optional<QString> &key) {
    switch (step) {
    case OnboardingStep::Download:
        return QCoreApplication::translate(
                   "Onboarding", "About %1. It downloads in the background, so keep Velmora open until it's done.",
                   "Get started download step; placeholder is the download size")
            .arg(size);
    case OnboardingStep::Access:
        return QCoreApplication::translate("Onboarding", "Dictation needs to hear you and type for you.",
                                           "Get started permissions step");
    case OnboardingStep::Dictate:
        // One arg call fills both places of %1, so the key "Right Ctrl" gives "press Right Ctrl,
        // speak, then press Right Ctrl again".
        if (key) {
            return QCoreApplication::translate(
                       "Onboarding",
                       "Click in the Quick start box above, press %1, speak, then press %1 again. This works in any "
                       "app.",
                       "Get started dictation step; placeholder is the dictation key, such as fn")
                .arg(*key);
        }
        return QCoreApplication::translate(
            "Onboarding", "Set a dictation shortcut, then press it in any app to start and stop dictating.",
            "Get started dictation step when no shortcut is set");
    case OnboardingStep::TryTool:
        return QCoreApplication::translate(
            "Onboarding", "Type or paste text in Quick start, then choose Translate, Summarize, or Proofread.",
            "Get started tool step");
    case OnboardingStep::SaveNote:
        return QCoreApplication::translate("Onboarding", "Write something in Quick start, then choose Save Note.",
                                           "Get started note step");
    }
    return {};
}

QString withHeardLanguages(const QString &detail, const QStringList &languages, const QLocale &locale) {
    if (languages.isEmpty())
        return detail;
    // The locale joins the names in its own way: in English, two names become "English and
    // French".
    const QString heard =
        QCoreApplication::translate("Onboarding", "The speech engine on this computer understands %1 only.",
                                    "Get started dictation step; placeholder is the list of languages the speech "
                                    "engine hears, such as English")
            .arg(locale.createSeparatedList(languages));
    // Both texts go in through one arg call, so a percent marker that happens to stand in the
    // detail is not taken for a placeholder.
    return QCoreApplication::translate("Onboarding", "%1 %2",
                                       "Two sentences of a Get started step's text, one after the other")
        .arg(detail, heard);
}

std::optional<QString> blockedReason(OnboardingStep step, const OnboardingConditions &conditions) {
    const auto afterDownload = [] {
        return QCoreApplication::translate("Onboarding", "Available after the download.",
                                           "Get started: a step that needs the AI models first");
    };
    switch (step) {
    // The order decides which reason shows: with neither the speech model nor access ready, the
    // download is named, and access only once the model is there. Trying a tool depends on the
    // text model alone.
    case OnboardingStep::Dictate:
        if (!conditions.speechReady)
            return afterDownload();
        if (!conditions.accessGranted) {
            return QCoreApplication::translate("Onboarding", "Available after you allow access.",
                                               "Get started: a step that needs microphone and Accessibility first");
        }
        return std::nullopt;
    case OnboardingStep::TryTool:
        if (!conditions.textReady)
            return afterDownload();
        return std::nullopt;
    case OnboardingStep::Download:
    case OnboardingStep::Access:
    case OnboardingStep::SaveNote: return std::nullopt;
    }
    return std::nullopt;
}

// Right Ctrl wins over a chord when both are set. With neither, the result is none, which makes
// detail choose the text about setting a shortcut.
std::optional<QString> dictationKeyLabel(const SpeechShortcuts &shortcuts, const GlobalShortcutRegistry &registry) {
    if (shortcuts.toggleUsesGlobe())
        return QCoreApplication::translate("Onboarding", "Right Ctrl",
                                           "The key that starts and stops dictation when tapped alone");
    if (shortcuts.toggleChord())
        return registry.displayText(*shortcuts.toggleChord());
    return std::nullopt;
}

qint64 downloadSize(const LocalModels &models) {
    const qint64 pending = models.pendingBytes();
    // With 300 MB of 1 GB pending the result is 300 MB; with nothing pending it is the whole 1 GB,
    // so the step's text still has a size to name.
    return pending > 0 ? pending : models.totalBytes();
}

} // namespace Onboarding

} // namespace velmora
