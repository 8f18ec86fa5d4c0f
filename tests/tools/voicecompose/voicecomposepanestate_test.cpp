/*
 * Covers what the pane shows, held as a value taken at one moment. That value comes either from
 * State::preview(), by name and with a given time, or from State::of(), which reads a live
 * session. The phase then decides the rest: whether a result gets a count and notes, and which
 * steps are finished, running or to come. The first three tests need no session; the last one
 * drives a whole run through the fixture and takes snapshots before, during and after a re-run.
 */
#include "tools/voicecompose/voicecomposepanestate.h"

#include "voicecomposerunfixture.h"

#include "text/wordcount.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;
using State = VoiceComposePaneState;
using Phase = VoiceComposeSession::Phase;
using Step = VoiceComposeSteps::Step;
using Progress = VoiceComposeSteps::Progress;
using Failure = VoiceComposeSession::Failure;

TEST(VoiceComposePaneState, PreviewStatesAreNamedExactly) {
    // A fixed time, passed in rather than read from the clock, lets the start time be compared
    // exactly below.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    const struct {
        const char *name;
        Phase phase;
        bool result;
        std::optional<Failure> failure;
    } cases[] = {
        {"empty", Phase::Idle, false, std::nullopt},
        {"missing", Phase::Idle, false, std::nullopt},
        {"listening", Phase::Listening, false, std::nullopt},
        {"transcribing", Phase::Transcribing, false, std::nullopt},
        {"cleaning", Phase::Cleaning, false, std::nullopt},
        {"streaming", Phase::Streaming, true, std::nullopt},
        {"done", Phase::Idle, true, std::nullopt},
        {"edited", Phase::Idle, true, std::nullopt},
        {"failed", Phase::Idle, false, Failure::NoSpeech},
        {"busy", Phase::Idle, false, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<State> state = State::preview(QString::fromLatin1(c.name), now);
        ASSERT_TRUE(state);
        EXPECT_EQ(state->phase, c.phase);
        EXPECT_EQ(state->format, ComposeFormat::Email);
        EXPECT_EQ(!state->result.isEmpty(), c.result);
        EXPECT_EQ(state->failure, c.failure);
        EXPECT_FALSE(state->cleaningUp);
        // Wrapping the name in QByteArray compares the characters; == on two plain C strings would
        // compare their addresses.
        EXPECT_EQ(state->dictationRunning, QByteArray(c.name) == "busy");
        EXPECT_EQ(state->isEdited, QByteArray(c.name) == "edited");
    }
    // Names are matched whole and by case: a capital or a trailing space is enough to get nullopt.
    for (const char *other : {"Streaming", "", "done ", "recording"})
        EXPECT_EQ(State::preview(QString::fromLatin1(other), now), std::nullopt) << other;

    EXPECT_EQ(State::preview(QStringLiteral("listening"), now)->startedAt, now.addSecs(-42));
    EXPECT_EQ(State::preview(QStringLiteral("listening"), now)->level, 0.62);
    EXPECT_EQ(State::preview(QStringLiteral("transcribing"), now)->seconds, 51);
    // The streaming text is a prefix of the sample email, cut in mid-sentence after the comma,
    // with " mostly" coming next. Rewording the sample at that point affects both checks.
    const State streaming = *State::preview(QStringLiteral("streaming"), now);
    EXPECT_TRUE(streaming.result.endsWith(QStringLiteral("about 4% under forecast,")));
    EXPECT_TRUE(State::sampleEmail().startsWith(streaming.result + QStringLiteral(" mostly")));
    EXPECT_EQ(State::preview(QStringLiteral("done"), now)->resultLanguage, QStringLiteral("en"));
}

TEST(VoiceComposePaneState, CountAndNotesOnlyForAFinishedResult) {
    State done = *State::preview(QStringLiteral("edited"), QDateTime::currentDateTime());
    // Counting is a separate static step on the text and its language; the label takes the answer
    // as an argument.
    const std::optional<TextLength> words = State::measureWords(done.result, done.resultLanguage);
    EXPECT_EQ(done.wordCountLabel(words),
              QStringLiteral("%1 words").arg(countWords(State::sampleEmail(), QStringLiteral("en"))));
    // Until the words are counted, no count.
    EXPECT_EQ(done.wordCountLabel(std::nullopt), std::nullopt);
    EXPECT_EQ(done.resultNotes(QStringLiteral("en")),
              (QStringList{QStringLiteral("English"), QStringLiteral("Edited")}));
    // The argument is the language the name is written in, not that of the result: "ja" turns
    // English into 英語, while "Edited" does not follow it.
    EXPECT_EQ(done.resultNotes(QStringLiteral("ja")), (QStringList{QStringLiteral("英語"), QStringLiteral("Edited")}));

    // A language without a name is left out.
    done.resultLanguage = QStringLiteral("qqx");
    done.isEdited = false;
    EXPECT_TRUE(done.resultNotes(QStringLiteral("en")).isEmpty());

    // While a run goes on, an earlier result has no count and no notes.
    for (Phase phase : {Phase::Preparing, Phase::Listening, Phase::Transcribing, Phase::Cleaning, Phase::Streaming}) {
        // The count measured earlier is still passed in, so its absence from the label comes from
        // the phase alone.
        State running = done;
        running.phase = phase;
        EXPECT_EQ(running.wordCountLabel(words), std::nullopt);
        EXPECT_TRUE(running.resultNotes(QStringLiteral("en")).isEmpty());
    }
    // A Japanese business email is counted in Japanese.
    State japanese;
    japanese.result = QStringLiteral("お世話になっております。");
    japanese.resultFormat = ComposeFormat::JapaneseBusinessMail;
    japanese.resultLanguage = QStringLiteral("ja");
    // The pane labels even Japanese text in words, whereas the History section shows characters
    // for it.
    EXPECT_EQ(japanese.wordCountLabel(State::measureWords(japanese.result, japanese.resultLanguage)),
              QStringLiteral("%1 words").arg(countWords(japanese.result, QStringLiteral("ja"))));
}

// The phase marks one step as running; those before it are finished and those after it are to
// come. Clean text ends with the clean-up, so it has no writing row. The wording changes with the
// progress, and for the writing step with the format too.
TEST(VoiceComposeSteps, StepsFollowThePhaseAndTheFormat) {
    using Row = VoiceComposeSteps::Row;
    const struct {
        const char *name;
        Phase phase;
        ComposeFormat format;
        QList<Row> rows;
    } cases[] = {
        {"transcribing an email",
         Phase::Transcribing,
         ComposeFormat::Email,
         {{Step::Transcribe, Progress::Running, QStringLiteral("Transcribing…")},
          {Step::CleanUp, Progress::ToCome, QStringLiteral("Clean up")},
          {Step::Write, Progress::ToCome, QStringLiteral("Write the email")}}},
        {"cleaning clean text",
         Phase::Cleaning,
         ComposeFormat::CleanText,
         {{Step::Transcribe, Progress::Finished, QStringLiteral("Transcribed")},
          {Step::CleanUp, Progress::Running, QStringLiteral("Cleaning up…")}}},
        {"writing bullet points",
         Phase::Streaming,
         ComposeFormat::BulletPoints,
         {{Step::Transcribe, Progress::Finished, QStringLiteral("Transcribed")},
          {Step::CleanUp, Progress::Finished, QStringLiteral("Cleaned up")},
          {Step::Write, Progress::Running, QStringLiteral("Writing the bullet points…")}}},
        {"cleaning a business email",
         Phase::Cleaning,
         ComposeFormat::JapaneseBusinessMail,
         {{Step::Transcribe, Progress::Finished, QStringLiteral("Transcribed")},
          {Step::CleanUp, Progress::Running, QStringLiteral("Cleaning up…")},
          {Step::Write, Progress::ToCome, QStringLiteral("Write the business email")}}},
        // Any other phase counts as writing.
        {"listening",
         Phase::Listening,
         ComposeFormat::JapaneseBusinessMail,
         {{Step::Transcribe, Progress::Finished, QStringLiteral("Transcribed")},
          {Step::CleanUp, Progress::Finished, QStringLiteral("Cleaned up")},
          {Step::Write, Progress::Running, QStringLiteral("Writing the business email…")}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VoiceComposeSteps::rows(c.phase, c.format), c.rows);
    }
}

TEST_F(VoiceComposeRunTest, TheSnapshotFollowsARun) {
    compose();
    const State done = State::of(*composer);
    EXPECT_EQ(done.phase, Phase::Idle);
    EXPECT_EQ(done.result, QStringLiteral("Hi,\n\nHello there.\n\nBest regards,"));
    EXPECT_EQ(done.resultFormat, ComposeFormat::Email);
    EXPECT_EQ(done.resultLanguage, QStringLiteral("en"));
    EXPECT_FALSE(done.dictationRunning);
    EXPECT_FALSE(done.cleaningUp);
    EXPECT_EQ(done.seconds, recorder->recordedSeconds());

    // A business email from English speech is Japanese.
    composer->select(ComposeFormat::JapaneseBusinessMail);
    // Read straight after select(), with no wait: the re-run is already in the writing phase,
    // without a new recording.
    EXPECT_EQ(State::of(*composer).phase, Phase::Streaming);
    ASSERT_TRUE(waitForRerun());
    EXPECT_EQ(State::of(*composer).resultLanguage, QStringLiteral("ja"));
    // The cleaned text is still the English one; the re-run changes the language of the result
    // alone.
    EXPECT_EQ(composer->cleanedLanguage(), QStringLiteral("en"));
}
