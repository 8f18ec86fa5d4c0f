/*
 * Pins how a date is shortened to a time, a weekday or a month and day, and how wide the column
 * for these labels must be. Each test builds the formatter from a locale and hands it an ICU
 * calendar and, for labels, the present moment, so no label hangs on the clock or time zone of the
 * machine. The calendar carries the zone, and so decides where one day ends.
 */
#include "quickswitcher/quickswitcherdates.h"

#include "ui/typography.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <unicode/timezone.h>

#include <memory>

using namespace velmora;

namespace {

std::unique_ptr<icu::Calendar> calendarIn(const char *zone) {
    UErrorCode status = U_ZERO_ERROR;
    // createInstance adopts the zone, so only the calendar needs an owner here.
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)), icu::Locale("en_US"), status));
    EXPECT_TRUE(U_SUCCESS(status));
    return calendar;
}

TEST(QuickSwitcherDates, TimeTodayWeekdayThisWeekMonthAndDayBefore) {
    const std::unique_ptr<icu::Calendar> utc = calendarIn("UTC");
    // Tuesday 10 March 2026, 15:00 UTC.
    const QDateTime now(QDate(2026, 3, 10), QTime(15, 0), Qt::UTC);
    const QDateTime today(QDate(2026, 3, 10), QTime(9, 41), Qt::UTC);
    const QDateTime yesterday(QDate(2026, 3, 9), QTime(23, 59), Qt::UTC);
    const QDateTime sixDaysAgo(QDate(2026, 3, 4), QTime(0, 0), Qt::UTC);
    // Only 6 days and 16 hours before now, but seven calendar days back, so it gets month and day;
    // counting in blocks of 24 hours would give "Tue".
    const QDateTime sevenDaysAgo(QDate(2026, 3, 3), QTime(23, 0), Qt::UTC);
    const QDateTime tomorrow(QDate(2026, 3, 11), QTime(1, 0), Qt::UTC);
    const QDateTime lastYear(QDate(2025, 3, 5), QTime(8, 0), Qt::UTC);
    struct Case {
        const char *locale;
        QDateTime date;
        QString label;
    };
    const QList<Case> cases{
        {"en_US", today, "9:41\u202FAM"},
        {"en_US", yesterday, "Mon"},
        {"en_US", sixDaysAgo, "Wed"},
        {"en_US", sevenDaysAgo, "Mar 3"},
        {"en_US", tomorrow, "Wed"},
        {"en_US", lastYear, "Mar 5"},
        {"en_GB", today, "09:41"},
        {"en_GB", sevenDaysAgo, "3 Mar"},
        {"ja_JP", today, "9:41"},
        {"ja_JP", yesterday, QStringLiteral("月")},
        {"ja_JP", lastYear, QStringLiteral("3月5日")},
    };
    for (const Case &c : cases) {
        const QuickSwitcherDates dates{QLocale(c.locale)};
        EXPECT_EQ(dates.label(c.date, now, *utc), c.label) << c.locale << " " << c.date.toString().toStdString();
    }
}

TEST(QuickSwitcherDates, DaysAreTheCalendarsOwn) {
    // 23:30 UTC on the 9th is already the 10th in Tokyo: today there, yesterday in UTC.
    const QDateTime now(QDate(2026, 3, 10), QTime(3, 0), Qt::UTC);
    const QDateTime date(QDate(2026, 3, 9), QTime(23, 30), Qt::UTC);
    const QuickSwitcherDates dates{QLocale("en_US")};
    // The same two instants go into both calls. Tokyo is nine hours ahead, so 23:30 becomes 8:30
    // and now is noon of the same day.
    EXPECT_EQ(dates.label(date, now, *calendarIn("Asia/Tokyo")), "8:30\u202FAM");
    EXPECT_EQ(dates.label(date, now, *calendarIn("UTC")), "Mon");
}

TEST(QuickSwitcherDates, ColumnHoldsTheWidestLabelAndGrowsWithTheTextSize) {
    const std::unique_ptr<icu::Calendar> utc = calendarIn("UTC");
    for (const char *name : {"en_US", "ja_JP", "de_DE"}) {
        const QuickSwitcherDates dates{QLocale(name)};
        const int standard = dates.columnWidth(TextSize::Standard, *utc);
        const QFontMetricsF metrics(fontFor(Typography::Meta, TextSize::Standard));
        const QDateTime reference(QDate(2026, 1, 28), QTime(23, 58), Qt::UTC);
        // 30 days on, 27 February, the reference is past the weekday range and reads as month and
        // day; measured against itself it reads as a time, with a two-digit hour.
        const QDateTime now = reference.addDays(30);
        // Every label the column may show fits, the reference's own time among them.
        EXPECT_GE(standard, metrics.horizontalAdvance(dates.label(reference, reference, *utc))) << name;
        EXPECT_GE(standard, metrics.horizontalAdvance(dates.label(reference, now, *utc))) << name;
        EXPECT_GE(dates.columnWidth(TextSize::Largest, *utc), standard) << name;
        EXPECT_GT(standard, 0) << name;
    }
}

} // namespace
