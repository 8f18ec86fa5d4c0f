/*
 * Builds a complete set of platform services out of in-memory fakes, so that the application can
 * be assembled without the real ones. Most fakes keep the state they are constructed with; the
 * microphone, accessibility and sound player fakes are adjusted first, then moved into the result.
 * Audio playback is supplied as a function that makes a new player at each call, not as one ready
 * object.
 */
#include "app/fakeappplatform.h"

#include "platform/fakeaccessibilitytrust.h"
#include "platform/fakeaudiooutputcontrol.h"
#include "platform/fakeaudioplayback.h"
#include "platform/fakeclipboard.h"
#include "platform/fakedesktopappearance.h"
#include "platform/fakefilereveal.h"
#include "platform/fakefloatingwindows.h"
#include "platform/fakeglobalshortcutregistry.h"
#include "platform/fakekeyboardstate.h"
#include "platform/fakekeycapture.h"
#include "platform/fakekeyeventtaps.h"
#include "platform/fakekeysender.h"
#include "platform/fakememorypressure.h"
#include "platform/fakemicrophoneaccess.h"
#include "platform/fakesecureinput.h"
#include "platform/fakesessionevents.h"
#include "platform/fakesettingspanes.h"
#include "platform/fakesleepinhibitor.h"
#include "platform/fakesoundplayer.h"
#include "platform/fakesystemlocale.h"
#include "platform/fakeurlopener.h"
#include "speech/fakecapturesource.h"

namespace velmora {

// Each call makes new fakes, so state changed through one result does not reach another. A caller
// may replace a member before passing the result on, as the History screenshots do with
// audioPlayback.
AppPlatform fakeAppPlatform() {
    AppPlatform p;
    auto microphone = std::make_unique<FakeMicrophoneAccess>();
    // Set before the move below, which leaves the local pointer null.
    microphone->current = MicrophoneAccess::Status::Authorized;
    p.microphone = std::move(microphone);
    auto trust = std::make_unique<FakeAccessibilityTrust>();
    trust->trusted = true;
    p.accessibility = std::move(trust);
    // No fake here is given another one, so the order of these assignments carries no meaning.
    p.settingsPanes = std::make_unique<FakeSettingsPanes>();
    p.captureSource = std::make_unique<FakeCaptureSource>();
    p.memoryPressure = std::make_unique<FakeMemoryPressure>();
    p.sessionEvents = std::make_unique<FakeSessionEvents>();
    p.systemLocale = std::make_unique<FakeSystemLocale>();
    p.sleepInhibitor = std::make_unique<FakeSleepInhibitor>();
    p.shortcutRegistry = std::make_unique<FakeGlobalShortcutRegistry>();
    p.keyTaps = std::make_unique<FakeKeyEventTaps>();
    p.secureInput = std::make_unique<FakeSecureInput>();
    p.floatingWindows = std::make_unique<FakeFloatingWindows>();
    auto player = std::make_unique<FakeSoundPlayer>();
    // Turned off explicitly, in contrast to the two permissions granted above.
    player->available = false;
    p.soundPlayer = std::move(player);
    p.audioOutput = std::make_unique<FakeAudioOutputControl>();
    p.clipboard = std::make_unique<FakeClipboard>();
    p.keyboardState = std::make_unique<FakeKeyboardState>();
    p.keySender = std::make_unique<FakeKeySender>();
    p.desktopAppearance = std::make_unique<FakeDesktopAppearance>();
    p.keyCapture = std::make_unique<FakeKeyCapture>();
    p.urlOpener = std::make_unique<FakeUrlOpener>();
    p.fileReveal = std::make_unique<FakeFileReveal>();
    // Every recording fails to open: the sections show their header alone.
    p.audioPlayback = [] { return std::make_unique<FakeAudioPlayback>(); };
    return p;
}

} // namespace velmora
