/*
 * Checks how the figures of one check become a stored record and how that record is read back.
 * measure() copies the counts of a tally and adds what has to be worked out: characters, words,
 * elapsed time and the end as stored. encoded() then writes JSON that decode() must turn back into
 * an equal record, and decode() gives nothing when a value is of the wrong kind.
 */
#include "tools/proofread/proofreadmeasurements.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora;
using namespace std::chrono_literals;

TEST(ProofreadMeasurements, TheRecordCopiesTheTallyAndMapsTheEnd) {
    CheckTally tally;
    // Counts to 15: the flag 1, a space 1, "Café" 4 with its accent joined to the e, a space 1,
    // "is" 2, a space 1, "open." 5. The flag is no word, which leaves 3.
    tally.source = QStringLiteral("🇯🇵 Cafe\u0301 is open.");
    tally.language = ProofreadLanguage::English;
    tally.chunks = 3;
    // Dated back by 1500 ms, so the elapsed time measured later can be bounded from below without
    // sleeping.
    tally.started = ContinuousClock::now() - 1500ms;
    tally.received = 3;
    tally.cached = 1;
    tally.failed = 1;
    tally.suggestions = 4;
    tally.droppedEdits = 2;
    tally.promptTokens = 120;
    tally.completionTokens = 30;
    tally.firstResult = 1900us;

    const struct {
        ProofreadCheckEnd end;
        // A partial check is stored as Finished too; what sets it apart in the record is its
        // failed chunk count.
        ProofreadMeasurements::End stored;
    } ends[] = {{ProofreadCheckEnd::Finished, ProofreadMeasurements::End::Finished},
                {ProofreadCheckEnd::Partial, ProofreadMeasurements::End::Finished},
                {ProofreadCheckEnd::Stopped, ProofreadMeasurements::End::Stopped}};
    for (const auto &e : ends) {
        const auto m = ProofreadMeasurements::measure(tally, e.end, QStringLiteral("writer-q4.gguf"));
        EXPECT_EQ(m.end, e.stored);
        EXPECT_EQ(m.language, QStringLiteral("en"));
        EXPECT_EQ(m.sourceCharacters, 15) << "a flag and a combined letter are one character each";
        EXPECT_EQ(m.sourceWords, 3);
        EXPECT_EQ(m.countVersion, 1);
        EXPECT_EQ(m.chunks, 3);
        EXPECT_EQ(m.cachedChunks, 1);
        EXPECT_EQ(m.failedChunks, 1);
        EXPECT_EQ(m.suggestions, 4);
        EXPECT_EQ(m.droppedEdits, 2);
        EXPECT_EQ(m.promptTokens, 120);
        EXPECT_EQ(m.completionTokens, 30);
        EXPECT_EQ(m.firstResultMs, 1) << "truncated toward zero";
        EXPECT_GE(*m.checkMs, 1500);
        EXPECT_EQ(m.textModel, QStringLiteral("writer-q4.gguf"));
        EXPECT_EQ(ProofreadMeasurements::decode(m.encoded()), m);
    }

    // Sorted keys, fifteen with token counts and thirteen without.
    auto m = ProofreadMeasurements::measure(tally, ProofreadCheckEnd::Finished, QStringLiteral("w.gguf"));
    // The elapsed time depends on the clock, so it is pinned before the text is compared
    // literally.
    m.checkMs = 12;
    EXPECT_EQ(m.encoded(), QStringLiteral("{\"cachedChunks\":1,\"checkMs\":12,\"chunks\":3,\"completionTokens\":30,"
                                          "\"countVersion\":1,\"droppedEdits\":2,\"end\":\"finished\","
                                          "\"failedChunks\":1,\"firstResultMs\":1,\"language\":\"en\","
                                          "\"promptTokens\":120,\"sourceCharacters\":15,\"sourceWords\":3,"
                                          "\"suggestions\":4,\"textModel\":\"w.gguf\"}"));
    tally.promptTokens.reset();
    tally.completionTokens.reset();
    tally.language = ProofreadLanguage::Japanese;
    const auto cached = ProofreadMeasurements::measure(tally, ProofreadCheckEnd::Finished, QStringLiteral("w.gguf"));
    // Absent token counts are left out, not written as null: 15 keys less 2.
    EXPECT_EQ(cached.toJson().size(), 13);
    EXPECT_EQ(cached.language, QStringLiteral("ja"));
}

TEST(ProofreadMeasurements, DecodingTakesAnySubsetAndRefusesWrongValues) {
    EXPECT_EQ(ProofreadMeasurements::decode(QStringLiteral("{}")), ProofreadMeasurements{});
    // The unknown key "other" is passed over, and fields without a key stay at their defaults.
    const auto some = ProofreadMeasurements::decode(QStringLiteral("{\"chunks\":2,\"other\":true}"));
    ASSERT_TRUE(some);
    EXPECT_EQ(some->chunks, 2);
    // "partial" is no stored end, and a number in quotes is no number; either one refuses the
    // whole record.
    EXPECT_FALSE(ProofreadMeasurements::decode(QStringLiteral("{\"end\":\"partial\"}")));
    EXPECT_FALSE(ProofreadMeasurements::decode(QStringLiteral("{\"chunks\":\"2\"}")));
}
