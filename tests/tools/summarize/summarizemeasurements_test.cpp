/*
 * Checks the numbers kept about one summarize run: their stored JSON form and how they are taken
 * from a run. The first two tests go between fields and text with encoded() and decode(). The
 * third gives measure() a start and a reply built by reply(), then compares the counts with the
 * same counting functions called directly. It therefore checks which text and language go into
 * which field, and not how words are counted.
 */
#include "tools/summarize/summarizemeasurements.h"

#include "text/wordcount.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// Leaves token usage and the time of the first text unset, which the table of runs relies on when
// it expects their keys to be missing.
StreamedReply::Result reply(QString text, StreamedReply::End end) {
    StreamedReply::Result r;
    r.text = std::move(text);
    r.end = std::move(end);
    // Not a whole number of milliseconds: 2,000,400 us has to be stored as 2000 ms.
    r.duration = 2'000'400us;
    return r;
}

} // namespace

TEST(SummarizeMeasurements, StoredFormHasSortedKeysAndLeavesAbsentFieldsOut) {
    SummarizeMeasurements m;
    m.style = SummaryStyle::KeyPoints;
    m.languageChoice = SummaryLanguage::English;
    m.sourceLanguage = QStringLiteral("de");
    m.outputLanguage = QStringLiteral("en");
    m.sourceCharacters = 40;
    m.sourceWords = 7;
    m.resultCharacters = 20;
    m.resultWords = 4;
    m.countVersion = 1;
    m.end = SummarizeMeasurements::End::TimedOut;
    m.summarizeMs = 27800;
    m.textModel = QStringLiteral("writer.gguf");
    const QString stored = m.encoded();
    // The whole string is compared, so key order and the spelling of the case names are fixed as
    // well. Token counts and firstTextMs are unset here and must not appear, not even as null.
    EXPECT_EQ(stored, QStringLiteral(R"({"countVersion":1,"end":"timedOut","languageChoice":"english",)"
                                     R"("outputLanguage":"en","resultCharacters":20,"resultWords":4,)"
                                     R"("sourceCharacters":40,"sourceLanguage":"de","sourceWords":7,)"
                                     R"("style":"keyPoints","summarizeMs":27800,"textModel":"writer.gguf"})"));
    EXPECT_EQ(SummarizeMeasurements::decode(stored), m);

    // With the three optional numbers set, completionTokens sorts ahead of countVersion, and
    // firstTextMs comes right after end.
    m.promptTokens = 512;
    m.completionTokens = 60;
    m.firstTextMs = 812;
    EXPECT_TRUE(
        m.encoded().startsWith(R"({"completionTokens":60,"countVersion":1,"end":"timedOut","firstTextMs":812,)"));
    EXPECT_EQ(SummarizeMeasurements::decode(m.encoded()), m);
}

TEST(SummarizeMeasurements, DecodesAnySubsetAndRejectsWrongTypesAndUnknownCases) {
    const auto onlyVersion = SummarizeMeasurements::decode(R"({"countVersion":1})");
    ASSERT_TRUE(onlyVersion);
    SummarizeMeasurements expected;
    expected.countVersion = 1;
    EXPECT_EQ(*onlyVersion, expected);
    // A null value reads as an absent one, so the other field still decodes.
    EXPECT_EQ(SummarizeMeasurements::decode(R"({"style":null,"end":"stopped"})")->end,
              SummarizeMeasurements::End::Stopped);

    // One bad field makes the whole record unreadable instead of losing that field alone. The
    // cases are unknown names, values of the wrong type, a fraction where a whole number belongs,
    // JSON that is no object, and text that is no JSON.
    for (const char *bad :
         {R"({"style":"bullets"})", R"({"languageChoice":"french"})", R"({"end":"cancelled"})", R"({"end":3})",
          R"({"summarizeMs":"12"})", R"({"resultWords":1.5})", R"({"textModel":3})", "[]", "not json"})
        EXPECT_EQ(SummarizeMeasurements::decode(QString::fromLatin1(bad)), std::nullopt) << bad;
}

TEST(SummarizeMeasurements, ARunIsMeasuredFromItsStartAndItsReply) {
    using End = SummarizeMeasurements::End;
    const QString german = QStringLiteral("Die Besprechung wird auf Donnerstag verschoben.");
    const QString japanese = QString::fromUtf8("会議は木曜日に変更です。");
    const struct {
        const char *name;
        SummarizeMeasurements::Start start;
        StreamedReply::End end;
        QString text;
        End stored;
    } cases[] = {
        {"German into English, finished",
         {german, SummaryStyle::Short, SummaryLanguage::English, QStringLiteral("de"), QStringLiteral("en")},
         StreamedReply::End::finished(),
         QStringLiteral("The meeting moves to Thursday."),
         End::Finished},
        {"Japanese as the text, truncated",
         {japanese, SummaryStyle::KeyPoints, SummaryLanguage::SameAsText, QStringLiteral("ja"), QStringLiteral("ja")},
         StreamedReply::End::truncated(),
         QString::fromUtf8("- 会議は木曜日"),
         End::Truncated},
        {"nothing detected, timed out",
         {QStringLiteral("12345 67890"), SummaryStyle::KeyPoints, SummaryLanguage::SameAsText, std::nullopt,
          std::nullopt},
         StreamedReply::End::timedOut(),
         QStringLiteral("- 12345"),
         End::TimedOut},
        {"stopped",
         {german, SummaryStyle::Short, SummaryLanguage::Japanese, QStringLiteral("de"), QStringLiteral("ja")},
         StreamedReply::End::stopped(),
         QString(),
         End::Stopped},
        {"failed",
         {german, SummaryStyle::Short, SummaryLanguage::English, QStringLiteral("de"), QStringLiteral("en")},
         StreamedReply::End::failed(QStringLiteral("Velmora.LLMServerError 3")),
         QString(),
         End::Failed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SummarizeMeasurements m =
            SummarizeMeasurements::measure(c.start, reply(c.text, c.end), QStringLiteral("writer.gguf"));
        EXPECT_EQ(m.style, c.start.style);
        EXPECT_EQ(m.languageChoice, c.start.languageChoice);
        EXPECT_EQ(m.sourceLanguage, c.start.detected);
        EXPECT_EQ(m.outputLanguage, c.start.outputLanguage);
        EXPECT_EQ(m.sourceCharacters, countCharacters(c.start.text));
        // Source words are counted in the detected language and result words in the output
        // language; for German into English those are de and en. When nothing was detected, both
        // are counted without a language.
        EXPECT_EQ(m.sourceWords, countWords(c.start.text, c.start.detected));
        EXPECT_EQ(m.resultCharacters, countCharacters(c.text));
        EXPECT_EQ(m.resultWords, countWords(c.text, c.start.outputLanguage));
        EXPECT_EQ(m.countVersion, 1);
        // The end is reduced to its case: the reason that comes with a failed reply is not part of
        // what is compared here.
        EXPECT_EQ(m.end, c.stored);
        EXPECT_EQ(m.summarizeMs, 2000);
        EXPECT_EQ(m.textModel, "writer.gguf");
        // No usage and no first text: the keys are missing, not zero.
        const QString stored = m.encoded();
        for (const char *key : {"promptTokens", "completionTokens", "firstTextMs"})
            EXPECT_FALSE(stored.contains(QLatin1String(key))) << key;
        // Just the digits case has no detected language, and there the key is left out too.
        EXPECT_EQ(stored.contains("sourceLanguage"), c.start.detected.has_value());
    }
    // The two word counts use different languages: Japanese is split by its dictionary only
    // when the result is counted as Japanese.
    EXPECT_NE(countWords(japanese, QStringLiteral("ja")), 0);

    StreamedReply::Result withUsage = reply(QStringLiteral("Done."), StreamedReply::End::finished());
    withUsage.promptTokens = 300;
    withUsage.completionTokens = 12;
    // Cut off, not rounded: 812,900 us becomes 812 ms and not 813.
    withUsage.firstText = 812'900us;
    const SummarizeMeasurements m = SummarizeMeasurements::measure(
        {german, SummaryStyle::Short, SummaryLanguage::English, QStringLiteral("de"), QStringLiteral("en")}, withUsage,
        QStringLiteral("writer.gguf"));
    EXPECT_EQ(m.firstTextMs, 812);
    EXPECT_EQ(m.promptTokens, 300);
    EXPECT_EQ(m.completionTokens, 12);
}
