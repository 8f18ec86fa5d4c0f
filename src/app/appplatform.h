#pragma once

#include "app/soundfile.h"
#include "platform/accessibilitytrust.h"
#include "platform/audiooutputcontrol.h"
#include "platform/audioplayback.h"
#include "platform/clipboard.h"
#include "platform/desktopappearance.h"
#include "platform/filereveal.h"
#include "platform/floatingwindows.h"
#include "platform/globalshortcutregistry.h"
#include "platform/keyboardstate.h"
#include "platform/keycapture.h"
#include "platform/keyeventtap.h"
#include "platform/keysender.h"
#include "platform/memorypressure.h"
#include "platform/microphoneaccess.h"
#include "platform/secureinput.h"
#include "platform/sessionevents.h"
#include "platform/settingspanes.h"
#include "platform/sleepinhibitor.h"
#include "platform/soundplayer.h"
#include "platform/systemlocale.h"
#include "platform/urlopener.h"
#include "speech/speechcapturesource.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class Defaults;

// The system as the program's services reach it: one object per platform layer. The program
// uses the real ones; tests put fakes in.
struct AppPlatform {
    std::unique_ptr<MicrophoneAccess> microphone;
    std::unique_ptr<AccessibilityTrust> accessibility;
    std::unique_ptr<SettingsPanes> settingsPanes;
    std::unique_ptr<SpeechCaptureSource> captureSource;
    std::unique_ptr<MemoryPressureSource> memoryPressure;
    std::unique_ptr<SessionEvents> sessionEvents;
    // The desktop's languages, which an interface following the system follows.
    std::unique_ptr<SystemLocale> systemLocale;
    std::unique_ptr<SleepInhibitor> sleepInhibitor;
    // Dictation's keys, cues, mute and paste.
    std::unique_ptr<GlobalShortcutRegistry> shortcutRegistry;
    std::unique_ptr<KeyEventTaps> keyTaps;
    std::unique_ptr<SecureInput> secureInput;
    std::unique_ptr<SoundPlayer> soundPlayer;
    std::unique_ptr<AudioOutputControl> audioOutput;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<KeyboardState> keyboardState;
    std::unique_ptr<KeySender> keySender;
    std::unique_ptr<UrlOpener> urlOpener;
    // History's kept recordings: shown in the file manager (through the URL opener, so after it)
    // and played, one player for each Recording section.
    std::unique_ptr<FileReveal> fileReveal;
    std::function<std::unique_ptr<AudioPlayback>()> audioPlayback;
    // The desktop's light or dark preference.
    std::unique_ptr<DesktopAppearance> desktopAppearance;
    std::unique_ptr<KeyCapture> keyCapture;
    // The dictation pill's window above every other.
    std::unique_ptr<FloatingWindows> floatingWindows;
    // The sound file played as the microphone, when one was given at launch.
    QString microphoneFile;
    // Why that file gives no samples; the microphone then has no device, and a recording says this.
    std::optional<SoundFileProblem> microphoneFileProblem;

    // The real layers; a "microphoneFile" launch setting replaces the microphone.
    static AppPlatform system(const Defaults &defaults);
    // Makes the sound file the microphone: its samples looped in real time, or, for a file that
    // gives none, a microphone without a device and the problem.
    void useMicrophoneFile(const QString &file);
    // What a recording says when the microphone can't record for a reason known at launch.
    std::optional<QString> captureProblem() const;
};

} // namespace velmora
