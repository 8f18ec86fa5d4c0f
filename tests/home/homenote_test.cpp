/*
 * Checks how a note's Markdown becomes what a Home card shows: a title, an excerpt and a short
 * date label. The tests mostly loop over tables of input and expected text, with SCOPED_TRACE
 * naming the row that fails. Whole HomeNote objects are built from notes made by noteOf, while
 * excerptOf and dateLabel are also called directly, so that a limit or a fixed present moment can
 * be passed. Locales are given explicitly, so the expected text does not depend on the machine's
 * language.
 */
#include "home/homenote.h"
#include "notes/notesummary.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Both dates get the same value, and each call makes a new id, so a test that compares ids must
// keep the note it passed on.
LibraryNote noteOf(const QString &text, const QDateTime &updated = QDateTime::currentDateTime()) {
    return {QUuid::createUuid(), text, updated, updated};
}

TEST(HomeNote, TheTitleIsTheFirstLineWithText) {
    // Indentation, list mark and checkbox all go from the third row. In the fourth, lines holding
    // nothing but markers count as empty, so the title falls back as it does for an empty note.
    const std::pair<const char *, const char *> cases[] = {
        {"\n\n# Groceries\nmilk", "Groceries"},
        {"Plain first line\nsecond", "Plain first line"},
        {"   - [ ] task to do", "task to do"},
        {"#\n> \n- \n", "New Note"},
        {"", "New Note"},
    };
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (const auto &[text, title] : cases) {
        SCOPED_TRACE(text);
        const LibraryNote note = noteOf(QString::fromUtf8(text));
        const HomeNote home(note, QDateTime::currentDateTime(), english);
        EXPECT_EQ(home.title, QString::fromUtf8(title));
        EXPECT_EQ(home.id, note.id);
        // The text stays as written, markers and leading blank lines included; only the title is
        // stripped.
        EXPECT_EQ(home.text, note.text);
    }
}

TEST(HomeNote, TheExcerptIsTheRestWithoutMarkdown) {
    // Rules and blank lines vanish without leaving a gap, U+2028 breaks a line as a newline does,
    // and a lone asterisk with no partner stays.
    const std::pair<const char *, const char *> cases[] = {
        {"Title\nsee *very* _much_ [docs](https://example.com)", "see very much docs"},
        {"Title\n---\n   word   \n", "word"},
        {"Only one line", ""},
        {"Title\n## Heading\n- item one\n\n1. item two", "Heading\nitem one\nitem two"},
        {"Title\n**bold** and `code`", "bold and code"},
        {"Title\na\u2028b", "a\nb"},
        {"Title\n[empty]()", "empty"},
        {"Title\n*not closed", "*not closed"},
    };
    for (const auto &[text, excerpt] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(HomeNote::excerptOf(QString::fromUtf8(text)), QString::fromUtf8(excerpt));
    }
}

// Of a note of megabytes a card's excerpt is its start: the first `enough` characters of the
// whole excerpt at least, and not much more, for notes of many short lines, of one long line after
// the title, and of emphasis and links on every line.
TEST(HomeNote, TheExcerptOfALongNoteIsTheStartOfTheWholeOne) {
    constexpr qsizetype kEnough = 600;
    const QString sentence = QStringLiteral("see *very* _much_ [docs](https://example.com) and **more**. ");
    QString lines = QStringLiteral("Title\n");
    QString line;
    // Each pass adds 68 characters to lines and 60 to line, so line ends near 1.85 million
    // characters.
    while (lines.size() < 2 * 1024 * 1024) {
        lines += QStringLiteral("- ") + sentence + QStringLiteral("\n---\n\n");
        line += sentence;
    }
    const std::pair<const char *, QString> cases[] = {
        {"ManyLines", lines},
        {"OneLongLineAfterTheTitle", QStringLiteral("Title\n") + line},
        {"LongLinesAfterTheTitle", QStringLiteral("Title\n") + line + QStringLiteral("\n") + line},
    };
    for (const auto &[name, text] : cases) {
        SCOPED_TRACE(name);
        const QString whole = HomeNote::excerptOf(text);
        const QString start = HomeNote::excerptOf(text, kEnough);
        EXPECT_EQ(start.first(kEnough), whole.first(kEnough));
        EXPECT_LE(start.size(), 2 * kEnough + NoteSummary::kLongestLine);
        // No limit can be passed here: the constructor picks its own, which is held to the same
        // bounds.
        const HomeNote home(noteOf(text), QDateTime::currentDateTime(), QLocale(QLocale::English));
        // Stops the test if the excerpt is too short, because first() requires at least that many
        // characters.
        ASSERT_GE(home.excerpt.size(), kEnough);
        EXPECT_EQ(home.excerpt.first(kEnough), whole.first(kEnough));
        EXPECT_LE(home.excerpt.size(), 2 * kEnough + NoteSummary::kLongestLine);
    }
}

TEST(HomeNote, TheDateLabelShortensWithAge) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime now(QDate(2026, 12, 10), QTime(15, 0));
    struct Case {
        QDateTime date;
        const char *label;
    };
    // Ages of 0, 3, 6 and 10 days step from time to weekday to month and day. A date a year
    // earlier gets no year.
    const Case cases[] = {
        {QDateTime(QDate(2026, 12, 10), QTime(9, 5)), "9:05 AM"},
        {QDateTime(QDate(2026, 12, 7), QTime(9, 5)), "Mon"},
        {QDateTime(QDate(2026, 12, 4), QTime(9, 5)), "Fri"},
        {QDateTime(QDate(2026, 11, 30), QTime(9, 5)), "Nov 30"},
        {QDateTime(QDate(2025, 11, 30), QTime(9, 5)), "Nov 30"},
        // A change dated later than now reads as within the week.
        {QDateTime(QDate(2026, 12, 12), QTime(9, 5)), "Sat"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString().toStdString());
        QString label = HomeNote::dateLabel(c.date, now, english);
        // ICU's data puts a narrow space before AM in some versions.
        label.replace(QChar(0x202F), u' ');
        EXPECT_EQ(label, QString::fromUtf8(c.label));
    }
    EXPECT_EQ(HomeNote::dateLabel(QDateTime(QDate(2026, 11, 30), QTime(9, 5)), now, QLocale(QLocale::Japanese)),
              QStringLiteral("11月30日"));
}

} // namespace
