/*
 * Checks how text is cut into tokens, by character class in patternTokens and by language in
 * wordTokens, and how tokenKind and wordStarts judge and index the pieces. Both parameterized
 * suites take a TokenCase, compare the joined token texts with the expected list, then hand the
 * tokens to expectTiles, which checks ranges and kinds against the source text. The expected lists
 * alone would not notice a wrong range, and expectTiles alone would accept a cut in the wrong
 * place, so the suites need both. Positions are counted in UTF-16 units throughout.
 */
#include "text/texttoken.h"

#include "support/testsupport.h"

using namespace velmora;

namespace {

// The token texts joined by "|", readable in a failure message.
std::string textsOf(const QList<TextToken> &tokens) {
    QStringList texts;
    for (const TextToken &token : tokens)
        texts.append(token.text);
    // A token that itself held "|" would read as two tokens here, so keep that mark out of the
    // case texts.
    return texts.join(u'|').toStdString();
}

// What every tokenizer promises: tokens in order that tile the text, each holding the text of
// its range and the kind of that text.
void expectTiles(const QList<TextToken> &tokens, const QString &text) {
    // Holds the end of the previous token, so a gap or an overlap fails at the token where it
    // occurs. Starting at 0 also forces the first token to begin with the text.
    qsizetype at = 0;
    for (const TextToken &token : tokens) {
        EXPECT_EQ(token.range.start, at) << token.text.toStdString();
        EXPECT_GT(token.range.length(), 0);
        EXPECT_EQ(token.text, text.mid(token.range.start, token.range.length()));
        // This only proves that the tokenizer agrees with tokenKind; the absolute kinds are pinned
        // by TokenKindTest below.
        EXPECT_EQ(token.kind, tokenKind(token.text)) << token.text.toStdString();
        at = token.range.end;
    }
    // Catches a dropped tail, which the loop cannot see. For an empty text the loop does not run
    // and 0 must equal the size.
    EXPECT_EQ(at, text.size());
}

struct TokenCase {
    // Becomes the last part of the test's name, so within a suite it must be unique and made of
    // characters GoogleTest accepts there. "Empty" may occur twice because the two suites are
    // separate.
    const char *name;
    QString text;
    QStringList tokens;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TokenCase. Without it a failure would print the raw bytes of the parameter.
void PrintTo(const TokenCase &c, std::ostream *os) {
    *os << c.name;
}

class PatternTokensTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(PatternTokensTest, CutsWordsSpaceRunsAndSingleMarks) {
    const QList<TextToken> tokens = patternTokens(GetParam().text);
    EXPECT_EQ(textsOf(tokens), GetParam().tokens.join(u'|').toStdString());
    expectTiles(tokens, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PatternTokensTest,
    ::testing::Values(TokenCase{"Empty", {}, {}},
                      TokenCase{"InnerApostrophesKeepTheWord",
                                QStringLiteral("don't won\u2019t rock'n'roll"),
                                {QStringLiteral("don't"), QStringLiteral(" "), QStringLiteral("won\u2019t"),
                                 QStringLiteral(" "), QStringLiteral("rock'n'roll")}},
                      TokenCase{"ApostrophesAtTheEdgesStandAlone",
                                QStringLiteral("'quoted' dogs'"),
                                {QStringLiteral("'"), QStringLiteral("quoted"), QStringLiteral("'"),
                                 QStringLiteral(" "), QStringLiteral("dogs"), QStringLiteral("'")}},
                      TokenCase{"SpaceRunsAndLineFeedsAreOneToken",
                                QStringLiteral("two  spaces \n next"),
                                {QStringLiteral("two"), QStringLiteral("  "), QStringLiteral("spaces"),
                                 QStringLiteral(" \n "), QStringLiteral("next")}},
                      TokenCase{"EachMarkStandsAlone",
                                QStringLiteral("Stop...now!"),
                                {QStringLiteral("Stop"), QStringLiteral("."), QStringLiteral("."), QStringLiteral("."),
                                 QStringLiteral("now"), QStringLiteral("!")}},
                      TokenCase{"DigitsAndUnderscoresAreWordCharacters",
                                QStringLiteral("snake_case 3.14"),
                                {QStringLiteral("snake_case"), QStringLiteral(" "), QStringLiteral("3"),
                                 QStringLiteral("."), QStringLiteral("14")}},
                      TokenCase{"CombiningMarkStaysWithItsLetter",
                                QStringLiteral("cafe\u0301 ok"),
                                {QStringLiteral("cafe\u0301"), QStringLiteral(" "), QStringLiteral("ok")}},
                      TokenCase{"SurrogatePairIsOneToken",
                                QStringLiteral("I \U0001F600 it"),
                                {QStringLiteral("I"), QStringLiteral(" "), QStringLiteral("\U0001F600"),
                                 QStringLiteral(" "), QStringLiteral("it")}},
                      TokenCase{"JapaneseRunsOfLettersAreOneWord",
                                QStringLiteral("今日は、晴れ。"),
                                {QStringLiteral("今日は"), QStringLiteral("、"), QStringLiteral("晴れ"),
                                 QStringLiteral("。")}}),
    [](const auto &info) { return std::string(info.param.name); });

class JapaneseWordTokensTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(JapaneseWordTokensTest, CutsDictionaryWordsAndEveryMarkBetweenThem) {
    // The language stays "ja" even for the case with Latin words, so the Japanese rules must cope
    // with mixed text. Where patternTokens keeps 今日は whole as a run of letters, this must part 今日
    // from は.
    const QList<TextToken> tokens = wordTokens(GetParam().text, QStringLiteral("ja"));
    EXPECT_EQ(textsOf(tokens), GetParam().tokens.join(u'|').toStdString());
    expectTiles(tokens, GetParam().text);
}

// The family emoji is three surrogate pairs held together by two joiners, 3 * 2 + 2 = 8 units, so
// its token must cover 2-10 between 家族 at 0-2 and です at 10-12. Space runs stay whole while
// repeated marks are split, the same rule as for patternTokens.
INSTANTIATE_TEST_SUITE_P(
    Texts, JapaneseWordTokensTest,
    ::testing::Values(TokenCase{"Empty", {}, {}},
                      TokenCase{"SentenceWithoutSpaces",
                                QStringLiteral("今日は良い天気です。"),
                                {QStringLiteral("今日"), QStringLiteral("は"), QStringLiteral("良い"),
                                 QStringLiteral("天気"), QStringLiteral("です"), QStringLiteral("。")}},
                      TokenCase{"BracketsCommaAndStopStandAlone",
                                QStringLiteral("「はい」、そう。"),
                                {QStringLiteral("「"), QStringLiteral("はい"), QStringLiteral("」"),
                                 QStringLiteral("、"), QStringLiteral("そう"), QStringLiteral("。")}},
                      TokenCase{"IdeographicSpaceRunIsOneToken",
                                QStringLiteral("資料\u3000\u3000を"),
                                {QStringLiteral("資料"), QStringLiteral("\u3000\u3000"), QStringLiteral("を")}},
                      TokenCase{"LineBreaksJoinTheSpaceRun",
                                QStringLiteral("今日\n \n天気"),
                                {QStringLiteral("今日"), QStringLiteral("\n \n"), QStringLiteral("天気")}},
                      TokenCase{"RepeatedMarksAreOneTokenEach",
                                QStringLiteral("はい！！"),
                                {QStringLiteral("はい"), QStringLiteral("！"), QStringLiteral("！")}},
                      TokenCase{"EmojiSequenceIsOneCharacter",
                                QStringLiteral("家族\U0001F468\u200D\U0001F469\u200D\U0001F467です"),
                                {QStringLiteral("家族"), QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"),
                                 QStringLiteral("です")}},
                      TokenCase{"KanjiOutsideTheBasicPlaneTakesTwoUnits",
                                QStringLiteral("\U00020BB7は、"),
                                {QStringLiteral("\U00020BB7"), QStringLiteral("は"), QStringLiteral("、")}},
                      TokenCase{"LatinWordsBetweenJapanese",
                                QStringLiteral("npm instal を実行"),
                                {QStringLiteral("npm"), QStringLiteral(" "), QStringLiteral("instal"),
                                 QStringLiteral(" "), QStringLiteral("を"), QStringLiteral("実行")}}),
    [](const auto &info) { return std::string(info.param.name); });

// Pins the edges between the kinds: digits and a lone combining mark count as Word, the no-break
// and ideographic spaces as Space, and symbols such as "$" or an emoji as Punctuation. A lone "_"
// is Punctuation too, although patternTokens keeps it inside "snake_case".
TEST(TokenKindTest, JudgesTheTextAlone) {
    const struct {
        QString text;
        TokenKind kind;
    } cases[] = {
        {QStringLiteral("word"), TokenKind::Word},
        {QStringLiteral("42"), TokenKind::Word},
        {QStringLiteral("です"), TokenKind::Word},
        {QStringLiteral("\u0301"), TokenKind::Word},
        {QStringLiteral("\U00020BB7"), TokenKind::Word},
        {QStringLiteral(" \t\n"), TokenKind::Space},
        {QStringLiteral("\u3000"), TokenKind::Space},
        {QStringLiteral("\u00A0"), TokenKind::Space},
        {QStringLiteral("。"), TokenKind::Punctuation},
        {QStringLiteral("_"), TokenKind::Punctuation},
        {QStringLiteral("\U0001F600"), TokenKind::Punctuation},
        {QStringLiteral("$"), TokenKind::Punctuation},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tokenKind(c.text), c.kind) << c.text.toStdString();
}

// Spaces and marks are segments as well, and the end of the text is not listed. "Hi, you." starts
// at 0 (Hi), 2 (comma), 3 (space), 4 (you) and 7 (full stop), with no 8. An empty text gives an
// empty list rather than a single 0.
TEST(WordStartsTest, StartsEverySegmentInUtf16Units) {
    const struct {
        QString text;
        QString language;
        QList<qsizetype> starts;
    } cases[] = {
        {{}, QStringLiteral("ja"), {}},
        {QStringLiteral("今日は良い天気です。"), QStringLiteral("ja"), {0, 2, 3, 5, 7, 9}},
        // The kanji outside the Basic Multilingual Plane moves every later start by two.
        {QStringLiteral("\U00020BB7は天気"), QStringLiteral("ja"), {0, 2, 3}},
        {QStringLiteral("Hi, you."), QStringLiteral("en"), {0, 2, 3, 4, 7}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wordStarts(c.text, c.language), c.starts) << c.text.toStdString();
}

} // namespace
