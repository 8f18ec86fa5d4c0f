/*
 * Checks the small JSON record that a Voice Compose run leaves about itself. A record starts empty
 * and is filled in steps: record() takes in how the writing reply ended, countResult() the length
 * of the text, and other fields are set directly. encoded() writes the fields that are present,
 * and decode() gives back an equal record or nothing. The tests work on plain values in memory,
 * with no session, model or file.
 */
#include "tools/voicecompose/voicecomposemeasurements.h"

#include "speech/recordinghistory.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace std::chrono_literals;
using M = VoiceComposeMeasurements;

// Checked at compile time, so a record that no longer meets RecordingMeasurements stops the build
// before any test runs.
static_assert(RecordingMeasurements<M>);

namespace {

// Sets all the fields that the encoding test expects. A field added to the record belongs here and
// in the expected JSON too, or the round trip would pass with it unset.
M fullRun() {
    M m;
    m.format = ComposeFormat::Email;
    m.spokenLanguage = QStringLiteral("en");
    m.outputLanguage = QStringLiteral("en");
    m.audioSeconds = 12.5;
    m.chunks = 1;
    // A false that was set is still written, as "micInterrupted":false; an unset one gets no key.
    m.micInterrupted = false;
    m.transcribeMs = 820;
    m.spokenCharacters = 120;
    m.spokenWords = 22;
    m.cleanup = M::Cleanup::Applied;
    m.cleanupMs = 1460;
    m.cleanupPromptTokens = 310;
    m.cleanupCompletionTokens = 40;
    m.end = M::End::Finished;
    m.firstTextMs = 95;
    m.composeMs = 2100;
    m.promptTokens = 420;
    m.completionTokens = 88;
    m.characters = 260;
    m.words = 48;
    m.countVersion = 1;
    m.speechModel = QStringLiteral("speech.bin");
    m.textModel = QStringLiteral("writer.gguf");
    return m;
}

} // namespace

TEST(VoiceComposeMeasurements, EncodesEveryPresentFieldWithSortedKeys) {
    EXPECT_EQ(fullRun().encoded(),
              QStringLiteral(R"({"audioSeconds":12.5,"characters":260,"chunks":1,"cleanup":"applied",)"
                             R"("cleanupCompletionTokens":40,"cleanupMs":1460,"cleanupPromptTokens":310,)"
                             R"("completionTokens":88,"composeMs":2100,"countVersion":1,"end":"finished",)"
                             R"("firstTextMs":95,"format":"email","micInterrupted":false,"outputLanguage":"en",)"
                             R"("promptTokens":420,"speechModel":"speech.bin","spokenCharacters":120,)"
                             R"("spokenLanguage":"en","spokenWords":22,"textModel":"writer.gguf",)"
                             R"("transcribeMs":820,"words":48})"));
    EXPECT_EQ(M().encoded(), QStringLiteral("{}"));
    // A run that failed in transcription keeps only what it reached.
    M early;
    // Set in the opposite order to the expected keys, so the result shows sorting and not the
    // order of assignment.
    early.speechModel = QStringLiteral("speech.bin");
    early.micInterrupted = true;
    EXPECT_EQ(early.encoded(), QStringLiteral(R"({"micInterrupted":true,"speechModel":"speech.bin"})"));
}

TEST(VoiceComposeMeasurements, DecodingGivesBackAnEqualRecord) {
    for (const M &m : {fullRun(), M()})
        EXPECT_EQ(M::decode(m.encoded()), m);
    // "words":null reads as an absent field and the unknown key "extra" is passed over; neither
    // makes the record unreadable.
    M expected;
    expected.format = ComposeFormat::JapaneseBusinessMail;
    expected.end = M::End::TimedOut;
    expected.cleanup = M::Cleanup::Skipped;
    EXPECT_EQ(
        M::decode(QStringLiteral(
            R"({"format":"japaneseBusinessMail","end":"timedOut","cleanup":"skipped","words":null,"extra":[1]})")),
        expected);
}

// Nothing is converted or skipped: names match by case, "1" is no number, 1.5 no whole count, 1 no
// boolean, and the top level must be an object. One such value gives nullopt, which differs from
// the empty record that {} decodes to.
TEST(VoiceComposeMeasurements, AWrongValueMakesTheWholeRecordUnreadable) {
    for (const char *json : {
             R"({"cleanup":"off"})",
             R"({"cleanup":"Applied"})",
             R"({"end":"cancelled"})",
             R"({"format":"Email"})",
             R"({"chunks":"1"})",
             R"({"chunks":1.5})",
             R"({"micInterrupted":1})",
             R"({"audioSeconds":"12"})",
             R"({"textModel":7})",
             R"([1,2])",
             "not json",
         }) {
        SCOPED_TRACE(json);
        EXPECT_EQ(M::decode(QString::fromUtf8(json)), std::nullopt);
    }
}

// Times are cut to whole milliseconds: 1900 µs becomes 1 and 2,999,999 ns becomes 2. Without a
// first text its time stays absent, while the total is set even when it is 0.
TEST(VoiceComposeMeasurements, RecordsHowTheComposeReplyEnded) {
    const struct {
        const char *name;
        StreamedReply::Result reply;
        M::End end;
        std::optional<qint64> firstTextMs;
        qint64 composeMs;
    } cases[] = {
        {"finished",
         {QStringLiteral("Hi,"), StreamedReply::End::finished(), 400, 30, 1900us, 2'999'999ns},
         M::End::Finished,
         1,
         2},
        {"failed with a message",
         {QString(), StreamedReply::End::failed(QStringLiteral("Velmora.LLM 3")), std::nullopt, std::nullopt,
          std::nullopt, 15ms},
         M::End::Failed,
         std::nullopt,
         15},
        {"truncated",
         {QStringLiteral("- a"), StreamedReply::End::truncated(), 5, 9, 80ms, 1s},
         M::End::Truncated,
         80,
         1000},
        {"stopped",
         {QString(), StreamedReply::End::stopped(), std::nullopt, std::nullopt, std::nullopt, 0ns},
         M::End::Stopped,
         std::nullopt,
         0},
        {"timed out",
         {QStringLiteral("x"), StreamedReply::End::timedOut(), 1, 2, 10ms, 30s},
         M::End::TimedOut,
         10,
         30000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        M m;
        m.format = ComposeFormat::Email;
        m.record(c.reply);
        EXPECT_EQ(m.end, c.end);
        EXPECT_EQ(m.firstTextMs, c.firstTextMs);
        EXPECT_EQ(m.composeMs, c.composeMs);
        EXPECT_EQ(m.promptTokens, c.reply.promptTokens);
        EXPECT_EQ(m.completionTokens, c.reply.completionTokens);
        EXPECT_EQ(m.format, ComposeFormat::Email);
        // The failure's message is never stored.
        EXPECT_FALSE(m.encoded().contains(QStringLiteral("Velmora.LLM")));
    }
}

TEST(VoiceComposeMeasurements, ResultCountsUseTheOutputLanguage) {
    // The English sentence has 17 characters, spaces and punctuation included, and 4 words. The
    // family emoji is several code points joined into one, so "ok", a space and the emoji make 4
    // characters, and the emoji adds no word.
    const struct {
        const char *name;
        std::optional<QString> spoken;
        std::optional<QString> output;
        QString text;
        std::optional<qint64> characters;
        std::optional<qint64> words;
    } cases[] = {
        {"english", QStringLiteral("en"), QStringLiteral("en"), QStringLiteral("Hi Dana, see you."), 17, 4},
        // Japanese is split by its dictionary, not by spaces.
        {"business mail from english speech", QStringLiteral("en"), QStringLiteral("ja"),
         QStringLiteral("お世話になっております。"), 12, 6},
        {"no output language", QStringLiteral("en"), std::nullopt, QStringLiteral("a b"), 3, 2},
        {"emoji are one character each", QStringLiteral("en"), QStringLiteral("en"),
         QStringLiteral("ok 👨‍👩‍👧"), 4, 1},
        {"empty text counts nothing", QStringLiteral("en"), QStringLiteral("en"), QString(), std::nullopt,
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        M m;
        m.spokenLanguage = c.spoken;
        m.outputLanguage = c.output;
        m.countResult(c.text);
        EXPECT_EQ(m.characters, c.characters);
        EXPECT_EQ(m.words, c.words);
        // The version goes with the counts: an empty text leaves all three unset.
        EXPECT_EQ(m.countVersion, c.characters ? std::optional<qint64>(1) : std::nullopt);
    }
}

TEST(VoiceComposeMeasurements, DurationsAreTruncatedToWholeMilliseconds) {
    EXPECT_EQ(wholeMilliseconds(1900us), 1);
    EXPECT_EQ(wholeMilliseconds(999us), 0);
    // The sum is in nanoseconds, just short of 2001 ms, and is cut to 2000 rather than rounded up.
    EXPECT_EQ(wholeMilliseconds(2s + 999'999ns), 2000);
}
