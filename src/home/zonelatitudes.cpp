/*
 * Reads a tab-separated table of time zones and answers the latitude of a zone in degrees, north
 * positive. read loads the file and parse goes through its rows, taking the position from the
 * second field and the zone id from the third. Rows that don't fit are skipped, so one bad row
 * costs only its own zone.
 */
#include "home/zonelatitudes.h"

#include <QFile>

namespace velmora {

namespace {

std::optional<int> twoDigits(QStringView digits) {
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// Takes degrees, minutes and optional seconds up to the sign that starts the longitude:
// "+513030-0000731" gives 51 + 30/60 + 30/3600, about 51.508.
std::optional<double> parseLatitude(QStringView field) {
    if (field.isEmpty())
        return std::nullopt;
    const QChar sign = field.front();
    if (sign != u'+' && sign != u'-')
        return std::nullopt;
    qsizetype longitude = -1;
    for (qsizetype i = 1; i < field.size(); ++i) {
        if (field[i] == u'+' || field[i] == u'-') {
            longitude = i;
            break;
        }
    }
    if (longitude < 0)
        return std::nullopt;
    const QStringView digits = field.sliced(1, longitude - 1);
    if (digits.size() != 4 && digits.size() != 6)
        return std::nullopt;
    for (const QChar c : digits) {
        if (!c.isDigit())
            return std::nullopt;
    }
    const auto degrees = twoDigits(digits.sliced(0, 2));
    const auto minutes = twoDigits(digits.sliced(2, 2));
    if (!degrees || !minutes)
        return std::nullopt;
    const int seconds = digits.size() == 6 ? twoDigits(digits.sliced(4, 2)).value_or(0) : 0;
    const double magnitude = double(*minutes) / 60.0 + double(*degrees) + double(seconds) / 3600.0;
    // The sign goes on last, so minutes count away from the equator: "-3352" gives about -33.87,
    // and "-0030" stays south although its degrees are zero.
    return sign == u'-' ? -magnitude : magnitude;
}

ZoneLatitudes ZoneLatitudes::parse(const QString &text) {
    ZoneLatitudes table;
    for (const QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u'#'))
            continue;
        const auto fields = line.split(u'\t', Qt::SkipEmptyParts);
        if (fields.size() < 3)
            continue;
        const auto latitude = parseLatitude(fields[1]);
        if (!latitude)
            continue;
        table.m_latitudes.insert(fields[2].toUtf8(), *latitude);
    }
    return table;
}

// A file that can't be opened gives an empty table, so each lookup then finds nothing.
ZoneLatitudes ZoneLatitudes::read(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(QString::fromUtf8(file.readAll()));
}

const ZoneLatitudes &ZoneLatitudes::system() {
    // Built once, safe against a concurrent first use; a time zone changed later only changes
    // the name looked up.
    static const ZoneLatitudes table = read(QString::fromLatin1(kSystemTable));
    return table;
}

std::optional<double> ZoneLatitudes::latitude(const QByteArray &zoneId) const {
    const auto it = m_latitudes.constFind(zoneId);
    if (it == m_latitudes.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace velmora
