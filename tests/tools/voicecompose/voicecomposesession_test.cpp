// Whole Voice Compose runs: fake capture, the stand-in speech helper, the stand-in writing model
// and a real Library.

#include "voicecomposerunfixture.h"

#include "core/enumname.h"
#include "llm/promptblock.h"
#include "recording/transcriptcleanup.h"
#include "text/wordcount.h"
#include "tools/voicecompose/voicecomposeentrysections.h"
#include "tools/voicecompose/voicecomposesettings.h"

#include <QJsonArray>
#include <QSignalSpy>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;
using Failure = VoiceComposeSession::Failure;
using Outcome = ActivityEvent::Outcome;
using M = VoiceComposeMeasurements;

namespace {

// Builds the expected line from the run's own measurements, since the timings differ from run to
// run; what the comparison pins is the wording, the order of the fields and the dashes. A missing
// figure prints as "-". The recorded seconds are cut to a whole number, so a recording of 2.5 s
// prints as 2.
QString finishLine(const char *outcome, double recordedSeconds, const M &m) {
    const auto dash = [](const std::optional<qint64> &v) { return v ? QString::number(*v) : QStringLiteral("-"); };
    return Log::render("Voice Compose finished: %{public}s, %{public}s, %ld s audio, transcribe %{public}s ms, "
                       "cleanup %{public}s %{public}s ms, first text %{public}s ms, compose %{public}s ms, end "
                       "%{public}s",
                       {outcome, m.format ? toString(*m.format) : QStringLiteral("-"), qint64(recordedSeconds),
                        dash(m.transcribeMs), m.cleanup ? enumName(*m.cleanup) : QStringLiteral("-"), dash(m.cleanupMs),
                        dash(m.firstTextMs), dash(m.composeMs), m.end ? toString(*m.end) : QStringLiteral("-")});
}

// Takes the text of the first message in a writer request. A missing key or an empty array yields
// an empty string here, so a malformed request shows up as a failed comparison and not as a crash.
QString contentOf(const QJsonObject &request) {
    return request.value("messages").toArray().at(0).toObject().value("content").toString();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// One run in each format, then the same transcript again in another format.

struct FormatCase {
    // Also becomes the suffix of the test's name, so it may hold letters, digits and underscores
    // but no spaces or hyphens, and it must differ between the cases.
    const char *name;
    ComposeFormat format;
    // The exact text expected on the page and in History, layout included.
    QString result;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FormatCase. Without it a failing case is printed as raw bytes.
void PrintTo(const FormatCase &c, std::ostream *os) {
    *os << c.name;
}

// Adds a parameter to the shared run fixture, so that TEST_P cases can use the same helpers as the
// TEST_F tests below.
class VoiceComposeFormatTest : public VoiceComposeRunTest, public ::testing::WithParamInterface<FormatCase> {};

// Follows one run from the chosen format to the stored entry: the page's state, the requests sent
// to the writing model, the saved artifacts and figures, the log, and last the order of the
// phases. Clean text is the odd case, as its result is the cleaned transcript itself and takes one
// request where the others take two.
TEST_P(VoiceComposeFormatTest, ARunWritesTheFormatAndIsSavedWithItsRecording) {
    const FormatCase &c = GetParam();
    // The choice is stored before the session is first used in this test, so the run picks it up
    // as a choice kept from earlier.
    defaults.set(kVoiceComposeFormat, toString(c.format));
    QSignalSpy saved(&session(), &VoiceComposeSession::historySaved);
    QList<VoiceComposeSession::Phase> phases;
    // Owns the connection below. It is declared after the list that the lambda captures by
    // reference, so it is destroyed first and cuts the connection before the list goes; the
    // session outlives both.
    QObject scope;
    QObject::connect(composer.get(), &VoiceComposeSession::changed, &scope, [&] {
        // The signal can arrive several times within one phase, so only a change of phase is
        // recorded.
        if (phases.isEmpty() || phases.last() != composer->phase())
            phases.append(composer->phase());
    });

    compose();

    EXPECT_EQ(composer->result(), c.result);
    EXPECT_EQ(composer->resultFormat(), c.format);
    EXPECT_EQ(composer->failure(), std::nullopt);
    EXPECT_EQ(composer->phase(), Phase::Idle);
    EXPECT_EQ(composer->cleanedText(), QStringLiteral("Hello there."));
    // Everything is spoken in English here, so the Japanese mail is the one case where the output
    // language differs from the spoken one.
    const QString output = c.format == ComposeFormat::JapaneseBusinessMail ? "ja" : "en";
    EXPECT_EQ(composer->outputLanguage(), output);
    // A run that ended must have given back its hold on the model runtime.
    EXPECT_EQ(runtime->holds(), 0);
    EXPECT_EQ(saved.count(), 1);

    // The clean-up request, then the format's own request on the cleaned text.
    const QList<QJsonObject> requests = writerRequests();
    const bool composes = c.format != ComposeFormat::CleanText;
    // Has to be an ASSERT: the lines below index into the list, and reading past its end would
    // bring down the whole test program.
    ASSERT_EQ(requests.size(), composes ? 2 : 1);
    // The clean-up gets the raw words, "hello there", with an empty context. The compose request
    // below gets "Hello there." instead, which shows that the second step works on the first one's
    // answer.
    EXPECT_EQ(contentOf(requests[0]),
              TranscriptCleanup::request(QStringLiteral("hello there"), CleanupContext{}).messages[0].content);
    if (composes) {
        EXPECT_EQ(contentOf(requests[1]),
                  ComposePrompt::prompt(c.format, QStringLiteral("Hello there."), QStringLiteral("en")));
        EXPECT_EQ(requests[1].value("max_tokens").toInt(),
                  ComposePrompt::maxTokens(c.format, QStringLiteral("Hello there.")));
        EXPECT_TRUE(requests[1].value("stream").toBool());
    }

    // One History entry: the recording, the text, and the run's figures.
    const StoredRun run = onlyRun();
    // The checks on the task dereference it, so the test stops here if nothing was stored.
    ASSERT_TRUE(run.task);
    EXPECT_EQ(composer->taskId(), run.task->id);
    EXPECT_EQ(run.task->status, LibraryTask::Status::Completed);
    EXPECT_EQ(run.output(), c.result);
    ASSERT_TRUE(run.audio());
    // The stored path is relative to the Library's root, so the root is put in front before
    // looking for the file.
    EXPECT_TRUE(QFileInfo::exists(Library::defaultRoot() + QLatin1Char('/') + *run.audio()->filePath));
    EXPECT_EQ(run.outcome(), Outcome::Completed);
    // The cleaned transcript is kept with the run, in the spoken language, for a later re-run.
    const std::optional<LibraryArtifact> transcript = run.artifact(LibraryArtifact::Role::Input);
    ASSERT_TRUE(transcript);
    EXPECT_EQ(transcript->text, QStringLiteral("Hello there."));
    EXPECT_EQ(transcript->language, QStringLiteral("en"));
    const std::optional<M> m = run.measurements<M>();
    // On failure this prints the stored text of the measurements, which tells a missing record
    // from one that couldn't be read back.
    ASSERT_TRUE(m) << run.events.last().measurements.value_or(QString()).toStdString();
    const M &live = composer->measurements();
    // Starts from the live figures, so that timings which can't be predicted are still compared,
    // then sets the fields whose stored values are known. The counts come from the final text in
    // the output language, not from what was spoken.
    M expected = live;
    expected.audioSeconds = 2.5;
    expected.micInterrupted = false;
    expected.characters = countCharacters(c.result);
    expected.words = countWords(c.result, output);
    expected.countVersion = 1;
    EXPECT_EQ(*m, expected);
    EXPECT_EQ(m->format, c.format);
    EXPECT_EQ(m->spokenLanguage, QStringLiteral("en"));
    EXPECT_EQ(m->outputLanguage, output);
    EXPECT_EQ(m->cleanup, M::Cleanup::Applied);
    // Counted on the cleaned transcript: "Hello there." is 5 + 1 + 6 = 12 characters, with the
    // space and the full stop included, and two words.
    EXPECT_EQ(m->spokenCharacters, 12);
    EXPECT_EQ(m->spokenWords, 2);
    EXPECT_EQ(m->chunks, 1);
    EXPECT_EQ(m->speechModel, ModelManifest::speech().filename);
    EXPECT_EQ(m->textModel, ModelManifest::writing().filename);
    // Clean text has no compose step, so how it ended, its duration and its time to first text are
    // all absent rather than zero.
    EXPECT_EQ(m->end, composes ? std::optional(M::End::Finished) : std::nullopt);
    EXPECT_EQ(m->composeMs.has_value(), composes);
    EXPECT_EQ(m->firstTextMs.has_value(), composes);

    // Compares the whole list, so a second line in the log fails the test as surely as a wrong
    // one.
    EXPECT_EQ(composeLog(), QStringList{finishLine("completed", recorder->recordedSeconds(), live)});

    // The phases it went through, in order.
    QList<Phase> road{Phase::Preparing, Phase::Listening, Phase::Transcribing,
                      Phase::Cleaning,  Phase::Streaming, Phase::Idle};
    // Walks the seen phases and steps forward at each one that is next on the road. Other phases
    // in between are allowed, but a skipped or swapped one is not: if Cleaning never came, the
    // count would stay at 3 and miss the 6 expected. Clean text has to pass through Streaming as
    // well, although it sends no second request.
    qsizetype at = 0;
    for (Phase phase : phases)
        if (at < road.size() && phase == road[at])
            ++at;
    EXPECT_EQ(at, road.size());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, VoiceComposeFormatTest,
    ::testing::Values(FormatCase{"cleanText", ComposeFormat::CleanText, QStringLiteral("Hello there.")},
                      FormatCase{"email", ComposeFormat::Email, QStringLiteral("Hi,\n\nHello there.\n\nBest regards,")},
                      FormatCase{"bulletPoints", ComposeFormat::BulletPoints, QStringLiteral("- Hello there.")},
                      FormatCase{
                          "japaneseBusinessMail", ComposeFormat::JapaneseBusinessMail,
                          QStringLiteral("お世話になっております。\n\nHello there.\n\nよろしくお願いいたします。")}),
    [](const auto &info) { return std::string(info.param.name); });

// Covers a change of format after a run: it reuses the kept transcript, replaces the text of the
// same History entry and adds an event of its own. It then goes back to clean text, and last picks
// the format already shown.
TEST_F(VoiceComposeRunTest, AnotherFormatWritesTheKeptTranscriptAgainOnTheSameTask) {
    compose();
    // Copied before the re-run, so that the check below can tell an updated task from a newly
    // created one.
    const QUuid task = *composer->taskId();
    // Created after the first run has ended, so the counts of 1 and 2 below are the saves of the
    // two re-runs alone.
    QSignalSpy saved(composer.get(), &VoiceComposeSession::historySaved);

    composer->select(ComposeFormat::BulletPoints);
    // Checked without waiting: choosing a format starts the writing and clears the old text within
    // the call itself.
    EXPECT_EQ(composer->phase(), Phase::Streaming);
    EXPECT_TRUE(composer->result().isEmpty());
    ASSERT_TRUE(waitForRerun());
    // The end of a re-run and its save are separate events. Reading History after the first alone
    // could still find the email.
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));

    EXPECT_EQ(composer->result(), QStringLiteral("- Hello there."));
    EXPECT_EQ(composer->resultFormat(), ComposeFormat::BulletPoints);
    EXPECT_EQ(composer->taskId(), task);
    EXPECT_EQ(defaults.get(kVoiceComposeFormat), QStringLiteral("bulletPoints"));
    const QList<QJsonObject> requests = writerRequests();
    // The first run sent two requests, clean-up and email, and the re-run adds one, which makes
    // three.
    ASSERT_EQ(requests.size(), 3) << "no new recording and no second clean-up";
    EXPECT_EQ(contentOf(requests[2]),
              ComposePrompt::prompt(ComposeFormat::BulletPoints, QStringLiteral("Hello there."), "en"));

    const StoredRun run = onlyRun();
    EXPECT_EQ(run.output(), QStringLiteral("- Hello there."));
    EXPECT_EQ(run.artifact(LibraryArtifact::Role::Input)->text, QStringLiteral("Hello there."));
    // One task now holds two events, one for the first run and one for the re-run; the figures
    // read below belong to the later one.
    ASSERT_EQ(run.events.size(), 2);
    EXPECT_EQ(run.events.last().outcome, Outcome::Completed);
    const M m = *run.measurements<M>();
    EXPECT_EQ(m.format, ComposeFormat::BulletPoints);
    EXPECT_EQ(m.spokenLanguage, QStringLiteral("en"));
    EXPECT_EQ(m.outputLanguage, QStringLiteral("en"));
    EXPECT_EQ(m.end, M::End::Finished);
    // "- Hello there." is the 12 characters of the sentence plus the dash and the space, so 14.
    EXPECT_EQ(m.characters, 14);
    // A re-run has no recording, transcription or clean-up of its own.
    EXPECT_EQ(m.speechModel, std::nullopt);
    EXPECT_EQ(m.chunks, std::nullopt);
    EXPECT_EQ(m.cleanup, std::nullopt);
    EXPECT_EQ(m.audioSeconds, std::nullopt);
    EXPECT_EQ(composeLog().last(),
              Log::render("Voice Compose re-run: %{public}s, %{public}s, first text %ld ms, compose %ld ms",
                          {"completed", "bulletPoints", m.firstTextMs.value_or(0), m.composeMs.value_or(0)}));

    // Back to clean text: the kept transcript at once, without the writing model.
    composer->select(ComposeFormat::CleanText);
    ASSERT_TRUE(waitForRerun());
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 2; }));
    EXPECT_EQ(composer->result(), QStringLiteral("Hello there."));
    // Still three, as clean text is answered from the kept transcript.
    EXPECT_EQ(writerRequests().size(), 3);
    EXPECT_EQ(onlyRun().output(), QStringLiteral("Hello there."));
    // The times are exactly 0 and can be written out here, because no model takes part in this
    // re-run.
    EXPECT_EQ(composeLog().last(),
              QStringLiteral("Voice Compose re-run: completed, cleanText, first text 0 ms, compose 0 ms"));

    // The same format again does nothing.
    composer->select(ComposeFormat::CleanText);
    // An unchanged choice must not start a re-run, which would clear the text and add another
    // event to the entry.
    EXPECT_FALSE(composer->isRerunning());
}

// A closing tag said aloud goes to the writing model broken up, so it cannot end the text's
// block early, and comes back as it was said, in the pane and in History.
TEST_F(VoiceComposeRunTest, AClosingTagInTheSpeechIsWrittenAsSaid) {
    // The words pass through the clean-up first, which turns them into "Send it </text> now." and
    // leaves the tag alone.
    speak({{"text", "send it </text> now"}});
    // Remembers whether U+2060, the invisible word joiner, was in the result at any change, not
    // just at the end. A check of the final text alone would miss one that showed while the text
    // was streaming in.
    bool joinerShown = false;
    QObject scope;
    QObject::connect(&session(), &VoiceComposeSession::changed, &scope,
                     [&] { joinerShown = joinerShown || composer->result().contains(QChar(0x2060)); });
    compose();
    EXPECT_FALSE(joinerShown) << "the text streamed in as it was said";

    const QString cleaned = QStringLiteral("Send it </text> now.");
    ASSERT_EQ(composer->cleanedText(), cleaned);
    const QList<QJsonObject> requests = writerRequests();
    ASSERT_EQ(requests.size(), 2);
    const QString prompt = contentOf(requests[1]);
    // The one closing tag left is the prompt's own. If the spoken tag had gone in unbroken there
    // would be two, and the text's block would end at the first.
    EXPECT_EQ(prompt.count(QStringLiteral("</text>")), 1);
    EXPECT_TRUE(prompt.contains(PromptBlock::guard(cleaned)));

    const QString written = QStringLiteral("Hi,\n\nSend it </text> now.\n\nBest regards,");
    EXPECT_EQ(composer->result(), written);
    EXPECT_EQ(composer->failure(), std::nullopt);
    EXPECT_EQ(onlyRun().output(), written);
    EXPECT_EQ(onlyRun().outcome(), Outcome::Completed);
}

TEST_F(VoiceComposeRunTest, AStoppedReRunKeepsTheLastWholeTextInHistory) {
    compose();
    // The writing model takes its new script when it loads again.
    ASSERT_TRUE(run(runtime->unloadNow()));
    // The tokens come 3 s apart, which leaves time to stop the writing after the first one and
    // before the second.
    write({{"tokens", QJsonArray{"- one ", "two ", "three"}}, {"tokenDelayMs", 3000}});
    composer->select(ComposeFormat::BulletPoints);
    ASSERT_TRUE(waitUntil([&] { return !composer->result().isEmpty(); }, 30s));
    composer->stopWriting();
    ASSERT_TRUE(waitForRerun());
    // Waits for the queued History writes, so the reads below see whatever the stopped re-run had
    // to store.
    run(composer->writes()->flushAndWait());

    // The first token is "- one " with a space at its end; stopping trims the text to "- one". The
    // page shows this part while History keeps the whole email.
    EXPECT_EQ(composer->result(), QStringLiteral("- one"));
    EXPECT_EQ(composer->failure(), std::nullopt);
    const StoredRun stored = onlyRun();
    EXPECT_EQ(stored.output(), QStringLiteral("Hi,\n\nHello there.\n\nBest regards,"));
    // The stopped attempt is still recorded as an event, Partial with the end Stopped, even though
    // its text is not stored as the output.
    ASSERT_EQ(stored.events.size(), 2);
    EXPECT_EQ(stored.events.last().outcome, Outcome::Partial);
    EXPECT_EQ(stored.measurements<M>()->end, M::End::Stopped);
    EXPECT_TRUE(composeLog().last().startsWith(QStringLiteral("Voice Compose re-run: partial, bulletPoints, ")));

    // The entry describes the email it shows, not the stopped attempt.
    ASSERT_TRUE(composer->taskId());
    const QUuid id = *composer->taskId();
    // Reads the entry afresh from the Library at each call, as it is needed both before and after
    // the edit below. The second argument finds no file for any path, since only the text and the
    // figures matter here.
    const auto entry = [&] {
        const auto detail =
            run(library->read([id](SQLite::Database &db) { return HistoryEntryDetail::fetch(db, id); }));
        // An ASSERT can't be used in a lambda that returns a value, so this only reports, and the
        // empty detail below keeps a failed read from being dereferenced.
        EXPECT_TRUE(detail);
        return VoiceComposeEntrySections::Content::from(detail.value_or(HistoryEntryDetail()),
                                                        [](const QString &) { return std::optional<QUrl>(); });
    };
    const VoiceComposeEntrySections::Content content = entry();
    EXPECT_EQ(content.text, QStringLiteral("Hi,\n\nHello there.\n\nBest regards,"));
    // The task's last event is Partial, yet the entry has to report Completed, because it goes by
    // the run that wrote the text it shows.
    EXPECT_EQ(content.outcome, Outcome::Completed);
    EXPECT_EQ(content.note(), std::nullopt);
    ASSERT_TRUE(content.measurements);
    EXPECT_EQ(content.measurements->format, ComposeFormat::Email);

    // An edit of the stopped text on the page does not write over the kept email.
    composer->editResult(QStringLiteral("- one, edited"));
    // Without this wait the check could pass simply because a wrong write had not happened yet.
    run(composer->writes()->flushAndWait());
    EXPECT_EQ(onlyRun().output(), QStringLiteral("Hi,\n\nHello there.\n\nBest regards,"));
    EXPECT_EQ(entry().text, QStringLiteral("Hi,\n\nHello there.\n\nBest regards,"));
}

TEST_F(VoiceComposeRunTest, AnEditIsWrittenToTheRunsTask) {
    compose();
    EXPECT_FALSE(composer->isEdited());
    composer->editResult(QStringLiteral("Hi Dana,\n\nHello there."));
    EXPECT_TRUE(composer->isEdited());
    // An edit reaches the Library after the call returns, so the test polls the stored output.
    ASSERT_TRUE(waitUntil([&] { return onlyRun().output() == QStringLiteral("Hi Dana,\n\nHello there."); }));

    // The same text, or an edit while a run is going, changes nothing.
    composer->editResult(QStringLiteral("Hi Dana,\n\nHello there."));
    // Starting a new run clears the result, so an edit accepted now would appear on the page as
    // text that no run wrote.
    startRecording();
    composer->editResult(QStringLiteral("typed while listening"));
    EXPECT_TRUE(composer->result().isEmpty());
    EXPECT_FALSE(composer->isEdited());
    // Ends the recording, so that the test does not finish with a run still going.
    composer->cancel();
    ASSERT_TRUE(waitForEnd());
}

// ---------------------------------------------------------------------------------------------
// Failures: their texts, outcomes and log lines.

struct FailureCase {
    const char *name;
    // The script for the speech helper, handed to speak(). The writer's script below goes to
    // write(), and an empty one there sets nothing special.
    QJsonObject speech;
    QJsonObject writer;
    Failure failure;
    const char *message;
    // Compared with the stored run's outcome as it is, so a case that should store none could say
    // so with an empty value.
    std::optional<Outcome> outcome;
    // The finish line, and the failure's line after it.
    int logLines;
};
void PrintTo(const FailureCase &c, std::ostream *os) {
    *os << c.name;
}

class VoiceComposeFailureTest : public VoiceComposeRunTest, public ::testing::WithParamInterface<FailureCase> {};

// Each case scripts one fault, runs to the end and checks that the page, History and the log
// agree. A failed run keeps its entry, but with no text in it and no result format on the page.
TEST_P(VoiceComposeFailureTest, TheFailureIsShownSavedAndLogged) {
    const FailureCase &c = GetParam();
    speak(c.speech);
    write(c.writer);
    compose();

    EXPECT_EQ(composer->failure(), c.failure);
    EXPECT_EQ(VoiceComposeSession::message(c.failure), QString::fromUtf8(c.message));
    EXPECT_TRUE(composer->result().isEmpty());
    EXPECT_EQ(composer->resultFormat(), std::nullopt);
    EXPECT_EQ(runtime->holds(), 0);
    const StoredRun run = onlyRun();
    EXPECT_EQ(run.outcome(), c.outcome);
    EXPECT_EQ(run.output(), std::nullopt);
    // Prints the lines themselves when the count is wrong, since a number alone would not say
    // which one was missing or extra.
    EXPECT_EQ(composeLog().size(), c.logLines) << composeLog().join('\n').toStdString();
    // The cases that fail before any writing log nothing here, and calling first() on an empty
    // list is not allowed.
    if (c.logLines > 0) {
        EXPECT_TRUE(composeLog().first().startsWith(QStringLiteral("Voice Compose finished: failed, email, ")));
    }
}

// The first two cases both hear no text, yet they must give different failures: plain silence is
// NoSpeech, while the helper that stops at a partial result is Helper. The last two share a
// message and differ in the log: a reply of bare punctuation gives the finish line alone, and a
// server error adds a line of its own.
INSTANTIATE_TEST_SUITE_P(
    Failures, VoiceComposeFailureTest,
    ::testing::Values(FailureCase{"silence",
                                  {{"text", ""}},
                                  {},
                                  Failure::NoSpeech,
                                  "No speech was heard. Try again a little closer to the microphone.",
                                  Outcome::Failed,
                                  0},
                      FailureCase{"helperGaveUp",
                                  {{"text", ""}, {"transcribeDefault", QJsonArray{QJsonObject{{"partial", 5}}}}},
                                  {},
                                  Failure::Helper,
                                  "Transcription failed. Try again.",
                                  Outcome::Failed,
                                  0},
                      FailureCase{"onlyPunctuation",
                                  {{"text", "hello there"}},
                                  {{"reply", "... !"}},
                                  Failure::Compose,
                                  "Couldn't write the text. Try again.",
                                  Outcome::Failed,
                                  1},
                      FailureCase{"serverError",
                                  {{"text", "hello there"}},
                                  {{"httpStatus", 500}},
                                  Failure::Compose,
                                  "Couldn't write the text. Try again.",
                                  Outcome::Failed,
                                  2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(VoiceComposeRunTest, AComposeFailureIsLoggedWithItsCode) {
    // The error answers every request, so the clean-up fails before the compose step does. That is
    // why the figures below say Skipped, and why the kept transcript is the raw "hello there"
    // without its capital and full stop.
    write({{"httpStatus", 500}});
    compose();
    // Guards the index used on the next line.
    ASSERT_EQ(composeLog().size(), 2);
    EXPECT_TRUE(composeLog()[1].startsWith(QStringLiteral("Voice Compose failed: ")));
    EXPECT_EQ(composer->measurements().end, M::End::Failed);
    EXPECT_EQ(composer->measurements().cleanup, M::Cleanup::Skipped);
    // The transcript is still kept: another format can be tried without recording again.
    EXPECT_EQ(composer->cleanedText(), QStringLiteral("hello there"));
}

// Readiness is checked before the recorder is claimed. If the order were turned round, a refused
// run would leave the recorder owned and keep others from using it.
TEST_F(VoiceComposeRunTest, RecordWithoutTheWritingModelAsksForSetupWithoutTouchingTheRecorder) {
    writerReady = false;
    session().record();
    EXPECT_EQ(composer->failure(), Failure::Readiness);
    EXPECT_EQ(recorder->owner(), nullptr);
    EXPECT_EQ(recorder->state(), SpeechRecorder::State::Idle);
    // Nothing is logged here, whereas the missing speech model in the next test logs a blocked
    // line, although both give the same failure.
    EXPECT_TRUE(composeLog().isEmpty());
    EXPECT_EQ(VoiceComposeSession::message(Failure::Readiness),
              QStringLiteral("Voice Compose can't start until setup is finished."));
}

TEST_F(VoiceComposeRunTest, RecordWithoutTheSpeechModelIsBlockedAndLogged) {
    speechReady = false;
    session().record();
    EXPECT_EQ(composer->failure(), Failure::Readiness);
    EXPECT_EQ(composeLog(), QStringList{QStringLiteral("Voice Compose blocked: model or permission not ready")});
    EXPECT_EQ(runtime->holds(), 0);
}

// The spoken language picked on the page is the one checked: an engine that hears English only
// refuses Japanese before recording, with a plain reason, never a failed recording.
TEST_F(VoiceComposeRunTest, ASpokenLanguageTheEngineCannotHearIsRefusedBeforeRecording) {
    // Set before the session is first used. English is then the one language the engine reports
    // that it hears.
    heardLanguages = {QStringLiteral("en")};
    session().setSpokenLanguage(QStringLiteral("ja"));
    session().record();
    EXPECT_EQ(composer->failure(), Failure::Language);
    // No owner and an idle state together show that the refusal came before any recording began.
    EXPECT_EQ(recorder->owner(), nullptr);
    EXPECT_EQ(recorder->state(), SpeechRecorder::State::Idle);
    EXPECT_EQ(composeLog(), QStringList{QStringLiteral(
                                "Voice Compose blocked: the speech engine does not hear the spoken language")});
    EXPECT_EQ(VoiceComposeSession::message(Failure::Language),
              QStringLiteral("The speech engine on this computer understands English only. Choose English as the "
                             "spoken language and record again."));
    EXPECT_EQ(runtime->holds(), 0);
}

TEST_F(VoiceComposeRunTest, WhileAnotherOwnerRecordsNothingChanges) {
    OtherOwner dictation;
    // Another owner holds the recorder first, so the session's own attempt finds it taken. That is
    // a busy state, not a failure, and the page stays idle.
    ASSERT_EQ(recorder->begin(&dictation, std::nullopt, false, nullptr), SpeechRecorder::BeginResult::Started);
    session().record();
    EXPECT_TRUE(composer->recorderBusyElsewhere());
    EXPECT_EQ(composer->phase(), Phase::Idle);
    EXPECT_EQ(composer->failure(), std::nullopt);
    // A cancel from this session must not end a recording it does not own.
    composer->cancel();
    EXPECT_EQ(recorder->owner(), &dictation);
    // Releases the recorder before the local owner goes out of scope, as the recorder would
    // otherwise be left with a pointer to a destroyed object.
    recorder->cancel(SpeechRecorder::CancelReason::Canceled, &dictation);
    ASSERT_TRUE(waitForEnd());
    EXPECT_FALSE(composer->recorderBusyElsewhere());
}

// ---------------------------------------------------------------------------------------------
// Escape, sleep or screen lock in each phase.

enum class StopAt { Listening, Cleaning, Streaming };

struct StopCase {
    const char *name;
    StopAt at;
    // True calls interrupt(), as sleep or a lock does; false calls cancel(), as the Escape key
    // does.
    bool interrupt;
    // What an interruption keeps as the run's text, when its transcript had arrived.
    const char *kept;
};
void PrintTo(const StopCase &c, std::ostream *os) {
    *os << c.name;
}

class VoiceComposeStopTest : public VoiceComposeRunTest, public ::testing::WithParamInterface<StopCase> {};

// Brings a run to the chosen phase, ends it there and checks what is left. A cancel leaves nothing
// behind. An interruption keeps the recording, and keeps text too once a transcript had arrived.
// Neither counts as a failure.
TEST_P(VoiceComposeStopTest, EndsQuietlyAndKeepsOnlyWhatWasHeard) {
    const StopCase &c = GetParam();
    // The scripts hold the run in the wanted phase: a 30 s stall keeps the clean-up open, and
    // tokens 2 s apart keep the writing going after its first words. While listening, no script is
    // needed.
    if (c.at == StopAt::Cleaning)
        write({{"stallMs", 30000}});
    else if (c.at == StopAt::Streaming)
        write({{"tokens", QJsonArray{"Hi, ", "Dana ", "and ", "all"}}, {"tokenDelayMs", 2000}});
    startRecording();
    if (c.at == StopAt::Listening) {
        // Some sound has to arrive first, since the case that interrupts here expects a stored
        // recording without any text.
        ASSERT_TRUE(source.deliver(16000));
    } else {
        speakAndStop();
        ASSERT_TRUE(waitUntil(
            [&] {
                // For the writing case the phase alone is not enough: Streaming can begin before
                // the first token, and an interruption then would have no written words to keep.
                return c.at == StopAt::Cleaning ? composer->phase() == Phase::Cleaning
                                                : composer->result().startsWith(QStringLiteral("Hi,"));
            },
            60s));
    }
    if (c.interrupt)
        composer->interrupt();
    else
        composer->cancel();
    ASSERT_TRUE(waitForEnd());

    EXPECT_EQ(composeLog().first(), c.interrupt ? QStringLiteral("Voice Compose interrupted by sleep or lock")
                                                : QStringLiteral("Voice Compose canceled"));
    EXPECT_EQ(composer->failure(), std::nullopt);
    EXPECT_EQ(composer->phase(), Phase::Idle);
    EXPECT_EQ(runtime->holds(), 0);
    const QList<QUuid> tasks = storedTasks();
    if (!c.interrupt) {
        // A user cancel discards the record and the text.
        EXPECT_EQ(composeLog().size(), 1);
        EXPECT_TRUE(composer->result().isEmpty());
        EXPECT_EQ(composer->resultFormat(), std::nullopt);
        EXPECT_TRUE(tasks.isEmpty());
        // The rest describes a kept entry, which a canceled run does not have.
        return;
    }
    // Sleep or a lock keeps the recording as interrupted, with the words heard by then.
    ASSERT_EQ(tasks.size(), 1);
    const StoredRun stored = onlyRun();
    EXPECT_EQ(stored.outcome(), Outcome::Interrupted);
    ASSERT_TRUE(stored.audio());
    const std::optional<M> m = stored.measurements<M>();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->speechModel, ModelManifest::speech().filename);
    // Interrupted while listening, so there was no transcript yet: the recording is stored without
    // text or counts, and the log has no finish line.
    if (!c.kept) {
        EXPECT_EQ(composeLog().size(), 1);
        EXPECT_TRUE(composer->result().isEmpty());
        EXPECT_EQ(stored.output(), std::nullopt);
        EXPECT_EQ(m->characters, std::nullopt);
        return;
    }
    ASSERT_TRUE(stored.output());
    // Only the start is compared, because another token may arrive between the wait and the
    // interruption; "Hi, Dana" would be just as right as "Hi,".
    EXPECT_TRUE(stored.output()->startsWith(QString::fromUtf8(c.kept))) << stored.output()->toStdString();
    // However much was written by then, the page and History must hold the very same text.
    EXPECT_EQ(composer->result(), *stored.output());
    EXPECT_EQ(m->characters, countCharacters(*stored.output()));
    ASSERT_TRUE(stored.artifact(LibraryArtifact::Role::Input));
    // The cleaned transcript is kept with the run, so it can be written again.
    ASSERT_TRUE(composer->cleanedText());
    EXPECT_EQ(stored.artifact(LibraryArtifact::Role::Input)->text, *composer->cleanedText());
    EXPECT_TRUE(composeLog().last().startsWith(QStringLiteral("Voice Compose finished: interrupted, email, ")));
}

// Three phases, each with a cancel and an interruption. A null text stands for nothing kept, which
// holds for each cancel and for the interruption while listening.
INSTANTIATE_TEST_SUITE_P(Phases, VoiceComposeStopTest,
                         ::testing::Values(StopCase{"CancelWhileListening", StopAt::Listening, false, nullptr},
                                           StopCase{"CancelWhileCleaning", StopAt::Cleaning, false, nullptr},
                                           StopCase{"CancelWhileWriting", StopAt::Streaming, false, nullptr},
                                           StopCase{"InterruptWhileListening", StopAt::Listening, true, nullptr},
                                           // The clean-up is stopped too, so the transcript is what is kept.
                                           StopCase{"InterruptWhileCleaning", StopAt::Cleaning, true, "hello there"},
                                           StopCase{"InterruptWhileWriting", StopAt::Streaming, true, "Hi,"}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Quitting with a run in progress.

TEST_F(VoiceComposeRunTest, QuitWhileWritingSavesWhatWasWrittenAsPartial) {
    // Tokens 2 s apart leave the text unfinished when the quit comes.
    write({{"tokens", QJsonArray{"Hi, ", "Dana ", "and ", "all"}}, {"tokenDelayMs", 2000}});
    startRecording();
    speakAndStop();
    ASSERT_TRUE(waitUntil([&] { return composer->result().startsWith(QStringLiteral("Hi,")); }, 60s));

    // Returns once the run has been stopped and saved, so the entry can be read at once without
    // polling.
    run(composer->flush());

    const StoredRun stored = onlyRun();
    // Quitting gives Partial, where sleep or a lock gives Interrupted for the same unfinished
    // text.
    EXPECT_EQ(stored.outcome(), Outcome::Partial);
    ASSERT_TRUE(stored.output());
    EXPECT_TRUE(stored.output()->startsWith(QStringLiteral("Hi,")));
    EXPECT_EQ(stored.measurements<M>()->end, M::End::Stopped);
    EXPECT_TRUE(composeLog().last().startsWith(QStringLiteral("Voice Compose finished: partial, email, ")));
}

TEST_F(VoiceComposeRunTest, QuitBeforeAnyTextSavesTheTranscriptAsPartial) {
    // The clean-up never answers in time; the quit stops it and the transcript is kept.
    write({{"stallMs", 60000}});
    startRecording();
    speakAndStop();
    ASSERT_TRUE(waitUntil([&] { return composer->phase() == Phase::Cleaning; }, 60s));

    // The flush must not wait for the answer, which is stalled for 60 s; it stops the clean-up and
    // saves.
    run(composer->flush());

    const StoredRun stored = onlyRun();
    EXPECT_EQ(stored.outcome(), Outcome::Partial);
    // The raw words, without capital or full stop, as no clean-up was applied. The same text is
    // stored both as the output and as the transcript for a later re-run.
    EXPECT_EQ(stored.output(), QStringLiteral("hello there"));
    ASSERT_TRUE(stored.artifact(LibraryArtifact::Role::Input));
    EXPECT_EQ(stored.artifact(LibraryArtifact::Role::Input)->text, QStringLiteral("hello there"));
    EXPECT_EQ(stored.measurements<M>()->cleanup, M::Cleanup::Skipped);
}

// ---------------------------------------------------------------------------------------------
// Settings and History without a Library.

TEST_F(VoiceComposeRunTest, StoredChoicesAreReadBackAndOddOnesIgnored) {
    // Each row gives the stored pair and what a new session should make of it. "ja" with
    // "bulletPoints" is taken as stored, while the unknown "tlh" and the blank language both end
    // as "en", and a blank format ends as the email.
    const struct {
        QString language;
        QString format;
        QString spoken;
        ComposeFormat chosen;
    } cases[] = {
        {QStringLiteral("ja"), QStringLiteral("bulletPoints"), QStringLiteral("ja"), ComposeFormat::BulletPoints},
        {QStringLiteral("tlh"), QStringLiteral("Email"), QStringLiteral("en"), ComposeFormat::Email},
        {QString(), QString(), QStringLiteral("en"), ComposeFormat::Email},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language.toStdString() + " / " + c.format.toStdString());
        defaults.set(kVoiceComposeLanguage, c.language);
        defaults.set(kVoiceComposeFormat, c.format);
        // Only the recorder, the settings and the fallback language are filled in, which is enough
        // to build a session that never records.
        VoiceComposeSession::Dependencies deps;
        deps.recorder = recorder.get();
        deps.defaults = &defaults;
        deps.speechLanguage = QStringLiteral("en");
        // A new session for each row, so that the choices come from the settings and not from an
        // earlier row.
        VoiceComposeSession fresh(std::move(deps));
        EXPECT_EQ(fresh.spokenLanguage(), c.spoken);
        EXPECT_EQ(fresh.format(), c.chosen);
    }
    // The other direction: a choice made in the session is written to the settings.
    session().setSpokenLanguage(QStringLiteral("fr"));
    EXPECT_EQ(defaults.get(kVoiceComposeLanguage), QStringLiteral("fr"));
}

TEST_F(VoiceComposeRunTest, WithoutALibraryRunsWorkAndAreNotSaved) {
    // Set before the session is first used, so that the fixture leaves the Library out and the
    // attach below decides what the session gets.
    attachHistory = false;
    session().attach(nullptr, Library::Status::unavailable(Library::UnavailableReason::Damaged), 50ms);
    compose();
    EXPECT_EQ(composer->result(), QStringLiteral("Hi,\n\nHello there.\n\nBest regards,"));
    EXPECT_EQ(composer->taskId(), std::nullopt);
    // Having no Library is a known state, not a save that went wrong, so no failure is reported.
    EXPECT_FALSE(composer->historySaveFailed());
    // There is no queue of writes without a Library, so callers must check for null before they
    // flush it.
    EXPECT_EQ(composer->writes(), nullptr);
    EXPECT_TRUE(storedTasks().isEmpty());
    composer->editResult(QStringLiteral("edited"));
    // Edits still work on the page; they just have no task to be written to.
    EXPECT_EQ(composer->result(), QStringLiteral("edited"));
}
