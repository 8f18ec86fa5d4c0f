/*
 * Compares a chunk with its normalised correction token by token and reports the differences as
 * edits on the chunk's own characters. The chunk is normalised too, so style differences do not
 * show up as changes; the origins kept by that step carry each changed span back to the raw chunk.
 * ChunkStyle then rewrites each replacement in the quote and width forms that the chunk uses.
 */
#include "tools/proofread/editextractor.h"

#include "text/tokendiff.h"

namespace velmora {

namespace {

// Two changes that only one white-space token parts are one edit ("student depends of").
QList<DiffHunk> merged(const QList<DiffHunk> &hunks, const QList<TextToken> &tokens) {
    QList<DiffHunk> result;
    for (const DiffHunk &hunk : hunks) {
        // The token at the last hunk's oldEnd is the one between the two changes. If tokens 0 and
        // 2 change and token 1 is a space, [0,1) and [2,3) become [0,3); a change at token 4 after
        // another space extends this to [0,5). Moving newEnd along takes in the unchanged space on
        // the new side as well.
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

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isAsciiLetter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
bool isWideDigit(QChar c) {
    return c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19;
}
bool isWideLetter(QChar c) {
    return (c.unicode() >= 0xFF21 && c.unicode() <= 0xFF3A) || (c.unicode() >= 0xFF41 && c.unicode() <= 0xFF5A);
}

// The forms the chunk writes exclusively, among those normalisation unifies.
struct ChunkStyle {
    // A chunk that mixes both forms of a kind leaves that flag off, and the replacement then keeps
    // the normalised form.
    explicit ChunkStyle(QStringView chunk) {
        const auto uses = [&](bool (*test)(QChar)) { return std::any_of(chunk.begin(), chunk.end(), test); };
        curlyApostrophe = chunk.contains(u'\u2019') && !chunk.contains(u'\'');
        curlyQuotes = (chunk.contains(u'\u201C') || chunk.contains(u'\u201D')) && !chunk.contains(u'"');
        wideDigits = uses(isWideDigit) && !uses(isAsciiDigit);
        wideLetters = uses(isWideLetter) && !uses(isAsciiLetter);
        wideStop = chunk.contains(u'\uFF0E') && !chunk.contains(u'\u3002');
        wideComma = chunk.contains(u'\uFF0C') && !chunk.contains(u'\u3001');
    }

    // The replacement in the chunk's own forms, so that a suggestion changes nothing but what
    // the model corrected; before is the chunk's character in front of it.
    QString applied(QString replacement, QChar before) const {
        for (qsizetype i = 0; i < replacement.size(); ++i) {
            const QChar c = replacement[i];
            if (c == u'\'' && curlyApostrophe) {
                replacement[i] = u'\u2019';
            } else if (c == u'"' && curlyQuotes) {
                // Inside the replacement the neighbour is the character just before, already
                // converted; only the first character looks at the chunk. For "Hi" in quotes after
                // a space, the first mark follows the space and opens, the second follows "i" and
                // closes.
                const QChar previous = i > 0 ? replacement[i - 1] : before;
                const bool opening =
                    previous.isNull() || previous.isSpace() || QStringView(u"([{\u300C").contains(previous);
                replacement[i] = opening ? u'\u201C' : u'\u201D';
            } else if ((isAsciiDigit(c) && wideDigits) || (isAsciiLetter(c) && wideLetters)) {
                // The fullwidth forms lie 0xFEE0 above ASCII: "1" at U+0031 becomes U+FF11.
                replacement[i] = QChar(c.unicode() + 0xFEE0);
            } else if (c == u'\u3002' && wideStop) {
                replacement[i] = u'\uFF0E';
            } else if (c == u'\u3001' && wideComma) {
                replacement[i] = u'\uFF0C';
            }
        }
        return replacement;
    }

    bool curlyApostrophe, curlyQuotes, wideDigits, wideLetters, wideStop, wideComma;
};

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
    const ChunkStyle style(chunk);
    QList<Edit> edits;
    edits.reserve(hunks.size());
    for (const DiffHunk &hunk : std::as_const(hunks)) {
        // An insertion after the last token has no token to start from, so it sits at the end of
        // the text.
        const qsizetype start = hunk.oldStart < from.size() ? from[hunk.oldStart].range.start : normalized.text.size();
        const qsizetype end = hunk.oldStart == hunk.oldEnd ? start : from[hunk.oldEnd - 1].range.end;
        // Both ends are looked up, which works at the text's end because origins has one entry
        // more than the text has units. Halfwidth "ｶﾞ" (two units) normalises to "ガ" (one unit)
        // with origins 0 and 2, so normalised range 0 to 1 becomes chunk range 0 to 2.
        const TextRange range{normalized.origins[start], normalized.origins[end]};
        QString replacement;
        for (qsizetype j = hunk.newStart; j < hunk.newEnd; ++j)
            replacement += to[j].text;
        // At the chunk's start this is a null character, which makes a leading quote an opening
        // one.
        const QChar before = range.start > 0 ? chunk[range.start - 1] : QChar();
        edits.append({range, chunk.sliced(range.start, range.length()), style.applied(replacement, before)});
    }
    return edits;
}

} // namespace velmora
