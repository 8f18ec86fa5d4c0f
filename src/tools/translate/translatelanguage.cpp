/*
 * Converts Translate's two languages to and from their stored codes, names them for the interface
 * and the prompt, and judges which one a text is in. The two-way choices treat whatever is not
 * Japanese as English, so a third language would need each of them changed.
 */
#include "tools/translate/translatelanguage.h"

#include "text/japaneseorenglish.h"

namespace velmora {

QList<TranslateLanguage> allTranslateLanguages() {
    return {TranslateLanguage::Japanese, TranslateLanguage::English};
}

QString toString(TranslateLanguage language) {
    return language == TranslateLanguage::Japanese ? QStringLiteral("ja") : QStringLiteral("en");
}

// Compares with toString() of each language, so the two directions cannot drift apart. The match
// is exact: "EN" gives none.
std::optional<TranslateLanguage> translateLanguageFromString(const QString &code) {
    for (TranslateLanguage language : allTranslateLanguages())
        if (toString(language) == code)
            return language;
    return std::nullopt;
}

QString interfaceName(TranslateLanguage language) {
    return language == TranslateLanguage::Japanese ? QStringLiteral("日本語") : QStringLiteral("English");
}

QString promptName(TranslateLanguage language) {
    return language == TranslateLanguage::Japanese ? QStringLiteral("Japanese") : QStringLiteral("English");
}

TranslateLanguage otherLanguage(TranslateLanguage language) {
    return language == TranslateLanguage::Japanese ? TranslateLanguage::English : TranslateLanguage::Japanese;
}

std::optional<TranslateLanguage> dominantLanguage(QStringView text) {
    const std::optional<JapaneseOrEnglish> found = dominantJapaneseOrEnglish(text);
    if (!found)
        return std::nullopt;
    return *found == JapaneseOrEnglish::Japanese ? TranslateLanguage::Japanese : TranslateLanguage::English;
}

// For example, "2024" has no letters to judge by, so with English as the target it counts as
// Japanese.
TranslateLanguage detectLanguage(QStringView text, TranslateLanguage target) {
    return dominantLanguage(text).value_or(otherLanguage(target));
}

} // namespace velmora
