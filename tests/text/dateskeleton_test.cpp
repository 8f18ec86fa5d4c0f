#include "text/dateskeleton.h"

#include <QTimeZone>

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

namespace {

std::unique_ptr<icu::Calendar> calendarIn(const char *zone, const char *locale = "en_US") {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone(zone), icu::Locale(locale), status));
    EXPECT_TRUE(U_SUCCESS(status));
    return calendar;
}

} // namespace

// One skeleton formats a whole page; each date must still follow the calendar it is given, in
// whatever order the zones and calendar systems come.
TEST(DateSkeletonTest, AReusedSkeletonFollowsEachCalendarItIsGiven) {
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const QDateTime instant(QDate(2025, 3, 20), QTime(12, 5), QTimeZone::utc());
    struct Case {
        const char *zone;
        const char *calendarLocale;
        const char *skeleton;
        const char *expected; // none: as a skeleton made for this calendar alone writes it
    };
    const Case cases[] = {
        {"Europe/Berlin", "en_US", "Hm", "13:05"},
        {"Asia/Tokyo", "en_US", "Hm", "21:05"},    // another zone
        {"Europe/Berlin", "en_US", "Hm", "13:05"}, // and back
        {"America/Los_Angeles", "en_US", "Hm", "05:05"},
        {"Asia/Tokyo", "en_US", "yMMMd", "Mar 20, 2025"},
        {"Asia/Tokyo", "en_US@calendar=japanese", "yMMMd", nullptr}, // another calendar system
        {"Asia/Tokyo", "en_US", "yMMMd", "Mar 20, 2025"},            // and back
    };
    DateSkeleton hm("Hm", locale);
    DateSkeleton date("yMMMd", locale);
    for (const Case &c : cases) {
        const std::unique_ptr<icu::Calendar> calendar = calendarIn(c.zone, c.calendarLocale);
        DateSkeleton &reused = std::string_view(c.skeleton) == "Hm" ? hm : date;
        const QString written = reused.format(instant, *calendar);
        const QString fresh = DateSkeleton(c.skeleton, locale).format(instant, *calendar);
        SCOPED_TRACE(std::string(c.zone) + " " + c.calendarLocale);
        EXPECT_EQ(written, fresh);
        if (c.expected)
            EXPECT_EQ(written, QString::fromUtf8(c.expected));
        else
            EXPECT_NE(written, QStringLiteral("Mar 20, 2025")); // the Japanese era's year
    }
}
