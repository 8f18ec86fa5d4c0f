/*
 * Builds the set of real platform objects the services run on and picks the microphone: a sound
 * file when the launch setting names one, otherwise the real capture source. An unusable file
 * still yields a capture source, one without devices, and its problem is kept for captureProblem()
 * to turn into text.
 */
#include "app/appplatform.h"

#include "app/appsettings.h"
#include "app/soundfile.h"
#include "core/defaults.h"
#include "core/log.h"
#include "core/paths.h"
#include "platform/audiobackendloader.h"
#include "speech/signalcapturesource.h"

#include <QFileInfo>

namespace velmora {

namespace {
// Used both to open the file and to declare the signal's format, so the two rates agree.
constexpr int kSoundFileRate = 16000;
}

AppPlatform AppPlatform::system(const Defaults &defaults) {
    AppPlatform p;
    // The sound module beside the program, opened by the first of these to need it.
    const auto audio = std::make_shared<AudioBackendLoader>(Paths::helpersFolder());
    p.microphone = std::make_unique<LinuxMicrophoneAccess>();
    p.accessibility = std::make_unique<X11AccessibilityTrust>();
    p.settingsPanes = std::make_unique<DesktopSettingsPanes>();
    p.memoryPressure = std::make_unique<PsiMemoryPressure>();
    p.sessionEvents = std::make_unique<LogindSessionEvents>();
    p.systemLocale = std::make_unique<Locale1SystemLocale>();
    p.sleepInhibitor = std::make_unique<LogindSleepInhibitor>();
    p.shortcutRegistry = std::make_unique<X11GlobalShortcutRegistry>();
    p.keyTaps = std::make_unique<X11KeyEventTaps>();
    p.secureInput = std::make_unique<X11SecureInput>();
    p.floatingWindows = std::make_unique<X11FloatingWindows>();
    p.soundPlayer = std::make_unique<QtSoundPlayer>(audio);
    p.audioOutput = std::make_unique<PulseAudioOutputControl>();
    p.clipboard = std::make_unique<QtClipboard>();
    p.keyboardState = std::make_unique<X11KeyboardState>();
    p.keySender = std::make_unique<X11KeySender>();
    p.urlOpener = std::make_unique<DesktopUrlOpener>();
    // Built after urlOpener, which it dereferences; moving the struct later leaves the opener at
    // the same address.
    p.fileReveal = std::make_unique<DesktopFileReveal>(*p.urlOpener);
    // Each call makes a new player; the captured shared_ptr keeps the loader alive as long as this
    // function exists.
    p.audioPlayback = [audio] { return std::make_unique<FfmpegAudioPlayback>(audio); };
    p.desktopAppearance = std::make_unique<PortalDesktopAppearance>();
    p.keyCapture = std::make_unique<X11KeyCapture>();

    if (const QString file = defaults.get(kMicrophoneFile); !file.isEmpty())
        p.useMicrophoneFile(file);
    // Still empty only when no file was named, as useMicrophoneFile() sets a source even on
    // failure.
    if (!p.captureSource)
        p.captureSource = std::make_unique<QtSpeechCaptureSource>(audio);
    return p;
}

void AppPlatform::useMicrophoneFile(const QString &file) {
    SoundFileProblem problem = SoundFileProblem::NotSound;
    std::unique_ptr<SoundFile> sound = SoundFile::open(file, kSoundFileRate, &problem);
    auto source = std::make_unique<SignalCaptureSource>();
    microphoneFile = file;
    if (sound) {
        const SpeechDevice device{QStringLiteral("soundFile"), QFileInfo(file).fileName()};
        source->setDevices({device}, device.id);
        source->setSignal(SpeechAudioFormat{kSoundFileRate, 1, SpeechSampleFormat::Float32, true}, std::move(sound));
        // At 16000 samples a second, 20 ms is 320 samples.
        source->setLiveInterval(std::chrono::milliseconds(20));
        // Clears what an earlier failed call left, or captureProblem() would go on reporting it.
        microphoneFileProblem.reset();
    } else {
        // Not the real microphone in its place: the user asked for this file, and a recording
        // says why it can't be used.
        Log::app().error("Sound file cannot be played as the microphone: %{public}s (%{public}s)",
                         {file, QString::fromLatin1(soundFileProblemLog(problem))});
        microphoneFileProblem = problem;
    }
    // Destroys the previous source, so this has to happen before AppServices hands out pointers to
    // it.
    captureSource = std::move(source);
}

// Empty both when no file was given and when the file opened well.
std::optional<QString> AppPlatform::captureProblem() const {
    if (!microphoneFileProblem)
        return std::nullopt;
    return soundFileProblemText(microphoneFile, *microphoneFileProblem);
}

} // namespace velmora
