/*
 * Checks how dates are assigned to sections, how a list is cut into runs of one section, and how
 * the headings read. DateSection::of compares the calendar days of an item and of now; starts does
 * this along a list and gives, for each run, its section and the index of its first item; the
 * title functions turn a section into text for a locale. Dates and calendar are built for the same
 * named zone in each test, since another zone would put midnight at another instant.
 */
#include "workspace/datesection.h"

#include <QTimeZone>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// A Gregorian calendar in a fixed zone, so the tests do not depend on the machine.
std::unique_ptr<icu::Calendar> calendarIn(const char *zone) {
    // ICU reports failure through this variable and does nothing if it already holds an error on
    // entry, so it must start as success. The calendar takes ownership of the raw time zone
    // pointer. An unknown zone id is no failure: ICU answers with a zone that behaves like GMT.
    UErrorCode status = U_ZERO_ERROR;
    auto calendar =
        std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createTimeZone(zone), icu::Locale("en_US"), status);
    EXPECT_TRUE(U_SUCCESS(status));
    return calendar;
}

// The default of noon keeps plain dates well away from midnight and from the hour at which
// daylight saving changes.
QDateTime at(const char *zone, int y, int m, int d, int h = 12, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone(zone));
}

// Each entry gets an id of its own, so entries with equal times are still distinct. Only createdAt
// varies between calls.
HistoryEntry entry(const QDateTime &created) {
    HistoryEntry e;
    e.id = QUuid::createUuid();
    e.tool = "translate";
    e.createdAt = created;
    return e;
}

} // namespace

TEST(DateSectionTest, CalendarDaysDecideTheSection) {
    const char *zone = "Europe/Berlin";
    auto calendar = calendarIn(zone);
    // Five past midnight makes elapsed time misleading: 23:59 on the 19th is just six minutes
    // earlier, yet it belongs to yesterday.
    const QDateTime now = at(zone, 2025, 3, 20, 0, 5);
    struct Case {
        QDateTime date;
        DateSection section;
    };
    // The lower edge lies between the 13th and the 12th. The 13th is seven days before the 20th
    // and still counts as Previous 7 Days; the 12th is eight days back and goes to its month, even
    // though that is the current one. Month sections are named by midnight on the first.
    const Case cases[] = {
        {at(zone, 2025, 3, 19, 23, 59), DateSection::yesterday()},
        {at(zone, 2025, 3, 20, 0, 1), DateSection::today()},
        {at(zone, 2025, 3, 21, 9), DateSection::today()}, // later than today
        {at(zone, 2025, 3, 18), DateSection::previous7Days()},
        {at(zone, 2025, 3, 13), DateSection::previous7Days()},
        {at(zone, 2025, 3, 12), DateSection::month(at(zone, 2025, 3, 1, 0))},
        {at(zone, 2025, 2, 3), DateSection::month(at(zone, 2025, 2, 1, 0))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DateSection::of(c.date, now, *calendar), c.section) << c.date.toString().toStdString();
}

TEST(DateSectionTest, ADaylightSavingDayStillCountsAsOneDay) {
    const char *zone = "America/New_York";
    auto calendar = calendarIn(zone);
    // 9 March 2025 has 23 hours there, 2 November 25.
    EXPECT_EQ(DateSection::of(at(zone, 2025, 3, 9, 1), at(zone, 2025, 3, 10, 0, 30), *calendar),
              DateSection::yesterday());
    // The pair above is 22 and a half hours apart and this one 24 hours and 20 minutes; both cross
    // exactly one midnight, so both mean yesterday.
    EXPECT_EQ(DateSection::of(at(zone, 2025, 11, 2, 23, 30), at(zone, 2025, 11, 3, 23, 50), *calendar),
              DateSection::yesterday());
    // From 2 to 10 March is eight calendar days, one too many for Previous 7 Days.
    EXPECT_EQ(DateSection::of(at(zone, 2025, 3, 2, 0, 30), at(zone, 2025, 3, 10, 23), *calendar),
              DateSection::month(at(zone, 2025, 3, 1, 0)));
}

// Grouping finds each day's section once and reuses it for the rest of that day: every item
// still lands under the section of its own day, across midnights and the short and long days of
// daylight saving, newest first as History lists them or oldest first.
TEST(DateSectionTest, GroupingPutsEveryItemUnderTheSectionOfItsOwnDay) {
    const char *zone = "America/New_York";
    auto calendar = calendarIn(zone);
    const struct {
        const char *name;
        QDateTime now;
        QDateTime first;
        int minutes; // between items
        int count;
        bool newestFirst;
    } cases[] = {
        {"a week of runs, 25 minutes apart", at(zone, 2025, 3, 20, 0, 10), at(zone, 2025, 3, 20, 0, 5), 25, 600, true},
        {"over the short day", at(zone, 2025, 3, 12, 8), at(zone, 2025, 3, 11, 3), 7, 900, true},
        {"over the long day", at(zone, 2025, 11, 4, 8), at(zone, 2025, 10, 30, 23, 59), 13, 800, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<HistoryEntry> entries;
        // addSecs counts elapsed seconds, so the local time of the items jumps by an hour where
        // daylight saving changes. The last case runs forward past its own now: 800 items 13
        // minutes apart reach from 30 October to 7 November, while now is 4 November.
        for (int i = 0; i < c.count; ++i)
            entries.append(entry(c.first.addSecs(60 * qint64(c.minutes) * (c.newestFirst ? -i : i))));
        const auto starts = DateSection::starts(entries, c.now, *calendar);
        ASSERT_FALSE(starts.isEmpty());
        EXPECT_EQ(starts[0].first, 0);
        for (qsizetype s = 0; s < starts.size(); ++s) {
            // A run ends where the next one starts, the last at the end of the list. With the
            // first start at 0 and no run empty, the inner loop visits every entry once and
            // compares it with the section worked out for it alone.
            const qsizetype end = s + 1 < starts.size() ? starts[s + 1].first : entries.size();
            ASSERT_LT(starts[s].first, end) << "no empty run";
            for (qsizetype i = starts[s].first; i < end; ++i)
                EXPECT_EQ(starts[s].section, DateSection::of(entries[i].createdAt, c.now, *calendar))
                    << entries[i].createdAt.toString(Qt::ISODate).toStdString();
        }
    }
}

TEST(DateSectionTest, GroupingKeepsTheInputOrderAndComparesOnlyTheLastRun) {
    const char *zone = "Asia/Tokyo";
    auto calendar = calendarIn(zone);
    const QDateTime now = at(zone, 2025, 3, 20);
    EXPECT_TRUE(DateSection::starts(QList<HistoryEntry>{}, now, *calendar).isEmpty());

    // Today, three days ago, today gives three runs. The second today is not joined to the first,
    // so unsorted input can show a section twice.
    const auto unordered =
        DateSection::starts(QList<HistoryEntry>{entry(now), entry(now.addDays(-3)), entry(now)}, now, *calendar);
    ASSERT_EQ(unordered.size(), 3);
    EXPECT_EQ(unordered[2].section, DateSection::today());
    EXPECT_EQ(unordered[2].first, 2);

    // The two February dates share the run that starts at 0, so December starts at 2.
    const QList<HistoryEntry> entries = {entry(at(zone, 2025, 2, 28)), entry(at(zone, 2025, 2, 3)),
                                         entry(at(zone, 2024, 12, 24))};
    const auto starts = DateSection::starts(entries, now, *calendar);
    ASSERT_EQ(starts.size(), 2);
    EXPECT_EQ(starts[0].section, DateSection::of(entries[0].createdAt, now, *calendar));
    EXPECT_EQ(starts[0].section.kind(), DateSection::Kind::Month);
    EXPECT_EQ(starts[1].first, 2);

    // Notes go by their last change, in groups of their own.
    LibraryNote note;
    note.id = QUuid::createUuid();
    // Created a year before now but changed now: grouping by createdAt would put this note under a
    // month instead of Today.
    note.createdAt = now.addYears(-1);
    note.updatedAt = now;
    LibraryNote older = note;
    older.id = QUuid::createUuid();
    older.updatedAt = at(zone, 2025, 2, 3);
    // The same note appears twice on purpose of the count: duplicates are kept, so the older note
    // starts at index 2.
    const auto notes = DateSection::starts(QList<LibraryNote>{note, note, older}, now, *calendar);
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0].section, DateSection::today());
    EXPECT_EQ(notes[0].first, 0);
    EXPECT_EQ(notes[1].section, DateSection::of(older.updatedAt, now, *calendar));
    EXPECT_EQ(notes[1].first, 2);
}

TEST(DateSectionTest, MonthHeadingsInTheInterfaceLanguage) {
    const char *zone = "Europe/Berlin";
    auto calendar = calendarIn(zone);
    const QDateTime now = at(zone, 2025, 3, 20);
    const QDateTime february = at(zone, 2025, 2, 1, 0);
    const QDateTime december = at(zone, 2024, 12, 1, 0);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Language and country disagree here, and the expected headings follow the language. The year
    // appears only for a month outside the year of now, so February 2025 stands alone while
    // December 2024 carries its year.
    const QLocale japaneseInGermany(QLocale::Japanese, QLocale::Germany);
    EXPECT_EQ(DateSection::monthTitle(february, now, *calendar, english), "February");
    EXPECT_EQ(DateSection::monthTitle(december, now, *calendar, english), "December 2024");
    EXPECT_EQ(DateSection::monthTitle(february, now, *calendar, japaneseInGermany), QString::fromUtf8("2月"));
    EXPECT_EQ(DateSection::monthTitle(december, now, *calendar, japaneseInGermany), QString::fromUtf8("2024年12月"));
    EXPECT_EQ(DateSection::historyTitle(DateSection::previous7Days(), now, *calendar, english), "Previous 7 Days");
    EXPECT_EQ(DateSection::historyTitle(DateSection::month(december), now, *calendar, english), "December 2024");
}
