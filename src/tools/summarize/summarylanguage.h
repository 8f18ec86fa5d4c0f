#pragma once

// The language a summary is written in. The raw values ("sameAsText", "english", "japanese") are
// the stored form in drafts and measurements.

#include "text/languagename.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace velmora {

// Gives the enumerators their stored and logged names (core/enumname.h).
struct SummaryLanguageNames {
    Q_GADGET
public:
    enum class SummaryLanguage { SameAsText, English, Japanese };
    Q_ENUM(SummaryLanguage)
};
using SummaryLanguage = SummaryLanguageNames::SummaryLanguage;

// Same as text, English, Japanese: the order of the language menu.
QList<SummaryLanguage> allSummaryLanguages();
QString toString(SummaryLanguage language);
// None for any other string.
std::optional<SummaryLanguage> summaryLanguageFromString(const QString &raw);

// The menu's name of the choice: "Same as text" in the in-app language; "English" and "日本語"
// as written, whatever the interface language.
QString title(SummaryLanguage language);

// The code a run writes in: "en", "ja", or for the text's own language whatever was detected in
// it (none when nothing was), never a fallback to English or Japanese.
std::optional<QString> outputLanguageCode(SummaryLanguage language, const std::optional<QString> &detected);
// The code as a run's log line names it: "same" when there is none.
QString loggedLanguageCode(const std::optional<QString> &code);

} // namespace velmora
