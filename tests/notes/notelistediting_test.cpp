#include "notes/notelistediting.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The text after the edit, with "|" at the caret (or "[...]" around a selection).
QString applied(const QString &text, const std::optional<NoteEdit> &edit) {
    if (!edit)
        return QStringLiteral("<none>");
    QString out = text;
    // The replacement goes in before the markers, because the selection's offsets count in the
    // edited text and not in the old one.
    out.replace(edit->range.location, edit->range.length, edit->replacement);
    if (edit->selection.length == 0)
        return out.insert(edit->selection.location, u'|');
    // The closing bracket goes in first; the opening one would push the end offset along by one.
    out.insert(edit->selection.end(), u']');
    return out.insert(edit->selection.location, u'[');
}

// A text with "|" at the caret, and the caret's offset.
std::pair<QString, qsizetype> caretIn(QString text) {
    // Expects a "|" in the text. It is taken out before the call, so the offset is also right for
    // the text without it.
    const qsizetype at = text.indexOf(u'|');
    text.remove(at, 1);
    return {text, at};
}

// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores.
struct KeyCase {
    const char *name;
    QString before; // "|" marks the caret
    QString after;  // "<none>": the key's ordinary behaviour
};

class Return : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Return, ContinuesTheList) {
    const auto [text, caret] = caretIn(GetParam().before);
    EXPECT_EQ(applied(text, NoteListEditing::continueList(text, caret)), GetParam().after);
}

// Renumbering reaches the following items of the same indent, keeping their delimiter and spacing:
// "4)  b" becomes "5)  b". An empty item loses its marker instead of getting a successor. With
// CRLF lines the new item goes in before the "\r\n", so the old line ending closes the new line.
INSTANTIATE_TEST_SUITE_P(
    Lists, Return,
    ::testing::Values(KeyCase{"RenumbersTheItemsBelow", "3)  a|\n4)  b\n5)  c", "3)  a\n4)  |\n5)  b\n6)  c"},
                      KeyCase{"StopsAtAnotherIndent", "3. a|\n  4. b", "3. a\n4. |\n  4. b"},
                      KeyCase{"UncheckedBoxAfterATickedOne", "  - [x] done|", "  - [x] done\n  - [ ] |"},
                      KeyCase{"EmptyCheckboxEndsTheList", "a\n- [ ] |", "a\n|"},
                      KeyCase{"InsideTheMarker", "1|2. x", "<none>"},
                      KeyCase{"SplitsABulletsContent", "*\tab|cd", "*\tab\n*\t|cd"},
                      KeyCase{"NoListItem", "plain|", "<none>"},
                      KeyCase{"CrLfLines", "1. a|\r\n2. b\r\n", "1. a\n2. |\r\n3. b\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

class Backspace : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Backspace, RemovesTheMarker) {
    const auto [text, caret] = caretIn(GetParam().before);
    EXPECT_EQ(applied(text, NoteListEditing::removeMarker(text, caret)), GetParam().after);
}

// The marker goes as a whole, with its indent, when the caret stands right behind it. "- - -"
// gives no edit although isDivider() accepts it, whereas "***" is removed entirely.
INSTANTIATE_TEST_SUITE_P(
    Markers, Backspace,
    ::testing::Values(KeyCase{"QuoteWithSpace", "x\n> |y", "x\n|y"}, KeyCase{"LoneQuote", ">|", "|"},
                      KeyCase{"ChecklistMarkerWithIndent", "  - [ ] |a", "|a"}, KeyCase{"DividerEnd", "***|", "|"},
                      KeyCase{"SpacedHyphensAreAListItem", "- - -|", "<none>"},
                      KeyCase{"MiddleOfContent", "- ab|c", "<none>"}, KeyCase{"PlainLine", "ab|", "<none>"}),
    [](const auto &info) { return std::string(info.param.name); });

// Three equal marks are enough, with spaces or tabs before and between them. Two marks, mixed
// marks or other characters do not count.
TEST(NoteListEditing, DividerLines) {
    for (const QString &line :
         {QStringLiteral("- - -"), QStringLiteral("***"), QStringLiteral("___"), QStringLiteral(" -\t--")})
        EXPECT_TRUE(NoteListEditing::isDivider(line)) << line.toStdString();
    for (const QString &line : {QStringLiteral("--"), QStringLiteral("-*-"), QStringLiteral("===")})
        EXPECT_FALSE(NoteListEditing::isDivider(line)) << line.toStdString();
}

// The selection is a location and a length in the text before the edit; a length of 0 is a caret.
struct IndentCase {
    const char *name;
    QString text;
    NoteMarkdown::Range selection;
    bool outdent;
    QString after;
};

class Indent : public ::testing::TestWithParam<IndentCase> {};

TEST_P(Indent, MovesListItems) {
    const IndentCase &c = GetParam();
    EXPECT_EQ(applied(c.text, NoteListEditing::indent(c.text, c.selection, c.outdent)), c.after);
}

// The caret moves with the text: taking out three spaces brings it from 6 to 3. In the last case
// the selection covers all 9 characters. Both items gain a tab and the plain line none, so it now
// runs from 1 to 11, with the first tab outside it.
INSTANTIATE_TEST_SUITE_P(Lines, Indent,
                         ::testing::Values(IndentCase{"ThreeSpacesOut", "   - a", {6, 0}, true, "- a|"},
                                           IndentCase{"OneTabOfTwoOut", "\t\t- a", {5, 0}, true, "\t- a|"},
                                           IndentCase{"NoListItem", "plain", {2, 0}, true, "<none>"},
                                           IndentCase{"TabIn", "- a\nb\n- c", {0, 9}, false, "\t[- a\nb\n\t- c]"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Offset 2 is where the "[" stands. A capital X counts as ticked, while another letter or a box
// cut off by the end of the text gives no edit.
TEST(NoteListEditing, CheckboxToggles) {
    EXPECT_EQ(applied("- [ ] a", NoteListEditing::toggleCheckbox("- [ ] a", 2, {7, 0})), "- [x] a|");
    EXPECT_EQ(applied("- [X] a", NoteListEditing::toggleCheckbox("- [X] a", 2, {7, 0})), "- [ ] a|");
    EXPECT_EQ(NoteListEditing::toggleCheckbox("- [y] a", 2, {0, 0}), std::nullopt);
    EXPECT_EQ(NoteListEditing::toggleCheckbox("- [", 2, {0, 0}), std::nullopt);
}

// Offsets count from the start of the text, not of the line. The line starts at 2 and its indent
// ends at 4, so "12)" ends at 7; the tab and the five characters of "[x]  " bring the content to
// 13, and "done" ends at 17. Position 5, inside the marker, is enough to find the line.
TEST(NoteListEditing, ItemReadsItsParts) {
    const QString text = QStringLiteral("x\n  12)\t[x]  done");
    const std::optional<NoteListEditing::Item> item = NoteListEditing::item(text, NoteLine::at(text, 5));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->indent, "  ");
    EXPECT_EQ(item->marker, "12)");
    EXPECT_EQ(item->number, 12);
    EXPECT_EQ(item->delimiter, ")");
    EXPECT_EQ(item->spacing, "\t");
    EXPECT_EQ(item->checkbox, "[x]  ");
    EXPECT_EQ(item->markerEnd, 7);
    EXPECT_EQ(item->contentStart, 13);
    EXPECT_EQ(item->lineEnd, 17);
}

} // namespace
