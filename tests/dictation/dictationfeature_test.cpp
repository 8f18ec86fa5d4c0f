// Dictation as its feature builds it over the shared recorder: the keys start and stop a run of
// its own coordinator with its pill on screen, the run is delivered and recorded in History, "Copy Last Transcript" is
// reachable from the Edit menu (so a text that was not pasted is in reach also without a
// tray), and the quit forgets the last transcript.

#include "dictationrunfixture.h"

#include "dictation/dictationfeature.h"
#include "dictation/dictationoverlay.h"
#include "platform/fakeclipboard.h"
#include "platform/fakefloatingwindows.h"
#include "platform/fakekeyboardstate.h"
#include "platform/fakekeysender.h"

#include <QCoreApplication>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

class DictationFeatureTest : public DictationRunTest {
protected:
    void SetUp() override {
        DictationRunTest::SetUp();
        // The feature makes its own keys over the same taps.
        hotkeys.reset();
        board.setForeign({{QStringLiteral("text/plain"), "earlier"}});
        // A modifier held past the wait: the paste fails and the text is kept for the copy.
        keyboard.held = true;
        services.recorder = recorder.get();
        services.llm = runtime.get();
        services.hotkeys = {&shortcuts, &registry, &taps, &secureInput, &trust};
        services.delivery.board = &board;
        services.delivery.keyboard = &keyboard;
        services.delivery.trust = &trust;
        services.delivery.secureInput = &secureInput;
        services.delivery.keys = &keys;
        services.delivery.modifierTimeout = 200ms;
        services.defaults = &defaults;
        services.windows = &windows;
    }

    FakeClipboard board;
    FakeKeyboardState keyboard;
    FakeKeySender keys;
    FakeFloatingWindows windows;
    DictationFeature::Services services;
};

TEST_F(DictationFeatureTest, ItsKeysRunItsCoordinatorAndTheLastTranscriptIsAnEditCommandUntilTheQuit) {
    DictationFeature feature(services);
    QSignalSpy written(&feature, &Feature::historyWritten);
    run(feature.attach(library));
    feature.hotkeys().setAccessibilityGranted(true);
    DictationCoordinator &dictation = feature.coordinator();

    const QList<AppCommand> commands = feature.commands();
    ASSERT_EQ(commands.size(), 1);
    const AppCommand &copy = commands.front();
    EXPECT_EQ(copy.id, QStringLiteral("dictation.copyLastTranscript"));
    EXPECT_EQ(copy.menu, AppCommand::Menu::Edit);
    EXPECT_EQ(copy.title(), QStringLiteral("Copy Last Transcript"));
    ASSERT_TRUE(copy.enabled);
    EXPECT_FALSE(copy.enabled());

    taps.tapFn();
    ASSERT_TRUE(waitUntil([&] { return dictation.state() == DictationCoordinator::State::Recording; }));
    // Its pill follows its run.
    ASSERT_NE(feature.overlay(), nullptr);
    EXPECT_TRUE(feature.overlay()->isVisible());
    speakFor(40000);
    taps.tapFn();
    ASSERT_TRUE(
        waitUntil([&] { return !written.isEmpty() && dictation.state() == DictationCoordinator::State::Idle; }, 60s));
    EXPECT_EQ(dictation.failure(), DictationCoordinator::Failure::Delivery);
    // Without the speech settings and the writing model nothing is cleaned up.
    EXPECT_EQ(onlyRun().output(), QStringLiteral("hello there"));
    EXPECT_EQ(board.entries(), (QList<QPair<QString, QByteArray>>{{QStringLiteral("text/plain"), "earlier"}}));

    EXPECT_TRUE(copy.enabled());
    copy.run();
    EXPECT_EQ(board.entries(), (QList<QPair<QString, QByteArray>>{{QStringLiteral("text/plain"), "hello there"}}));
    {
        test::JapaneseTranslators japanese;
        EXPECT_EQ(copy.title(), QStringLiteral("最後の文字起こしをコピー"));
    }
    EXPECT_EQ(copy.title(), QStringLiteral("Copy Last Transcript"));

    run(feature.flush());
    EXPECT_FALSE(copy.enabled());
}

} // namespace
