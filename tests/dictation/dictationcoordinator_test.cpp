// Whole dictation runs: fake capture, the stand-in speech helper, the stand-in writing model, a
// real Library and a fake delivery.

#include "dictationrunfixture.h"
#include "llm/faketextgenerator.h"

#include "core/enumname.h"
#include "dictation/dictationdelivery.h"
#include "models/modelmanifest.h"
#include "platform/accessibilitytrust.h"
#include "platform/clipboard.h"
#include "platform/fakeaccessibilitytrust.h"
#include "platform/fakeclipboard.h"
#include "platform/fakekeyboardstate.h"
#include "platform/fakekeysender.h"
#include "platform/fakesecureinput.h"
#include "platform/keyboardstate.h"
#include "platform/keysender.h"
#include "recording/transcriptcleanup.h"
#include "support/testsupport.h"
#include "text/wordcount.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <optional>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;
using State = DictationCoordinator::State;
using Failure = DictationCoordinator::Failure;
using M = DictationMeasurements;

namespace {

// The Dictation page's note on a damaged Library; "%1" stands for its folder.
const QString kDamagedNote = QStringLiteral(
    "Dictations aren't being saved: the Library in %1 is damaged. To go back to a good copy of the Library, quit "
    "Velmora and put it in place of Library.sqlite; to start a new Library, quit Velmora and move Library.sqlite out "
    "of the folder.");

// Builds the log line a finished run must leave, from the same figures the run recorded. Figures
// that were not taken print as 0 or "none", and a delivery of None prints as "none" just like a
// missing one. The cast to qint64 drops the fraction of a second: 2.5 s of audio prints as 2.
QString finishLine(const char *completeness, double recordedSeconds, const M &m) {
    return Log::render(
        "Dictation finished: %{public}s, %ld s audio, %ld chunks, transcribe %ld ms, cleanup "
        "%{public}s %ld ms, delivery %{public}s",
        {completeness, qint64(recordedSeconds), m.chunks.value_or(0), m.transcribeMs.value_or(0),
         m.cleanup ? enumName(*m.cleanup) : QStringLiteral("none"), m.cleanupMs.value_or(0),
         m.delivery && *m.delivery != M::Delivery::None ? enumName(*m.delivery) : QStringLiteral("none")});
}

const QString kSkipped = QStringLiteral("Cleanup skipped: failed, invalid output or timed out");

// ---------------------------------------------------------------------------------------------
// The main road.

TEST_F(DictationRunTest, ToggleToggleDeliversTheCleanedTextOnceAndRecordsTheRun) {
    // Has to be set before the run starts. The context is read once during the run (contextReads
    // is 1 at the end), and the request sent to the model is compared with one built from this
    // same value.
    context = {QStringLiteral("software development"), {}, {QStringLiteral("Velmora")}};
    QStringList statuses;
    QObject scope; // the connection ends with the test body
    QObject::connect(&dictation(), &DictationCoordinator::statusTextChanged, &scope,
                     [&] { statuses.append(coordinator->statusText()); });
    QSignalSpy saved(&dictation(), &DictationCoordinator::historySaved);

    // The 40000 samples come back as 2.5 s of audio in the record below, which makes 16000 samples
    // a second.
    dictate(40000);

    EXPECT_EQ(fakeDelivery.delivered, QStringList{QStringLiteral("Hello there.")});
    EXPECT_EQ(coordinator->latestText(), QStringLiteral("Hello there."));
    EXPECT_EQ(coordinator->failure(), std::nullopt);
    EXPECT_TRUE(coordinator->completed());
    EXPECT_FALSE(coordinator->cleanupSkipped());
    EXPECT_EQ(coordinator->state(), State::Idle);
    EXPECT_EQ(coordinator->statusText(), QStringLiteral("Pasted"));
    EXPECT_EQ(saved.count(), 1);

    // The request the writing model got: the transcript with the speaker's context.
    const QList<QJsonObject> requests = writerRequests();
    // An ASSERT, because the lines after it index into the list and must not run when no request
    // arrived.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].value("messages").toArray().at(0).toObject().value("content").toString(),
              TranscriptCleanup::request(QStringLiteral("hello there"), context).messages[0].content);
    // The transcript "hello there" has 11 characters, and 11 + 64 gives 75. The time budget in
    // ACleanupPastItsBudgetIsCutOffAndTheRawTextPasted is worked out from the same sum.
    EXPECT_EQ(requests[0].value("max_tokens").toInt(), 75);

    // One History task with the run's exact figures.
    const StoredRun run = onlyRun();
    ASSERT_TRUE(run.task);
    EXPECT_EQ(run.task->status, LibraryTask::Status::Completed);
    EXPECT_EQ(run.output(), QStringLiteral("Hello there."));
    ASSERT_EQ(run.events.size(), 1);
    EXPECT_EQ(run.events[0].outcome, ActivityEvent::Outcome::Completed);
    const std::optional<M> m = run.measurements<M>();
    ASSERT_TRUE(m);
    const M &live = coordinator->measurements();
    M expected;
    expected.audioSeconds = 2.5;
    expected.chunks = 1;
    // Counted on the cleaned text that was pasted: "Hello there." has 12 characters with its full
    // stop, where the raw transcript has 11.
    expected.characters = 12;
    expected.words = 2;
    expected.countVersion = 1;
    expected.cleanup = M::Cleanup::Applied;
    // Token counts and times differ from run to run, so they are taken from the coordinator. The
    // comparison then proves that the stored record equals the live figures, and the range checks
    // after it prove that the live figures are plausible.
    expected.promptTokens = live.promptTokens;
    expected.completionTokens = live.completionTokens;
    expected.delivery = M::Delivery::Pasted;
    expected.micInterrupted = false;
    expected.transcribeMs = live.transcribeMs;
    expected.cleanupMs = live.cleanupMs;
    expected.speechModel = ModelManifest::speech().filename;
    expected.textModel = ModelManifest::writing().filename;
    EXPECT_EQ(*m, expected) << run.events[0].measurements->toStdString();
    EXPECT_GT(live.promptTokens.value_or(0), 100);
    EXPECT_EQ(live.completionTokens, 2);
    EXPECT_GE(live.transcribeMs.value_or(-1), 0);
    EXPECT_GE(live.cleanupMs.value_or(-1), 0);

    EXPECT_EQ(dictationLog(), QStringList{finishLine("complete", recorder->recordedSeconds(), live)});

    // What the run showed, in order.
    const QStringList road{QStringLiteral("Preparing\u2026"),
                           QStringLiteral("Recording"),
                           QStringLiteral("Transcribing\u2026"),
                           QStringLiteral("Cleaning up\u2026"),
                           QStringLiteral("Pasting\u2026"),
                           QStringLiteral("Stopping\u2026"),
                           QStringLiteral("Pasted")};
    // Walks the statuses once and moves on only when the next expected one turns up. Extra or
    // repeated statuses in between are allowed, but a missing or misplaced one leaves the counter
    // short: Preparing, Recording, Recording, Transcribing brings it to 3, while a run without
    // Transcribing stops at 2.
    qsizetype at = 0;
    for (const QString &status : statuses)
        if (at < road.size() && status == road[at])
            ++at;
    EXPECT_EQ(at, road.size()) << statuses.join(QStringLiteral(" > ")).toStdString();

    // The keys knew the run was active (Escape was watched), and the writing model is released.
    EXPECT_FALSE(hotkeys->isOperationActive());
    EXPECT_EQ(taps.created(KeyEventTaps::Kind::Escape), 1);
    EXPECT_EQ(runtime->holds(), 0);
    EXPECT_EQ(contextReads, 1);
    // The rising cue, then the falling one; the speakers were muted while it recorded.
    EXPECT_EQ(player.played, (QList<QByteArray>{DictationSounds::cue(true), DictationSounds::cue(false)}));
    EXPECT_EQ(output.writes, (QStringList{"speakers=1", "speakers=0"}));
    EXPECT_FALSE(output.devices["speakers"].muted);
}

TEST_F(DictationRunTest, WithCleanupOffTheTranscriptGoesOutAsItIs) {
    // Turning cleanup off keeps the writing model out of the whole run: its server does not become
    // ready, no request is sent, and the record names no text model.
    cleanupOn = false;
    dictate();
    EXPECT_EQ(fakeDelivery.delivered, QStringList{QStringLiteral("hello there")});
    EXPECT_TRUE(writerRequests().isEmpty());
    EXPECT_FALSE(server->isReady());
    const M m = *onlyRun().measurements<M>();
    EXPECT_EQ(m.cleanup, M::Cleanup::Off);
    // Unset rather than 0, since no cleanup was timed. The log line has no way to show that and
    // prints the missing value as 0 ms, which the last check of this test relies on.
    EXPECT_EQ(m.cleanupMs, std::nullopt);
    EXPECT_EQ(m.textModel, std::nullopt);
    EXPECT_EQ(m.promptTokens, std::nullopt);
    EXPECT_EQ(dictationLog(), QStringList{finishLine("complete", recorder->recordedSeconds(), m)});
    EXPECT_TRUE(dictationLog().first().contains(QStringLiteral("cleanup off 0 ms, delivery pasted")));
}

TEST_F(DictationRunTest, WithoutAWritingModelNothingIsCleanedAndTheContextIsNotRead) {
    // A null generator is recorded as Off, the same as cleanup switched off. A generator that is
    // there but whose model is not ready, as in the WritingModelMissing case below, counts as
    // Skipped instead.
    llm = nullptr;
    dictate();
    EXPECT_EQ(contextReads, 0);
    EXPECT_EQ(fakeDelivery.delivered, QStringList{QStringLiteral("hello there")});
    EXPECT_EQ(onlyRun().measurements<M>()->cleanup, M::Cleanup::Off);
    EXPECT_FALSE(server->isReady());
}

// ---------------------------------------------------------------------------------------------
// Cleanup that gives nothing.

struct SkipCase {
    // Also becomes the last part of the test's name, so it must be unique within the suite and
    // made of letters, digits and underscores only.
    const char *name;
    QJsonObject script;
    // False makes the writing model count as not ready, so the script beside it is not used.
    bool writerReady;
};
// GoogleTest finds this overload through the namespace of its argument and prints the case's name
// in failure messages. Without it the struct would be shown as raw bytes.
void PrintTo(const SkipCase &c, std::ostream *os) {
    *os << c.name;
}

// The fixture already is a GoogleTest test class, so only the parameter interface is added here.
// TestWithParam would bring in a second Test base.
class CleanupSkippedTest : public DictationRunTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(CleanupSkippedTest, TheRawTranscriptIsPastedAndTheCleanupCountsAsSkipped) {
    write(GetParam().script);
    writerReady = GetParam().writerReady;
    dictate();
    EXPECT_EQ(fakeDelivery.delivered, QStringList{QStringLiteral("hello there")});
    EXPECT_TRUE(coordinator->cleanupSkipped());
    EXPECT_EQ(coordinator->failure(), std::nullopt);
    const M m = *onlyRun().measurements<M>();
    EXPECT_EQ(m.cleanup, M::Cleanup::Skipped);
    // A skipped cleanup was still attempted, so its time and the name of the text model are
    // recorded, even when the model was not ready. The token counts stay unset because no usable
    // reply supplied them.
    EXPECT_TRUE(m.cleanupMs);
    EXPECT_EQ(m.textModel, ModelManifest::writing().filename);
    EXPECT_EQ(m.promptTokens, std::nullopt);
    EXPECT_EQ(m.completionTokens, std::nullopt);
    EXPECT_EQ(m.words, 2);
    EXPECT_EQ(onlyRun().output(), QStringLiteral("hello there"));
    // The order matters: the skip is logged when cleanup gives up, before the paste, and the
    // finish line closes the run.
    EXPECT_EQ(dictationLog(), (QStringList{kSkipped, finishLine("complete", recorder->recordedSeconds(), m)}));
    EXPECT_EQ(runtime->holds(), 0);
}

// The first three cases get a reply that must not be pasted, the next two lose the server, and the
// last has no model to ask. In the first case the text looks fine, and only the finish reason
// "length" tells that it was cut off.
INSTANTIATE_TEST_SUITE_P(
    Replies, CleanupSkippedTest,
    ::testing::Values(SkipCase{"CutOffAtTheTokenLimit", {{"reply", "Hello there"}, {"finishReason", "length"}}, true},
                      SkipCase{"BlankReply", {{"reply", "  \n\n "}}, true},
                      SkipCase{"ReplyRepeatsThePrompt", {{"echo", true}}, true},
                      SkipCase{"ServerError", {{"httpStatus", 500}}, true},
                      SkipCase{"ServerExitsWhileLoading", {{"exitWhileLoading", 5}}, true},
                      SkipCase{"WritingModelMissing", {{"reply", "unused"}}, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DictationRunTest, TheUnscriptedStandInPastesOnlyTheCleanedTranscript) {
    speak({{"text", "w241 w50 w7"}});
    write({});
    dictate();
    EXPECT_EQ(fakeDelivery.delivered, QStringList{QStringLiteral("W241 w50 w7.")});
    EXPECT_FALSE(coordinator->cleanupSkipped());
}

TEST_F(DictationRunTest, ACleanupPastItsBudgetIsCutOffAndTheRawTextPasted) {
    // "hello there": 15 s + (11 + 64) / 20 s.
    write({{"reply", "Too late."}, {"stallMs", 60000}});
    dictate();
    EXPECT_EQ(fakeDelivery.delivered, QStringList{QStringLiteral("hello there")});
    const M m = *onlyRun().measurements<M>();
    EXPECT_EQ(m.cleanup, M::Cleanup::Skipped);
    // 75 / 20 is 3.75 s, so the budget is 18.75 s, or 18750 ms. Only the lower bound is checked,
    // since giving up may take a little longer. The scripted stall of 60000 ms lies far beyond the
    // budget, so the reply cannot win the race.
    EXPECT_GE(m.cleanupMs.value_or(0), 18750);
    EXPECT_EQ(dictationLog().first(), kSkipped);
}

// ---------------------------------------------------------------------------------------------
// Transcripts without text, partial transcripts.

TEST_F(DictationRunTest, AnEmptyTranscriptPastesNothingAndSaysNoSpeech) {
    speak({{"text", ""}});
    dictate();
    EXPECT_TRUE(fakeDelivery.delivered.isEmpty());
    EXPECT_TRUE(writerRequests().isEmpty());
    // An empty but complete transcript sets a failure for the user to read, yet the run is stored
    // as Completed: the helper did its work and heard nothing. No cleanup is tried, so that field
    // stays unset.
    EXPECT_EQ(coordinator->failure(), Failure::NoSpeech);
    EXPECT_EQ(coordinator->failureText(), QStringLiteral("No speech was heard."));
    EXPECT_EQ(coordinator->overlayFailureText(), QStringLiteral("No speech was heard."));
    EXPECT_EQ(coordinator->latestText(), std::nullopt);
    const StoredRun run = onlyRun();
    EXPECT_EQ(run.events.value(0).outcome, ActivityEvent::Outcome::Completed);
    // An empty text is stored as no output text.
    EXPECT_EQ(run.output(), std::nullopt);
    const M m = *run.measurements<M>();
    // Zero, not unset, because a transcript arrived and was counted. When the helper fails, as in
    // AnIncompleteTranscriptWithoutTextIsAHelperFailure, the count is left unset.
    EXPECT_EQ(m.characters, 0);
    EXPECT_EQ(m.words, 0);
    EXPECT_EQ(m.countVersion, 1);
    EXPECT_EQ(m.delivery, M::Delivery::None);
    EXPECT_EQ(m.cleanup, std::nullopt);
    ASSERT_EQ(dictationLog().size(), 1);
    EXPECT_TRUE(dictationLog().first().endsWith(QStringLiteral("cleanup none 0 ms, delivery none")));
}

TEST_F(DictationRunTest, APartialTranscriptIsPastedAndSavedAsPartial) {
    speak({{"text", "one two three four"}, {"transcribeDefault", QJsonArray{QJsonObject{{"partial", 5}}}}});
    write({{"reply", "One two."}});
    dictate();
    EXPECT_EQ(fakeDelivery.delivered, QStringList{QStringLiteral("One two.")});
    const StoredRun run = onlyRun();
    // The incomplete transcript marks the task, its event and the first field of the finish line
    // alike. It does not hold back the cleanup or the paste, which go ahead with the text there
    // is.
    EXPECT_EQ(run.task->status, LibraryTask::Status::Partial);
    EXPECT_EQ(run.events.value(0).outcome, ActivityEvent::Outcome::Partial);
    EXPECT_EQ(dictationLog(),
              QStringList{finishLine("partial", recorder->recordedSeconds(), coordinator->measurements())});
    EXPECT_TRUE(dictationLog().first().startsWith(QStringLiteral("Dictation finished: partial, ")));
}

TEST_F(DictationRunTest, AnIncompleteTranscriptWithoutTextIsAHelperFailure) {
    // The same incomplete answer as in the test before, but with no text. Silence cannot be
    // concluded from a transcript that is not whole, so this is a Helper failure and not NoSpeech,
    // and the event is stored as Failed.
    speak({{"text", ""}, {"transcribeDefault", QJsonArray{QJsonObject{{"partial", 5}}}}});
    dictate();
    EXPECT_TRUE(fakeDelivery.delivered.isEmpty());
    EXPECT_EQ(coordinator->failure(), Failure::Helper);
    EXPECT_EQ(coordinator->failureText(), QStringLiteral("Couldn't transcribe. Try again."));
    EXPECT_FALSE(coordinator->completed());
    EXPECT_EQ(coordinator->statusText(), QStringLiteral("Ready"));
    EXPECT_TRUE(log.contains(QStringLiteral("speech"), LogLevel::Error,
                             QStringLiteral("Recording failed: helper, error none")));
    // A failed run writes its error under the "speech" category and leaves no "Dictation finished"
    // line, so the dictation log stays empty.
    EXPECT_TRUE(dictationLog().isEmpty());
    const StoredRun run = onlyRun();
    EXPECT_EQ(run.events.value(0).outcome, ActivityEvent::Outcome::Failed);
    EXPECT_EQ(run.output(), std::nullopt);
    const M m = *run.measurements<M>();
    EXPECT_EQ(m.delivery, M::Delivery::None);
    // What was known before the failure is still saved: the speech model, the state of the
    // microphone and the 2.5 s of audio. Only the figures taken from a transcript are missing.
    EXPECT_EQ(m.speechModel, ModelManifest::speech().filename);
    EXPECT_EQ(m.micInterrupted, false);
    EXPECT_EQ(m.characters, std::nullopt);
    EXPECT_EQ(m.audioSeconds, 2.5);
}

// ---------------------------------------------------------------------------------------------
// Paste failures and History failures.

TEST_F(DictationRunTest, AFailedPasteKeepsTheTextForCopyLastTranscript) {
    fakeDelivery.result = false;
    dictate();
    EXPECT_EQ(coordinator->failure(), Failure::Delivery);
    EXPECT_EQ(coordinator->statusText(), QStringLiteral("Pasted"));
    EXPECT_EQ(coordinator->failureText(), QStringLiteral("Couldn't paste. Copy the transcript below."));
    EXPECT_EQ(coordinator->overlayFailureText(), QStringLiteral("Couldn't paste. The text is on the Dictation page."));
    EXPECT_EQ(coordinator->latestText(), QStringLiteral("Hello there."));
    const M m = *onlyRun().measurements<M>();
    EXPECT_EQ(m.delivery, M::Delivery::Failed);
    EXPECT_TRUE(dictationLog().value(0).endsWith(QStringLiteral("delivery failed")));

    // Copying hands the kept text to the delivery as a copy, separate from the paste that failed,
    // so the user can still get at it.
    coordinator->copyLastTranscript();
    EXPECT_EQ(fakeDelivery.copies, QStringList{QStringLiteral("Hello there.")});
}

// The real delivery over fake platform layers: what the user sees when the paste cannot happen.
struct PasteCase {
    const char *name;
    // Called after the dependencies are filled in and before the delivery is built from them, so a
    // case can change the fakes as well as the timeouts.
    std::function<void(FakeClipboard &, FakeKeyboardState &, DictationDelivery::Dependencies &)> arrange;
    // The lines the delivery itself logs, in order, before the run's finish line. Empty when the
    // failure leaves no line of its own.
    QStringList deliveryLog;
    // What the clipboard holds afterwards.
    QList<QPair<QString, QByteArray>> clipboard;
};
void PrintTo(const PasteCase &c, std::ostream *os) {
    *os << c.name;
}

class PasteFailureTest : public DictationRunTest, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(PasteFailureTest, ThePasteFailsVisiblyAndTheTextIsKept) {
    FakeClipboard board;
    // Stands for what another program had copied before the dictation. Each case states whether it
    // is still there after the failed paste.
    board.setForeign({{QStringLiteral("text/plain"), "earlier"}});
    FakeKeyboardState keyboard;
    FakeAccessibilityTrust trust;
    trust.trusted = true;
    FakeKeySender keys;
    FakeSecureInput secure;
    DictationDelivery::Dependencies deps;
    deps.board = &board;
    deps.keyboard = &keyboard;
    deps.trust = &trust;
    deps.secureInput = &secure;
    deps.keys = &keys;
    // Shortened so that the case in which nobody reads the paste ends soon.
    deps.timing.unread = 300ms;
    GetParam().arrange(board, keyboard, deps);
    // Built only now, because the case may just have changed the dependencies. The fakes are
    // declared earlier in this body and so outlive the delivery that points to them.
    DictationDelivery real(deps);
    delivery = &real;

    dictate();
    EXPECT_EQ(coordinator->failure(), Failure::Delivery);
    EXPECT_EQ(coordinator->overlayFailureText(), QStringLiteral("Couldn't paste. The text is on the Dictation page."));
    EXPECT_EQ(coordinator->latestText(), QStringLiteral("Hello there."));
    EXPECT_EQ(onlyRun().measurements<M>()->delivery, M::Delivery::Failed);
    QStringList expectedLog = GetParam().deliveryLog;
    expectedLog.append(finishLine("complete", recorder->recordedSeconds(), coordinator->measurements()));
    EXPECT_EQ(dictationLog(), expectedLog);
    EXPECT_TRUE(dictationLog().last().endsWith(QStringLiteral("delivery failed")));
    // Where the paste is given up because of the clipboard's owner, a held modifier or secure
    // entry, the user's "earlier" is what remains. Where the text was offered but not read, the
    // dictated text stays on the clipboard.
    EXPECT_EQ(board.entries(), GetParam().clipboard);
}

INSTANTIATE_TEST_SUITE_P(
    Deliveries, PasteFailureTest,
    ::testing::Values(PasteCase{"ClipboardOwnerNeverAnswers",
                                [](FakeClipboard &board, FakeKeyboardState &, DictationDelivery::Dependencies &) {
                                    board.unreadableTypes = true;
                                },
                                {},
                                {{QStringLiteral("text/plain"), "earlier"}}},
                      PasteCase{
                          "ModifierHeldPastTheTimeout",
                          [](FakeClipboard &, FakeKeyboardState &keyboard, DictationDelivery::Dependencies &deps) {
                              // The key stays held for the whole run, so the wait for its release
                              // can end only by the timeout, cut here to 200 ms.
                              keyboard.held = true;
                              deps.modifierTimeout = 200ms;
                          },
                          {},
                          {{QStringLiteral("text/plain"), "earlier"}}},
                      // A password prompt holds the keyboard: nothing pasted, the text kept.
                      PasteCase{"SecureEntryOn",
                                [](FakeClipboard &, FakeKeyboardState &, DictationDelivery::Dependencies &deps) {
                                    // The dependencies hold only the interface pointer and this
                                    // fake is not among the parameters. The downcast is valid
                                    // because the test body stored the address of a
                                    // FakeSecureInput there before calling arrange.
                                    static_cast<FakeSecureInput *>(deps.secureInput)->enabled = true;
                                },
                                {},
                                {{QStringLiteral("text/plain"), "earlier"}}},
                      PasteCase{"NobodyReadsThePaste",
                                [](FakeClipboard &, FakeKeyboardState &, DictationDelivery::Dependencies &) {},
                                {QStringLiteral("Paste not read before timeout")},
                                {{QStringLiteral("text/plain"), "Hello there."}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DictationRunTest, AFailedHistorySaveStillDeliversAndKeepsTheText) {
    // The trigger makes SQLite abort each insert into activityEvent. The Library stays open and
    // readable, and only the saving of the run fails.
    run(library->write([](SQLite::Database &db) {
        db.exec("CREATE TRIGGER refuse_events BEFORE INSERT ON activityEvent BEGIN SELECT RAISE(ABORT, 'full'); END");
    }));
    QSignalSpy saved(&dictation(), &DictationCoordinator::historySaved);
    dictate();
    EXPECT_EQ(fakeDelivery.delivered, QStringList{QStringLiteral("Hello there.")});
    EXPECT_TRUE(coordinator->historySaveFailed());
    EXPECT_EQ(coordinator->historyNote(), QStringLiteral("Couldn't save this dictation to History."));
    // The signal is sent for a failed save too, so it tells that the attempt is over and not that
    // it worked. historySaveFailed tells the two apart.
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(coordinator->latestText(), QStringLiteral("Hello there."));
    EXPECT_EQ(coordinator->failure(), std::nullopt);
    ASSERT_EQ(dictationLog().size(), 1);
    EXPECT_TRUE(dictationLog().first().startsWith(QStringLiteral("Dictation finished: complete")));
    coordinator->copyLastTranscript();
    EXPECT_EQ(fakeDelivery.copies, QStringList{QStringLiteral("Hello there.")});

    // The next run starts clean.
    run(library->write([](SQLite::Database &db) { db.exec("DROP TRIGGER refuse_events"); }));
    dictate();
    EXPECT_FALSE(coordinator->historySaveFailed());
    EXPECT_EQ(coordinator->historyNote(), std::nullopt);
}

TEST_F(DictationRunTest, WithoutAHistoryStoreARunStillPastesAndLogs) {
    // With no store there is nothing to try, so historySaved is not sent at all, unlike after a
    // failed save. The note then comes from the status passed here.
    dictation().attach(nullptr, Library::Status::unavailable(Library::UnavailableReason::Damaged));
    QSignalSpy saved(coordinator.get(), &DictationCoordinator::historySaved);
    dictate();
    EXPECT_EQ(fakeDelivery.delivered, QStringList{QStringLiteral("Hello there.")});
    EXPECT_EQ(saved.count(), 0);
    EXPECT_TRUE(storedTasks().isEmpty());
    EXPECT_EQ(dictationLog().size(), 1);
    EXPECT_EQ(coordinator->historyNote(),
              QString(kDamagedNote).replace(QStringLiteral("%1"), QDir::toNativeSeparators(Library::defaultRoot())));
}

// ---------------------------------------------------------------------------------------------
// Cancelling and interrupting each stage.

enum class Stage { Recording, Cleaning, Delivering };

struct StopCase {
    const char *name;
    Stage stage;
    // True stops the run through interrupt(), which keeps a History record; false through
    // cancel(), which discards it.
    bool interrupt;
};
void PrintTo(const StopCase &c, std::ostream *os) {
    *os << c.name;
}

class StoppedRunTest : public DictationRunTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppedRunTest, EndsQuietlyAndNeverLosesAnArrivedTranscript) {
    const StopCase &c = GetParam();
    // The long stall holds the run in Cleaning until the test stops it. For the other stages the
    // reply comes at once, so a run meant for Delivering gets through cleanup. The hold on the
    // fake delivery does the same job for the paste.
    write({{"reply", "Hello there."}, {"stallMs", c.stage == Stage::Cleaning ? 30000 : 0}});
    fakeDelivery.hold = c.stage == Stage::Delivering;
    startRecording();
    if (c.stage != Stage::Recording) {
        speakAndStop();
        const State waitFor = c.stage == Stage::Cleaning ? State::Cleaning : State::Delivering;
        ASSERT_TRUE(waitUntil([&] { return coordinator->state() == waitFor; }, 30s));
    } else {
        // One second of audio without the stop, so the recording is still open when the run is
        // ended.
        ASSERT_TRUE(source.deliver(16000));
    }
    if (c.interrupt)
        coordinator->interrupt();
    else
        coordinator->cancel();
    ASSERT_TRUE(waitForEnd());

    EXPECT_EQ(dictationLog().value(0), c.interrupt ? QStringLiteral("Dictation interrupted by sleep or lock")
                                                   : QStringLiteral("Dictation canceled"));
    // Exactly one line: a stopped run must not also log a finish line or a skipped cleanup.
    EXPECT_EQ(dictationLog().size(), 1) << dictationLog().join(" | ").toStdString();
    EXPECT_EQ(coordinator->failure(), std::nullopt);
    EXPECT_EQ(coordinator->state(), State::Idle);
    EXPECT_EQ(runtime->holds(), 0);
    // A paste already under way has to be told to stop. In the earlier stages the text must not
    // reach the delivery at all.
    if (c.stage == Stage::Delivering)
        EXPECT_TRUE(fakeDelivery.sawCancel);
    else
        EXPECT_TRUE(fakeDelivery.delivered.isEmpty());

    // The transcript, raw before its cleanup or cleaned at the paste, stays available.
    const std::optional<QString> text = c.stage == Stage::Recording  ? std::nullopt
                                        : c.stage == Stage::Cleaning ? std::optional(QStringLiteral("hello there"))
                                                                     : std::optional(QStringLiteral("Hello there."));
    // Holds after a cancel as well as after an interruption: a cancel drops the History record,
    // but the transcript can still be copied.
    EXPECT_EQ(coordinator->latestText(), text);

    const QList<QUuid> tasks = storedTasks();
    if (!c.interrupt) {
        // A user cancel discards the record.
        EXPECT_TRUE(tasks.isEmpty());
        return;
    }
    ASSERT_EQ(tasks.size(), 1);
    const StoredRun run = stored(tasks.first());
    EXPECT_EQ(run.events.value(0).outcome, ActivityEvent::Outcome::Interrupted);
    EXPECT_EQ(run.output(), text);
    const M m = *run.measurements<M>();
    EXPECT_EQ(m.delivery, M::Delivery::None);
    EXPECT_EQ(m.speechModel, ModelManifest::speech().filename);
    if (text) {
        // The stored count follows the text that was kept: 11 for the raw "hello there" when
        // stopped in cleanup, 12 for "Hello there." when stopped at the paste.
        EXPECT_EQ(m.characters, countCharacters(*text));
        EXPECT_EQ(m.countVersion, 1);
    } else {
        EXPECT_EQ(m.characters, std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, StoppedRunTest,
                         ::testing::Values(StopCase{"CancelWhileRecording", Stage::Recording, false},
                                           StopCase{"CancelWhileCleaning", Stage::Cleaning, false},
                                           StopCase{"CancelWhilePasting", Stage::Delivering, false},
                                           StopCase{"InterruptWhileRecording", Stage::Recording, true},
                                           StopCase{"InterruptWhileCleaning", Stage::Cleaning, true},
                                           StopCase{"InterruptWhilePasting", Stage::Delivering, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DictationRunTest, ACancelReleasesTheWritingModelOnce) {
    FakeTextGenerator writer;
    llm = &writer;
    startRecording();
    // The writing model is already held while recording. Waiting for that hold matters, since a
    // cancel before it would have nothing to release and the test would show nothing.
    ASSERT_TRUE(waitUntil([&] { return writer.holds == 1; }));
    coordinator->cancel();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(writer.holds, 1);
    EXPECT_EQ(writer.releases, 1);
}

TEST_F(DictationRunTest, CancelWithoutARunLogsNothing) {
    dictation().cancel();
    coordinator->interrupt();
    EXPECT_TRUE(dictationLog().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Starts that are refused, keys at the wrong moment.

TEST_F(DictationRunTest, AStartWithoutTheModelOrPermissionsAsksForSetup) {
    speechReady = false;
    QSignalSpy needsSettings(&dictation(), &DictationCoordinator::needsSettings);
    QSignalSpy active(coordinator.get(), &DictationCoordinator::activeChanged);
    pressToggle();
    EXPECT_EQ(coordinator->failure(), Failure::Readiness);
    EXPECT_EQ(coordinator->failureText(), QStringLiteral("Finish setup in Settings."));
    EXPECT_EQ(needsSettings.count(), 1);
    // A refused start does not make the coordinator active even for a moment, so whoever listens
    // to activeChanged sees no run begin and end.
    EXPECT_EQ(active.count(), 0);
    EXPECT_EQ(dictationLog(), QStringList{QStringLiteral("Dictation blocked: model or permission not ready")});

    // The same coordinator goes on once setup is done, and the next run clears the failure of the
    // refused one.
    speechReady = true;
    dictate();
    EXPECT_EQ(coordinator->failure(), std::nullopt);
}

// An engine that hears English only refuses another spoken language before anything records,
// and says why; English then dictates.
TEST_F(DictationRunTest, ALanguageTheEngineCannotHearIsRefusedBeforeRecording) {
    heardLanguages = {QStringLiteral("en")};
    spokenLanguage = QStringLiteral("fr");
    QSignalSpy needsSettings(&dictation(), &DictationCoordinator::needsSettings);
    QSignalSpy active(coordinator.get(), &DictationCoordinator::activeChanged);
    pressToggle();
    EXPECT_EQ(coordinator->failure(), Failure::Language);
    EXPECT_EQ(coordinator->failureText(),
              QStringLiteral("The speech engine on this computer understands English only. Choose English as the "
                             "spoken language in Settings."));
    EXPECT_EQ(recorder->state(), SpeechRecorder::State::Idle);
    // The refusal comes before the recorder is claimed, so it stays free for another owner.
    EXPECT_EQ(recorder->owner(), nullptr);
    EXPECT_EQ(active.count(), 0);
    // The text mentions Settings, but the signal that asks for them belongs to missing setup and
    // is not sent here.
    EXPECT_EQ(needsSettings.count(), 0);
    EXPECT_EQ(dictationLog(),
              QStringList{QStringLiteral("Dictation blocked: the speech engine does not hear the spoken language")});

    spokenLanguage = QStringLiteral("en");
    dictate();
    EXPECT_EQ(coordinator->failure(), std::nullopt);
}

TEST_F(DictationRunTest, WhileVoiceComposeRecordsTheKeyOnlySaysBusy) {
    // Leaves a Readiness failure behind on purpose, so that the test can see whether the busy key
    // press clears or replaces it.
    speechReady = false;
    dictation().toggle();
    ASSERT_EQ(coordinator->failure(), Failure::Readiness);
    speechReady = true;

    OtherOwner voiceCompose;
    ASSERT_EQ(recorder->begin(&voiceCompose, std::nullopt, false, nullptr), SpeechRecorder::BeginResult::Started);
    QSignalSpy busy(coordinator.get(), &DictationCoordinator::busy);
    pressToggle();
    EXPECT_EQ(busy.count(), 1);
    EXPECT_EQ(coordinator->failure(), Failure::Readiness);
    EXPECT_EQ(coordinator->state(), State::Idle);
    EXPECT_EQ(DictationCoordinator::busyMessage(), QStringLiteral("Voice Compose is recording."));
    // Its cancel key does not reach the other owner's run.
    coordinator->cancel();
    EXPECT_EQ(recorder->owner(), &voiceCompose);
    // The recorder ends a run for the owner that is named. The wait after it is needed because
    // voiceCompose is local to this test and must not be destroyed while the recorder still uses
    // it.
    recorder->cancel(SpeechRecorder::CancelReason::Canceled, &voiceCompose);
    ASSERT_TRUE(waitUntil([&] { return voiceCompose.ended; }));
}

TEST_F(DictationRunTest, TheKeyDuringProcessingDoesNothing) {
    // The scripted sleep of 600 ms keeps the run in Processing long enough for both key presses to
    // fall into it.
    speak({{"text", "hello there"},
           {"transcribeDefault", QJsonArray{QJsonObject{{"sleepMs", 600}}, QJsonObject{{"result", true}}}}});
    startRecording();
    speakAndStop();
    ASSERT_TRUE(waitUntil([&] { return coordinator->state() == State::Processing; }));
    // Pressed twice, as a start and a stop would be. If the presses were acted on, the text would
    // be lost or a second run would appear, and the single delivery and single stored task rule
    // out both.
    pressToggle();
    pressToggle();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(fakeDelivery.delivered, QStringList{QStringLiteral("Hello there.")});
    EXPECT_EQ(storedTasks().size(), 1);
}

TEST_F(DictationRunTest, AnInterruptedMicrophoneIsRecordedWithTheRun) {
    startRecording();
    ASSERT_TRUE(source.deliver(40000));
    ASSERT_TRUE(waitUntil([&] { return !recorder->isModelLoading(); }));
    // Losing the microphone ends the recording much as a stop does: what was heard is transcribed,
    // cleaned and pasted, and the record is marked. The coordinator's own interrupt() ends the run
    // without a paste instead.
    recorder->captureInterrupted();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(fakeDelivery.delivered, QStringList{QStringLiteral("Hello there.")});
    EXPECT_EQ(onlyRun().measurements<M>()->micInterrupted, true);
}

TEST_F(DictationRunTest, CopyLastTranscriptWithoutATranscriptDoesNothing) {
    dictation().copyLastTranscript();
    EXPECT_TRUE(fakeDelivery.copies.isEmpty());
    EXPECT_EQ(fakeDelivery.copyRevision, 0);
}

// ---------------------------------------------------------------------------------------------
// History notes.

struct NoteCase {
    const char *name;
    // Unset stands for a Library that is ready.
    std::optional<Library::UnavailableReason> reason;
    QString note;
};
void PrintTo(const NoteCase &c, std::ostream *os) {
    *os << c.name;
}

class HistoryNoteTest : public DictationRunTest, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(HistoryNoteTest, NamesWhyDictationsAreNotSaved) {
    QSignalSpy changed(&dictation(), &DictationCoordinator::libraryStatusChanged);
    const Library::Status status =
        GetParam().reason ? Library::Status::unavailable(*GetParam().reason) : Library::Status::ready();
    coordinator->attach(nullptr, status);
    coordinator->attach(nullptr, status);
    EXPECT_EQ(coordinator->libraryStatus(), status);
    // "%1" stands for the Library's folder.
    EXPECT_EQ(coordinator->historyNote().value_or(QString()),
              QString(GetParam().note).replace(QStringLiteral("%1"), QDir::toNativeSeparators(Library::defaultRoot())));
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, HistoryNoteTest,
    ::testing::Values(NoteCase{"Ready", {}, {}},
                      NoteCase{"NewerVersion", Library::UnavailableReason::NewerVersion,
                               QStringLiteral("History can't be opened. Update Velmora to save dictations.")},
                      NoteCase{"Damaged", Library::UnavailableReason::Damaged, kDamagedNote},
                      NoteCase{"DiskFull", Library::UnavailableReason::DiskFull,
                               QStringLiteral("History can't be opened: the disk holding %1 is full. Free up space "
                                              "there, then restart Velmora.")},
                      NoteCase{"NotWritable", Library::UnavailableReason::NotWritable,
                               QStringLiteral("Dictations aren't being saved: Velmora can't write to its folder %1.")},
                      NoteCase{"InUse", Library::UnavailableReason::InUse,
                               QStringLiteral("Dictations aren't being saved: another program, or another copy of "
                                              "Velmora, has the Library in %1 open. Quit it, then restart Velmora.")},
                      NoteCase{"Other", Library::UnavailableReason::Other,
                               QStringLiteral("History can't be opened. Restart Velmora to try again.")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DictationRunTest, AnUnopenedLibraryOutranksAFailedSave) {
    run(library->write([](SQLite::Database &db) {
        db.exec("CREATE TRIGGER refuse_events BEFORE INSERT ON activityEvent BEGIN SELECT RAISE(ABORT, 'x'); END");
    }));
    // Both troubles at once. The store is attached and not null, so a save is tried and fails on
    // the trigger, while the status says the Library is damaged. The note must name the damage, as
    // it is the cause the user can act on.
    dictation().attach(history, Library::Status::unavailable(Library::UnavailableReason::Damaged));
    dictate();
    EXPECT_TRUE(coordinator->historySaveFailed());
    EXPECT_EQ(coordinator->historyNote(),
              QString(kDamagedNote).replace(QStringLiteral("%1"), QDir::toNativeSeparators(Library::defaultRoot())));
}

TEST_F(DictationRunTest, BeforeTheLibraryOpensThereIsNoNote) {
    EXPECT_EQ(dictation().libraryStatus(), library->status());
    // Only the recorder and the delivery are given, and attach is not called. The status is then
    // unset, which differs from ready, and there is no note because nothing is known yet.
    DictationCoordinator::Dependencies deps;
    deps.recorder = recorder.get();
    deps.delivery = delivery;
    DictationCoordinator fresh(deps);
    EXPECT_EQ(fresh.libraryStatus(), std::nullopt);
    EXPECT_EQ(fresh.historyNote(), std::nullopt);
    EXPECT_EQ(fresh.statusText(), QStringLiteral("Ready"));
    EXPECT_EQ(DictationCoordinator::secureInputMessage(),
              QStringLiteral("Can't dictate while a password field is active."));
}

TEST_F(DictationRunTest, TheTextsFollowTheApplicationLanguage) {
    // A failed paste gives the run both a status and a failure text, so the two can be checked
    // from one run.
    fakeDelivery.result = false;
    dictate();
    // Held in an optional so that the translators can be removed before the test ends. The run is
    // already over, so the texts that change with them must be put together when asked for and not
    // stored with the run.
    std::optional<test::JapaneseTranslators> translators(std::in_place);
    EXPECT_EQ(coordinator->statusText(), QStringLiteral("ペースト済み"));
    EXPECT_EQ(coordinator->overlayFailureText(),
              QStringLiteral("ペーストできませんでした。テキストは音声入力ページにあります。"));
    EXPECT_EQ(DictationCoordinator::busyMessage(), QStringLiteral("Voice Compose が録音中です。"));
    translators.reset();
    EXPECT_EQ(coordinator->statusText(), QStringLiteral("Pasted"));
}

} // namespace
