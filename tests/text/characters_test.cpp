/*
 * Checks three text helpers, each on its own unit: trimming goes by code point, counting and
 * cutting by user-perceived character, line-break detection by single code point. Each test walks
 * a table of inputs and expected results. A mismatch prints the input and the walk goes on, so one
 * run shows every failing row.
 */
#include "text/characters.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(Characters, TrimmingTakesWholeCodePointsFromBothEndsOnly) {
    // The predicate sees whole code points. QString stores U+1F600 as the pair D83D DE00 and
    // U+1F601 starts with the same D83D, so the rows show that pairs are judged whole.
    const auto isSpaceOrStar = [](char32_t c) { return c == U' ' || c == U'*' || c == U'\U0001F600'; };
    struct Case {
        QString text, trimmed;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"  ", ""},
        {" *a b* ", "a b"},
        {"a", "a"},
        {QString::fromUcs4(U"\U0001F600x\U0001F600 "), "x"},
        // A surrogate pair whose code point is not trimmed stays whole.
        {QString::fromUcs4(U" \U0001F601 "), QString::fromUcs4(U"\U0001F601")},
        {QString::fromUcs4(U"\U0001F600"), ""},
        {QString::fromUcs4(U"a\U0001F600b"), QString::fromUcs4(U"a\U0001F600b")},
        // A lone surrogate is no code point of its own: it reads and is written as U+FFFD.
        {QStringLiteral(" ") + QChar(0xD83D) + QStringLiteral("a "), QStringLiteral("\uFFFDa")},
        {QStringLiteral("a") + QChar(0xDE00), QStringLiteral("a\uFFFD")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(trimmedBy(c.text, isSpaceOrStar), c.trimmed) << c.text.toStdString();
}

TEST(Characters, CountsAndCutsByUserPerceivedCharacters) {
    // A flag is two code points, an accented letter may be two, CR LF is one character.
    const QString flagAccentCrlf = QStringLiteral("🇯🇵e\u0301\r\n");
    struct CountCase {
        QString text;
        qint64 count;
    };
    // The mixed string has 8 UTF-16 units and 6 code points but 3 characters, so counting either
    // smaller unit would fail.
    const std::vector<CountCase> counts = {{"", 0}, {"abc", 3}, {flagAccentCrlf, 3}};
    for (const CountCase &c : counts)
        EXPECT_EQ(countCharacters(c.text), c.count) << c.text.toStdString();

    struct CutCase {
        QString text;
        qint64 count;
        QString first;
    };
    // A count past the end returns the whole text; zero or a negative count returns an empty one.
    const std::vector<CutCase> cuts = {
        {flagAccentCrlf, 2, QStringLiteral("🇯🇵e\u0301")},
        {flagAccentCrlf, 9, flagAccentCrlf},
        {flagAccentCrlf, 0, ""},
        {QStringLiteral("🇯🇵e\u0301xyz"), 2, QStringLiteral("🇯🇵e\u0301")},
        {"ab", 5, "ab"},
        {"ab", -1, ""},
    };
    for (const CutCase &c : cuts)
        EXPECT_EQ(firstCharacters(c.text, c.count), c.first) << c.text.toStdString() << " " << c.count;
}

TEST(Characters, LineBreaksAreTheMandatoryBreaksOnly) {
    struct Case {
        char32_t c;
        bool breaks;
    };
    // Rows next to a break, such as 0x84 and 0x86 around 0x85, catch a range that is one too wide.
    const std::vector<Case> cases = {
        {U'\n', true},  {U'\v', true},  {U'\f', true},   {U'\r', true},    {0x85, true},
        {0x2028, true}, {0x2029, true}, {U'\t', false},  {U' ', false},    {0x0E, false},
        {0x1C, false},  {0xA0, false},  {0x3000, false}, {0x2027, false},  {0x202A, false},
        {U'a', false},  {0x84, false},  {0x86, false},   {0x1F600, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isLineBreak(c.c), c.breaks) << std::hex << quint32(c.c);
}
