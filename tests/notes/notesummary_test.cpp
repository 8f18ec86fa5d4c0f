/*
 * Checks how a note's plain text becomes what a list shows of it: title, second line, preview,
 * search snippet, counts and date groups. Tables of named cases fix the results for single lines
 * and whole texts. Other tests compare two ways to the same answer: previewLines with preview,
 * previewSnippet with searchSnippet over the whole preview, and hasTitle with leadingLines. A rule
 * changed on one side of such a pair must change on the other too. The functions are called on
 * NoteSummary itself, so no state passes from one case to the next.
 */
#include "notes/notesummary.h"

#include "support/testsupport.h"
#include "text/searchmatches.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <unicode/calendar.h>
#include <unicode/timezone.h>

using namespace velmora;

namespace {

// The name becomes part of the test's name, so it must be unique in its suite and hold only ASCII
// letters, digits and underscores.
struct StripCase {
    const char *name;
    QString line;
    QString stripped;
};

class StripMarkers : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripMarkers, LeavesTheLinesContent) {
    EXPECT_EQ(NoteSummary::stripMarkers(GetParam().line), GetParam().stripped);
}

// Markers may be nested and go together: "> * [x] done thing" loses the quote, the bullet and the
// box. A marker counts only with white space or the line's end after it, so "#tag" stays while "#"
// becomes empty. Seven hashes are one more than Markdown's deepest heading and stay text. The
// ideographic space and fullwidth digits count like their ASCII forms.
INSTANTIATE_TEST_SUITE_P(
    Lines, StripMarkers,
    ::testing::Values(StripCase{"HeadingLevelTwo", "## Plans", "Plans"},
                      StripCase{"IndentedUncheckedItem", "    - [ ] buy milk", "buy milk"},
                      StripCase{"NumberedWithParenthesis", "12) twelfth", "twelfth"},
                      StripCase{"HashGluedToWord", "#tag", "#tag"}, StripCase{"Divider", "---", "---"},
                      StripCase{"LoneHash", "#", ""}, StripCase{"BareListMarker", "- ", ""},
                      StripCase{"BoldStays", "**bold** word", "**bold** word"},
                      StripCase{"QuoteListCheckedBox", "> * [x] done thing", "done thing"},
                      StripCase{"UpperCaseCheckbox", "[X] shipped", "shipped"},
                      StripCase{"SevenHashesAreText", "####### seven", "####### seven"},
                      StripCase{"TrailingSpacesAndTab", "\t text \t", "text"},
                      StripCase{"IdeographicSpaceAfterMarker", QStringLiteral("#\u3000見出し"),
                                QStringLiteral("見出し")},
                      StripCase{"FullwidthDigitsNumberAList", QStringLiteral("１. 項目"), QStringLiteral("項目")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NoteSummary, BlankIsOnlyWhiteSpace) {
    for (const QString &text :
         {QString(), QStringLiteral("\n\n\r\n"), QStringLiteral("  \t "), QStringLiteral("\u3000\u2028")})
        EXPECT_TRUE(NoteSummary::isBlank(text)) << text.toStdString();
    // The emoji is two UTF-16 units, and neither may be taken for white space.
    for (const QString &text : {QStringLiteral("."), QStringLiteral("\n x"), QStringLiteral("\U0001F600")})
        EXPECT_FALSE(NoteSummary::isBlank(text)) << text.toStdString();
}

// The first three lines strip to nothing and are passed over, so the title comes from the fourth
// line. Collecting ends at two lines, which leaves "Third" out.
TEST(NoteSummary, LeadingLinesSkipLinesThatAreOnlyMarkers) {
    const QString text = QStringLiteral("#\n\n- \nFirst words\nSecond words\nThird");
    EXPECT_EQ(NoteSummary::leadingLines(text), QStringList({"First words", "Second words"}));
    EXPECT_EQ(NoteSummary::title(text), "First words");
    EXPECT_EQ(NoteSummary::subtitle(text), "Second words");
}

// A note of one long paragraph (a paste of megabytes) is named by its start: each leading line
// is cut after kLongestLine characters, counted from its first character with text, never inside a
// surrogate pair; a line whose markers run past that is stripped whole. The title and second line
// a list shows are those cut lines.
TEST(NoteSummary, LeadingLinesAreCutAfterALongLinesWorth) {
    constexpr qsizetype kLongest = NoteSummary::kLongestLine;
    const QString sentence = QStringLiteral("Plain text with **bold** and a [link](https://example.com) on and on. ");
    QString paragraph;
    while (paragraph.size() < 2 * 1024 * 1024)
        paragraph += sentence;
    QString faces;
    while (faces.size() < 3 * kLongest)
        faces += QStringLiteral("\U0001F600");
    // Twice as long as the cut: cutting before stripping would leave markers alone, and the words
    // behind them would be lost.
    const QString markers = QStringLiteral("- ").repeated(kLongest);
    struct Case {
        const char *name;
        QString text;
        QStringList lines;
    };
    // Expected lines are stripped after the cut, as the cut may leave a space at the end. The
    // indented case shows that leading white space doesn't use up the length. Each face takes two
    // units, so a cut at an even length falls between faces; the "x" in front shifts them by one,
    // and the line must end a unit earlier, at kLongest - 1, to keep the last pair whole.
    const Case cases[] = {
        {"OneParagraph", paragraph, {NoteSummary::stripMarkers(paragraph.first(kLongest))}},
        {"TitleThenAParagraph",
         QStringLiteral("Pasted\n") + paragraph,
         {QStringLiteral("Pasted"), NoteSummary::stripMarkers(paragraph.first(kLongest))}},
        {"IndentedParagraph",
         QStringLiteral("\t   ") + paragraph,
         {NoteSummary::stripMarkers(paragraph.first(kLongest))}},
        {"CRLFAfterALongLine",
         paragraph.first(3 * kLongest) + QStringLiteral("\r\nNext"),
         {NoteSummary::stripMarkers(paragraph.first(kLongest)), QStringLiteral("Next")}},
        {"SurrogatePairsAtTheCut", faces, {faces.first(kLongest)}},
        {"SurrogatePairsOneOff", QStringLiteral("x") + faces, {(QStringLiteral("x") + faces).first(kLongest - 1)}},
        {"MarkersPastTheCut",
         markers + QStringLiteral("words\nmore"),
         {QStringLiteral("words"), QStringLiteral("more")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = NoteSummary::leadingLines(c.text);
        EXPECT_EQ(lines, c.lines);
        for (const QString &line : lines)
            EXPECT_LE(line.size(), kLongest);
        EXPECT_EQ(NoteSummary::title(c.text), c.lines.first());
        EXPECT_EQ(NoteSummary::subtitle(c.text), c.lines.size() > 1 ? std::optional(c.lines.at(1)) : std::nullopt);
    }
}

// The preview given a line at a time is the preview, and stops where its reader has enough.
TEST(NoteSummary, PreviewLinesAreThePreviewsLinesAndStopWhenAsked) {
    // The title line is left out, and the line separator U+2028 ends a line like a newline. The
    // blank line and the lone hash after it come out as one empty line.
    const QString text = QStringLiteral("Title\n## Heading\n- **item** one\n\n#\n1. `item` two\u2028~~gone~~ three");
    QStringList all;
    NoteSummary::previewLines(text, [&](const QString &line) {
        all.append(line);
        return true;
    });
    EXPECT_EQ(all.join(u'\n'), NoteSummary::preview(text));
    EXPECT_EQ(all, QStringList({"Heading", "item one", "", "item two", "gone three"}));
    QStringList first;
    // The line for which the callback returns false has already been delivered: it answers true at
    // size 1 and false at size 2, so two lines arrive and the third is not sent.
    NoteSummary::previewLines(text, [&](const QString &line) {
        first.append(line);
        return first.size() < 2;
    });
    EXPECT_EQ(first, QStringList({"Heading", "item one"}));
}

// The snippet of a note's preview, read only as far as it reaches, is the snippet of the whole
// preview: at any line, across lines and markers, with characters of many units at its reach.
TEST(NoteSummary, PreviewSnippetIsTheWholePreviewsSnippet) {
    QString many;
    for (int i = 0; i < 400; ++i)
        many += QStringLiteral("- line %1 of the list, with **some** words\n").arg(i);
    // Forty letters, each with a combining accent, are 80 units, so a short reach can end between
    // a letter and its accent.
    const QString accents = QStringLiteral("e\u0301").repeated(40);
    const struct {
        const char *name;
        QString text;
        QStringList terms;
    } cases[] = {
        {"the first line of the body", QStringLiteral("Title\nMeeting notes for Monday"), {"monday"}},
        {"deep in a long list", QStringLiteral("Title\n") + many, {"line 317"}},
        {"reaching back into the line before", QStringLiteral("Title\nab\ncd target"), {"target"}},
        {"near the end", QStringLiteral("Title\n") + many + QStringLiteral("last words"), {"last"}},
        {"a later term found first", QStringLiteral("Title\n") + many, {"line 390", "line 12 "}},
        {"inside markers", QStringLiteral("Title\n## **Bold** heading\n`code` after"), {"bold heading"}},
        {"only in the title", QStringLiteral("Unique title\nbody"), {"unique"}},
        {"nowhere", QStringLiteral("Title\n") + many, {"absent"}},
        {"characters of many units at the reach",
         QStringLiteral("Title\nx find ") + accents + QStringLiteral("\nmore"),
         {"find"}},
        {"lines ended by CR LF", QStringLiteral("Title\r\none\r\ntwo find\r\nthree"), {"find"}},
        {"a term with a line break", QStringLiteral("Title\none\ntwo"), {"one\ntwo"}},
    };
    for (const auto &c : cases) {
        // The first pair reaches past the end of the short texts; the last asks for one character
        // and nothing before the match.
        for (const auto &[back, length] : {std::pair<qsizetype, qsizetype>{20, 300}, {3, 12}, {0, 1}}) {
            EXPECT_EQ(NoteSummary::previewSnippet(c.text, c.terms, back, length),
                      searchSnippet(NoteSummary::preview(c.text), c.terms, back, length))
                << c.name << " back " << back << " length " << length;
        }
    }
}

// hasTitle answers as leadingLines does, for lines of markers, white space and line ends alike.
TEST(NoteSummary, HasTitleWhenLeadingLinesFindsOne) {
    // A number with its point or bracket is a marker even at the line's end, so "1." gives no
    // title, but "12.5 kg" does because a digit follows the point. Arabic-Indic digits number a
    // list too. Square brackets are a checkbox only around a space or an x, which makes "[link]" a
    // title.
    const struct {
        QString text;
        bool title;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("\n\n\r\n \t"), false},
        {QStringLiteral("#\n\n- \n> \n1. \n- [ ] "), false},
        {QStringLiteral("##  \n* + - [x]\n"), false},
        {QStringLiteral("#\n\n- \nFirst words"), true},
        {QStringLiteral("\n\n\n\u3000\u2028\u00a0Words"), true},
        {QStringLiteral("#hashtag"), true},
        {QStringLiteral("-5 degrees"), true},
        {QStringLiteral("1.\n2)"), false},
        {QStringLiteral("12.5 kg"), true},
        {QStringLiteral("\u0663. \u0664)"), false},
        {QStringLiteral("- \U0001F600"), true},
        {QStringLiteral("[ ]\r\n[x]\r\n[link]"), true},
        {QStringLiteral("#\v\fword"), true},
        {QStringLiteral("-\r-\r\n-"), false},
        {QStringLiteral("> > quoted"), true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(NoteSummary::hasTitle(c.text), c.title) << c.text.toStdString();
        EXPECT_EQ(NoteSummary::hasTitle(c.text), !NoteSummary::leadingLines(c.text).isEmpty()) << c.text.toStdString();
    }
    // Many blank lines before the title are walked once.
    EXPECT_TRUE(NoteSummary::hasTitle(QString(200000, u'\n') + QStringLiteral("end")));
    EXPECT_FALSE(NoteSummary::hasTitle(QString(200000, u'\n') + QStringLiteral("-")));
}

TEST(NoteSummary, LinesEndAtEveryPlatformLineTerminator) {
    EXPECT_EQ(NoteSummary::leadingLines(QStringLiteral("one\r\ntwo")), QStringList({"one", "two"}));
    EXPECT_EQ(NoteSummary::leadingLines(QStringLiteral("one\u2028two")), QStringList({"one", "two"}));
    EXPECT_EQ(NoteSummary::leadingLines(QStringLiteral("one\rtwo")), QStringList({"one", "two"}));
    // CR LF is one break, so the lone CR after it ends an empty line. The final newline adds no
    // fourth line here, unlike in stats, where "a\n" counts as two lines.
    EXPECT_EQ(NoteSummary::lines(QStringLiteral("a\r\n\rb\n")), QStringList({"a", "", "b"}));
}

TEST(NoteSummary, OneLineNoteHasNoSubtitleAndEmptyNoteIsNewNote) {
    EXPECT_EQ(NoteSummary::subtitle(QStringLiteral("# Only\n\n   \n")), std::nullopt);
    EXPECT_EQ(NoteSummary::title(QString()), "New Note");
    // From here on the name for an untitled note is Japanese, so the English check has to come
    // first. White space and a bare marker leave a note as untitled as an empty text does.
    test::JapaneseTranslators japanese;
    EXPECT_EQ(NoteSummary::title(QStringLiteral("  \n# \n")), QStringLiteral("新規メモ"));
}

struct PreviewCase {
    const char *name;
    QString text;
    QString preview;
};

class Preview : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(Preview, FlattensTheBody) {
    EXPECT_EQ(NoteSummary::preview(GetParam().text), GetParam().preview);
}

// The body starts after the first line that isn't blank, even when that line is a lone marker. For
// "#\nReal title\nbody" the preview therefore still holds "Real title", though title skips the
// hash and picks the same line. Double stars, double underscores, double tildes and backticks go;
// single stars, single underscores and links stay.
INSTANTIATE_TEST_SUITE_P(
    Texts, Preview,
    ::testing::Values(PreviewCase{"MarkersGoBlankLinesVanish", "Title\n\n- a **bold** word\n  \n> some `code` here",
                                  "a bold word\n\nsome code here"},
                      PreviewCase{"OneLine", "Just a title", ""},
                      PreviewCase{"LoneHashFirstLineIsLeftOut", "#\nReal title\nbody", "Real title\nbody"},
                      PreviewCase{"LeadingBlankLinesSkipped", "\n\n  Title\nbody", "body"},
                      PreviewCase{"SingleStarsAndLinksStay", "T\n*it* _u_ [l](x) ~~s~~ __b__", "*it* _u_ [l](x) s b"},
                      PreviewCase{"CrLfIsOneBreak", "T\r\nbody\r\nmore", "body\nmore"},
                      PreviewCase{"EndsWithBreak", "T\nbody\n", "body"}),
    [](const auto &info) { return std::string(info.param.name); });

struct StatsCase {
    const char *name;
    QString text;
    NoteSummary::Stats stats;
};

class Stats : public ::testing::TestWithParam<StatsCase> {};

TEST_P(Stats, CountsLinesWordsAndCharacters) {
    const NoteSummary::Stats stats = NoteSummary::stats(GetParam().text);
    EXPECT_EQ(stats.lines, GetParam().stats.lines);
    EXPECT_EQ(stats.words, GetParam().stats.words);
    EXPECT_EQ(stats.characters, GetParam().stats.characters);
}

// The expected values are lines, words and characters, in that order. Line breaks are no
// characters: "ab\r\ncd" has 4. The thumb with its skin tone is one, making 4 with "hi" and the
// space, but no word. A checkbox after a list marker adds no word, while an item's number does:
// "1. [x] task" gives two. In "-[x] no item" the space after the dash is missing, so the x counts
// as a word.
INSTANTIATE_TEST_SUITE_P(
    Texts, Stats,
    ::testing::Values(StatsCase{"TwoLetterLines", "a\nb", {2, 2, 2}},
                      StatsCase{"TrailingBreakAddsALine", "a\n", {2, 1, 1}},
                      StatsCase{"CrLfIsOneBreakAndNoCharacter", "ab\r\ncd", {2, 2, 4}},
                      StatsCase{"Empty", "", {0, 0, 0}}, StatsCase{"OneSpace", " ", {1, 0, 1}},
                      StatsCase{"EmojiIsOneCharacter", QStringLiteral("hi \U0001F44D\U0001F3FD"), {1, 1, 4}},
                      StatsCase{"JapaneseWithoutSpaces", QStringLiteral("今日は晴れです。"), {1, 4, 8}},
                      StatsCase{"FrenchRecognised", QStringLiteral("C'est l'été, n'est-ce pas ?"), {1, 5, 27}},
                      StatsCase{"AnOpenCheckboxIsNoWord", "- [ ] task\n  * [ ] more", {2, 2, 22}},
                      StatsCase{"ATickIsNoWordEither", "- [x] task\n  * [X] more", {2, 2, 22}},
                      StatsCase{"ATickOnANumberedItem", "1. [x] task\r\n2) [x] more", {2, 4, 22}},
                      StatsCase{"BracketsInTheTextStayWords", "see [x] here\n-[x] no item", {2, 6, 24}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NoteSummary, DateSectionsGroupNewestFirst) {
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes over the time zone and the unique_ptr owns the calendar. A fixed zone and
    // locale keep the day limits the same on any machine.
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone("UTC"), icu::Locale("en_US"), status));
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_TRUE(NoteSummary::dateSections({}, QDateTime::currentDateTimeUtc(), *calendar).isEmpty());

    // Noon leaves room on both sides of the day: the notes a minute and an hour older still fall
    // on 7 March.
    const QDateTime now(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC);
    auto note = [](QDateTime updated) { return LibraryNote{QUuid::createUuid(), "x", updated, updated}; };
    // The notes go in newest first, and a section's `first` is the index of its first note in this
    // list. Two notes are from today, so yesterday starts at 2 and the previous days at 3. Forty
    // days back is 26 January, which falls under a month, at 4.
    const QList<LibraryNote> notes = {note(now.addSecs(-60)), note(now.addSecs(-3600)), note(now.addDays(-1)),
                                      note(now.addDays(-3)), note(now.addDays(-40))};
    const auto sections = NoteSummary::dateSections(notes, now, *calendar);
    ASSERT_EQ(sections.size(), 4);
    EXPECT_EQ(sections[0].section, DateSection::today());
    EXPECT_EQ(sections[0].first, 0);
    EXPECT_EQ(sections[1].section, DateSection::yesterday());
    EXPECT_EQ(sections[1].first, 2);
    EXPECT_EQ(sections[2].section, DateSection::previous7Days());
    EXPECT_EQ(sections[2].first, 3);
    EXPECT_EQ(sections[3].section.kind(), DateSection::Kind::Month);
    EXPECT_EQ(sections[3].first, 4);
}

} // namespace
