/*
 * Writes a QUuid as upper-case hex straight into a string of its final length, and parses text
 * through Qt.
 */
#include "core/uuid.h"

namespace velmora {

QString uuidString(const QUuid &uuid, QLatin1StringView prefix) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // 32 digits and 4 hyphens; each place must be written below.
    QString text(prefix.size() + 36, Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : prefix)
        *out++ = QLatin1Char(c);
    // Highest digit first, zeros kept: 0x2B with 4 digits gives 002B.
    const auto put = [&out](unsigned value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            *out++ = QLatin1Char(kDigits[(value >> shift) & 0xF]);
    };
    put(uuid.data1, 8);
    *out++ = u'-';
    put(uuid.data2, 4);
    *out++ = u'-';
    put(uuid.data3, 4);
    *out++ = u'-';
    put(unsigned(uuid.data4[0]) << 8 | uuid.data4[1], 4);
    *out++ = u'-';
    for (int i = 2; i < 8; ++i)
        put(uuid.data4[i], 2);
    return text;
}

QString newUuidString() {
    return uuidString(QUuid::createUuid());
}

QUuid parseUuid(const QString &text) {
    return QUuid::fromString(QStringView(text).trimmed());
}

} // namespace velmora
