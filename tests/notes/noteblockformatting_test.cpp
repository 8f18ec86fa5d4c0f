/*
 * Checks the Markdown edits behind paragraph styles, bold and italic, dividers and pasted links.
 * The cases are written as plain strings with the caret or selection marked in them: marked()
 * turns such a string into a text and a range, the function under test returns an optional edit,
 * and applied() carries that edit out and marks the resulting selection again. Input and result
 * can so be compared as readable text.
 */
#include "notes/noteblockformatting.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using Block = NoteBlockFormatting::Block;

// The text after the edit, with "|" at the caret (or "[...]" around a selection).
QString applied(const QString &text, const std::optional<NoteEdit> &edit) {
    // An absent edit gets its own text, so a case that expects a change fails with a readable
    // message instead of reading an empty optional.
    if (!edit)
        return QStringLiteral("<none>");
    // The edit's range refers to the old text, but its selection refers to the text after the
    // replacement, so the replacement has to come first.
    QString out = text;
    out.replace(edit->range.location, edit->range.length, edit->replacement);
    if (edit->selection.length == 0)
        return out.insert(edit->selection.location, u'|');
    // The closing bracket goes in first, since inserting the opening one would shift the end of
    // the selection by one.
    out.insert(edit->selection.end(), u']');
    return out.insert(edit->selection.location, u'[');
}

// A text with its selection marked "[...]" or its caret "|".
std::pair<QString, NoteMarkdown::Range> marked(QString text) {
    // A caret mark wins over brackets. The text must hold one or the other, as the bracket branch
    // doesn't check that it found a pair.
    const qsizetype caret = text.indexOf(u'|');
    if (caret >= 0) {
        text.remove(caret, 1);
        return {text, {caret, 0}};
    }
    const qsizetype open = text.indexOf(u'[');
    text.remove(open, 1);
    // The opening bracket is already gone here, so both positions count in the unmarked text: "x
    // [word] y" gives open 2, close 6 and a length of 4.
    const qsizetype close = text.indexOf(u']', open);
    text.remove(close, 1);
    return {text, {open, close - open}};
}

struct StyleCase {
    const char *name;
    Block block;
    QString before;
    QString after;
};

class ParagraphStyle : public ::testing::TestWithParam<StyleCase> {};

TEST_P(ParagraphStyle, RestylesTheSelectedLines) {
    const auto [text, selection] = marked(GetParam().before);
    EXPECT_EQ(applied(text, NoteBlockFormatting::apply(GetParam().block, text, selection)), GetParam().after);
}

// A blank line neither gets a number nor uses one up, so "b" becomes 2. The selection start moves
// behind the new marker of its line, and a caret inside a removed marker lands at the start of the
// content. The test names come from the name field, which must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParagraphStyle,
    ::testing::Values(StyleCase{"NumbersSkipTheBlankLine", Block::NumberedList, "[a\n\nb]", "1. [a\n\n2. b]"},
                      StyleCase{"NumbersAgainRemoveThem", Block::NumberedList, "[1. a\n\n2. b]", "[a\n\nb]"},
                      StyleCase{"HeadingDropsIndentAndBullet", Block::Heading, "  - ite|m", "## ite|m"},
                      StyleCase{"BulletKeepsTheIndent", Block::BulletedList, "  3. x|", "  - x|"},
                      StyleCase{"TitleOnAnEmptyLine", Block::Title, "|", "# |"},
                      StyleCase{"SelectionInsideAMarker", Block::Quote, "#|# a", "> |a"},
                      StyleCase{"ChecklistKeepsTheRest", Block::Checklist, "a|\nb", "- [ ] a|\nb"}),
    [](const auto &info) { return std::string(info.param.name); });

struct EditCase {
    const char *name;
    bool italic;
    QString before;
    QString after;
};

class Emphasis : public ::testing::TestWithParam<EditCase> {};

TEST_P(Emphasis, TogglesTheMarkers) {
    const auto [text, selection] = marked(GetParam().before);
    EXPECT_EQ(applied(text, NoteBlockFormatting::toggleEmphasis(GetParam().italic, text, selection)), GetParam().after);
}

// Spaces at the ends of a selection stay outside the markers, and a selection of nothing but
// spaces gets an empty pair after it. With three stars on each side, bold takes away two and
// italic one.
INSTANTIATE_TEST_SUITE_P(Markers, Emphasis,
                         ::testing::Values(EditCase{"BoldEmpty", false, "a|", "a**|**"},
                                           EditCase{"BoldEmptyAgain", false, "a**|**", "a|"},
                                           EditCase{"BoldWraps", false, "x [word] y", "x **[word]** y"},
                                           EditCase{"BoldTrimsSpaces", false, "x[ word ]y", "x **[word]** y"},
                                           EditCase{"OnlySpacesWrapAtTheEnd", true, "x[  ]y", "x  *|*y"},
                                           EditCase{"BoldOffThreeStars", false, "***[w]***", "*[w]*"},
                                           EditCase{"ItalicOffThreeStars", true, "***[w]***", "**[w]**"},
                                           EditCase{"ItalicAroundBold", true, "**[w]**", "***[w]***"},
                                           EditCase{"BoldOffInside", false, "[**w**]", "[w]"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(NoteBlockFormatting, DividerGoesOnItsOwnLine) {
    EXPECT_EQ(applied("a\n", NoteBlockFormatting::insertDivider("a\n", {2, 0})), "a\n---\n|");
    // The divider goes below the selected line without replacing the selected "a", and the caret
    // lands on a new line of its own before "c".
    EXPECT_EQ(applied("ab\nc", NoteBlockFormatting::insertDivider("ab\nc", {0, 1})), "ab\n---\n|\nc");
}

TEST(NoteBlockFormatting, APastedAddressBecomesALink) {
    // The pasted text is trimmed, and its parentheses are percent-encoded because a bare ")" could
    // end the link target early.
    EXPECT_EQ(applied("see this", NoteBlockFormatting::link(" https://x.org/a_(b) \n", "see this", {4, 4})),
              "see [this](https://x.org/a_%28b%29)|");
    // The scheme is matched without regard to case and kept as typed. Unlike with bold, selected
    // spaces stay inside the brackets.
    EXPECT_EQ(applied("a  b", NoteBlockFormatting::link("MAILTO:me@x.org", "a  b", {1, 2})),
              "a[  ](MAILTO:me@x.org)|b");
    EXPECT_EQ(NoteBlockFormatting::link("https://x.org", "ab", {1, 0}), std::nullopt) << "empty selection";
    EXPECT_EQ(NoteBlockFormatting::link("https://x.org", "a\nb", {0, 3}), std::nullopt) << "across lines";
    EXPECT_EQ(NoteBlockFormatting::link("ftp://x.org", "ab", {0, 2}), std::nullopt);
    EXPECT_EQ(NoteBlockFormatting::link("https://x.org two", "ab", {0, 2}), std::nullopt);
}

} // namespace
