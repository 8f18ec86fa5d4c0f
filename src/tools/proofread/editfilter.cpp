#include "tools/proofread/editfilter.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <optional>
#include <utility>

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

qsizetype editDistance(QStringView a, QStringView b) {
    QList<qsizetype> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Two spellings of one word ("colour" and "color", "centre" and "center", "cheque" and "check"),
// as far as the letters tell: only such pairs inside a longer edit are asked about.
bool mayBeVariants(const QString &a, const QString &b) {
    const qsizetype longer = std::max(a.size(), b.size());
    return editDistance(a.toLower(), b.toLower()) <= std::max<qsizetype>(2, longer / 2);
}

// The words of a longer edit that it takes out and those it brings in, and which of them may be
// two spellings of one word: the pairs the spelling rule judges.
struct WordChange {
    QList<TextToken> replacement;
    QList<TextToken> removed;
    // Per word of the replacement that the original lacks, the removed words it may be a
    // spelling of.
    QList<std::pair<qsizetype, QList<qsizetype>>> candidates;
};

WordChange wordChange(const EditExtractor::Edit &edit, const LanguageProfile &profile) {
    WordChange change;
    const QList<TextToken> original = profile.tokenize(edit.original);
    change.replacement = profile.tokenize(edit.replacement);
    const auto holds = [](const QList<TextToken> &tokens, const QString &word) {
        return std::any_of(tokens.cbegin(), tokens.cend(),
                           [&](const TextToken &t) { return t.kind == TokenKind::Word && t.text == word; });
    };
    for (const TextToken &token : original) {
        if (token.kind == TokenKind::Word && !holds(change.replacement, token.text))
            change.removed.append(token);
    }
    for (qsizetype i = 0; i < change.replacement.size(); ++i) {
        const TextToken &added = change.replacement[i];
        if (added.kind != TokenKind::Word || holds(original, added.text))
            continue;
        QList<qsizetype> variants;
        for (qsizetype r = 0; r < change.removed.size(); ++r) {
            if (mayBeVariants(change.removed[r].text, added.text))
                variants.append(r);
        }
        if (!variants.isEmpty())
            change.candidates.append({i, variants});
    }
    return change;
}

// Whether `replacement` is the other variety's spelling of `original`: a word only one variety
// spells this way into one the other variety accepts, or a word both accept into one only one
// accepts. None when the dictionaries cannot tell.
bool isVarietySwap(const QString &original, const QString &replacement, const EditFilter::Spelling &spelling) {
    const auto us = spelling(original, QStringLiteral("en_US"));
    const auto gb = spelling(original, QStringLiteral("en_GB"));
    const auto newUs = spelling(replacement, QStringLiteral("en_US"));
    const auto newGb = spelling(replacement, QStringLiteral("en_GB"));
    if (!us || !gb || !newUs || !newGb)
        return false;
    if (*us != *gb)
        return *us ? *newGb : *newUs;
    return *us && *newUs != *newGb;
}

// The replacement of a longer edit with every word the model respelled in the other variety
// back in the original's spelling ("colour colour" corrected to "color" keeps "colour").
QString keepingVarieties(const EditExtractor::Edit &edit, const LanguageProfile &profile,
                         const EditFilter::Spelling &spelling) {
    WordChange change = wordChange(edit, profile);
    QList<bool> used(change.removed.size(), false);
    for (const auto &[index, variants] : std::as_const(change.candidates)) {
        TextToken &added = change.replacement[index];
        std::optional<qsizetype> best;
        for (const qsizetype r : variants) {
            if (used[r] || !isVarietySwap(change.removed[r].text, added.text, spelling))
                continue;
            if (!best ||
                editDistance(change.removed[r].text, added.text) < editDistance(change.removed[*best].text, added.text))
                best = r;
        }
        if (best) {
            used[*best] = true;
            added.text = change.removed[*best].text;
        }
    }
    QString replacement;
    for (const TextToken &token : std::as_const(change.replacement))
        replacement += token.text;
    return replacement;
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
    const auto add = [&words](const QString &word) {
        if (!words.contains(word))
            words.append(word);
    };
    for (const EditExtractor::Edit &edit : edits) {
        const auto original = singleWord(edit.original, profile);
        const auto replacement = singleWord(edit.replacement, profile);
        if (original && replacement) {
            add(*original);
            add(*replacement);
            continue;
        }
        const WordChange change = wordChange(edit, profile);
        for (const auto &[index, variants] : change.candidates) {
            add(change.replacement[index].text);
            for (const qsizetype r : variants)
                add(change.removed[r].text);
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
    for (EditExtractor::Edit edit : edits) {
        if (isTooLarge(edit.original, profile) || isTooLarge(edit.replacement, profile))
            continue;
        if (touchesProtected({offset + edit.range.start, offset + edit.range.end}, protectedRanges))
            continue;
        if (isWhiteSpaceOnly(edit.original) && isWhiteSpaceOnly(edit.replacement) &&
            (!profile.keepWhitespaceOnlyEdits || hasLineBreak(edit.original + edit.replacement)))
            continue;
        if (isSpellingSwap(edit, profile, spelling))
            continue;
        // A swap inside a longer edit is taken back and the rest of the edit kept.
        if (profile.checkUSUKSpelling && spelling) {
            edit.replacement = keepingVarieties(edit, profile, spelling);
            if (edit.replacement == edit.original)
                continue;
        }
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
