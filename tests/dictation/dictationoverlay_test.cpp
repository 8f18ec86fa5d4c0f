// The overlay on a real coordinator and recorder over the platform's fakes, with a fake clock
// for its own timings: which pill shows, what is said, when it goes, and where it sits.

#include "dictationrunfixture.h"

#include "dictation/dictationoverlay.h"
#include "dictation/dictationoverlayview.h"
#include "dictation/dictationpanel.h"
#include "dictation/dictationpill.h"
#include "dictation/dictationsettings.h"
#include "platform/floatingwindows.h"
#include "recording/dictationprogresstext.h"
#include "recording/dictationwaveform.h"
#include "recording/overlayclock.h"
#include "ui/environment.h"
#include "ui/typography.h"
#include "ui/uisettings.h"

#include "platform/fakefloatingwindows.h"
#include "recording/fakeoverlayclock.h"
#include "support/testsupport.h"

#include <QApplication>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

using Kind = DictationOverlayContent::Kind;
using Screen = DictationOverlay::Screen;

// Puts the overlay on the base fixture's coordinator. The overlay is made on the first call of
// overlay(), after a test has set its screens, settings and fakes. A test that follows a run calls
// it before recording starts, because the overlay learns of runs from a signal connected at that
// moment.
class OverlayTest : public DictationRunTest {
protected:
    DictationOverlay &overlay() {
        if (!m_overlay) {
            DictationOverlay::Dependencies deps;
            deps.dictation = &dictation();
            deps.defaults = &defaults;
            deps.windows = &windows;
            deps.clock = &clock;
            // The three screen callbacks read the fixture's members at each call, so a test can
            // plug screens or move the pointer while the overlay lives.
            deps.screens.all = [this] { return screens; };
            deps.screens.primary = [this]() -> std::optional<Screen> {
                // first() must not be called on an empty list; no screen at all is a case of its
                // own.
                if (screens.isEmpty())
                    return std::nullopt;
                return screens.first();
            };
            deps.screens.pointer = [this] { return pointer; };
            m_overlay = std::make_unique<DictationOverlay>(std::move(deps));
            QObject::connect(m_overlay.get(), &DictationOverlay::announced,
                             [this](const QString &text) { announced.append(text); });
            // The overlay is the context object here, so the connection ends with it and the
            // lambda cannot run on an m_overlay that has been reset.
            QObject::connect(coordinator.get(), &DictationCoordinator::activeChanged, m_overlay.get(),
                             [this](bool active) { m_overlay->update(active); });
        }
        return *m_overlay;
    }
    // The panel outlives its content: after a fade it is still there with none, hence the two
    // checks before the pill is reached.
    DictationPill *pill() {
        auto *panel = overlay().panel();
        return panel && panel->content() ? panel->content()->pill() : nullptr;
    }
    // With no pill this gives nullopt, which a test can compare like any other expected content.
    std::optional<DictationOverlayContent> content() {
        if (DictationPill *p = pill())
            return p->content();
        return std::nullopt;
    }

    // The next overlay() call makes a new overlay with new connections, so a case in a loop
    // inherits neither pill nor announcements.
    void resetOverlay() {
        m_overlay.reset();
        announced.clear();
    }
    void TearDown() override {
        // The overlay holds pointers into the base fixture, so it goes before the base takes its
        // own parts down.
        m_overlay.reset();
        DictationRunTest::TearDown();
    }

    FakeOverlayClock clock;
    FakeFloatingWindows windows;
    // A screen is its name, its full area and the area left free by the desktop. The panel is
    // placed by the second: here its bottom edge is at 770, not 800.
    QList<Screen> screens{{QStringLiteral("one"), {0, 0, 1280, 800}, {0, 0, 1280, 770}}};
    QPoint pointer{100, 100};
    QStringList announced;

private:
    std::unique_ptr<DictationOverlay> m_overlay;
};

TEST_F(OverlayTest, AMessageIsShownSaidAndFadesAfterItsTime) {
    const QString message = DictationCoordinator::secureInputMessage();
    overlay().showMessage(message);
    ASSERT_TRUE(overlay().isVisible());
    EXPECT_EQ(content(), DictationOverlayContent::failure(message));
    EXPECT_EQ(announced, QStringList{message});
    // Screen readers read it from the panel's alert.
    EXPECT_EQ(overlay().panel()->accessibleDescription(), message);

    // A message holds for 2500 ms and then fades for 200 ms. This is one millisecond before the
    // fade, so the panel is still fully opaque.
    clock.advance(2499ms);
    EXPECT_TRUE(overlay().isVisible());
    EXPECT_DOUBLE_EQ(overlay().panel()->alpha(), 1.0);
    // 2600 ms in all, half way through the fade: visible, with an alpha strictly between 0 and 1.
    clock.advance(101ms);
    EXPECT_TRUE(overlay().isVisible());
    EXPECT_GT(overlay().panel()->alpha(), 0.0);
    EXPECT_LT(overlay().panel()->alpha(), 1.0);
    // 2700 ms: the fade is over. The panel stays but gives up its content, and no timer may be
    // left on the clock.
    clock.advance(100ms);
    EXPECT_FALSE(overlay().isVisible());
    EXPECT_EQ(overlay().panel()->content(), nullptr);
    EXPECT_FALSE(overlay().isHiding());
    EXPECT_EQ(clock.pending(), 0);
}

TEST_F(OverlayTest, AMessageWhileAPillShowsIsDroppedAndSetsNoNewTimer) {
    overlay().showMessage(QStringLiteral("first"));
    clock.advance(1000ms);
    overlay().showMessage(QStringLiteral("second"));
    EXPECT_EQ(content(), DictationOverlayContent::failure(QStringLiteral("first")));
    EXPECT_EQ(announced, QStringList{QStringLiteral("first")});
    // 1000 + 1700 = 2700 ms, the end of the first message. Had the second one started the time
    // anew, the pill would stay until 3700 ms.
    clock.advance(1700ms);
    EXPECT_FALSE(overlay().isVisible());
    // Gone, a later message shows again.
    overlay().showMessage(QStringLiteral("third"));
    EXPECT_EQ(content(), DictationOverlayContent::failure(QStringLiteral("third")));
}

TEST_F(OverlayTest, ASuccessfulRunShowsItsStagesSaysPastedAndFadesAtOnce) {
    // Made before the run so that it hears activeChanged; made later, it would miss the start.
    overlay();
    startRecording();
    ASSERT_TRUE(overlay().isVisible());
    EXPECT_EQ(content(), DictationOverlayContent::listening(true));
    EXPECT_TRUE(qobject_cast<DictationOverlayView *>(overlay().panel()->content()));
    speakAndStop();
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(coordinator->failure(), std::nullopt);
    // The pill keeps the last live status through delivery and after the run.
    ASSERT_TRUE(content().has_value());
    EXPECT_EQ(content()->kind, Kind::Status);
    EXPECT_EQ(content()->text, QStringLiteral("Cleaning up\u2026"));
    EXPECT_TRUE(announced.contains(QStringLiteral("Recording")));
    EXPECT_TRUE(announced.contains(QStringLiteral("Cleaning up\u2026")));
    EXPECT_FALSE(announced.contains(QStringLiteral("Pasting\u2026")));
    // "Pasted" is said but not shown: the pill's text remains that of the last stage.
    EXPECT_EQ(announced.last(), QStringLiteral("Pasted"));
    EXPECT_TRUE(overlay().isHiding());
    // The fade alone. A successful run has no 2500 ms hold in front of it, unlike a failure or a
    // message.
    clock.advance(200ms);
    EXPECT_FALSE(overlay().isVisible());
    EXPECT_EQ(overlay().panel()->content(), nullptr);
}

TEST_F(OverlayTest, AFailedRunShowsItsTextOnceThenStaysForItsTime) {
    // An empty transcript is what makes the run end as NoSpeech.
    speak({{"text", ""}});
    overlay();
    dictate();
    ASSERT_EQ(coordinator->failure(), DictationCoordinator::Failure::NoSpeech);
    const QString text = QStringLiteral("No speech was heard.");
    EXPECT_EQ(content(), DictationOverlayContent::failure(text));
    EXPECT_EQ(announced.count(text), 1);
    EXPECT_FALSE(announced.contains(QStringLiteral("Ready")));
    // 2400 ms is still within the hold of 2500; the 300 ms below bring the total to 2700, the end
    // of the fade. A failed run thus keeps the same times as a message.
    clock.advance(2400ms);
    EXPECT_TRUE(overlay().isVisible());
    clock.advance(300ms);
    EXPECT_FALSE(overlay().isVisible());
}

// A paste that nobody took (no text field had the focus) ends in words, not in a silent fade:
// while it is tried the pill holds the last stage, then it says where the text is.
TEST_F(OverlayTest, APasteThatFailsSaysWhereTheTextIsAndStaysForItsTime) {
    fakeDelivery.result = false;
    // Holds the delivery open until release(), so that the pill can be looked at while the paste
    // is being tried.
    fakeDelivery.hold = true;
    overlay();
    startRecording();
    speakAndStop();
    ASSERT_TRUE(waitUntil([&] { return fakeDelivery.isWaiting(); }));
    EXPECT_EQ(content(), DictationOverlayContent::status(QStringLiteral("Cleaning up\u2026")));
    fakeDelivery.release();
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(coordinator->failure(), DictationCoordinator::Failure::Delivery);
    const QString text = QStringLiteral("Couldn't paste. The text is on the Dictation page.");
    EXPECT_EQ(content(), DictationOverlayContent::failure(text));
    EXPECT_EQ(announced.count(text), 1);
    clock.advance(2400ms);
    EXPECT_TRUE(overlay().isVisible());
    clock.advance(300ms);
    EXPECT_FALSE(overlay().isVisible());
}

TEST_F(OverlayTest, ANewRunDuringAFailuresWaitCancelsTheHideAndKeepsThePill) {
    speak({{"text", ""}});
    overlay();
    dictate();
    // Kept to show below that the new run reuses this very view and does not build another.
    DictationPanelRoot *shown = overlay().panel()->content();
    // Still inside the failure's hold, so a hide is waiting on the clock when the next run starts.
    clock.advance(1000ms);
    pointer = {1500, 100};
    // The pointer at x 1500 lies on this screen, which spans 1280 to 2303. The new run must choose
    // its screen afresh and move the kept pill there.
    screens.append({QStringLiteral("two"), {1280, 0, 1024, 768}, {1280, 0, 1024, 740}});
    startRecording();
    EXPECT_FALSE(overlay().isHiding());
    EXPECT_EQ(overlay().panel()->content(), shown);
    EXPECT_DOUBLE_EQ(overlay().panel()->alpha(), 1.0);
    EXPECT_EQ(overlay().screen()->name, QStringLiteral("two"));
    // The kept view follows the new run.
    EXPECT_EQ(content(), DictationOverlayContent::listening(true));
    // Far past the 2700 ms at which the failure would have gone, so its waiting hide was really
    // cancelled.
    clock.advance(5000ms);
    EXPECT_TRUE(overlay().isVisible());
}

TEST_F(OverlayTest, AMessagePillGivesWayToARunAtOnce) {
    overlay().showMessage(DictationCoordinator::busyMessage());
    startRecording();
    // A message's pill is replaced by a live view, since it has none that could follow a run;
    // after a failed run the view is already there and is kept.
    EXPECT_TRUE(qobject_cast<DictationOverlayView *>(overlay().panel()->content()));
    EXPECT_EQ(content(), DictationOverlayContent::listening(true));
    EXPECT_FALSE(overlay().isHiding());
    clock.advance(5000ms);
    EXPECT_TRUE(overlay().isVisible());
}

TEST_F(OverlayTest, ThePanelNeverTakesFocusLetsClicksThroughAndFloatsEverywhere) {
    overlay().showMessage(QStringLiteral("flags"));
    DictationPanel *panel = overlay().panel();
    const Qt::WindowFlags flags = panel->windowFlags();
    for (Qt::WindowType flag : {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint,
                                Qt::WindowDoesNotAcceptFocus, Qt::WindowTransparentForInput})
        EXPECT_TRUE(flags.testFlag(flag)) << flag;
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(panel->focusPolicy(), Qt::NoFocus);
    EXPECT_NE(QApplication::activeWindow(), panel);
    // The overlay must also hand its window to the platform layer; the fake records the ids it was
    // given.
    EXPECT_TRUE(windows.kept.contains(static_cast<quint64>(panel->winId())));
    EXPECT_EQ(panel->size(), QSize(480, 84));
    EXPECT_EQ(panel->accessibleName(), QStringLiteral("Dictation"));
    // Composited: nothing cut away, and the pill casts its shadow.
    EXPECT_TRUE(panel->mask().isEmpty());
    EXPECT_FALSE(panel->content()->pill()->isShadowless());
}

TEST_F(OverlayTest, WithoutACompositorThePanelIsCutToThePill) {
    windows.compositing = false;
    overlay().showMessage(QStringLiteral("cut"));
    DictationPanel *panel = overlay().panel();
    const QRect pill = panel->content()->pillRect();
    // The pill is 36 high in a panel of 84, with 24 left free below it and so 24 above.
    EXPECT_EQ(pill.height(), 36);
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge: 60,
    // which is 84 - 24.
    EXPECT_EQ(pill.bottom() + 1, 84 - 24);
    EXPECT_EQ(pill.left() + pill.width() / 2, 240);
    EXPECT_EQ(panel->mask().boundingRect(), pill);
    // Row 10 lies above the pill, which starts at row 24. Without compositing that part must be
    // cut out of the window, as it cannot be shown transparent.
    EXPECT_FALSE(panel->mask().contains(QPoint(10, 10)));
    EXPECT_TRUE(panel->content()->pill()->isShadowless());
}

TEST_F(OverlayTest, ThePanelSitsAtTheBottomCentreOfTheScreenUnderThePointer) {
    struct Case {
        const char *name;
        QList<Screen> screens;
        QPoint pointer;
        QPoint origin;
        const char *screen;
    };
    // The free area starts at y 30 and is 770 high, so it ends at 800. The panel's top is then 800
    // - 84 = 716, and its left is 640 - 240 = 400, half its width of 480 from the centre.
    const Screen one{QStringLiteral("one"), {0, 0, 1280, 800}, {0, 30, 1280, 770}};
    const Screen two{QStringLiteral("two"), {1280, 0, 1920, 1080}, {1280, 0, 1920, 1040}};
    // On the second screen the centre is 1280 + 960 = 2240, which gives x 2000, and the free area
    // ends at 1040, which gives y 956. A pointer on no screen falls back to the primary one, the
    // first in the list.
    const QList<Case> cases{
        {"one screen", {one}, {10, 10}, {400, 800 - 84}, "one"},
        {"pointer on the second", {one, two}, {2000, 500}, {1280 + 960 - 240, 1040 - 84}, "two"},
        {"pointer off every screen", {one, two}, {-50, -50}, {400, 800 - 84}, "one"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        screens = c.screens;
        pointer = c.pointer;
        overlay().showMessage(QStringLiteral("where"));
        EXPECT_EQ(overlay().panel()->pos(), c.origin);
        EXPECT_EQ(overlay().screen()->name, QLatin1String(c.screen));
        // Past the 2700 ms of a message. If the pill were still up, the next case's message would
        // be dropped and the panel would not move.
        clock.advance(3000ms);
        ASSERT_FALSE(overlay().isVisible());
    }
}

TEST_F(OverlayTest, WithoutAnyScreenThePanelShowsWhereItIs) {
    screens.clear();
    overlay().showMessage(QStringLiteral("nowhere"));
    EXPECT_TRUE(overlay().isVisible());
    // With no screen there is nothing to place by, so the message is shown all the same and the
    // panel is left at its starting position.
    EXPECT_EQ(overlay().screen(), std::nullopt);
    EXPECT_EQ(overlay().panel()->pos(), QPoint(0, 0));
}

TEST_F(OverlayTest, AnUnpluggedScreenMovesThePillToTheMainScreen) {
    const Screen two{QStringLiteral("two"), {1280, 0, 1920, 1080}, {1280, 0, 1920, 1040}};
    screens.append(two);
    pointer = {2000, 500};
    overlay().showPreviewIfRequested();
    defaults.setString(kDictationOverlayPreview.name, QStringLiteral("preparing"));
    overlay().showPreviewIfRequested();
    // The pointer at 2000, 500 put the pill on the second screen, the one that is unplugged below.
    ASSERT_EQ(overlay().screen()->name, QStringLiteral("two"));
    QSignalSpy placed(&overlay(), &DictationOverlay::placed);
    // A change of the desk keeps the chosen screen.
    overlay().screensChanged();
    // wait() counts signals sent after it begins, so the placing is expected from the event loop
    // and not inside screensChanged().
    ASSERT_TRUE(placed.wait(test::kPatienceMs));
    EXPECT_EQ(overlay().panel()->pos(), QPoint(1280 + 960 - 240, 1040 - 84));
    // The chosen screen is gone while the pointer still lies where it was. No screen holds it now,
    // so the primary one is taken.
    screens.removeLast();
    overlay().screensChanged();
    ASSERT_TRUE(placed.wait(test::kPatienceMs));
    EXPECT_EQ(overlay().screen()->name, QStringLiteral("one"));
    // 1280 / 2 - 240 = 400 across, and the free area of this screen ends at 770, so the top is
    // 686.
    EXPECT_EQ(overlay().panel()->pos(), QPoint(400, 770 - 84));
}

TEST_F(OverlayTest, ThePreviewShowsTheNamedPillForGood) {
    struct Case {
        const char *value;
        std::optional<DictationOverlayContent> content;
    };
    // Names are matched by case: "transcribing" shows a pill and "Transcribing" does not. An
    // unknown name shows nothing at all.
    const QList<Case> cases{
        {"preparing", DictationOverlayContent::listening(false)},
        {"listening", DictationOverlayContent::listening(true)},
        {"transcribing", DictationOverlayContent::status(QStringLiteral("Transcribing\u2026"))},
        {"failed", DictationOverlayContent::failure(QStringLiteral("No speech was heard."))},
        {"blocked", DictationOverlayContent::failure(DictationCoordinator::secureInputMessage())},
        {"Transcribing", std::nullopt},
        {"idle", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        resetOverlay();
        defaults.setString(kDictationOverlayPreview.name, QLatin1String(c.value));
        overlay().showPreviewIfRequested();
        EXPECT_EQ(overlay().isVisible(), c.content.has_value());
        EXPECT_EQ(content(), c.content);
        // Far longer than a message or a failure would stay, so a preview, even of a failure, sets
        // no hide.
        clock.advance(10s);
        EXPECT_EQ(overlay().isVisible(), c.content.has_value());
        // A preview is for looking at and is not spoken, though the same failure in a real run
        // would be.
        EXPECT_TRUE(announced.isEmpty());
    }
}

// The pill's text takes the user's text size, as the window's does, and follows its changes
// and Reduce Motion's while it shows; a larger text makes the capsule taller, never cut.
TEST_F(OverlayTest, ThePillFollowsReduceMotionAndTheTextSize) {
    // Both settings are in place before the pill is made; the later changes are made while it
    // shows, which tests the other path.
    defaults.set(kReduceMotion, true);
    defaults.set(kTextSize, toString(TextSize::Largest));
    defaults.setString(kDictationOverlayPreview.name, QStringLiteral("transcribing"));
    overlay().showPreviewIfRequested();
    ASSERT_NE(pill()->line(), nullptr);
    EXPECT_FALSE(pill()->line()->isAnimated());
    EXPECT_EQ(Environment::textSize(pill()->line()), TextSize::Largest);
    // Copied now, because the same line shrinks when the text size is changed below.
    const QSize largest = pill()->line()->sizeHint();
    EXPECT_GE(largest.height(), QFontMetrics(fontFor(Typography::Body, TextSize::Largest)).height());
    EXPECT_GE(pill()->sizeHint().height(), largest.height());
    // The shown line must follow within the call: nothing here runs the event loop or advances the
    // clock before the checks.
    defaults.set(kReduceMotion, false);
    EXPECT_TRUE(pill()->line()->isAnimated());
    defaults.set(kTextSize, toString(TextSize::Standard));
    EXPECT_EQ(Environment::textSize(pill()->line()), TextSize::Standard);
    EXPECT_LT(pill()->line()->sizeHint().width(), largest.width());
    EXPECT_LT(pill()->line()->sizeHint().height(), largest.height());
}

TEST_F(OverlayTest, TheListeningPreviewAnimatesFromItsSyntheticLevel) {
    defaults.setString(kDictationOverlayPreview.name, QStringLiteral("listening"));
    overlay().showPreviewIfRequested();
    DictationWaveform *waveform = pill()->waveform();
    ASSERT_NE(waveform, nullptr);
    QList<double> targets;
    QObject::connect(waveform, &DictationWaveform::framed, [&](double target) { targets.append(target); });
    // At most 60 steps of 17 ms, about one second on the fake clock, ending early at 30 targets.
    // The bound keeps the test from hanging if no frames come.
    for (int frame = 0; frame < 60 && targets.size() < 30; ++frame) {
        clock.advance(17ms);
        // The clock moves by hand, but work that a step has posted still needs the event loop to
        // run.
        QApplication::processEvents();
    }
    // Asserted, not just expected: the lines below dereference max_element and min_element, which
    // an empty list would not allow.
    ASSERT_GE(targets.size(), 20);
    // The synthetic level lies between 0.3 and 0.85: targets move and never reach silence.
    EXPECT_GT(*std::max_element(targets.begin(), targets.end()), *std::min_element(targets.begin(), targets.end()));
    EXPECT_GT(*std::max_element(waveform->history().values().begin(), waveform->history().values().end()), 0.0);
}

} // namespace
