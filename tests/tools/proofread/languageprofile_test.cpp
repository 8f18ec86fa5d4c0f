/*
 * Checks the language rules that proofreading rests on: choosing a profile for a text, finding
 * where to split a long text, cutting it into tokens and unifying its character styles. Each test
 * is a table of texts with exact results, and many rows sit right at a limit. Positions and
 * lengths are in UTF-16 units throughout, so an emoji takes two or more. Beyond the listed
 * results, the tests check rules that hold for any text: tokens leave no gap, and the origins of
 * normalised text never run backwards.
 */
#include "tools/proofread/languageprofile.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace velmora;

namespace {

// Repeats a whole string, since QString(count, character) takes a single UTF-16 unit and an emoji
// needs two. Fifty emoji of one pair each make 100 units.
QString repeated(const QString &piece, qsizetype count) {
    QString out;
    for (qsizetype i = 0; i < count; ++i)
        out += piece;
    return out;
}

QStringList tokenTexts(const QList<TextToken> &tokens) {
    QStringList out;
    for (const TextToken &token : tokens)
        out.append(token.text);
    return out;
}

// Tokens must tile their text: in order, touching, covering it all, each with its own text.
void expectTiles(const QString &text, const QList<TextToken> &tokens) {
    // Holds the end of the token before. Comparing it with the next start finds a gap as well as
    // an overlap.
    qsizetype at = 0;
    for (const TextToken &token : tokens) {
        EXPECT_EQ(token.range.start, at);
        EXPECT_GT(token.range.length(), 0);
        EXPECT_EQ(token.text, text.sliced(token.range.start, token.range.length()));
        at = token.range.end;
    }
    // Catches text left over after the last token. An empty text with no tokens passes.
    EXPECT_EQ(at, text.size());
}

} // namespace

// One kana or kanji weighs as much as two Latin letters: 10 kana against 20 letters is Japanese,
// against 21 English. Without any kana or kanji the answer is English, which also covers Korean,
// Greek and empty text. Chinese comes out as Japanese because its characters count as kanji. In
// the fullwidth row, six letters against one kana would give English if they counted as Latin.
TEST(LanguageProfile, DetectionWeighsKanaAndKanjiAgainstLatinLetters) {
    const struct {
        const char *name;
        QString text;
        ProofreadLanguage language;
    } cases[] = {
        {"empty", QString(), ProofreadLanguage::English},
        {"digits and punctuation", QStringLiteral("12:30, 4.5%!"), ProofreadLanguage::English},
        {"kanji only", QStringLiteral("東京都庁"), ProofreadLanguage::Japanese},
        {"Chinese", QStringLiteral("我们明天见"), ProofreadLanguage::Japanese},
        {"ten kana and twenty Latin letters", repeated(QStringLiteral("あ"), 10) + repeated(QStringLiteral("a"), 20),
         ProofreadLanguage::Japanese},
        {"ten kana and twenty-one Latin letters",
         repeated(QStringLiteral("あ"), 10) + repeated(QStringLiteral("a"), 21), ProofreadLanguage::English},
        {"Korean", QStringLiteral("안녕하세요 반갑습니다"), ProofreadLanguage::English},
        {"Greek and Cyrillic", QStringLiteral("Καλημέρα Привет"), ProofreadLanguage::English},
        {"accented Latin outweighs kana", QStringLiteral("éßàü ça va あ"), ProofreadLanguage::English},
        {"fullwidth Latin counts for neither", QStringLiteral("ＡＢＣＤＥＦ あ"), ProofreadLanguage::Japanese},
        {"ideographic punctuation alone", QStringLiteral("、。「」"), ProofreadLanguage::English},
        {"halfwidth katakana", QStringLiteral("ｶﾀｶﾅ ok"), ProofreadLanguage::Japanese},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LanguageProfile::detect(c.text).language, c.language);
    }
}

TEST(LanguageProfile, EnglishSplitPointPrefersLateSeparatorsThenSpaces) {
    // Overwrites as many letters as the mark is long, so the text keeps its length as long as the
    // mark fits.
    const auto padded = [](qsizetype length, qsizetype at, const QString &mark) {
        QString text(length, u'x');
        text.replace(at, mark.size(), mark);
        return text;
    };
    // The comma and its space end at 150, too early for a limit of 600, so the lone space at 580
    // must win.
    QString commaThenSpace = padded(700, 148, QStringLiteral(", "));
    commaThenSpace[580] = u' ';
    const QString emoji = QStringLiteral("😀");
    // A separator is split after its space, so ", " at 248 gives 250. A plain space is split
    // before it, so the space at 580 gives 580. That explains the row at 197: the separator ends
    // at 199, one short of the 200 needed, and its own space at 198 becomes the split point.
    const struct {
        const char *name;
        QString text;
        // The result can exceed this in one case: a first character with two combining marks is 3
        // units long and is taken whole at limit 1. A result of 0 would leave a caller that splits
        // in a loop without progress.
        qsizetype limit;
        qsizetype expected;
    } cases[] = {
        {"comma ending at 250", padded(700, 248, QStringLiteral(", ")), 600, 250},
        {"semicolon ending at 250", padded(700, 248, QStringLiteral("; ")), 600, 250},
        {"early comma yields to the last space", commaThenSpace, 600, 580},
        {"separator ending exactly at 200", padded(700, 198, QStringLiteral(": ")), 600, 200},
        {"separator ending at 199 is ignored", padded(700, 197, QStringLiteral(": ")), 600, 198},
        {"no white space: the character boundary at 600", QString(700, u'x'), 600, 600},
        {"never inside a surrogate pair", QString(599, u'x') + repeated(emoji, 50), 600, 599},
        {"never between a letter and its mark", QString(599, u'x') + QStringLiteral("e\u0301") + QString(50, u'x'), 600,
         599},
        {"a first character longer than the limit", QStringLiteral("e\u0301\u0301xxxxx"), 1, 3},
        {"shorter than the limit", QStringLiteral("short"), 600, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LanguageProfile::englishSplitPoint(c.text, c.limit), c.expected);
    }
}

TEST(LanguageProfile, JapaneseSplitPointTakesOnlyALateIdeographicComma) {
    // The split comes after the comma, so a comma at 79 gives 80.
    const auto withComma = [](qsizetype at) {
        QString text(300, u'あ');
        text[at] = u'、';
        return text;
    };
    // A comma at 78 would give 79, one too early, and the full limit of 250 is used. In the last
    // row the first surrogate pair takes units 249 and 250, so a cut at 250 would halve it and the
    // split moves back to 249.
    const struct {
        const char *name;
        QString text;
        qsizetype expected;
    } cases[] = {
        {"comma at 79 ends at 80", withComma(79), 80},
        {"comma at 78 is ignored", withComma(78), 250},
        {"spaces do not count", QString(120, u'あ') + QStringLiteral(" ") + QString(200, u'あ'), 250},
        {"never inside a surrogate pair", QString(249, u'あ') + repeated(QStringLiteral("𠮷"), 10), 249},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LanguageProfile::japaneseSplitPoint(c.text, 250), c.expected);
    }
}

// An apostrophe belongs to a word when letters stand on both sides and is a token of its own at an
// edge. White space in a row, line feeds included, forms one token, while a full stop stays apart
// from it.
TEST(LanguageProfile, TokensTileTheirText) {
    const struct {
        const char *name;
        const LanguageProfile &profile;
        QString text;
        QStringList tokens;
    } cases[] = {
        {"inner apostrophes",
         LanguageProfile::english(),
         QStringLiteral("don't won’t"),
         {QStringLiteral("don't"), QStringLiteral(" "), QStringLiteral("won’t")}},
        {"apostrophes at the edges",
         LanguageProfile::english(),
         QStringLiteral("'tis dogs'"),
         {QStringLiteral("'"), QStringLiteral("tis"), QStringLiteral(" "), QStringLiteral("dogs"),
          QStringLiteral("'")}},
        {"two spaces, a full stop",
         LanguageProfile::english(),
         QStringLiteral("Hi  there."),
         {QStringLiteral("Hi"), QStringLiteral("  "), QStringLiteral("there"), QStringLiteral(".")}},
        {"a line feed joins its white space",
         LanguageProfile::english(),
         QStringLiteral("end. \nNext"),
         {QStringLiteral("end"), QStringLiteral("."), QStringLiteral(" \n"), QStringLiteral("Next")}},
        {"Japanese punctuation stands alone",
         LanguageProfile::japanese(),
         QStringLiteral("今日は、晴れ。"),
         {QStringLiteral("今日"), QStringLiteral("は"), QStringLiteral("、"), QStringLiteral("晴れ"),
          QStringLiteral("。")}},
        {"ideographic spaces are one token",
         LanguageProfile::japanese(),
         QStringLiteral("はい\u3000\u3000いいえ"),
         {QStringLiteral("はい"), QStringLiteral("\u3000\u3000"), QStringLiteral("いいえ")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<TextToken> tokens = c.profile.tokenize(c.text);
        // Comparing texts alone would miss wrong ranges, so the ranges are checked as well.
        expectTiles(c.text, tokens);
        EXPECT_EQ(tokenTexts(tokens), c.tokens);
    }
    // Emoji, combining marks, Korean and mixed scripts.
    for (const LanguageProfile *profile : {&LanguageProfile::english(), &LanguageProfile::japanese()}) {
        // Here just the tiling is checked, not where the words break. The text mixes surrogate
        // pairs, a skin tone, a combining mark, several scripts and a line end of two characters.
        const QString mixed = QStringLiteral("Café e\u0301 😀👍🏽 한국어 テスト「引用」 ok?\r\n");
        expectTiles(mixed, profile->tokenize(mixed));
    }
}

// Origins map each position in the normalised text back to the text as written, so that results
// found in one can be placed in the other. Normalising may shorten a text: the halfwidth word for
// "guide" has 5 units, two of them sound marks, and becomes 3.
TEST(LanguageProfile, NormalisationOnlyUnifiesStyleAndKeepsOrigins) {
    const struct {
        const char *name;
        const LanguageProfile &profile;
        QString text;
        QString normalized;
    } cases[] = {
        {"curly and low quotes", LanguageProfile::english(), QStringLiteral("‘a’ ‚b‛ “c” „d‟"),
         QStringLiteral("'a' 'b' \"c\" \"d\"")},
        {"English leaves the rest", LanguageProfile::english(), QStringLiteral("１２ 「x」 ｶﾅ"),
         QStringLiteral("１２ 「x」 ｶﾅ")},
        {"fullwidth digits and letters", LanguageProfile::japanese(), QStringLiteral("ＡＢｃ１２３"),
         QStringLiteral("ABc123")},
        {"fullwidth full stop and comma", LanguageProfile::japanese(), QStringLiteral("はい．いいえ，"),
         QStringLiteral("はい。いいえ、")},
        {"halfwidth katakana", LanguageProfile::japanese(), QStringLiteral("ｶﾀｶﾅです"), QStringLiteral("カタカナです")},
        {"halfwidth sound marks join their letter", LanguageProfile::japanese(), QStringLiteral("ｶﾞｲﾄﾞ"),
         QStringLiteral("ガイド")},
        {"fullwidth ! and ? stay", LanguageProfile::japanese(), QStringLiteral("本当！？"), QStringLiteral("本当！？")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const NormalizedText normalized = c.profile.normalizeMapped(c.text);
        EXPECT_EQ(normalized.text, c.normalized);
        // There is one origin more than there are units, for the end of the text. The 3 units in
        // the example above need 4 origins, the last of them 5. The test stops here on a wrong
        // size, as last() needs an entry.
        ASSERT_EQ(normalized.origins.size(), normalized.text.size() + 1);
        EXPECT_EQ(normalized.origins.last(), c.text.size());
        // Neighbours may be equal but must not go down, or a range mapped back could end before it
        // starts.
        for (qsizetype i = 1; i < normalized.origins.size(); ++i)
            EXPECT_LE(normalized.origins[i - 1], normalized.origins[i]);
    }
}
