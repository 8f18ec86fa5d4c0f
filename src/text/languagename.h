#pragma once

// Languages named for people: a code's language in a display locale, and lists of codes in the
// order of their names.

#include <QList>
#include <QString>

namespace velmora {

// The name of a language code's language in the display locale ("en", "ja_JP"), from ICU's
// locale data: "fr" in "en" is "French", in "ja" "フランス語". A code ICU has no name for is
// given back unchanged.
QString languageDisplayName(const QString &code, const QString &displayLocale);

// The codes ordered by their names in the display locale, compared by ICU's collator for that
// locale (ties keep their given order).
QList<QString> sortedByLanguageName(QList<QString> codes, const QString &displayLocale);

} // namespace velmora
