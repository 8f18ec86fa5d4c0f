/*
 * Checks search over plain text, from finding terms to showing them. matchRanges sets the matching
 * rules: case is folded one code point to one, and a match covers whole user-perceived characters.
 * SearchableText answers the yes-or-no question for a set of terms and must agree with those
 * rules. The snippet and the highlighted HTML are then built around such matches. A change to the
 * matching rules therefore has to hold in all of these tests together.
 */
#include "text/searchmatches.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(MatchRanges, FindEveryOccurrenceCaseInsensitivelyAndMergeOverlapsAndTouches) {
    struct Case {
        const char *name;
        QStringList terms;
        QString text;
        // Ranges are half-open and count UTF-16 units: Tokyo is {0, 5}, and two emoji after one
        // letter are {1, 5}, because each takes two units.
        QList<TextRange> ranges;
    };
    // Results come sorted by start, and ranges that overlap or touch are joined: ab and bc in abcd
    // give {0, 3}, ab and cd give {0, 4}. Empty terms match nothing. In the joined emoji row the
    // first five units form one character, so the match is the lone emoji after the space, at {6,
    // 8}.
    const QList<Case> cases{
        {"no terms", {}, "abc", {}},
        {"only empty terms", {"", ""}, "abc", {}},
        {"never occurs", {"x"}, "abc", {}},
        {"case is ignored", {"tokyo"}, "Tokyo trip", {{0, 5}}},
        {"accents are not", {"cafe"}, QStringLiteral("café"), {}},
        {"an accented term matches capitals with the accent",
         {QStringLiteral("café")},
         QStringLiteral("CAFÉ"),
         {{0, 4}}},
        {"width is not ignored", {"a"}, QStringLiteral("ａ"), {}},
        {"overlapping terms merge", {"ab", "bc"}, "abcd", {{0, 3}}},
        {"touching terms merge", {"ab", "cd"}, "abcd", {{0, 4}}},
        {"a term overlapping itself", {"aa"}, "aaaa", {{0, 4}}},
        {"a word and its longer form", {"meet", "meeting"}, "A Meeting", {{2, 9}}},
        {"separate occurrences stay apart", {"meeting"}, "A Meeting about the meeting", {{2, 9}, {20, 27}}},
        {"terms sorted by start whatever their order", {"d", "a"}, "a-d", {{0, 1}, {2, 3}}},
        {"Japanese", {QStringLiteral("会議")}, QStringLiteral("会議は会議室で"), {{0, 2}, {3, 5}}},
        {"units beyond the BMP", {QStringLiteral("😀")}, QStringLiteral("a😀😀"), {{1, 5}}},
        // Matches hold whole user-perceived characters.
        {"a decomposed accent is part of its letter", {"cafe"}, QStringLiteral("cafe\u0301"), {}},
        {"a decomposed accented word matches itself",
         {QStringLiteral("cafe\u0301")},
         QStringLiteral("CAFE\u0301 au lait"),
         {{0, 5}}},
        {"a letter under an accent is not a match but the same letter alone is",
         {"e"},
         QStringLiteral("e\u0301 e"),
         {{3, 4}}},
        {"a combining mark alone never matches", {QStringLiteral("\u0301")}, QStringLiteral("e\u0301"), {}},
        {"CR LF is one character", {"\r"}, "a\r\nb", {}},
        {"a lone CR is one", {"\r"}, "a\rb", {{1, 2}}},
        {"a base letter before a Hangul jamo vowel", {QStringLiteral("\u1100")}, QStringLiteral("\u1100\u1161"), {}},
        {"half a flag is no match", {QStringLiteral("🇯")}, QStringLiteral("🇯🇵"), {}},
        {"an emoji joined to another is no match", {QStringLiteral("👩")}, QStringLiteral("👩\u200D💻 👩"), {{6, 8}}},
        // Simple case folding: one code point for one, so offsets in the text stay put.
        {"final and medial sigma fold together", {QStringLiteral("σ")}, QStringLiteral("ΟΔΟΣ οδος"), {{3, 4}, {8, 9}}},
        {"long s folds to s", {"s"}, QStringLiteral("ſ"), {{0, 1}}},
        {"the Kelvin sign folds to k", {"k"}, QStringLiteral("\u212A"), {{0, 1}}},
        {"capital sharp s folds to sharp s", {QStringLiteral("ß")}, QStringLiteral("\u1E9E"), {{0, 1}}},
        {"sharp s is not two letters", {"ss"}, QStringLiteral("ß"), {}},
        {"a ligature is not its letters", {"fi"}, QStringLiteral("\uFB01"), {}},
        {"letters beyond the BMP fold", {QStringLiteral("\U00010428")}, QStringLiteral("x\U00010400"), {{1, 3}}},
        {"Cherokee folds between its cases", {QStringLiteral("\uAB70")}, QStringLiteral("\u13A0"), {{0, 1}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matchRanges(c.terms, c.text), c.ranges) << c.name;
}

TEST(SearchableText, HoldsEveryTermAsMatchRangesWouldFindIt) {
    struct Case {
        const char *name;
        QString text;
        QStringList terms;
        bool contains;
    };
    // With no terms, or just empty ones, the answer is true, although matchRanges finds no range
    // for them. In the row with a later whole occurrence, the hit at 0 is refused because an
    // accent follows it, and the search has to go on to the one at 6.
    const QList<Case> cases{
        {"no terms", "abc", {}, true},
        {"only empty terms", "abc", {"", ""}, true},
        {"an empty text holds no word", "", {"a"}, false},
        {"every term, in any order and case", "Trip plan\npack the tent", {"TENT", "trip"}, true},
        {"one term missing", "Trip plan\npack the tent", {"tent", "stove"}, false},
        {"accents count", QStringLiteral("café"), {"cafe"}, false},
        {"an accented term in capitals", QStringLiteral("CAFÉ"), {QStringLiteral("café")}, true},
        {"a letter under a combining accent", QStringLiteral("cafe\u0301"), {"cafe"}, false},
        {"a later whole occurrence still counts", QStringLiteral("cafe\u0301 cafe"), {"cafe"}, true},
        {"simple folding: sigma", QStringLiteral("ΟΔΟΣ"), {QStringLiteral("οδος")}, true},
        {"no full folding: sharp s", QStringLiteral("strasse"), {QStringLiteral("straße")}, false},
        {"beyond the BMP", QStringLiteral("\U00010400"), {QStringLiteral("\U00010428")}, true},
    };
    // Terms go through foldTerms before containsAll.
    for (const Case &c : cases)
        EXPECT_EQ(SearchableText(c.text).containsAll(SearchableText::foldTerms(c.terms)), c.contains) << c.name;
}

TEST(SearchableText, TurnsAwayOnlyTextsThatLackATerm) {
    // Every stretch of these texts is found in them, as matchRanges finds it; a term from one
    // text is found in another exactly when matchRanges finds it there. The texts share few
    // pairs of letters, so a set of pairs that turned away a text holding the term would show.
    const QStringList texts{QStringLiteral("Trip plan\npack the tent"),
                            QStringLiteral("ΟΔΟΣ οδος"),
                            QStringLiteral("会議は会議室で"),
                            QStringLiteral("a😀b\U00010400c"),
                            QStringLiteral("CAFÉ au lait, cafe\u0301"),
                            QStringLiteral("x"),
                            QStringLiteral("zephyrine")};
    for (const QString &text : texts) {
        const SearchableText searchable(text);
        for (qsizetype start = 0; start < text.size(); ++start) {
            // Lengths start at 1 because the two functions differ by design on an empty term:
            // containsAll accepts it and matchRanges returns no range.
            for (qsizetype length = 1; start + length <= text.size(); ++length) {
                // A stretch may split a surrogate pair or part a letter from its accent. Both
                // functions must agree on such pieces too.
                const QString term = text.mid(start, length);
                for (const QString &other : texts) {
                    EXPECT_EQ(SearchableText(other).containsAll(SearchableText::foldTerms({term})),
                              !matchRanges({term}, other).isEmpty())
                        << term.toStdString() << " in " << other.toStdString();
                }
                // The expected answer is taken from matchRanges instead of being assumed true,
                // since a stretch such as a combining accent alone matches nowhere, even in the
                // text it was cut from.
                EXPECT_EQ(searchable.containsAll(SearchableText::foldTerms({term.toUpper()})),
                          !matchRanges({term.toUpper()}, text).isEmpty())
                    << term.toStdString();
            }
        }
    }
}

TEST(SearchSnippet, StartsOnAWordShortlyBeforeTheFirstMatchOnOneLine) {
    const QString ellipsis = QStringLiteral("…");
    // Ordinary words with the only match at character 100.
    QString words;
    while (words.size() < 100)
        words += QStringLiteral("word ");
    // Twenty runs of five characters already make exactly 100. The cut keeps the match at 100 if
    // the filler word is given another length.
    words.truncate(100);
    words += QStringLiteral("target and the rest");
    // The match is at 40 and no white space lies between 20 and 40, so the excerpt begins at
    // exactly 20.
    const QString longWord = QString(40, u'x') + QStringLiteral("target");
    const QString japanese = QString(30, QChar(0x3042)) + QStringLiteral("会議");
    struct Case {
        const char *name;
        QString text;
        QStringList terms;
        std::optional<QString> snippet;
    };
    // In the last row the match is at 33, so the excerpt may begin from 13. The first white space
    // after that is at 25, and the whole run is skipped to reach bbb at 29.
    const QList<Case> cases{
        {"no terms", "abc", {}, std::nullopt},
        {"only empty terms", "abc", {""}, std::nullopt},
        {"no occurrence", "abc", {"x"}, std::nullopt},
        {"a match in the first 20 characters starts at the start",
         "Hello there target",
         {"target"},
         "Hello there target"},
        // Character 80 falls inside "word " runs: the excerpt starts after the first space past it.
        {"a match at 100 starts on the word after the first space past 80",
         words,
         {"target"},
         ellipsis + "word word word target and the rest"},
        {"20 characters without white space are cut exactly",
         longWord,
         {"target"},
         ellipsis + QString(20, u'x') + "target"},
        {"Japanese is cut exactly",
         japanese,
         {QStringLiteral("会議")},
         ellipsis + QString(20, QChar(0x3042)) + QStringLiteral("会議")},
        {"white space runs become one space and the ends are trimmed",
         "  one\n\n\ttwo \r\n three  ",
         {"two"},
         "one two three"},
        {"the ellipsis stands right before the first word",
         "aaaaaaaaaaaaaaaaaaaaaaaaa \n  bbb target",
         {"target"},
         ellipsis + "bbb target"},
    };
    // 20 is how many characters may come before the match, and 300 is the most the excerpt may
    // hold.
    for (const Case &c : cases)
        EXPECT_EQ(searchSnippet(c.text, c.terms, 20, 300), c.snippet) << c.name;
}

TEST(SearchSnippet, KeepsAtMostTheLengthAndCountsUserPerceivedCharacters) {
    QString text;
    // The filler repeats abcdefz, which has no n and no white space. The needle can thus occur
    // just once, and the start is not moved to a word.
    for (int i = 0; i < 1000; ++i)
        text += QChar(u'a' + (i % 7 == 6 ? 25 : i % 7));
    // Replacing six characters by six keeps the text at 1000 and puts the match at 500.
    text.replace(500, 6, QStringLiteral("needle"));
    const std::optional<QString> snippet = searchSnippet(text, {QStringLiteral("needle")}, 20, 300);
    // The lines below dereference the optional, so the test has to stop here if it is empty.
    ASSERT_TRUE(snippet.has_value());
    EXPECT_TRUE(snippet->startsWith(QStringLiteral("…")));
    // The ellipsis comes on top of the limit. The excerpt runs from 480 to 780, and the 220
    // characters after it are dropped without a closing ellipsis.
    EXPECT_EQ(snippet->size(), 1 + 300);
    EXPECT_EQ(snippet->mid(1, 20), text.mid(480, 20));
    EXPECT_FALSE(snippet->endsWith(QStringLiteral("…")));

    // A flag is one character of two code points: stepping back 2 takes two flags whole.
    const QString flags = QStringLiteral("🇯🇵🇯🇵🇯🇵x");
    EXPECT_EQ(searchSnippet(flags, {QStringLiteral("x")}, 2, 300), QStringLiteral("…🇯🇵🇯🇵x"));
    // The limit cuts from the end even when that removes the match: two flags use up the 2
    // characters and the x is lost.
    EXPECT_EQ(searchSnippet(flags, {QStringLiteral("x")}, 2, 2), QStringLiteral("…🇯🇵🇯🇵"));
}

TEST(HighlightedHtml, MarksEachMergedRangeAndEscapesTheRest) {
    // The colour passed to highlightedHtml appears unchanged in the style.
    const QString open = QStringLiteral("<span style=\"background-color:#ffffe7a3\">");
    struct Case {
        QString text;
        QStringList terms;
        QString html;
    };
    // Terms are sought in the raw text and escaping applies to the output, so hello is found
    // between literal tags. Overlapping or touching terms share one span: overl covers {0, 5} and
    // lapp {4, 8}, giving {0, 8}. A line break becomes a br tag inside a span as well as outside.
    const QList<Case> cases{
        {"A Meeting about the meeting",
         {"meeting"},
         "A " + open + "Meeting</span> about the " + open + "meeting</span>"},
        {"no terms <b>", {}, "no terms &lt;b&gt;"},
        {"Say <b>Hello</b>", {"hello"}, "Say &lt;b&gt;" + open + "Hello</span>&lt;/b&gt;"},
        {"overlapping", {"overl", "lapp"}, open + "overlapp</span>ing"},
        {"abcd", {"ab", "cd"}, open + "abcd</span>"},
        {"a.b", {"."}, "a" + open + ".</span>b"},
        {"two\nlines", {"x"}, "two<br>lines"},
        {"a\nb", {"a\nb"}, open + "a<br>b</span>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(highlightedHtml(c.text, c.terms, QStringLiteral("#ffffe7a3")), c.html) << c.text.toStdString();
}

} // namespace
