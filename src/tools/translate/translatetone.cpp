/*
 * Lists the translation tones, converts them to and from their raw names, and gives their labels
 * for the pills and the result notes. The raw names come from the enumerators and the labels from
 * the app's translations, so the two are independent.
 */
#include "tools/translate/translatetone.h"

#include "core/enumname.h"

#include <QCoreApplication>

namespace velmora {

QList<TranslateTone> allTranslateTones() {
    return {TranslateTone::Natural, TranslateTone::Business, TranslateTone::Casual};
}

// Renaming an enumerator changes this string, and drafts or records written under the old name
// would no longer match it.
QString toString(TranslateTone tone) {
    return enumName(tone);
}

std::optional<TranslateTone> translateToneFromString(const QString &raw) {
    return enumFromName<TranslateTone>(raw);
}

// Context, English text and description together form the lookup key, so changing one of them here
// detaches the existing translations.
QString pillTitle(TranslateTone tone) {
    switch (tone) {
    case TranslateTone::Natural:
        return QCoreApplication::translate("Translate", "Natural",
                                           "Translation tone pill: keeps the original text's tone");
    case TranslateTone::Business: return QCoreApplication::translate("Translate", "Business", "Translation tone pill");
    case TranslateTone::Casual: return QCoreApplication::translate("Translate", "Casual", "Translation tone pill");
    }
    return {};
}

QString noteTitle(TranslateTone tone) {
    switch (tone) {
    case TranslateTone::Natural:
        return QCoreApplication::translate("Translate", "Natural tone", "Result pane note: the tone used");
    case TranslateTone::Business:
        return QCoreApplication::translate("Translate", "Business tone", "Result pane note: the tone used");
    case TranslateTone::Casual:
        return QCoreApplication::translate("Translate", "Casual tone", "Result pane note: the tone used");
    }
    return {};
}

} // namespace velmora
