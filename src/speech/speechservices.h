#pragma once

// The program's speech pieces, built once: the capture, the speech helper and the one recorder,
// with what the recorder asks at each start (the grants, the ready model, the spoken languages
// the engine hears, the sounds, muting, the device, the model's package) answered from the
// speech settings, the grants and the speech model's store. A model the engine cannot load is
// reported to its store. Main thread only.

#include "speech/speechrecorder.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class LocalModels;
class SpeechCapture;
class SpeechCaptureSource;
class SpeechHelperClient;
class SpeechPermissions;
class SpeechPreferences;

class SpeechServices {
public:
    struct Parts {
        LocalModels *models = nullptr;
        SpeechPreferences *preferences = nullptr;
        SpeechPermissions *permissions = nullptr;
        SpeechCaptureSource *captureSource = nullptr;
        DictationSoundPlayer *sounds = nullptr;
        SystemAudioMuter *muter = nullptr;
        // The speech helper program and how long one of its requests may take.
        QString helperPath;
        std::chrono::seconds requestTimeout{120};
        // Why the microphone can't give sound (a named sound file that can't be played), if so.
        std::function<std::optional<QString>()> captureProblem;
    };

    explicit SpeechServices(Parts parts);
    ~SpeechServices();

    SpeechRecorder &recorder() const { return *m_recorder; }
    SpeechHelperClient &helper() const { return *m_helper; }
    // The spoken languages the engine hears; unset for an engine trusted with every language.
    std::function<QStringList()> heardLanguages() const;
    // The same for the helper program at helperPath, as a list: empty for every language.
    static QStringList languagesHeardBy(const QString &helperPath);

private:
    std::unique_ptr<SpeechCapture> m_capture;
    std::unique_ptr<SpeechHelperClient> m_helper;
    std::unique_ptr<SpeechRecorder> m_recorder;
    // The helper is the built-in engine, which hears English only.
    bool m_builtIn = false;
};

} // namespace velmora
