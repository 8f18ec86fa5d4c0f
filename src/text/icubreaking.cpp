/*
 * Makes ICU iterators that find word and character boundaries; the caller owns each one and must
 * give it a text before iterating. Word rules follow the language, while character rules come from
 * the root locale.
 */
#include "text/icubreaking.h"

#include <unicode/locid.h>

namespace velmora {

namespace {

icu::Locale localeFor(const QString &language) {
    if (language.isEmpty())
        return icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale tagged = icu::Locale::forLanguageTag(language.toStdString(), status);
    return U_SUCCESS(status) && !tagged.isBogus() ? tagged : icu::Locale::getRoot();
}

} // namespace

std::unique_ptr<icu::BreakIterator> wordBreaker(const QString &language) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(localeFor(language), status));
    // The move is needed because the conditional would otherwise copy the pointer; on failure
    // whatever ICU made is freed here.
    return U_SUCCESS(status) ? std::move(words) : nullptr;
}

std::unique_ptr<icu::BreakIterator> characterBreaker() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(characters) : nullptr;
}

} // namespace velmora
