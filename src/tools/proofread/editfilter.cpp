#include "tools/proofread/editfilter.h"

#include <unicode/uchar.h>

namespace velmora {

namespace {

constexpr QStringView kQuotes = u"「」『』“”‘’\"'";

bool hasScalarOf(const QString &text, uint32_t categories) {
    for (const char32_t c : text.toUcs4()) {
        if (U_GET_GC_MASK(UChar32(c)) & categories)
            return true;
    }
    return false;
}

bool hasPunctuation(const QString &text) {
    return hasScalarOf(text, U_GC_P_MASK);
}

qsizetype alphanumericTokens(const QString &text, const LanguageProfile &profile) {
    const QList<TextToken> tokens = profile.tokenize(text);
    return std::count_if(tokens.cbegin(), tokens.cend(), [](const TextToken &t) { return t.kind == TokenKind::Word; });
}

// The one word the side is, or none when it is more or less than one alphanumeric token.
std::optional<QString> singleWord(const QString &text, const LanguageProfile &profile) {
    const QList<TextToken> tokens = profile.tokenize(text);
    if (tokens.size() != 1 || tokens.first().kind != TokenKind::Word)
        return std::nullopt;
    return tokens.first().text;
}

bool isWhiteSpaceOnly(const QString &text) {
    return text.isEmpty() || tokenKind(text) == TokenKind::Space;
}

bool hasLineBreak(const QString &text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == u'\n' || c == u'\r' || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
    });
}

bool isTooLarge(const QString &side, const LanguageProfile &profile) {
    return alphanumericTokens(side, profile) > profile.maxEditWords ||
           (profile.maxEditChars && side.size() > *profile.maxEditChars);
}

bool touchesProtected(TextRange edit, const QList<TextRange> &protectedRanges) {
    for (const TextRange &range : protectedRanges) {
        if (edit.length() > 0 ? std::max(edit.start, range.start) < std::min(edit.end, range.end)
                              : edit.start > range.start && edit.start < range.end)
            return true;
    }
    return false;
}

// A word that only one variety of English spells this way, changed into another word: the
// model swapped spellings. Debian's British list also takes "-ize" and "gray", so a change from
// a word both accept into one that only one accepts is such a swap too.
bool isSpellingSwap(const EditExtractor::Edit &edit, const LanguageProfile &profile,
                    const EditFilter::Spelling &spelling) {
    if (!profile.checkUSUKSpelling || !spelling)
        return false;
    const auto original = singleWord(edit.original, profile);
    const auto replacement = singleWord(edit.replacement, profile);
    if (!original || !replacement)
        return false;
    const auto us = spelling(*original, QStringLiteral("en_US"));
    const auto gb = spelling(*original, QStringLiteral("en_GB"));
    if (!us || !gb)
        return false;
    if (*us != *gb)
        return true;
    if (!*us)
        return false;
    const auto newUs = spelling(*replacement, QStringLiteral("en_US"));
    const auto newGb = spelling(*replacement, QStringLiteral("en_GB"));
    return newUs && newGb && *newUs != *newGb;
}

} // namespace

qsizetype EditFilter::wordCount(const QString &text, const LanguageProfile &profile) {
    const QList<TextToken> tokens = profile.tokenize(text);
    return std::count_if(tokens.cbegin(), tokens.cend(), [](const TextToken &t) { return t.kind != TokenKind::Space; });
}

bool EditFilter::isRewrite(const QList<EditExtractor::Edit> &edits, const QString &chunk,
                           const LanguageProfile &profile) {
    qsizetype changed = 0;
    for (const EditExtractor::Edit &edit : edits) {
        if (edit.replacement == profile.normalize(edit.original))
            continue;
        const qsizetype original = wordCount(edit.original, profile);
        changed += original >= 1 ? original : wordCount(edit.replacement, profile);
    }
    return double(changed) > std::max(0.5 * double(wordCount(chunk, profile)), 3.0);
}

bool EditFilter::isQuoteSwap(const QString &original, const QString &replacement, const LanguageProfile &profile) {
    const auto allQuotes = [](const QString &text) {
        return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return kQuotes.contains(c); });
    };
    return !original.isEmpty() && !replacement.isEmpty() && allQuotes(original) && allQuotes(replacement) &&
           profile.normalize(original) != replacement;
}

QStringList EditFilter::spellingWords(const QList<EditExtractor::Edit> &edits, const LanguageProfile &profile) {
    QStringList words;
    if (!profile.checkUSUKSpelling)
        return words;
    for (const EditExtractor::Edit &edit : edits) {
        const auto original = singleWord(edit.original, profile);
        const auto replacement = singleWord(edit.replacement, profile);
        if (!original || !replacement)
            continue;
        for (const QString &word : {*original, *replacement}) {
            if (!words.contains(word))
                words.append(word);
        }
    }
    return words;
}

EditFilter::Result EditFilter::filter(const QList<EditExtractor::Edit> &edits, const QString &chunk, qsizetype offset,
                                      bool endRule, const QList<TextRange> &protectedRanges,
                                      const LanguageProfile &profile, const Spelling &spelling) {
    Result result;
    if (isRewrite(edits, chunk, profile)) {
        result.dropped = edits.size();
        return result;
    }
    for (const EditExtractor::Edit &edit : edits) {
        if (isTooLarge(edit.original, profile) || isTooLarge(edit.replacement, profile))
            continue;
        if (touchesProtected({offset + edit.range.start, offset + edit.range.end}, protectedRanges))
            continue;
        if (isWhiteSpaceOnly(edit.original) && isWhiteSpaceOnly(edit.replacement) &&
            (!profile.keepWhitespaceOnlyEdits || hasLineBreak(edit.original + edit.replacement)))
            continue;
        if (isSpellingSwap(edit, profile, spelling))
            continue;
        if (endRule && edit.range.length() == 0 && edit.range.start == chunk.size() && !edit.replacement.isEmpty() &&
            !hasPunctuation(edit.replacement))
            continue;
        if (isQuoteSwap(edit.original, edit.replacement, profile))
            continue;
        result.kept.append(edit);
    }
    result.dropped = edits.size() - result.kept.size();
    return result;
}

} // namespace velmora
