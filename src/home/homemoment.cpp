/*
 * Combines a date, a time zone's latitude and optional overrides into a time of day and a season
 * that may be empty. at() settles the time first and returns early when a season override is
 * present. now() feeds it the system's clock, zone and latitude table.
 */
#include "home/homemoment.h"

#include "core/defaults.h"
#include "core/enumname.h"
#include "home/homekeys.h"
#include "home/zonelatitudes.h"

#include <QTimeZone>

#include <cmath>

namespace velmora {

QString HomeMoment::rawValue(TimeOfDay time) {
    return enumName(time);
}

QString HomeMoment::rawValue(Season season) {
    return enumName(season);
}

std::optional<HomeMoment::TimeOfDay> HomeMoment::timeFromRaw(const QString &raw) {
    return enumFromName<TimeOfDay>(raw);
}

std::optional<HomeMoment::Season> HomeMoment::seasonFromRaw(const QString &raw) {
    return enumFromName<Season>(raw);
}

HomeMoment::TimeOfDay HomeMoment::timeOfHour(int hour) {
    if (hour >= 5 && hour <= 10)
        return TimeOfDay::Morning;
    if (hour >= 11 && hour <= 16)
        return TimeOfDay::Day;
    if (hour >= 17 && hour <= 20)
        return TimeOfDay::Evening;
    // Hours 21 to 23 and 0 to 4 land here, as does the -1 of an invalid time.
    return TimeOfDay::Night;
}

std::optional<HomeMoment::Season> HomeMoment::seasonOf(int month, double latitude) {
    // NaN compares false, so without its own test it would pass the tropic check and count as
    // northern.
    if (std::isnan(latitude) || std::abs(latitude) < kTropic)
        return std::nullopt;
    // Southern months shift by half a year: January gives ((1 + 5) % 12) + 1 = 7, so Summer; July
    // gives 1, so Winter.
    if (latitude <= 0)
        month = ((month + 5) % 12) + 1;
    if (month >= 3 && month <= 5)
        return Season::Spring;
    if (month >= 6 && month <= 8)
        return Season::Summer;
    if (month >= 9 && month <= 11)
        return Season::Autumn;
    return Season::Winter;
}

HomeMoment HomeMoment::at(const QDateTime &date, const QByteArray &zoneId, const Defaults *defaults,
                          const ZoneLatitudes &latitudes) {
    HomeMoment moment;
    const auto overriddenTime = defaults ? timeFromRaw(defaults->get(kHomeTime)) : std::nullopt;
    // A word naming no time falls back to the hour of date.
    moment.time = overriddenTime.value_or(timeOfHour(date.time().hour()));

    // A season override of any word replaces the computed season: a word naming none gives none.
    if (defaults && (defaults->argument(kHomeSeason.name) || defaults->isStored(kHomeSeason))) {
        moment.season = seasonFromRaw(defaults->get(kHomeSeason));
        return moment;
    }
    if (const auto latitude = latitudes.latitude(zoneId))
        moment.season = seasonOf(date.date().month(), *latitude);
    return moment;
}

HomeMoment HomeMoment::now(const Defaults *defaults) {
    return at(QDateTime::currentDateTime(), QTimeZone::systemTimeZoneId(), defaults, ZoneLatitudes::system());
}

} // namespace velmora
