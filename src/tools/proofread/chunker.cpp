/*
 * Turns blocks into chunks in three steps: sentence breaks give raw ranges, which are trimmed and
 * cut down to the profile's cap; neighbouring sentences of a block are grouped up to the target
 * length; each group becomes one chunk sliced from the text. Offsets found within a block or a
 * remainder are turned into positions in the whole text at once. No state is kept between calls.
 */
#include "tools/proofread/chunker.h"

#include "text/icubreaking.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <memory>

namespace velmora {

namespace {

// Half of a surrogate pair is never trimmed, so going unit by unit cannot split a character.
bool isTrimmedUnit(QChar unit) {
    return !unit.isSurrogate() && u_hasBinaryProperty(UChar32(unit.unicode()), UCHAR_WHITE_SPACE);
}

TextRange trimmed(const QString &text, TextRange range) {
    while (range.start < range.end && isTrimmedUnit(text[range.start]))
        ++range.start;
    while (range.end > range.start && isTrimmedUnit(text[range.end - 1]))
        --range.end;
    return range;
}

std::unique_ptr<icu::BreakIterator> sentenceBreaker(const QString &language) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> sentences(
        icu::BreakIterator::createSentenceInstance(icu::Locale(language.toLatin1().constData()), status));
    return U_SUCCESS(status) ? std::move(sentences) : nullptr;
}

// A sentence longer than the cap, cut where the language prefers, each piece trimmed.
void appendPieces(const QString &text, TextRange sentence, const LanguageProfile &profile, QList<TextRange> &out) {
    TextRange rest = sentence;
    while (true) {
        const QStringView remainder = QStringView(text).sliced(rest.start, rest.length());
        // At least one unit is cut so that the loop moves on, and at most the whole rest so that
        // the piece stays inside the sentence. With a cap of 100 and split points at 90, 250 units
        // without white space at the cuts give 90, 90 and 70.
        const qsizetype cut =
            std::clamp<qsizetype>(profile.splitPoint(remainder, profile.sentenceCap), 1, rest.length());
        const TextRange piece = trimmed(text, {rest.start, rest.start + cut});
        if (piece.length() > 0)
            out.append(piece);
        rest = trimmed(text, {rest.start + cut, rest.end});
        if (rest.length() == 0)
            return;
        if (rest.length() <= profile.sentenceCap) {
            out.append(rest);
            return;
        }
    }
}

} // namespace

QList<TextRange> Chunker::sentences(TextRange block, const QString &text, const LanguageProfile &profile) {
    QList<TextRange> found;
    const QStringView part = QStringView(text).sliced(block.start, block.length());
    const std::unique_ptr<icu::BreakIterator> breaker = sentenceBreaker(profile.sentenceLanguage);
    const icu::UnicodeString unicode = unicodeView(part);
    QList<TextRange> raw;
    if (breaker) {
        breaker->setText(unicode);
        qsizetype start = breaker->first();
        // Breaks count from the block's start: a break at 12 in a block at 40 is 52 in the text.
        for (int32_t end = breaker->next(); end != icu::BreakIterator::DONE; start = end, end = breaker->next())
            raw.append({block.start + start, block.start + end});
    } else {
        // Without a breaker the block counts as one sentence, still trimmed and cut to the cap
        // below.
        raw.append(block);
    }
    for (const TextRange &token : std::as_const(raw)) {
        const TextRange sentence = trimmed(text, token);
        if (sentence.length() == 0)
            continue;
        if (sentence.length() <= profile.sentenceCap)
            found.append(sentence);
        else
            appendPieces(text, sentence, profile, found);
    }
    return found;
}

QList<QList<TextRange>> Chunker::group(const QList<TextRange> &ranges, qsizetype target) {
    QList<QList<TextRange>> groups;
    for (const TextRange &range : ranges) {
        // The span includes the gaps between ranges: with a target of 100, ranges 0-40, 41-80 and
        // 81-120 make two groups, as the third would bring the span to 120.
        if (!groups.isEmpty() && groups.last().size() <= 2 && range.end - groups.last().first().start <= target)
            groups.last().append(range);
        else
            groups.append({range});
    }
    return groups;
}

QList<Chunker::Chunk> Chunker::chunks(const QString &text, const QList<MarkdownScanner::Block> &blocks,
                                      const LanguageProfile &profile) {
    QList<Chunk> result;
    for (const MarkdownScanner::Block &block : blocks) {
        const QList<QList<TextRange>> groups = group(sentences(block.range, text, profile), profile.chunkTarget);
        for (qsizetype i = 0; i < groups.size(); ++i) {
            const TextRange range{groups[i].first().start, groups[i].last().end};
            result.append({range, text.sliced(range.start, range.length()), block.kind, i == groups.size() - 1});
        }
    }
    return result;
}

} // namespace velmora
