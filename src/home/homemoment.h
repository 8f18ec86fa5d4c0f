#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHashFunctions>
#include <QObject>
#include <QString>

#include <array>
#include <optional>

namespace velmora {

class Defaults;
class ZoneLatitudes;

// The part of the day and, where the time zone's latitude gives the year seasons, the season:
// what the Home banner greets with and paints. The southern hemisphere gets the opposite season,
// the tropics none.
struct HomeMoment {
    Q_GADGET
public:
    enum class TimeOfDay { Morning, Day, Evening, Night };
    Q_ENUM(TimeOfDay)
    enum class Season { Spring, Summer, Autumn, Winter };
    Q_ENUM(Season)
    static constexpr std::array<TimeOfDay, 4> kTimes{TimeOfDay::Morning, TimeOfDay::Day, TimeOfDay::Evening,
                                                     TimeOfDay::Night};
    static constexpr std::array<Season, 4> kSeasons{Season::Spring, Season::Summer, Season::Autumn, Season::Winter};
    // Where a latitude begins to have seasons, both hemispheres, inclusive.
    static constexpr double kTropic = 23.44;

    TimeOfDay time = TimeOfDay::Day;
    std::optional<Season> season;

    // The moment of date, whose hour and month are read in date's own time zone; zoneId names
    // the user's time zone for its latitude. The "homeTime" and "homeSeason" overrides in
    // defaults (may be null) win over the clock.
    static HomeMoment at(const QDateTime &date, const QByteArray &zoneId, const Defaults *defaults,
                         const ZoneLatitudes &latitudes);
    // The same, now, in the system's time zone and its table.
    static HomeMoment now(const Defaults *defaults);

    static TimeOfDay timeOfHour(int hour);
    // The season of a month (1-12) at a latitude; none in the tropics.
    static std::optional<Season> seasonOf(int month, double latitude);

    static QString rawValue(TimeOfDay time);
    static QString rawValue(Season season);
    static std::optional<TimeOfDay> timeFromRaw(const QString &raw);
    static std::optional<Season> seasonFromRaw(const QString &raw);

    friend bool operator==(const HomeMoment &, const HomeMoment &) = default;
};

inline size_t qHash(const HomeMoment &moment, size_t seed = 0) {
    return qHashMulti(seed, int(moment.time), moment.season ? int(*moment.season) + 1 : 0);
}

} // namespace velmora
