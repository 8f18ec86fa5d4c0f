/*
 * Checks the label that gives a text's length, in characters for Japanese and in words otherwise.
 * The language passed in decides the unit, and the text itself is examined just when no language
 * is given. Each row fixes the complete label, so both the number and the unit are compared.
 */
#include "text/countlabel.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(CountLabel, JapaneseCountsCharactersOtherThanWhiteSpaceAndAnythingElseWords) {
    struct Case {
        const char *name;
        QString text;
        // A missing value and an empty string differ here: the first lets the text be recognised
        // as Japanese, the second counts words.
        std::optional<QString> language;
        QString label;
    };
    // Five code points in 8 UTF-16 units, joined by U+200D into one character.
    const QString emoji = QStringLiteral("👩\u200D👩\u200D👧");
    const QList<Case> cases{
        {"empty without a language: nothing recognised, so words", QString(), std::nullopt, "0 words"},
        // Three kanji, a space, two kana, an ideographic full stop and a line break.
        {"ja-JP: the space and the break are not counted", QStringLiteral("日本語 です。\n"), "ja-JP", "6 characters"},
        {"an emoji of several code points is one character", emoji + QStringLiteral("あ"), "ja", "2 characters"},
        {"tabs, ideographic spaces and CR LF are white space", QStringLiteral("\tあ\u3000い\r\n"), "ja",
         "2 characters"},
        {"plainly Japanese without a language is recognised",
         QStringLiteral("今日はとても良い天気ですね。散歩に行きましょう。"), std::nullopt, "24 characters"},
        {"English without a language", QStringLiteral("Hello there, how are you today?"), std::nullopt, "6 words"},
        {"an empty language counts words", QStringLiteral("two words"), QString(), "2 words"},
        {"a given language wins: Japanese recorded as en", QStringLiteral("今日は"), "en", "2 words"},
        {"a given language wins: English recorded as ja", QStringLiteral("a b"), "ja", "2 characters"},
        {"the code is compared case-sensitively", QStringLiteral("a b"), "JA", "2 words"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(countLabel(c.text, c.language), c.label) << c.name;
}

} // namespace
