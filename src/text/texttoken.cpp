#include "text/texttoken.h"

#include "text/icubreaking.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <cstdlib>

namespace velmora {

namespace {

// Calls visit with each code point of the text until it returns false; whether none did.
template <typename F>
bool everyCodePoint(QStringView text, F visit) {
    const auto *units = reinterpret_cast<const UChar *>(text.utf16());
    const auto length = int32_t(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(units, i, length, c);
        if (!visit(c))
            return false;
    }
    return true;
}

bool isWhiteSpace(UChar32 c) {
    return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

bool isAllWhiteSpace(QStringView text) {
    return everyCodePoint(text, isWhiteSpace);
}

TextToken tokenAt(QStringView text, qsizetype start, qsizetype end) {
    const QStringView part = text.sliced(start, end - start);
    return {{start, end}, part.toString(), tokenKind(part)};
}

const icu::RegexPattern &tokenPattern() {
    // Compiled once; ICU lets any number of threads make matchers from one pattern.
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError where;
        std::unique_ptr<icu::RegexPattern> compiled(
            icu::RegexPattern::compile(icu::UnicodeString(u"\\w+(?:['\u2019]\\w+)*|\\s+|[^\\w\\s]"), 0, where, status));
        if (U_FAILURE(status))
            std::abort(); // A fixed pattern that does not compile is a programming error.
        return compiled;
    }();
    return *pattern;
}

// Cuts the gap between two words: one token per user-perceived character, a run of white space
// as one token.
void appendGapTokens(QStringView text, qsizetype start, qsizetype end, icu::BreakIterator &characters,
                     QList<TextToken> &tokens) {
    qsizetype at = start;
    while (at < end) {
        const auto characterEnd = [&](qsizetype from) {
            const int32_t next = characters.following(int32_t(from));
            return next == icu::BreakIterator::DONE ? end : std::min<qsizetype>(next, end);
        };
        qsizetype tokenEnd = characterEnd(at);
        if (isAllWhiteSpace(text.sliced(at, tokenEnd - at))) {
            while (tokenEnd < end) {
                const qsizetype next = characterEnd(tokenEnd);
                if (!isAllWhiteSpace(text.sliced(tokenEnd, next - tokenEnd)))
                    break;
                tokenEnd = next;
            }
        }
        tokens.append(tokenAt(text, at, tokenEnd));
        at = tokenEnd;
    }
}

} // namespace

TokenKind tokenKind(QStringView text) {
    bool allSpace = true;
    const bool noLetter = everyCodePoint(text, [&](UChar32 c) {
        allSpace = allSpace && isWhiteSpace(c);
        return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) == 0;
    });
    if (!noLetter)
        return TokenKind::Word;
    return allSpace ? TokenKind::Space : TokenKind::Punctuation;
}

QList<TextToken> patternTokens(QStringView text) {
    QList<TextToken> tokens;
    if (text.isEmpty())
        return tokens;
    const icu::UnicodeString unicode = unicodeView(text);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(tokenPattern().matcher(unicode, status));
    if (U_FAILURE(status))
        return tokens;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const qsizetype start = matcher->start(status);
        const qsizetype end = matcher->end(status);
        tokens.append(tokenAt(text, start, end));
    }
    return tokens;
}

QList<TextToken> wordTokens(QStringView text, const QString &language) {
    QList<TextToken> tokens;
    if (text.isEmpty())
        return tokens;
    const std::unique_ptr<icu::BreakIterator> words = wordBreaker(language);
    const std::unique_ptr<icu::BreakIterator> characters = characterBreaker();
    const icu::UnicodeString unicode = unicodeView(text);
    if (!words || !characters) {
        // Without break data the whole text is one token, so the tokens still tile it.
        tokens.append(tokenAt(text, 0, text.size()));
        return tokens;
    }
    words->setText(unicode);
    characters->setText(unicode);
    // Letters, numbers, kana and ideographs carry a status of their own; spaces and punctuation
    // are the gaps between words. A gap may take several segments (ICU breaks after every line
    // feed), so it is cut as a whole.
    qsizetype gapStart = words->first();
    qsizetype start = gapStart;
    for (int32_t end = words->next(); end != icu::BreakIterator::DONE; start = end, end = words->next()) {
        if (words->getRuleStatus() < UBRK_WORD_NONE_LIMIT)
            continue;
        appendGapTokens(text, gapStart, start, *characters, tokens);
        tokens.append(tokenAt(text, start, end));
        gapStart = end;
    }
    appendGapTokens(text, gapStart, text.size(), *characters, tokens);
    return tokens;
}

QList<qsizetype> wordStarts(QStringView text, const QString &language) {
    QList<qsizetype> starts;
    if (text.isEmpty())
        return starts;
    const std::unique_ptr<icu::BreakIterator> words = wordBreaker(language);
    if (!words)
        return {0};
    const icu::UnicodeString unicode = unicodeView(text);
    words->setText(unicode);
    for (int32_t at = words->first(); at != icu::BreakIterator::DONE && at < text.size(); at = words->next())
        starts.append(at);
    return starts;
}

} // namespace velmora
