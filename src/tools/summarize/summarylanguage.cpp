#include "tools/summarize/summarylanguage.h"

#include <QCoreApplication>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace velmora {

QList<SummaryLanguage> allSummaryLanguages() {
    return {SummaryLanguage::SameAsText, SummaryLanguage::English, SummaryLanguage::Japanese};
}

QString toString(SummaryLanguage language) {
    switch (language) {
    case SummaryLanguage::SameAsText: return QStringLiteral("sameAsText");
    case SummaryLanguage::English: return QStringLiteral("english");
    case SummaryLanguage::Japanese: return QStringLiteral("japanese");
    }
    return {};
}

std::optional<SummaryLanguage> summaryLanguageFromString(const QString &raw) {
    for (SummaryLanguage language : allSummaryLanguages())
        if (toString(language) == raw)
            return language;
    return std::nullopt;
}

QString title(SummaryLanguage language) {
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
    case SummaryLanguage::SameAsText: return detected;
    }
    return std::nullopt;
}

QString loggedLanguageCode(const std::optional<QString> &code) {
    return code.value_or(QStringLiteral("same"));
}

QString languageDisplayName(const QString &code, const QString &displayLocale) {
    // ICU reads "zh_Hant" where the recogniser writes "zh-Hant".
    const QByteArray id = QString(code).replace(u'-', u'_').toUtf8();
    const icu::Locale locale(id.constData());
    const char *language = locale.getLanguage();
    if (locale.isBogus() || !language || !*language)
        return code;
    icu::UnicodeString name;
    locale.getDisplayLanguage(icu::Locale(displayLocale.toUtf8().constData()), name);
    const QString found = QString(reinterpret_cast<const QChar *>(name.getBuffer()), name.length());
    // Without locale data ICU gives the bare code back as the name.
    if (found.isEmpty() || found == QLatin1String(language))
        return code;
    return found;
}

} // namespace velmora
