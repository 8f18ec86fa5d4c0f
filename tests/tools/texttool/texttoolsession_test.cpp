// The kit through a small tool that is only its description: it asks the writing model to echo
// its text, keeps a draft of text and result, and measures the text's length.

#include "echosession.h"
#include "texttoolfixture.h"

#include "text/characters.h"
#include "workspace/handofffakes.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

class TextToolSessionTest : public TextToolTest<EchoSession> {};

} // namespace

TEST_F(TextToolSessionTest, ARunStreamsIntoTheResultHoldsTheModelAndIsRecorded) {
    attach();
    write({{"tokens", QJsonArray{"Hel", "lo ", "there."}}, {"tokenDelayMs", 100}});
    EchoSession &s = session();
    s.setText(QStringLiteral("hi there"));
    QSignalSpy results(&s, &TextToolSession::resultChanged);
    s.start();
    EXPECT_TRUE(s.isRunning());
    EXPECT_TRUE(s.isHolding());
    EXPECT_FALSE(s.canStart());
    EXPECT_EQ(s.started, 1);
    ASSERT_TRUE(waitForEnd());
    EXPECT_GE(results.count(), 2); // streamed, not only set at the end
    EXPECT_EQ(s.result(), QStringLiteral("Hello there."));
    EXPECT_FALSE(s.isHolding());
    EXPECT_FALSE(s.isFailed());
    EXPECT_EQ(s.ended, 1);
    EXPECT_EQ(requests().last().value("messages").toArray().first().toObject().value("content").toString(),
              QStringLiteral("Echo: hi there"));

    const StoredRun run = onlyRun();
    ASSERT_TRUE(s.taskId());
    EXPECT_EQ(run.task->id, *s.taskId());
    EXPECT_EQ(run.output(), QStringLiteral("Hello there."));
    EXPECT_EQ(run.outcome(), ActivityEvent::Outcome::Completed);
    ASSERT_EQ(run.events.size(), 1);
    EXPECT_EQ(run.events.last().measurements,
              QStringLiteral(R"({"resultCharacters":12,"sourceCharacters":8,"textModel":"writer-q4.gguf"})"));
    EXPECT_EQ(run.events.last().version, 3);
    // The run's summary line goes to the tool's log under its name.
    EXPECT_EQ(log.messages("echo").filter(QStringLiteral("Echo finished: completed (finished), 12 chars")).size(), 1);
}

TEST_F(TextToolSessionTest, TheTextsLengthAndTheToolsOwnConditionGateTheStart) {
    EchoSession &s = session();
    struct Case {
        QString text;
        bool allowed;
        bool starts;
    } cases[] = {
        {QString(), true, false},         {QStringLiteral("ok"), false, false}, {QString(20, u'a'), true, true},
        {QString(21, u'a'), true, false}, {QStringLiteral("   "), true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        s.setText(c.text);
        s.allowed = c.allowed;
        EXPECT_EQ(s.canStart(), c.starts);
        s.start();
        EXPECT_EQ(s.isRunning(), c.starts);
        ASSERT_TRUE(waitForEnd());
    }
}

TEST_F(TextToolSessionTest, StoppingKeepsWhatCameAsAPartialRun) {
    attach();
    write({{"tokens", QJsonArray{"one ", "two ", "three ", "four ", "five"}}, {"tokenDelayMs", 400}});
    EchoSession &s = session();
    s.setText(QStringLiteral("count"));
    s.start();
    ASSERT_TRUE(waitUntil([&] { return !s.result().isEmpty(); }, std::chrono::seconds(60)));
    s.stop();
    ASSERT_TRUE(waitForEnd());
    EXPECT_FALSE(s.isFailed());
    // The user stopped it: nothing to tell them.
    EXPECT_FALSE(s.isCut());
    EXPECT_FALSE(s.result().contains("five"));
    EXPECT_EQ(onlyRun().outcome(), ActivityEvent::Outcome::Partial);
    EXPECT_EQ(onlyRun().output(), s.result());
}

// A result the server or the token limit cut short is marked, so the page does not pass it off
// as finished; clearing the page drops the mark. (The script is read when the server starts.)
struct CutCase {
    const char *name;
    QJsonObject script;
    bool cut;
};
void PrintTo(const CutCase &c, std::ostream *os) {
    *os << c.name;
}

class TextToolCutTest : public TextToolTest<EchoSession>, public ::testing::WithParamInterface<CutCase> {};

TEST_P(TextToolCutTest, AResultCutShortIsToldFromAFinishedOne) {
    attach();
    write(GetParam().script);
    runText(QStringLiteral("count to three"));
    EXPECT_FALSE(session().result().isEmpty());
    EXPECT_FALSE(session().isFailed());
    EXPECT_EQ(session().isCut(), GetParam().cut);
    session().clear();
    EXPECT_FALSE(session().isCut());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, TextToolCutTest,
    ::testing::Values(CutCase{"Finished", {{"tokens", QJsonArray{"One ", "two."}}}, false},
                      CutCase{"ServerDied", {{"tokens", QJsonArray{"One ", "two ", "three."}}, {"exitAfter", 2}}, true},
                      CutCase{
                          "TokenLimit", {{"tokens", QJsonArray{"One ", "two."}}, {"finishReason", "length"}}, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TextToolSessionTest, AFailedRunIsShownAsFailedAndNotRecorded) {
    attach();
    write({{"httpStatus", 500}});
    runText(QStringLiteral("anything"));
    EXPECT_TRUE(session().isFailed());
    EXPECT_EQ(session().result(), QString());
    EXPECT_EQ(session().taskId(), std::nullopt);
    EXPECT_TRUE(storedTasks().isEmpty());

    // The next run starts clean.
    session().setText(QStringLiteral("again"));
    session().start();
    EXPECT_FALSE(session().isFailed());
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(session().isFailed());
}

TEST_F(TextToolSessionTest, EditsOfTheResultAreWrittenBackToTheRunsTask) {
    editDelay = std::chrono::milliseconds(50);
    attach();
    runText(QStringLiteral("hello"));
    const QUuid task = *session().taskId();
    session().editResult(QStringLiteral("Hello, edited."));
    EXPECT_TRUE(session().isEdited());
    EXPECT_TRUE(
        waitUntil([&] { return stored(task).output() == QStringLiteral("Hello, edited."); }, std::chrono::seconds(30)));
    // Leaving the page writes a pending edit at once, long before its delay.
    editDelay = std::chrono::hours(1);
    relaunch();
    ASSERT_EQ(session().taskId(), task);
    session().setVisible(true);
    session().editResult(QStringLiteral("Hello, again."));
    EXPECT_EQ(stored(task).output(), QStringLiteral("Hello, edited."));
    session().setVisible(false);
    EXPECT_TRUE(
        waitUntil([&] { return stored(task).output() == QStringLiteral("Hello, again."); }, std::chrono::seconds(30)));
    // A new text forgets the task: an edit then has nothing to write to.
    session().setText(QStringLiteral("other"));
    EXPECT_EQ(session().taskId(), std::nullopt);
}

TEST_F(TextToolSessionTest, TheDraftComesBackAtTheNextLaunchAndYieldsToNewerText) {
    attach();
    runText(QStringLiteral("keep me"));
    const std::optional<QUuid> task = session().taskId();
    relaunch();
    EXPECT_EQ(session().text(), QStringLiteral("keep me"));
    EXPECT_EQ(session().result(), QStringLiteral("Hello."));
    EXPECT_EQ(session().taskId(), task);
    ASSERT_TRUE(storedDraft());
    EXPECT_TRUE(storedDraft()->content.contains(QStringLiteral("keep me")));

    // Text typed before the Library opened wins over the stored draft.
    resetSession();
    library.reset();
    session().setText(QStringLiteral("typed"));
    attach();
    EXPECT_EQ(session().text(), QStringLiteral("typed"));
    // An emptied page removes the draft.
    session().clear();
    run(session().flush());
    EXPECT_EQ(storedDraft(), std::nullopt);
}

// What the hand-off waits for before the sender lets its copy go: the received text in the
// stored draft at once, not a second later, or an answer that it is not there.
TEST_F(TextToolSessionTest, KeepingTheDraftWritesItAtOnceOrSaysItFailed) {
    attach();
    run(session().receive(QStringLiteral("handed over"), false));
    EXPECT_TRUE(run(session().keepDraft()));
    ASSERT_TRUE(storedDraft());
    EXPECT_TRUE(storedDraft()->content.contains(QStringLiteral("handed over")));

    // The Library refuses the tool's draft row: the text is shown, and said not to be kept.
    run(library->write([](SQLite::Database &db) {
        db.exec("CREATE TEMP TRIGGER refuse_insert BEFORE INSERT ON draft BEGIN SELECT RAISE(ABORT, 'full'); END");
        db.exec("CREATE TEMP TRIGGER refuse_update BEFORE UPDATE ON draft BEGIN SELECT RAISE(ABORT, 'full'); END");
    }));
    run(session().receive(QStringLiteral("not kept"), false));
    EXPECT_EQ(session().text(), QStringLiteral("not kept"));
    EXPECT_FALSE(run(session().keepDraft()));
    EXPECT_FALSE(storedDraft()->content.contains(QStringLiteral("not kept")));
    run(library->write([](SQLite::Database &db) {
        db.exec("DROP TRIGGER temp.refuse_insert");
        db.exec("DROP TRIGGER temp.refuse_update");
    }));
    EXPECT_TRUE(run(session().keepDraft()));
    EXPECT_TRUE(storedDraft()->content.contains(QStringLiteral("not kept")));
}

TEST_F(TextToolSessionTest, AClosedLibraryExplainsWhyNothingIsSaved) {
    run(session().attach(Library::open(QStringLiteral("/proc/no-library-here"))));
    EXPECT_TRUE(session().isHistoryUnavailable());
    EXPECT_EQ(session().saveNote(), QStringLiteral("no history"));
    runText(QStringLiteral("hello"));
    EXPECT_EQ(session().result(), QStringLiteral("Hello."));
    EXPECT_EQ(session().taskId(), std::nullopt);
    EXPECT_EQ(session().drafts(), nullptr);
    // No draft to wait for: a sender keeps nothing of its own either.
    EXPECT_TRUE(run(session().keepDraft()));
}

TEST_F(TextToolSessionTest, ReceivedTextWaitsForTheRunningRunToEndAndBeRecorded) {
    attach();
    write({{"tokens", QJsonArray{"one ", "two ", "three ", "four"}}, {"tokenDelayMs", 400}});
    EchoSession &s = session();
    s.setText(QStringLiteral("first"));
    s.start();
    ASSERT_TRUE(waitUntil([&] { return !s.result().isEmpty(); }, std::chrono::seconds(60)));

    bool received = false;
    auto receiving = [](EchoSession &target, bool &done) -> QCoro::Task<> {
        co_await target.receive(QStringLiteral("second"), false);
        done = true;
    }(s, received);
    EXPECT_FALSE(received);
    ASSERT_TRUE(waitUntil([&] { return received; }, std::chrono::seconds(60)));
    // The stopped run was recorded against the first text before the text changed.
    const StoredRun first = onlyRun();
    EXPECT_EQ(first.outcome(), ActivityEvent::Outcome::Partial);
    EXPECT_EQ(first.artifact(LibraryArtifact::Role::Input)->text, QStringLiteral("first"));
    EXPECT_FALSE(s.isRunning());
    EXPECT_EQ(s.text(), QStringLiteral("second"));
    EXPECT_EQ(s.result(), QString());
    EXPECT_EQ(s.taskId(), std::nullopt);
}

TEST_F(TextToolSessionTest, TheHandoffDeliversOnlyOnceTheRunHasEndedAndStartsTheNext) {
    HandoffFakes fakes(false);
    ToolHandoff handoff(fakes.navigation, fakes.notes, fakes.textModel,
                        ToolHandoff::Targets{{WorkspaceTool::Summarize, &session()}}, fakes.prompts, fakes.urls,
                        fakes.clipboard);
    attach();
    write({{"tokens", QJsonArray{"one ", "two ", "three ", "four"}}, {"tokenDelayMs", 400}});
    session().setText(QStringLiteral("first"));
    session().start();
    ASSERT_TRUE(waitUntil([&] { return !session().result().isEmpty(); }, std::chrono::seconds(60)));

    QSignalSpy delivered(&handoff, &ToolHandoff::delivered);
    handoff.send(QStringLiteral("second"), WorkspaceTool::Summarize);
    EXPECT_EQ(delivered.count(), 0);
    ASSERT_TRUE(delivered.wait(60000));
    EXPECT_EQ(session().text(), QStringLiteral("second"));
    // The model is ready: the received text runs at once.
    EXPECT_TRUE(session().isRunning());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(storedTasks().size(), 2);
}

TEST_F(TextToolSessionTest, APreviewLooksRunningWithoutARunAndNeverTouchesTheLibrary) {
    EchoSession &s = session();
    s.showPreview({QStringLiteral("sample"), QStringLiteral("half"), true, false, false});
    EXPECT_TRUE(s.isRunning());
    EXPECT_FALSE(s.hasRun());
    EXPECT_FALSE(s.isHolding());
    attach();
    EXPECT_EQ(s.drafts(), nullptr);
    EXPECT_EQ(s.history(), nullptr);

    // A hand-off does not hang on the running look: there is no run to wait for.
    HandoffFakes fakes(false);
    fakes.textModel.ready = false;
    ToolHandoff handoff(fakes.navigation, fakes.notes, fakes.textModel,
                        ToolHandoff::Targets{{WorkspaceTool::Summarize, &s}}, fakes.prompts, fakes.urls,
                        fakes.clipboard);
    QSignalSpy delivered(&handoff, &ToolHandoff::delivered);
    handoff.send(QStringLiteral("text"), WorkspaceTool::Summarize);
    ASSERT_TRUE(waitUntil([&] { return delivered.count() == 1; }, std::chrono::seconds(5)));
    EXPECT_FALSE(s.isRunning());
    EXPECT_EQ(s.text(), QStringLiteral("text"));
    run(s.flush());
    EXPECT_TRUE(storedTasks().isEmpty());
}

TEST_F(TextToolSessionTest, APreviewLookCanLookReadyButNeverStartsARun) {
    EchoSession &s = session();
    s.showPreview({QStringLiteral("sample"), QString(), false, false, false});
    // Its button looks as a real page's would.
    EXPECT_TRUE(s.canStart());
    s.start();
    EXPECT_FALSE(s.isRunning());
    EXPECT_FALSE(s.hasRun());
    // Text handed over with a request to run is shown, and still not run.
    run(s.receive(QStringLiteral("more"), true));
    EXPECT_EQ(s.text(), QStringLiteral("more"));
    EXPECT_FALSE(s.isRunning());
    EXPECT_FALSE(s.isHolding());
    EXPECT_TRUE(requests().isEmpty());
}
