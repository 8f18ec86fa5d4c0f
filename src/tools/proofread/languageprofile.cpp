/*
 * Supplies the English and Japanese rules for proofreading: where to split a long text, how to cut
 * it into tokens and how to unify quote or width forms. detect() picks one of two shared profiles
 * by counting letters, and each profile holds pointers to its own language's functions.
 * Normalising yields the new text together with the source position of each unit, plus a final
 * entry for the end, so that results found in the normalised text can be placed in the source.
 */
#include "tools/proofread/languageprofile.h"

#include "text/icubreaking.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <memory>
#include <mutex>

namespace velmora {

namespace {

// Covers kana, two blocks of ideographs and halfwidth katakana. Punctuation such as "。" (U+3002)
// lies outside and does not count towards Japanese.
bool isJapaneseScalar(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xFF66 && c <= 0xFF9F);
}

bool isLatinLetter(char32_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= 0xC0 && c <= 0x24F);
}

bool isWhiteSpace(char32_t c) {
    return u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE);
}

// The start of the user-perceived character holding the unit at index, or, when that is the
// text's start, the end of the first one: never 0, never inside a surrogate pair or between a
// letter and its marks.
qsizetype characterCut(QStringView text, qsizetype index) {
    const std::unique_ptr<icu::BreakIterator> characters = characterBreaker();
    if (!characters)
        return index;
    const icu::UnicodeString unicode = unicodeView(text);
    // The iterator reads this string in place, so it must stay alive and unchanged during the
    // walk.
    characters->setText(unicode);
    // Walked from the start: ICU moves an offset inside a surrogate pair before asking.
    qsizetype start = 0;
    // Keeps the last boundary at or before index. For "abe" plus a combining accent and index 3,
    // the boundaries are 1, 2 and 4, so the cut is 2 and the accent stays with its letter.
    for (int32_t at = characters->next(); at != icu::BreakIterator::DONE && at <= index; at = characters->next())
        start = at;
    // With no boundary up to index, the first character is longer than the limit and is taken
    // whole; returning at least 1 means the caller's first piece is not empty.
    return start > 0 ? start : std::max<qsizetype>(characters->following(0), 1);
}

// One halfwidth run in its fullwidth form, character by character so that every converted
// character keeps its place in the source.
const icu::Transliterator *fullwidthTransliterator() {
    // Built once, on first use, and shared by later calls. If creation fails the result stays null
    // and is not retried, so callers have to handle null.
    static std::unique_ptr<icu::Transliterator> transliterator;
    static std::once_flag once;
    std::call_once(once, [] {
        UErrorCode status = U_ZERO_ERROR;
        transliterator.reset(
            icu::Transliterator::createInstance(icu::UnicodeString(u"Halfwidth-Fullwidth"), UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            transliterator.reset();
    });
    return transliterator.get();
}

bool isHalfwidthForm(char16_t c) {
    return c >= 0xFF61 && c <= 0xFF9F;
}

// Each unit of the piece gets the same origin, which keeps origins as long as the text even when a
// piece has several units.
void appendMapped(NormalizedText &out, QStringView piece, qsizetype origin) {
    out.text += piece;
    for (qsizetype i = 0; i < piece.size(); ++i)
        out.origins.append(origin);
}

} // namespace

// The initialisers are positional and must follow the order of the profile's fields, here and in
// japanese().
const LanguageProfile &LanguageProfile::english() {
    static const LanguageProfile profile{ProofreadLanguage::English,
                                         QStringLiteral("en"),
                                         300,
                                         600,
                                         &LanguageProfile::englishSplitPoint,
                                         &LanguageProfile::englishTokens,
                                         &LanguageProfile::englishNormalized,
                                         true,
                                         4,
                                         std::nullopt,
                                         true,
                                         true,
                                         0.5};
    return profile;
}

const LanguageProfile &LanguageProfile::japanese() {
    static const LanguageProfile profile{ProofreadLanguage::Japanese,
                                         QStringLiteral("ja"),
                                         150,
                                         250,
                                         &LanguageProfile::japaneseSplitPoint,
                                         &LanguageProfile::japaneseTokens,
                                         &LanguageProfile::japaneseNormalized,
                                         false,
                                         4,
                                         10,
                                         false,
                                         false,
                                         1.0};
    return profile;
}

// Japanese wins when it has at least half as many characters as there are Latin letters: 3 against
// 6 gives Japanese, 3 against 7 English. Digits, spaces and punctuation count for neither, and a
// text without Japanese characters, the empty one included, is English.
const LanguageProfile &LanguageProfile::detect(QStringView text) {
    qsizetype japanese = 0;
    qsizetype latin = 0;
    const auto *units = reinterpret_cast<const UChar *>(text.utf16());
    const auto length = int32_t(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        // Joins a surrogate pair into one scalar and advances i itself, so the loop has no
        // increment.
        U16_NEXT(units, i, length, c);
        if (isJapaneseScalar(char32_t(c)))
            ++japanese;
        else if (isLatinLetter(char32_t(c)))
            ++latin;
    }
    return japanese > 0 && 2 * japanese >= latin ? LanguageProfile::japanese() : LanguageProfile::english();
}

// Returns the length of the first piece. It prefers the last clause separator, then the last white
// space, then a cut between characters at the limit. Separators and white space are used even when
// the text fits the limit, so whether to split at all is for the caller to decide.
qsizetype LanguageProfile::englishSplitPoint(QStringView text, qsizetype limit) {
    const QStringView window = text.first(std::min(text.size(), limit));
    qsizetype best = -1;
    for (const QStringView separator : {QStringView(u", "), QStringView(u"; "), QStringView(u": ")}) {
        const qsizetype at = window.lastIndexOf(separator);
        if (at >= 0)
            best = std::max(best, at + 2);
    }
    // The separator stays with the first piece, and a piece shorter than 200 units is not accepted
    // here: a comma at 198 gives 200 and is taken, one at 197 gives 199 and is not.
    if (best > 199)
        return best;
    // Stops at 1, since a cut at 0 would leave the first piece empty. The white space found begins
    // the remaining text.
    for (qsizetype at = window.size() - 1; at >= 1; --at) {
        const char16_t unit = window[at].unicode();
        if (!QChar::isSurrogate(unit) && isWhiteSpace(unit))
            return at;
    }
    return limit < text.size() ? characterCut(text, limit) : text.size();
}

// Cuts after the last "、" if the first piece then has at least 80 units: one at index 79 is taken,
// one at 78 is not. Otherwise the cut falls at the limit, between characters.
qsizetype LanguageProfile::japaneseSplitPoint(QStringView text, qsizetype limit) {
    const QStringView window = text.first(std::min(text.size(), limit));
    const qsizetype comma = window.lastIndexOf(u'\u3001');
    if (comma >= 0 && comma + 1 >= 80)
        return comma + 1;
    return limit < text.size() ? characterCut(text, limit) : text.size();
}

QList<TextToken> LanguageProfile::englishTokens(QStringView text) {
    return patternTokens(text);
}

QList<TextToken> LanguageProfile::japaneseTokens(QStringView text) {
    return wordTokens(text, QStringLiteral("ja"));
}

// Each unit maps to exactly one unit, so positions do not shift and origins[i] is i.
NormalizedText LanguageProfile::englishNormalized(QStringView text) {
    NormalizedText out;
    out.text.reserve(text.size());
    out.origins.reserve(text.size() + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= 0x2018 && c <= 0x201B)
            c = u'\'';
        else if (c >= 0x201C && c <= 0x201F)
            c = u'"';
        out.text += QChar(c);
        out.origins.append(i);
    }
    out.origins.append(text.size());
    return out;
}

// Unlike the English form this can shorten the text, because a halfwidth character and its sound
// mark merge; positions then have to go through origins.
NormalizedText LanguageProfile::japaneseNormalized(QStringView text) {
    NormalizedText out;
    out.text.reserve(text.size());
    out.origins.reserve(text.size() + 1);
    const std::unique_ptr<icu::BreakIterator> characters = characterBreaker();
    const icu::UnicodeString unicode = unicodeView(text);
    if (characters)
        characters->setText(unicode);
    for (qsizetype i = 0; i < text.size();) {
        const char16_t c = text[i].unicode();
        if (isHalfwidthForm(c)) {
            // A halfwidth character with its sound marks becomes one fullwidth character.
            qsizetype end = characters ? qsizetype(characters->following(int32_t(i))) : i + 1;
            // At least one unit is consumed even if the iterator finds no further boundary and
            // returns its negative end value, so the loop always moves on.
            end = std::min(std::max(end, i + 1), text.size());
            // A copy, because the transliterator changes its argument in place.
            icu::UnicodeString piece(unicode, int32_t(i), int32_t(end - i));
            if (const icu::Transliterator *transliterator = fullwidthTransliterator()) {
                transliterator->transliterate(piece);
                appendMapped(out, QStringView(reinterpret_cast<const char16_t *>(piece.getBuffer()), piece.length()),
                             i);
            } else {
                appendMapped(out, text.sliced(i, end - i), i);
            }
            i = end;
            continue;
        }
        char16_t mapped = c;
        // Fullwidth digits and letters move down to ASCII, U+FF11 to "1" for example, while the
        // fullwidth stop and comma become "。" and "、".
        if ((c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A))
            mapped = char16_t(c - 0xFEE0);
        else if (c == 0xFF0E)
            mapped = u'\u3002';
        else if (c == 0xFF0C)
            mapped = u'\u3001';
        out.text += QChar(mapped);
        out.origins.append(i);
        ++i;
    }
    // The extra entry lets a range that ends at the end of the text be mapped back.
    out.origins.append(text.size());
    return out;
}

} // namespace velmora
