/*
 * Maps the choice of summary language to its stored name, its menu title, the code a run writes in
 * and the word the log uses. Stored names come from the enumerators, so renaming one changes what
 * existing drafts are matched against.
 */
#include "tools/summarize/summarylanguage.h"

#include "core/enumname.h"

#include <QCoreApplication>

namespace velmora {

QList<SummaryLanguage> allSummaryLanguages() {
    return {SummaryLanguage::SameAsText, SummaryLanguage::English, SummaryLanguage::Japanese};
}

QString toString(SummaryLanguage language) {
    return enumName(language);
}

std::optional<SummaryLanguage> summaryLanguageFromString(const QString &raw) {
    return enumFromName<SummaryLanguage>(raw);
}

QString title(SummaryLanguage language) {
    // Without a default label the compiler can warn about an enumerator that has no case.
    switch (language) {
    case SummaryLanguage::SameAsText:
        return QCoreApplication::translate("Summarize", "Same as text",
                                           "Summary language menu: the text's own language");
    case SummaryLanguage::English: return QStringLiteral("English");
    case SummaryLanguage::Japanese: return QStringLiteral("日本語");
    }
    return {};
}

std::optional<QString> outputLanguageCode(SummaryLanguage language, const std::optional<QString> &detected) {
    switch (language) {
    case SummaryLanguage::English: return QStringLiteral("en");
    case SummaryLanguage::Japanese: return QStringLiteral("ja");
    // Passed on untouched: a detected "fr" gives "fr", and none stays none, which the prompt words
    // as the text's own language.
    case SummaryLanguage::SameAsText: return detected;
    }
    return std::nullopt;
}

QString loggedLanguageCode(const std::optional<QString> &code) {
    return code.value_or(QStringLiteral("same"));
}

} // namespace velmora
