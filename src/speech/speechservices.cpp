/*
 * Wires the speech objects together. The constructor makes the capture and the helper, hands their
 * raw pointers to the recorder and answers most of the recorder's questions with lambdas that read
 * the settings, grants or model store at each call, so a changed setting counts without rebuilding
 * anything. Those lambdas hold plain pointers to the parts, which therefore have to outlive the
 * recorder. In the other direction, one signal carries a model load failure back to the store.
 */
#include "speech/speechservices.h"

#include "models/localmodels.h"
#include "speech/builtinspeechengine.h"
#include "speech/speechcapture.h"
#include "speech/speechhelperclient.h"
#include "speech/speechpermissions.h"
#include "speech/speechpreferences.h"

#include <QDir>

namespace velmora {

SpeechServices::SpeechServices(Parts parts)
    : m_capture(std::make_unique<SpeechCapture>(SpeechCapture::defaultDirectory(), SpeechCapture::memoryDirectory(),
                                                *parts.captureSource)),
      m_helper(std::make_unique<SpeechHelperClient>(parts.helperPath, parts.requestTimeout)),
      m_builtIn(BuiltInSpeechEngine::isProgram(parts.helperPath)) {
    LocalModels *models = parts.models;
    SpeechPreferences *preferences = parts.preferences;
    SpeechPermissions *permissions = parts.permissions;
    SpeechRecorder::Dependencies recorder;
    recorder.capture = m_capture.get();
    recorder.helper = m_helper.get();
    recorder.sounds = parts.sounds;
    recorder.muter = parts.muter;
    recorder.readyModel = [permissions, models](bool requiresAccessibility) -> std::optional<QString> {
        permissions->refresh();
        if (permissions->microphone() != SpeechPermissions::MicrophoneStatus::Authorized ||
            (requiresAccessibility && !permissions->accessibility()))
            return std::nullopt;
        // A missing list and an empty one both mean not ready; the check also keeps first() off an
        // empty list.
        const std::optional<QStringList> files = models->speech().readyFileURLs();
        if (!files || files->isEmpty())
            return std::nullopt;
        return files->first();
    };
    // Reads m_builtIn, which the initializer list has already set. For another engine this stays
    // an unset function, which the recorder answers as an empty list.
    recorder.heardLanguages = heardLanguages();
    recorder.captureProblem = parts.captureProblem;
    recorder.soundsEnabled = [preferences] { return preferences->soundsEnabled(); };
    recorder.muteEnabled = [preferences] { return preferences->muteOutputEnabled(); };
    recorder.snapshot = [preferences] {
        return SpeechPreferenceSnapshot{preferences->languageCode(), preferences->selectedDeviceID()};
    };
    recorder.unloadSeconds = [preferences] { return unloadSeconds(preferences->unloadInterval()); };
    recorder.modelPackage = [models]() -> std::optional<QString> {
        const auto &system = models->speech().systemModel();
        if (!system || system->package.isEmpty())
            return std::nullopt;
        return system->package;
    };
    recorder.modelFolder = [models]() -> std::optional<QString> {
        const auto &system = models->speech().systemModel();
        if (!system || !system->folderNamed)
            return std::nullopt;
        return QDir::toNativeSeparators(system->folder);
    };
    m_recorder = std::make_unique<SpeechRecorder>(std::move(recorder));
    // A model the engine cannot load is no longer offered as ready (Settings says what to do).
    QObject::connect(m_recorder.get(), &SpeechRecorder::modelLoadFailed, models, [models](const QString &modelPath) {
        // Only a failure of the store's current first file counts, so a late failure of a replaced
        // model leaves the new one alone. value(0) gives an empty string when the store lists no
        // files.
        if (models->speech().fileURLs().value(0) == modelPath)
            models->speech().reportLoadFailure();
    });
}

// Members are destroyed in reverse order of declaration, so the recorder goes before the helper
// and capture it points to.
SpeechServices::~SpeechServices() = default;

std::function<QStringList()> SpeechServices::heardLanguages() const {
    if (m_builtIn)
        return [] { return BuiltInSpeechEngine::languages(); };
    return {};
}

QStringList SpeechServices::languagesHeardBy(const QString &helperPath) {
    // The built-in engine hears English only; another engine is trusted with every language.
    return BuiltInSpeechEngine::isProgram(helperPath) ? BuiltInSpeechEngine::languages() : QStringList();
}

} // namespace velmora
