/*
 * Checks how a note gets a title from its first line. A first line that fits within the limit
 * gives no title. A longer one is cut back to whole words and ends in an ellipsis, and Japanese
 * text gets half the limit of English. The last test covers the step that puts such a title above
 * the complete text.
 */
#include "home/notetitle.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(NoteTitle, ShortTitleKeepsTheWordsThatFit) {
    struct Case {
        const char *line;
        std::optional<const char *> title;
    };
    // In the quoted case the opening “ still counts toward the 40: the second "and" ends at
    // character 38 and the next "on" at 41, so "on" is dropped. The mark itself is removed after
    // the cut.
    const Case cases[] = {
        // 40 characters exactly: no title.
        {"abcdefghij abcdefghij abcdefghij abcdefg", std::nullopt},
        // 41: the words up to the 40th character.
        {"abcdefghij abcdefghij abcdefghij abcdefgh", "abcdefghij abcdefghij abcdefghij…"},
        {"The quick brown fox jumps over the lazy dog and keeps running far away",
         "The quick brown fox jumps over the lazy…"},
        // A first word longer than the limit is cut at the limit.
        {"Supercalifragilisticexpialidociousandmoreandmoreletters", "Supercalifragilisticexpialidociousandmor…"},
        // Punctuation and spaces at both ends go before the ellipsis.
        {"“Quoted words that run on, and on, and on, and on", "Quoted words that run on, and on, and…"},
        {"!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!", "…"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const auto title = NoteTitle::shortTitle(QString::fromUtf8(c.line));
        // An assert, because the check below dereferences the title and must not be reached
        // without one.
        ASSERT_EQ(title.has_value(), c.title.has_value());
        if (c.title) {
            EXPECT_EQ(*title, QString::fromUtf8(*c.title));
        }
    }
}

TEST(NoteTitle, JapaneseTitlesAreShorter) {
    EXPECT_TRUE(NoteTitle::isCJK(QStringLiteral("今日は会議の資料を作成して、午後に送ります。")));
    EXPECT_FALSE(NoteTitle::isCJK(QStringLiteral("Today I will write the meeting notes.")));
    // Digits and punctuation alone do not count as CJK.
    EXPECT_FALSE(NoteTitle::isCJK(QStringLiteral("1234 !!")));
    // 20 characters: no title; 21 and more: one, at most 20 characters before the ellipsis.
    EXPECT_FALSE(NoteTitle::shortTitle(QStringLiteral("今日は会議の資料を作成して午後に送ります")));
    const auto title =
        NoteTitle::shortTitle(QStringLiteral("今日は会議の資料を作成して、午後に全員へ送ります。よろしく"));
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->endsWith(QStringLiteral("…")));
    // At most 20 characters of text plus the ellipsis.
    EXPECT_LE(title->size(), 21);
    EXPECT_TRUE(title->startsWith(QStringLiteral("今日は")));
}

TEST(NoteTitle, NoteTextPutsTheTitleAboveTheWholeText) {
    // Outer blanks are trimmed, and blank text gives an empty note. The "# " is dropped before
    // measuring: with it "lazy" would end at character 41 and be lost, without it at 39. The text
    // below the title keeps it.
    const std::pair<const char *, const char *> cases[] = {
        {"  short line\nmore  \n", "short line\nmore"},
        {" \n\t\n", ""},
        {"# The quick brown fox jumps over the lazy dog and keeps running\nbody",
         "The quick brown fox jumps over the lazy…\n\n# The quick brown fox jumps over the lazy dog and keeps "
         "running\nbody"},
        // Only the first line decides.
        {"Short\nThe quick brown fox jumps over the lazy dog and keeps running", "Short\nThe quick brown fox jumps "
                                                                                 "over the lazy dog and keeps running"},
    };
    for (const auto &[text, note] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(NoteTitle::noteText(QString::fromUtf8(text)), QString::fromUtf8(note));
    }
}

} // namespace
