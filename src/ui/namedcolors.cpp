/*
 * Turns colour names into colours for the light or dark scheme. The values are read from a JSON
 * resource into a hash at the first lookup and kept for the life of the program. A lookup by
 * enumerator goes through its string name to the same hash, and falls back to a fixed colour where
 * a lookup by string returns nothing.
 */
#include "ui/namedcolors.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <array>

Q_LOGGING_CATEGORY(lcUiColors, "velmora.ui.colors")

namespace velmora {

namespace {

// Indexed by the value of ColorName, so the order must match the enumeration exactly; all() also
// takes its count from here.
constexpr std::array<const char *, 23> kNames{
    "TextPrimary",  "TextSecondary",  "TextTertiary",     "TextOnAccent",   "Accent",         "AccentFill",
    "Attention",    "AttentionSoft",  "Highlight",        "LineFocus",      "LineHairline",   "LineStrong",
    "PinTint",      "Scrim",          "SurfaceCapsule",   "SurfaceChip",    "SurfaceContent", "SurfaceHover",
    "SurfacePanel", "SurfacePressed", "SurfaceSelection", "SurfaceSidebar", "SurfaceSunken"};

// "#RRGGBB" or "#RRGGBBAA" (alpha last, as designers write it).
std::optional<QColor> parseColor(const QString &text) {
    if (!text.startsWith(QLatin1Char('#')) || (text.size() != 7 && text.size() != 9))
        return std::nullopt;
    bool ok = false;
    const uint value = QStringView(text).mid(1).toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // For "#11223380" the shifts 24, 16, 8 and 0 give red 0x11, green 0x22, blue 0x33 and alpha
    // 0x80. Six digits have red at shift 16 and come out opaque.
    const auto channel = [value](int shift) { return int((value >> shift) & 0xffU); };
    if (text.size() == 7)
        return QColor::fromRgb(channel(16), channel(8), channel(0));
    return QColor::fromRgb(channel(24), channel(16), channel(8), channel(0));
}

struct Pair {
    QColor light;
    QColor dark;
};

const QHash<QString, Pair> &table() {
    static const QHash<QString, Pair> colors = [] {
        QHash<QString, Pair> result;
        QFile file(QStringLiteral(":/ui/colors.json"));
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcUiColors) << "colour table missing";
            return result;
        }
        // JSON that does not parse gives an empty object here, and so an empty table.
        const QJsonObject entries = QJsonDocument::fromJson(file.readAll()).object().value(u"colors").toObject();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            const QJsonObject pair = it.value().toObject();
            const auto light = parseColor(pair.value(u"light").toString());
            const auto dark = parseColor(pair.value(u"dark").toString());
            // An entry needs both colours. A missing one reads as an empty string, which
            // parseColor() refuses, and the whole name is then left out.
            if (light && dark)
                result.insert(it.key(), Pair{*light, *dark});
            else
                qCWarning(lcUiColors) << "unreadable colour" << it.key();
        }
        return result;
    }();
    return colors;
}

} // namespace

QString toString(ColorName name) {
    return QString::fromLatin1(kNames[static_cast<size_t>(name)]);
}

QString toString(ColorScheme scheme) {
    return scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

namespace NamedColors {

QList<ColorName> all() {
    QList<ColorName> names;
    for (size_t i = 0; i < kNames.size(); ++i)
        names.append(static_cast<ColorName>(i));
    return names;
}

std::optional<QColor> color(const QString &name, ColorScheme scheme) {
    const auto it = table().constFind(name);
    if (it == table().constEnd())
        return std::nullopt;
    return scheme == ColorScheme::Dark ? it->dark : it->light;
}

QColor color(ColorName name, ColorScheme scheme) {
    if (auto found = color(toString(name), scheme))
        return *found;
    // A readable stand-in keeps text legible if the table were ever incomplete.
    return scheme == ColorScheme::Dark ? QColor(0xE8, 0xEA, 0xED) : QColor(0x1F, 0x23, 0x28);
}

// In the hash's order, which is arbitrary; sort the names where order matters.
QStringList tableNames() {
    return table().keys();
}

} // namespace NamedColors
} // namespace velmora
