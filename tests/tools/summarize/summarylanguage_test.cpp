/*
 * Checks the two choices a summary is made with, its style and its language: the strings they are
 * stored as, and the language code that a choice and the detected language of the text lead to.
 * Parsing accepts only the exact stored form and answers anything else with no value.
 */
#include "tools/summarize/summarylanguage.h"
#include "tools/summarize/summarystyle.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(SummaryChoices, StoredFormsRoundTripAndRefuseEverythingElse) {
    const struct {
        SummaryStyle style;
        const char *raw;
    } styles[] = {{SummaryStyle::KeyPoints, "keyPoints"}, {SummaryStyle::Short, "short"}};
    for (const auto &s : styles) {
        EXPECT_EQ(toString(s.style), s.raw);
        EXPECT_EQ(summaryStyleFromString(s.raw), s.style);
    }
    // The order is part of the check, with key points first.
    EXPECT_EQ(allSummaryStyles(), (QList<SummaryStyle>{SummaryStyle::KeyPoints, SummaryStyle::Short}));

    const struct {
        SummaryLanguage language;
        const char *raw;
    } languages[] = {{SummaryLanguage::SameAsText, "sameAsText"},
                     {SummaryLanguage::English, "english"},
                     {SummaryLanguage::Japanese, "japanese"}};
    for (const auto &l : languages) {
        EXPECT_EQ(toString(l.language), l.raw);
        EXPECT_EQ(summaryLanguageFromString(l.raw), l.language);
    }
    EXPECT_EQ(allSummaryLanguages().size(), 3);
    EXPECT_EQ(allSummaryLanguages().first(), SummaryLanguage::SameAsText);

    // Each string goes through both parsers. They are strict about case and spaces, so "English"
    // fails where "english" parses, and a language code such as "ja" is no stored form.
    for (const char *bad : {"", "KeyPoints", "keypoints", "short ", "English", "same", "ja"}) {
        EXPECT_EQ(summaryStyleFromString(bad), std::nullopt) << bad;
        EXPECT_EQ(summaryLanguageFromString(bad), std::nullopt) << bad;
    }
}

TEST(SummaryChoices, TheOutputCodeNeverFallsBackForTheTextsOwnLanguage) {
    // An explicit choice wins over what was detected: English stays "en" for a Japanese text. Same
    // as text passes the detected code on whole, so "zh-Hant" keeps its script part. With nothing
    // detected there is no code at all, and only the log gets the word "same" in its place.
    const struct {
        const char *name;
        SummaryLanguage language;
        std::optional<QString> detected;
        std::optional<QString> code;
        const char *logged;
    } cases[] = {
        {"English over Japanese", SummaryLanguage::English, QStringLiteral("ja"), QStringLiteral("en"), "en"},
        {"Japanese over nothing", SummaryLanguage::Japanese, std::nullopt, QStringLiteral("ja"), "ja"},
        {"German as the text", SummaryLanguage::SameAsText, QStringLiteral("de"), QStringLiteral("de"), "de"},
        {"Chinese as the text", SummaryLanguage::SameAsText, QStringLiteral("zh-Hant"), QStringLiteral("zh-Hant"),
         "zh-Hant"},
        {"nothing found", SummaryLanguage::SameAsText, std::nullopt, std::nullopt, "same"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> code = outputLanguageCode(c.language, c.detected);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(loggedLanguageCode(code), c.logged);
    }
}
