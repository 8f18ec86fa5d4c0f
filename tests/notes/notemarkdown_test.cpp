/*
 * Table-driven checks of what NoteMarkdown reads in a text. A Case pairs a text with the spans
 * expected of it, and the Rules fixture runs one test body over all of them. spansOf asks for the
 * spans of the whole text and describe turns each into a short string, so a mismatch in kind,
 * place, payload or order shows as a plain difference between string lists. The tests at the end
 * cover what a table of whole texts can't: a stretch read from the middle of a text, and two ways
 * of finding fences that must agree.
 */
#include "notes/notemarkdown.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace velmora;

namespace {

using Kind = NoteMarkdown::Style::Kind;
using Marker = NoteMarkdown::ListMarker;

// Spans written compactly: "kind@location+length" with the payload after a colon.
QString describe(const NoteMarkdown::Span &span) {
    // Indexed by the numeric value of Kind, so the names must stay in the order of the enum. A
    // kind added there needs its name at the same index here, or later kinds get the wrong label.
    static const char *names[] = {"heading",   "link",  "listMarker", "bold",    "italic", "strikethrough", "code",
                                  "codeBlock", "quote", "done",       "divider", "syntax", "fence"};
    QString out = QString::fromLatin1(names[int(span.style.kind)]) +
                  QStringLiteral("@%1+%2").arg(span.range.location).arg(span.range.length);
    switch (span.style.kind) {
    case Kind::Heading: out += QStringLiteral(":%1").arg(span.style.level); break;
    case Kind::Link: out += QStringLiteral(":") + span.style.url.toString(); break;
    // The number is kept as typed, with its delimiter: "1) x" gives "number 1)". The checked flag
    // is read only when the marker is neither a bullet nor a number, so "1. [ ] a" is described as
    // unchecked and its number is not shown.
    case Kind::ListMarker: {
        const Marker &m = span.style.marker;
        out += m.kind == Marker::Kind::Bullet ? QStringLiteral(":bullet")
               : m.kind == Marker::Kind::Number
                   ? QStringLiteral(":number ") + m.number
                   : (m.checked ? QStringLiteral(":checked") : QStringLiteral(":unchecked"));
        out += QStringLiteral("/%1").arg(m.level);
        break;
    }
    default: break;
    }
    return out;
}

// Keeps the order in which the spans are returned, so a comparison with the result checks order
// too.
QStringList spansOf(const QString &text) {
    QStringList out;
    for (const NoteMarkdown::Span &span : NoteMarkdown::spans(text, {0, text.size()}))
        out.append(describe(span));
    return out;
}

// The name becomes part of the test's name, so it must be unique within its suite and made of
// letters, digits or underscores. Two suites may share one, as ThreeStars does.
struct Case {
    const char *name;
    QString text;
    QStringList spans;
};

// GoogleTest finds this by argument lookup and prints the name where it would otherwise dump the
// bytes of the struct.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

class Rules : public ::testing::TestWithParam<Case> {};

TEST_P(Rules, GiveTheirSpansInRuleOrder) {
    EXPECT_EQ(spansOf(GetParam().text), GetParam().spans) << spansOf(GetParam().text).join(" ").toStdString();
}

// A heading stops before its line break: "## Plan" is 7 units, of which the hashes and the space,
// 3 units, are syntax.
INSTANTIATE_TEST_SUITE_P(Headings, Rules,
                         ::testing::Values(Case{"LevelTwo", "## Plan\nx", {"heading@0+7:2", "syntax@0+3"}},
                                           Case{"HashGluedToWord", "#word", {}}, Case{"HashAndSpaceOnly", "# ", {}},
                                           Case{"IndentedByOne", " # Title", {}}, Case{"SevenHashes", "####### x", {}},
                                           Case{"EndsAtALineSeparator",
                                                QStringLiteral("# Title\u2028more"),
                                                {"heading@0+7:1", "syntax@0+2"}},
                                           Case{"EndsBeforeCrLf", "# Title\r\nmore", {"heading@0+7:1", "syntax@0+2"}}),
                         [](const auto &info) { return std::string(info.param.name); });

// "- - -" also begins like a bullet and "***" like emphasis, but each gives a divider alone. Three
// spaces of indentation are allowed and count in its length, 3 + 3 = 6.
INSTANTIATE_TEST_SUITE_P(
    QuotesAndDividers, Rules,
    ::testing::Values(Case{"QuoteWithSpace", "> hi", {"quote@0+4", "syntax@0+2"}},
                      Case{"QuoteWithoutSpace", ">hi", {"quote@0+3", "syntax@0+1"}},
                      Case{"LoneQuote", ">", {"quote@0+1", "syntax@0+1"}}, Case{"ThreeHyphens", "---", {"divider@0+3"}},
                      Case{"ThreeStars", "***", {"divider@0+3"}}, Case{"ThreeUnderscores", "___", {"divider@0+3"}},
                      Case{"SpacedHyphensAreNoList", "- - -", {"divider@0+5"}},
                      Case{"IndentedThree", "   ---", {"divider@0+6"}}, Case{"IndentedFour", "    ---", {}},
                      Case{"TwoHyphens", "--", {}}, Case{"HyphensThenLetter", "---a", {}}),
    [](const auto &info) { return std::string(info.param.name); });

// The marker's range takes in the indentation and the space after it: four spaces, a hyphen and a
// space make 6. A checkbox extends it over the brackets, and a checked one adds a done span for
// the text behind it, if there is any: in "- [X] milk" the marker is 0+6 and done is 6+4.
INSTANTIATE_TEST_SUITE_P(Lists, Rules,
                         ::testing::Values(Case{"Bullet", "- item", {"listMarker@0+2:bullet/0"}},
                                           Case{"HyphenGluedToWord", "-item", {}},
                                           Case{"DigitGluedToWord", "1.item", {}},
                                           Case{"NineDigits", "123456789. x", {"listMarker@0+11:number 123456789./0"}},
                                           Case{"TenDigits", "1234567890. x", {}},
                                           Case{"Parenthesis", "1) x", {"listMarker@0+3:number 1)/0"}},
                                           Case{"ThreeSpacesLevelOne", "   - x", {"listMarker@0+5:bullet/1"}},
                                           Case{"TabLevelOne", "\t- x", {"listMarker@0+3:bullet/1"}},
                                           Case{"FourSpacesLevelTwo", "    - x", {"listMarker@0+6:bullet/2"}},
                                           Case{"Unchecked", "- [ ] milk", {"listMarker@0+6:unchecked/0"}},
                                           Case{"Checked", "- [X] milk", {"listMarker@0+6:checked/0", "done@6+4"}},
                                           Case{"CheckedAndEmpty", "- [x]", {"listMarker@0+5:checked/0"}},
                                           Case{"BracketsGluedToWord", "- [x]y", {"listMarker@0+2:bullet/0"}},
                                           Case{"NumberedCheckbox", "1. [ ] a", {"listMarker@0+7:unchecked/0"}},
                                           Case{"StarBulletStartsNoEmphasis", "* a*", {"listMarker@0+2:bullet/0"}}),
                         [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    InlineCodeAndLinks, Rules,
    ::testing::Values(
        Case{"CodeHidesBold", "`**a**`", {"code@0+7", "syntax@0+1", "syntax@6+1"}}, Case{"EmptyCode", "``", {}},
        Case{
            "TwoCodeSpans", "`a``b`", {"code@0+3", "syntax@0+1", "syntax@2+1", "code@3+3", "syntax@3+1", "syntax@5+1"}},
        Case{"LinkWithoutScheme", "[a](b)", {}},
        Case{"CapitalScheme", "[a](HTTPS://x.org)", {"link@1+1:https://x.org", "syntax@0+1", "syntax@2+16"}},
        Case{"OtherScheme", "[a](ftp://x.org)", {}},
        Case{"BoldLinkText",
             "[**b**](https://x.org)",
             {"link@1+5:https://x.org", "syntax@0+1", "syntax@6+16", "bold@1+5", "syntax@1+2", "syntax@4+2"}},
        Case{"AddressLeavesTheFullStop", "see https://x.org/a_b_c.", {"link@4+19:https://x.org/a_b_c"}},
        Case{"AddressAfterALetter", "xhttps://x.org", {}}),
    [](const auto &info) { return std::string(info.param.name); });

// In "***a***" bold closes at the first pair of stars that can close it, units 4 and 5, so the
// seventh star lies outside the span.
INSTANTIATE_TEST_SUITE_P(
    Emphasis, Rules,
    ::testing::Values(Case{"ThreeStars", "***a***", {"bold@0+6", "syntax@0+2", "syntax@4+2"}},
                      Case{"ItalicInsideBold",
                           "**a *b* c**",
                           {"bold@0+11", "syntax@0+2", "syntax@9+2", "italic@4+3", "syntax@4+1", "syntax@6+1"}},
                      Case{"UnderscoresInsideAWord", "snake_case_name", {}},
                      Case{"DoubleUnderscoreAfterALetter", "a__b__", {}}, Case{"StarsWithSpaces", "a * b * c", {}},
                      Case{"EscapedStar", "\\*a*", {}},
                      Case{"Strikethrough", "~~a~~", {"strikethrough@0+5", "syntax@0+2", "syntax@3+2"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A fence includes its line feed if it has one, so "```" is 4 units long inside the text and "~~~"
// 3 at its end. A block left open runs to the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Fences, Rules,
    ::testing::Values(Case{"ClosedBlock", "```\n# x\n```\nafter", {"fence@0+4", "fence@8+4", "codeBlock@0+12"}},
                      Case{"UnclosedBlock", "```js\n- a", {"fence@0+6", "codeBlock@0+9"}},
                      Case{"TildesCloseBackticks", "```\nx\n~~~", {"fence@0+4", "fence@6+3", "codeBlock@0+9"}},
                      Case{"TildeLineWithTextIsAFence", "~~~a~~", {"fence@0+6", "codeBlock@0+6"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NoteMarkdown, AStretchAfterAnOddNumberOfFencesStartsInsideABlock) {
    const QString text = QStringLiteral("```\ncode\n**x**\n```\n**y**");
    // This is offset 9, inside the block. The expected block therefore starts at 9 and not at 0,
    // and ends after the fence at 15+4, which closes it; offsets still count from the start of the
    // whole text.
    const qsizetype start = text.indexOf(QStringLiteral("**x**"));
    QStringList spans;
    for (const auto &span : NoteMarkdown::spans(text, {start, text.size() - start}))
        spans.append(describe(span));
    EXPECT_EQ(spans, QStringList({"fence@15+4", "codeBlock@9+10", "bold@19+5", "syntax@19+2", "syntax@22+2"}));
    EXPECT_EQ(NoteMarkdown::countFences(text, {0, text.size()}), 2);
    // Told that a block is open there, the stretch is read the same without the text above.
    EXPECT_EQ(NoteMarkdown::spans(text, {start, text.size() - start}, true),
              NoteMarkdown::spans(text, {start, text.size() - start}));
    // With no block open, the fence at 15 has nothing to close, so the answer must differ.
    EXPECT_NE(NoteMarkdown::spans(text, {start, text.size() - start}, false),
              NoteMarkdown::spans(text, {start, text.size() - start}));
}

TEST(NoteMarkdown, AFenceLineIsWhatTheFenceRuleCounts) {
    const QString lines[] = {"```",  "~~~",  "```js", "   ```", "    ```", " ~~~x", "``",
                             "`` `", "~~ ~", "x```",  "",       " ",       "  ~",   "\u3042```"};
    for (const QString &line : lines) {
        SCOPED_TRACE(line.toStdString());
        const QString text = QStringLiteral("above\n") + line + QStringLiteral("\nbelow");
        // Offset 6 is where the line under test starts, after "above" and its line feed. The
        // neighbours are no fences, so the count is 1 or 0 by that line alone.
        EXPECT_EQ(NoteMarkdown::isFenceLine(text, 6), NoteMarkdown::countFences(text, {0, text.size()}) == 1);
    }
}

TEST(NoteMarkdown, RulesDoNotReadIntoFencedBlocks) {
    // Everything that looks like Markdown inside the blocks stays code; around them it is read.
    const QString text = QStringLiteral("**a**\n```\n# no\n- no **no**\n```\n- [x] *b*\n~~~\n> no");
    // The order is by rule, not by place: fences and their blocks come first, then the list marker
    // at 31, and only then the bold at 0.
    EXPECT_EQ(spansOf(text), QStringList({"fence@6+4", "fence@27+4", "codeBlock@6+25", "fence@41+4", "codeBlock@41+8",
                                          "listMarker@31+6:checked/0", "done@37+3", "bold@0+5", "syntax@0+2",
                                          "syntax@3+2", "italic@37+3", "syntax@37+1", "syntax@39+1"}))
        << spansOf(text).join(" ").toStdString();
}

TEST(NoteMarkdown, SpansCountUtf16UnitsOfTheWholeText) {
    // The emoji is a surrogate pair, two units, so the first line takes 2 + 3 with its line feed
    // and the heading starts at 5.
    const QString text = QStringLiteral("\U0001F600 x\n## \u3042");
    EXPECT_EQ(spansOf(text), QStringList({"heading@5+4:2", "syntax@5+3"}));
}

} // namespace
