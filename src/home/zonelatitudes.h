#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>

namespace velmora {

// The latitude of an ISO 6709 coordinate field as the time-zone table writes it ("+4852+00220",
// or with seconds "+404251-0740023"), in degrees, north positive; nothing when malformed.
std::optional<double> parseLatitude(QStringView field);

// The latitude of each time zone, from the system's zone.tab: where the year has seasons and
// which way round they go.
class ZoneLatitudes {
public:
    static constexpr const char *kSystemTable = "/usr/share/zoneinfo/zone.tab";

    ZoneLatitudes() = default;
    // From the table's text; malformed lines are skipped, a later line for a zone wins.
    static ZoneLatitudes parse(const QString &text);
    // From a table file; empty when it can't be read.
    static ZoneLatitudes read(const QString &path);
    // The system's table, read once per process on first use.
    static const ZoneLatitudes &system();

    std::optional<double> latitude(const QByteArray &zoneId) const;
    qsizetype size() const { return m_latitudes.size(); }

private:
    QHash<QByteArray, double> m_latitudes;
};

} // namespace velmora
