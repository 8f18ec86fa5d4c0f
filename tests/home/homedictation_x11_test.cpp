// Dictating into Home's quick-start box on the xcb platform of a private Xvfb: the box's dictate
// button focuses the box and starts the run, the stand-in speech helper and writing model answer,
// and the real delivery pastes the text through the X clipboard and XTest into the focused box,
// as into any other program's field.

#include "dictation/x11dictationrunfixture.h"

#include "home/homelaunchpad.h"
#include "home/launchpadeditor.h"
#include "library/fakesleep.h"
#include "notes/notesstore.h"
#include "ui/button.h"
#include "workspace/handofffakes.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

using State = DictationCoordinator::State;
using Failure = DictationCoordinator::Failure;

class HomeDictationTest : public X11DictationRunTest {
protected:
    void SetUp() override {
        X11DictationRunTest::SetUp();
        if (IsSkipped())
            return;
        notes = std::make_unique<NotesStore>(defaults);
        run(notes->load(library, std::chrono::seconds(10), FakeSleep::function(sleeper), [] {}));
        launchpad = new HomeLaunchpad({notes.get(), &fakes.handoff, &fakes.navigation, &dictation()}, &window);
        window.resize(900, 400);
        launchpad->resize(window.size());
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void TearDown() override {
        if (notes)
            run(notes->flush());
        X11DictationRunTest::TearDown();
    }

    // What the user typed before dictating, with the insertion point after it.
    void type(const QString &text) {
        launchpad->editor()->setFocus();
        launchpad->editor()->moveCursor(QTextCursor::End);
        launchpad->editor()->insertPlainText(text);
        // The dictate button is the next thing clicked: the focus goes elsewhere first.
        launchpad->editor()->clearFocus();
    }

    void pressDictate() { launchpad->dictateButton()->click(); }

    HandoffFakes fakes;
    std::shared_ptr<FakeSleep> sleeper = std::make_shared<FakeSleep>();
    std::unique_ptr<NotesStore> notes;
    QWidget window;
    HomeLaunchpad *launchpad = nullptr;
};

TEST_F(HomeDictationTest, ADictationStartedFromTheBoxEndsInTheBox) {
    type(QStringLiteral("Shopping: "));
    pressDictate();
    ASSERT_TRUE(waitUntil([&] { return coordinator->state() == State::Recording; }));
    EXPECT_TRUE(launchpad->editor()->hasFocus());
    EXPECT_EQ(launchpad->dictateButton()->text(), QStringLiteral("Stop Dictation"));
    EXPECT_EQ(launchpad->statusText(), QStringLiteral("Listening…"));

    ASSERT_TRUE(source.deliver(40000));
    ASSERT_TRUE(waitUntil([&] { return !recorder->isModelLoading(); }));
    pressDictate();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(coordinator->failure(), std::nullopt);
    // Pasted at the insertion point, into the quick note the box edits.
    EXPECT_EQ(notes->quickNote(), QStringLiteral("Shopping: Hello there. "));
    EXPECT_EQ(launchpad->editor()->toPlainText(), notes->quickNote());
    EXPECT_TRUE(launchpad->editor()->hasFocus());
    EXPECT_EQ(launchpad->dictateButton()->text(), QStringLiteral("Dictate"));
    EXPECT_EQ(launchpad->statusText(), QString());
    EXPECT_EQ(onlyRun().measurements<DictationMeasurements>()->delivery, DictationMeasurements::Delivery::Pasted);
}

// A run that hears nothing, or that the user cancels, leaves the box as it was.
TEST_F(HomeDictationTest, ADictationThatEndsWithoutTextLeavesTheBoxAsItWas) {
    struct Case {
        const char *name;
        bool cancel;
        std::optional<Failure> failure;
    };
    const Case cases[] = {{"no speech", false, Failure::NoSpeech}, {"cancelled", true, std::nullopt}};
    speak({{"text", ""}});
    type(QStringLiteral("Keep me"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int runs = ended->count();
        pressDictate();
        ASSERT_TRUE(waitUntil([&] { return coordinator->state() == State::Recording; }));
        ASSERT_TRUE(source.deliver(40000));
        ASSERT_TRUE(waitUntil([&] { return !recorder->isModelLoading(); }));
        if (c.cancel)
            coordinator->cancel();
        else
            pressDictate();
        ASSERT_TRUE(waitUntil([&] { return ended->count() >= runs + 2; }));
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(coordinator->failure(), c.failure);
        EXPECT_EQ(notes->quickNote(), QStringLiteral("Keep me"));
        EXPECT_EQ(launchpad->dictateButton()->text(), QStringLiteral("Dictate"));
    }
}

} // namespace
