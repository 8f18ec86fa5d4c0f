#include "tools/proofread/editextractor.h"

#include "text/tokendiff.h"

namespace velmora {

namespace {

// Two changes that only one white-space token parts are one edit ("student depends of").
QList<DiffHunk> merged(const QList<DiffHunk> &hunks, const QList<TextToken> &tokens) {
    QList<DiffHunk> result;
    for (const DiffHunk &hunk : hunks) {
        if (!result.isEmpty() && hunk.oldStart == result.last().oldEnd + 1 &&
            tokenKind(tokens[result.last().oldEnd].text) == TokenKind::Space) {
            result.last().oldEnd = hunk.oldEnd;
            result.last().newEnd = hunk.newEnd;
        } else {
            result.append(hunk);
        }
    }
    return result;
}

} // namespace

QList<EditExtractor::Edit> EditExtractor::edits(const QString &chunk, const QString &correction,
                                                const LanguageProfile &profile) {
    // The correction comes normalised; the chunk is compared in the same form, and positions
    // are taken back to the chunk's own units.
    const NormalizedText normalized = profile.normalizeMapped(chunk);
    const QList<Token> from = profile.tokenize(normalized.text);
    const QList<Token> to = profile.tokenize(correction);
    QList<DiffHunk> hunks = diffTokens(from, to);
    if (profile.mergeAcrossSingleSpace)
        hunks = merged(hunks, from);
    QList<Edit> edits;
    edits.reserve(hunks.size());
    for (const DiffHunk &hunk : std::as_const(hunks)) {
        const qsizetype start = hunk.oldStart < from.size() ? from[hunk.oldStart].range.start : normalized.text.size();
        const qsizetype end = hunk.oldStart == hunk.oldEnd ? start : from[hunk.oldEnd - 1].range.end;
        const TextRange range{normalized.origins[start], normalized.origins[end]};
        QString replacement;
        for (qsizetype j = hunk.newStart; j < hunk.newEnd; ++j)
            replacement += to[j].text;
        edits.append({range, chunk.sliced(range.start, range.length()), replacement});
    }
    return edits;
}

} // namespace velmora
