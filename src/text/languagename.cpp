/*
 * Looks up language names in ICU's locale data and orders codes by them. Sorting uses the same
 * lookup, so a code without a name takes its place by the code itself.
 */
#include "text/languagename.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace velmora {

namespace {

// Copies the units, so the result outlives the temporary name it is made from in the sort.
icu::UnicodeString toIcu(const QString &text) {
    return icu::UnicodeString(reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
}

} // namespace

QString languageDisplayName(const QString &code, const QString &displayLocale) {
    // ICU reads "zh_Hant" where the recogniser writes "zh-Hant".
    const QByteArray id = QString(code).replace(u'-', u'_').toUtf8();
    const icu::Locale locale(id.constData());
    const char *language = locale.getLanguage();
    if (locale.isBogus() || !language || !*language)
        return code;
    icu::UnicodeString name;
    // Names the language part alone: "zh-Hant" becomes "zh_Hant" and gives "Chinese" in "en", the
    // same as "zh". Such codes tie in the sort.
    locale.getDisplayLanguage(icu::Locale(displayLocale.toUtf8().constData()), name);
    QString found = QString(reinterpret_cast<const QChar *>(name.getBuffer()), name.length());
    // Without locale data ICU gives the bare code back as the name.
    if (found.isEmpty() || found == QLatin1String(language))
        return code;
    return found;
}

QList<QString> sortedByLanguageName(QList<QString> codes, const QString &displayLocale) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(
        icu::Locale(QString(displayLocale).replace(u'-', u'_').toUtf8().constData()), status));
    QList<std::pair<icu::UnicodeString, QString>> named;
    named.reserve(codes.size());
    // Each name is looked up once here rather than at every comparison.
    for (const QString &code : codes)
        named.append({toIcu(languageDisplayName(code, displayLocale)), code});
    std::stable_sort(named.begin(), named.end(), [&](const auto &a, const auto &b) -> bool {
        // Without a collator the names are ordered by their code units.
        if (U_FAILURE(status) || !collator)
            return a.first < b.first;
        // A status of its own for each comparison: a failure kept in the outer one would switch
        // the rest of the sort to the other ordering midway.
        UErrorCode compareStatus = U_ZERO_ERROR;
        return collator->compare(a.first, b.first, compareStatus) == UCOL_LESS;
    });
    codes.clear();
    for (const auto &entry : named)
        codes.append(entry.second);
    return codes;
}

} // namespace velmora
