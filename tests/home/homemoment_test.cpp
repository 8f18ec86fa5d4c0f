/*
 * Checks how a date, a zone name, the stored settings and a table of zone latitudes become a time
 * of day and an optional season. The hour gives the time; the month together with the hemisphere
 * gives the season, and a zone in the tropics or absent from the table has none. A setting can
 * replace either half without touching the other. Most cases go through the one function that
 * combines all of this, while the tropics bound and the raw names are also tested on their own.
 */
#include "home/homemoment.h"

#include "core/defaults.h"
#include "home/homekeys.h"
#include "home/zonelatitudes.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using Time = HomeMoment::TimeOfDay;
using Season = HomeMoment::Season;

// A small table in the layout of the system's zone list: country, latitude and longitude, and zone
// name, separated by tabs. +4852 reads as 48 degrees 52 minutes north, about 48.87. It is parsed
// once, and the reference stays valid for the whole run.
const ZoneLatitudes &table() {
    static const ZoneLatitudes t = ZoneLatitudes::parse(QStringLiteral("FR\t+4852+00220\tEurope/Paris\n"
                                                                       "AU\t-3352+15113\tAustralia/Sydney\n"
                                                                       "SG\t+0117+10351\tAsia/Singapore\n"
                                                                       "XA\t+2326+00000\tEdge/North\n"
                                                                       "XB\t-2326+00000\tEdge/South\n"
                                                                       "XC\t+2325+00000\tEdge/Inside\n"));
    return t;
}

// The 10th of the month at half past the hour, so hour 4 means 4:30 and lies well away from the
// change at 5. In the tests, the inner at() is this helper and the outer one belongs to
// HomeMoment.
QDateTime at(int month, int hour, const char *zone = "Europe/Paris") {
    return QDateTime(QDate(2026, month, 10), QTime(hour, 30), QTimeZone(QByteArray(zone)));
}

TEST(HomeMoment, TheHourGivesTheTimeOfDay) {
    // The hours sit on both sides of each change: morning runs from 5 to 10, day from 11 to 16,
    // evening from 17 to 20, and night from 21 over midnight to 4.
    const std::pair<int, Time> cases[] = {{4, Time::Night}, {5, Time::Morning},  {10, Time::Morning}, {11, Time::Day},
                                          {16, Time::Day},  {17, Time::Evening}, {20, Time::Evening}, {21, Time::Night},
                                          {0, Time::Night}, {23, Time::Night}};
    for (const auto &[hour, time] : cases) {
        SCOPED_TRACE(hour);
        EXPECT_EQ(HomeMoment::at(at(4, hour), "Europe/Paris", nullptr, table()).time, time);
    }
}

TEST(HomeMoment, TheHourIsReadInTheDatesOwnZone) {
    // 10:30 in Paris in April (summer time) is 18:30 in Sydney (standard time).
    const QDateTime paris = at(4, 10);
    EXPECT_EQ(HomeMoment::at(paris, "Europe/Paris", nullptr, table()).time, Time::Morning);
    // The same instant with another wall clock: hour 18 falls in the evening, where Paris still
    // has its morning.
    EXPECT_EQ(
        HomeMoment::at(paris.toTimeZone(QTimeZone("Australia/Sydney")), "Australia/Sydney", nullptr, table()).time,
        Time::Evening);
}

struct SeasonCase {
    const char *zone;
    int month;
    std::optional<Season> season;
};

TEST(HomeMoment, TheMonthAndTheZonesLatitudeGiveTheSeason) {
    // Seasons are whole months in threes, with winter running over the year's end from December to
    // February. The south is half a year apart: April is spring in Paris and autumn in Sydney.
    // Singapore, at about 1.3 degrees north, is in the tropics; UTC and Berlin are simply not in
    // the table.
    const SeasonCase cases[] = {
        {"Europe/Paris", 4, Season::Spring},
        {"Europe/Paris", 7, Season::Summer},
        {"Europe/Paris", 10, Season::Autumn},
        {"Europe/Paris", 12, Season::Winter},
        {"Europe/Paris", 1, Season::Winter},
        {"Europe/Paris", 2, Season::Winter},
        {"Europe/Paris", 3, Season::Spring},
        {"Europe/Paris", 5, Season::Spring},
        {"Australia/Sydney", 4, Season::Autumn},
        {"Australia/Sydney", 1, Season::Summer},
        {"Australia/Sydney", 12, Season::Summer},
        {"Australia/Sydney", 6, Season::Winter},
        {"Australia/Sydney", 7, Season::Winter},
        {"Australia/Sydney", 9, Season::Spring},
        {"Asia/Singapore", 1, std::nullopt},
        {"Asia/Singapore", 4, std::nullopt},
        {"Asia/Singapore", 7, std::nullopt},
        {"Asia/Singapore", 10, std::nullopt},
        {"UTC", 4, std::nullopt},
        {"Europe/Berlin", 4, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.month));
        EXPECT_EQ(HomeMoment::at(at(c.month, 12), c.zone, nullptr, table()).season, c.season);
    }
}

TEST(HomeMoment, TheTropicsBoundIsInclusive) {
    // 23°26' is 23.4333, inside; the bound itself is tested on the latitude.
    EXPECT_EQ(HomeMoment::at(at(4, 12), "Edge/Inside", nullptr, table()).season, std::nullopt);
    // Given as plain numbers because 23.44 is 23 degrees and 26.4 minutes, which a table entry in
    // whole minutes cannot express. At 23.44 on either side there is a season, at 23.43 there is
    // none. NaN needs care: comparisons such as "below the bound" are false for it, so such a test
    // alone would let it through as a latitude with a season.
    const std::pair<double, std::optional<Season>> cases[] = {
        {23.44, Season::Spring}, {-23.44, Season::Autumn}, {23.43, std::nullopt},       {-23.43, std::nullopt},
        {0.0, std::nullopt},     {90.0, Season::Spring},   {std::nan(""), std::nullopt}};
    for (const auto &[latitude, season] : cases) {
        SCOPED_TRACE(latitude);
        EXPECT_EQ(HomeMoment::seasonOf(4, latitude), season);
    }
}

TEST(HomeMoment, WithoutTheTableNoZoneHasASeason) {
    const ZoneLatitudes empty;
    EXPECT_EQ(HomeMoment::at(at(4, 12), "Europe/Paris", nullptr, empty).season, std::nullopt);
    Defaults defaults{QString()};
    defaults.set(kHomeSeason, QStringLiteral("autumn"));
    // A season that is set by hand needs no latitude, so it works even with an empty table.
    EXPECT_EQ(HomeMoment::at(at(4, 12), "Europe/Paris", &defaults, empty).season, Season::Autumn);
}

// A nullopt here means the setting is never stored, which is not the same as storing a value that
// names no time or season.
struct OverrideCase {
    std::optional<QString> time;
    std::optional<QString> season;
    const char *zone;
    int month;
    int hour;
    HomeMoment expected;
};

TEST(HomeMoment, TheOverridesWinOverTheClock) {
    // An unknown time falls back to the clock: "noon" at 8:30 gives morning, and so does "Night",
    // because the names are matched with their case. The season "none" does not fall back but
    // switches the season off. A named season wins even where the zone has none, as winter does in
    // Singapore.
    const OverrideCase cases[] = {
        {QStringLiteral("evening"), std::nullopt, "Europe/Paris", 4, 8, {Time::Evening, Season::Spring}},
        {QStringLiteral("noon"), std::nullopt, "Europe/Paris", 4, 8, {Time::Morning, Season::Spring}},
        {QStringLiteral("Night"), std::nullopt, "Europe/Paris", 4, 8, {Time::Morning, Season::Spring}},
        {QString(), std::nullopt, "Europe/Paris", 4, 22, {Time::Night, Season::Spring}},
        {std::nullopt, QStringLiteral("winter"), "Asia/Singapore", 4, 12, {Time::Day, Season::Winter}},
        {std::nullopt, QString(), "Europe/Paris", 4, 12, {Time::Day, std::nullopt}},
        {std::nullopt, QStringLiteral("none"), "Europe/Paris", 4, 12, {Time::Day, std::nullopt}},
        {QStringLiteral("night"), QStringLiteral("summer"), "Australia/Sydney", 6, 12, {Time::Night, Season::Summer}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.time.value_or(QStringLiteral("-")).toStdString() + "/" +
                     c.season.value_or(QStringLiteral("-")).toStdString());
        // New settings for each case, so that nothing stored by one case reaches the next.
        Defaults defaults{QString()};
        if (c.time)
            defaults.setString(QStringLiteral("homeTime"), *c.time);
        if (c.season)
            defaults.setString(QStringLiteral("homeSeason"), *c.season);
        EXPECT_EQ(HomeMoment::at(at(c.month, c.hour, c.zone), c.zone, &defaults, table()), c.expected);
    }
}

TEST(HomeMoment, AnOverrideGivenAtLaunchCountsAsStored) {
    Defaults defaults{QString()};
    // The first argument is the program's name; after it come pairs of a key with a dash and its
    // value. At 12:30 in April, Paris would give day and spring, so both halves of the result must
    // come from these arguments.
    defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-homeSeason"), QStringLiteral("none"),
                           QStringLiteral("-homeTime"), QStringLiteral("night")});
    EXPECT_EQ(HomeMoment::at(at(4, 12), "Europe/Paris", &defaults, table()), (HomeMoment{Time::Night, std::nullopt}));
}

TEST(HomeMoment, EqualityAndHashCoverBothFields) {
    const HomeMoment a{Time::Day, std::nullopt};
    const HomeMoment b{Time::Day, Season::Spring};
    const HomeMoment c{Time::Night, std::nullopt};
    EXPECT_EQ(a, (HomeMoment{Time::Day, std::nullopt}));
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    // Different values may share a hash in general; for this fixed pair the check shows that the
    // season takes part in it. Equal values must always hash alike, as the next check asks.
    EXPECT_NE(qHash(a), qHash(b));
    EXPECT_EQ(qHash(b), qHash(HomeMoment{Time::Day, Season::Spring}));
}

TEST(HomeMoment, RawValuesRoundTrip) {
    for (const Time time : HomeMoment::kTimes)
        EXPECT_EQ(HomeMoment::timeFromRaw(HomeMoment::rawValue(time)), time);
    for (const Season season : HomeMoment::kSeasons)
        EXPECT_EQ(HomeMoment::seasonFromRaw(HomeMoment::rawValue(season)), season);
    // The round trip would still pass if a name changed in both directions at once. These literals
    // pin the spelling that stored settings use.
    EXPECT_EQ(HomeMoment::rawValue(Time::Day), QStringLiteral("day"));
    EXPECT_EQ(HomeMoment::rawValue(Season::Autumn), QStringLiteral("autumn"));
    EXPECT_FALSE(HomeMoment::seasonFromRaw(QStringLiteral("fall")));
}

} // namespace
