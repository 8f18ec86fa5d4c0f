// The dictation keys over the platform's fakes: what is installed in each state, what each key
// asks for, and how taps the system switched off come back.

#include "dictation/dictationhotkeys.h"

#include "core/defaults.h"
#include "dictation/dictationsettings.h"
#include "dictation/speechshortcuts.h"
#include "platform/accessibilitytrust.h"
#include "platform/fakeaccessibilitytrust.h"
#include "platform/fakeglobalshortcutregistry.h"
#include "platform/fakekeyeventtaps.h"
#include "platform/fakesecureinput.h"
#include "platform/globalshortcutregistry.h"
#include "platform/keychord.h"
#include "platform/keyeventtap.h"
#include "platform/secureinput.h"
#include "support/testsupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;
using TapKind = KeyEventTaps::Kind;

namespace {

// Both chords hold the same modifiers and differ in the key code alone, so finding kCtrlAltD in
// the registry also proves that the cancel chord was not put there by mistake.
const KeyChord kCtrlAltD{0x02, KeyChord::kCommand | KeyChord::kOption};
const KeyChord kCtrlAltX{0x07, KeyChord::kCommand | KeyChord::kOption};

// The fakes and settings are plain members, while the object under test is built by make(). A test
// can therefore choose chords or refuse a tap before the keys exist, and change the fakes under
// them later.
class DictationHotkeysTest : public ::testing::Test {
protected:
    // Trust alone switches nothing on. The keys wait for setAccessibilityGranted(true), and trust
    // is looked at again when a tap is reported off or retried.
    void SetUp() override { trust.trusted = true; }

    // The 10 s defaults keep both delays out of the way of tests that are not about them; a test
    // that waits for one passes 50ms instead. The spies are attached after construction, so they
    // count what happens from then on.
    DictationHotkeys &make(std::chrono::nanoseconds escapeLinger = 10s, std::chrono::nanoseconds retry = 10s) {
        DictationHotkeys::Dependencies deps{&shortcuts, &registry, &taps, &secureInput, &trust};
        deps.escapeLinger = escapeLinger;
        deps.tapRetryDelay = retry;
        hotkeys = std::make_unique<DictationHotkeys>(deps);
        toggles = std::make_unique<QSignalSpy>(hotkeys.get(), &DictationHotkeys::toggleRequested);
        cancels = std::make_unique<QSignalSpy>(hotkeys.get(), &DictationHotkeys::cancelRequested);
        blocks = std::make_unique<QSignalSpy>(hotkeys.get(), &DictationHotkeys::blocked);
        return *hotkeys;
    }
    // Stores and sets both chords, then turns the fn key and Escape off, so that toggle and cancel
    // both come through the registry and neither needs an event tap.
    void useChords() {
        shortcuts.storeChord(kCtrlAltD, kToggleChord);
        shortcuts.setToggleChord(kCtrlAltD);
        shortcuts.setToggleUsesGlobe(false);
        shortcuts.storeChord(kCtrlAltX, kCancelChord);
        shortcuts.setCancelChord(kCtrlAltX);
        shortcuts.setCancelUsesEscape(false);
    }
    // Plays the system's notice that it switched a tap off. The reason matters: after a time-out
    // the taps are made again by themselves, after user input they stay away until retryTaps().
    void sendDisabled(TapKind kind, bool byUser) {
        KeyTapEvent event;
        event.type = byUser ? KeyTapEvent::Type::DisabledByUserInput : KeyTapEvent::Type::DisabledByTimeout;
        taps.send(kind, event);
    }

    // These come before hotkeys because members are destroyed in reverse order, and hotkeys holds
    // pointers to all of them but defaults, which shortcuts is built on.
    Defaults defaults{QString()};
    SpeechShortcuts shortcuts{defaults};
    FakeGlobalShortcutRegistry registry;
    FakeKeyEventTaps taps;
    FakeSecureInput secureInput;
    FakeAccessibilityTrust trust;
    std::unique_ptr<DictationHotkeys> hotkeys;
    // Declared after hotkeys, so the spies go before the object they listen to.
    std::unique_ptr<QSignalSpy> toggles, cancels, blocks;
};

TEST_F(DictationHotkeysTest, NothingWorksBeforeAccessibilityAndTheFnTapWorksAtOnceAfter) {
    DictationHotkeys &keys = make();
    EXPECT_FALSE(taps.isRunning(TapKind::Modifiers));
    EXPECT_FALSE(registry.isEnabled(DictationHotkeys::toggleName));
    // True although no tap runs yet: this tells whether a wanted tap was refused or suspended, not
    // whether one is running.
    EXPECT_TRUE(keys.nativeTapAvailable());

    keys.setAccessibilityGranted(true);
    EXPECT_TRUE(taps.isRunning(TapKind::Modifiers));
    EXPECT_FALSE(taps.isRunning(TapKind::Escape));
    // The registry's entry is enabled even when the fn key is in use; it just carries no chord.
    EXPECT_TRUE(registry.isEnabled(DictationHotkeys::toggleName));
    EXPECT_FALSE(registry.chord(DictationHotkeys::toggleName)) << "the fn key is used: no chord";
    taps.tapFn();
    // The tap's report is posted to the event loop, so the signal comes after tapFn() has returned
    // and has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return toggles->count() == 1; }));

    // Secure keyboard entry turns the same tap into "blocked".
    secureInput.enabled = true;
    taps.tapFn();
    ASSERT_TRUE(waitUntil([&] { return blocks->count() == 1; }));
    // The count is still that of the first tap: a blocked press emits blocked in place of
    // toggleRequested, not beside it.
    EXPECT_EQ(toggles->count(), 1);

    keys.setAccessibilityGranted(false);
    EXPECT_FALSE(taps.isRunning(TapKind::Modifiers));
    EXPECT_FALSE(registry.isEnabled(DictationHotkeys::toggleName));
}

TEST_F(DictationHotkeysTest, ChordsToggleAndCancelOnlyWhenTheyMay) {
    useChords();
    DictationHotkeys &keys = make();
    keys.setAccessibilityGranted(true);
    EXPECT_FALSE(taps.isRunning(TapKind::Modifiers)) << "a chord in place of the fn key";
    EXPECT_EQ(registry.chord(DictationHotkeys::toggleName), kCtrlAltD);

    // A registry press reaches the signal within the call, so the counts below are read without
    // waiting, unlike those after a tap.
    EXPECT_TRUE(registry.press(DictationHotkeys::toggleName));
    EXPECT_EQ(toggles->count(), 1);
    // The cancel chord works only during a run.
    EXPECT_FALSE(registry.press(DictationHotkeys::cancelName));
    keys.setOperationActive(true);
    EXPECT_FALSE(taps.isRunning(TapKind::Escape)) << "a chord in place of Escape";
    EXPECT_TRUE(registry.press(DictationHotkeys::cancelName));
    EXPECT_EQ(cancels->count(), 1);

    secureInput.enabled = true;
    // Secure input does not disable the chord. The press is still delivered, and the keys then
    // decide to answer with blocked.
    EXPECT_TRUE(registry.press(DictationHotkeys::toggleName));
    EXPECT_EQ(blocks->count(), 1);
    EXPECT_EQ(toggles->count(), 1);
    secureInput.enabled = false;

    // While Settings records a shortcut, nothing is delivered.
    shortcuts.setEditing(true);
    EXPECT_FALSE(registry.press(DictationHotkeys::toggleName));
    // The run is still active here, so it is the recording of a shortcut that silences the cancel
    // chord.
    EXPECT_FALSE(registry.press(DictationHotkeys::cancelName));
    shortcuts.setEditing(false);
    // The toggle chord asks during a run as well as outside one; what the request means then is
    // left to the receiver.
    EXPECT_TRUE(registry.press(DictationHotkeys::toggleName));
    EXPECT_EQ(toggles->count(), 2);

    // Back to the fn key: the old chord stops working at once.
    shortcuts.setToggleUsesGlobe(true);
    EXPECT_FALSE(registry.chord(DictationHotkeys::toggleName));
    EXPECT_FALSE(registry.press(DictationHotkeys::toggleName));
    EXPECT_TRUE(taps.isRunning(TapKind::Modifiers));
}

TEST_F(DictationHotkeysTest, EscapeIsTakenDuringARunAndForAMomentAfter) {
    DictationHotkeys &keys = make(10s);
    keys.setAccessibilityGranted(true);
    EXPECT_FALSE(taps.pressEscape()) << "no Escape tap outside a run";

    keys.setOperationActive(true);
    // True means the tap swallowed the key, so that it does not also reach the application in
    // front.
    EXPECT_EQ(taps.pressEscape(), true);
    ASSERT_TRUE(waitUntil([&] { return cancels->count() == 1; }));

    // The run ends: the tap stays for its linger, swallowing Escape without a cancel.
    keys.setOperationActive(false);
    EXPECT_EQ(taps.pressEscape(), true);
    // Delivers whatever the press may have posted. Without this the unchanged count below could
    // simply have been read too early.
    QCoreApplication::sendPostedEvents(&keys);
    EXPECT_EQ(cancels->count(), 1) << "an Escape swallowed after the run asks for nothing";
    // A new run within the linger keeps the same tap.
    keys.setOperationActive(true);
    // Still one creation: ending a run and starting another within 10 s reuses the lingering tap
    // and leaves no gap in which Escape would slip through.
    EXPECT_EQ(taps.created(TapKind::Escape), 1);
    // Setting the same value again still applies the state.
    const int changes = registry.changes;
    // The value is already true, so a rise in registry.changes shows that the call applies the
    // state again instead of returning early. The poll relies on the same habit to bring refused
    // taps back.
    keys.setOperationActive(true);
    EXPECT_GT(registry.changes, changes);
}

TEST_F(DictationHotkeysTest, TheEscapeTapGoesAfterItsLinger) {
    DictationHotkeys &keys = make(50ms);
    keys.setAccessibilityGranted(true);
    keys.setOperationActive(true);
    ASSERT_TRUE(taps.isRunning(TapKind::Escape));
    keys.setOperationActive(false);
    // The short linger runs in real time, so the tap is first still there and then goes from the
    // event loop.
    ASSERT_TRUE(waitUntil([&] { return !taps.isRunning(TapKind::Escape); }));
    EXPECT_FALSE(keys.hasEscapeTap());
    // While Settings records a shortcut the fn tap goes at once.
    shortcuts.setEditing(true);
    // Checked without a wait: the linger belongs to the Escape tap, and the fn tap has none.
    EXPECT_FALSE(taps.isRunning(TapKind::Modifiers));
}

TEST_F(DictationHotkeysTest, ATapSwitchedOffForATimeOutIsMadeAgain) {
    // A long linger with a short retry: the Escape tap's going below must then come from the
    // report, not from a linger that ran out.
    DictationHotkeys &keys = make(10s, 50ms);
    keys.setAccessibilityGranted(true);
    keys.setOperationActive(true);
    // Only the Modifiers tap is reported off, yet the Escape tap is expected to go with it and to
    // come back with it.
    sendDisabled(TapKind::Modifiers, false);
    ASSERT_TRUE(waitUntil([&] { return !keys.hasGlobeTap() && !keys.hasEscapeTap(); }));
    EXPECT_FALSE(taps.isRunning(TapKind::Escape)) << "both taps go";
    ASSERT_TRUE(waitUntil([&] { return keys.hasGlobeTap() && keys.hasEscapeTap(); }));
    // One creation for the grant and one for the retry; a higher count would mean that the taps
    // were made over and over.
    EXPECT_EQ(taps.created(TapKind::Modifiers), 2);
    EXPECT_TRUE(keys.nativeTapAvailable());
    // A tap that merely exists is not enough: the new one must also be wired to the toggle signal.
    taps.tapFn();
    ASSERT_TRUE(waitUntil([&] { return toggles->count() == 1; }));
}

TEST_F(DictationHotkeysTest, ATapSwitchedOffByUserInputSuspendsTapsAndSaysSoAtOnce) {
    useChords();
    // Puts the toggle back on the fn key and leaves cancel on its chord. The suspension then takes
    // away the toggle's tap while the registry can still deliver a cancel.
    shortcuts.setToggleUsesGlobe(true);
    DictationHotkeys &keys = make(10s, 50ms);
    keys.setAccessibilityGranted(true);
    // Made after the grant, so the single signal counted below belongs to the suspension.
    QSignalSpy available(&keys, &DictationHotkeys::nativeTapAvailableChanged);
    sendDisabled(TapKind::Modifiers, true);
    ASSERT_TRUE(waitUntil([&] { return keys.tapSuspended(); }));
    // The fn key stopped working now, so Settings must not wait for another refresh to say so.
    EXPECT_FALSE(keys.nativeTapAvailable());
    EXPECT_EQ(available.count(), 1);
    EXPECT_FALSE(taps.isRunning(TapKind::Modifiers));

    // The poll does not make it again; the cancel chord still works during a run.
    keys.setAccessibilityGranted(true);
    keys.setOperationActive(true);
    EXPECT_FALSE(taps.isRunning(TapKind::Modifiers));
    EXPECT_TRUE(registry.press(DictationHotkeys::cancelName));

    // Ends the suspension and makes the tap within the call, which is why nothing is waited for
    // here.
    keys.retryTaps();
    EXPECT_FALSE(keys.tapSuspended());
    EXPECT_TRUE(taps.isRunning(TapKind::Modifiers));
    EXPECT_TRUE(keys.nativeTapAvailable());
}

TEST_F(DictationHotkeysTest, ATapSwitchedOffAfterAccessibilityWasRevokedTurnsEverythingOff) {
    DictationHotkeys &keys = make();
    keys.setAccessibilityGranted(true);
    // The same notice as in the test before, but trust is gone by now. The keys ask for it when
    // the notice arrives and take the loss for a revoked grant, not for a suspension.
    trust.trusted = false;
    sendDisabled(TapKind::Modifiers, true);
    ASSERT_TRUE(waitUntil([&] { return !keys.accessibilityGranted(); }));
    EXPECT_FALSE(keys.tapSuspended());
    EXPECT_FALSE(taps.isRunning(TapKind::Modifiers));
    EXPECT_FALSE(registry.isEnabled(DictationHotkeys::toggleName));
    // Retry does nothing without trust; the monitor's next report brings it all back.
    keys.retryTaps();
    EXPECT_FALSE(taps.isRunning(TapKind::Modifiers));
    trust.trusted = true;
    // Trust coming back is not noticed by itself; this report makes the taps again.
    keys.setAccessibilityGranted(true);
    EXPECT_TRUE(taps.isRunning(TapKind::Modifiers));
}

TEST_F(DictationHotkeysTest, ARefusedTapIsShownAndTriedAgainAtEachPoll) {
    // Refused before the grant, so the very first attempt to make the tap fails.
    taps.refused = {TapKind::Modifiers};
    DictationHotkeys &keys = make();
    keys.setAccessibilityGranted(true);
    EXPECT_FALSE(keys.nativeTapAvailable());
    // A refused tap does not hold the registry back, so chords would go on working.
    EXPECT_TRUE(registry.isEnabled(DictationHotkeys::toggleName));
    // Repeating the same value is what the poll does. Each call tries the tap again, so once the
    // refusal is lifted the next call succeeds with no retry asked for.
    keys.setAccessibilityGranted(true);
    EXPECT_FALSE(keys.nativeTapAvailable());
    taps.refused.clear();
    keys.setAccessibilityGranted(true);
    EXPECT_TRUE(keys.nativeTapAvailable());
    EXPECT_TRUE(taps.isRunning(TapKind::Modifiers));
}

TEST_F(DictationHotkeysTest, AReportFromARemovedTapIsIgnored) {
    DictationHotkeys &keys = make();
    keys.setAccessibilityGranted(true);
    // The report is posted, then the tap goes before the event loop delivers it.
    taps.tapFn();
    // Removes the tap while its report is still queued. The order of these three calls is the
    // whole test: deliver first, and the report would count as a toggle.
    shortcuts.setToggleUsesGlobe(false);
    QCoreApplication::sendPostedEvents(&keys);
    EXPECT_EQ(toggles->count(), 0);
}

} // namespace
