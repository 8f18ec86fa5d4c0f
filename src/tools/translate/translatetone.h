#pragma once

// The tones a translation is written in. The raw values ("natural", "business", "casual") are
// the stored form.

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace velmora {

// Gives the enumerators their stored and logged names (core/enumname.h).
struct TranslateToneNames {
    Q_GADGET
public:
    enum class TranslateTone { Natural, Business, Casual };
    Q_ENUM(TranslateTone)
};
using TranslateTone = TranslateToneNames::TranslateTone;

// Natural, business, casual: the order of the tone pills.
QList<TranslateTone> allTranslateTones();

QString toString(TranslateTone tone);
// None for any other string.
std::optional<TranslateTone> translateToneFromString(const QString &raw);

// The tone pill's label ("Natural"), in the in-app language.
QString pillTitle(TranslateTone tone);
// The tone as a History entry names it ("Natural tone"), in the in-app language.
QString noteTitle(TranslateTone tone);

} // namespace velmora
