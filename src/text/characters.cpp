/*
 * Measures and cuts text by grapheme cluster instead of UTF-16 unit, so a letter with a combining
 * accent is one character; trimming goes by code point, with the caller's predicate deciding what
 * to drop.
 */
#include "text/characters.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace velmora {

qint64 countCharacters(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 count = 0;
    // The finder starts at 0 and returns -1 past the end, so empty text counts 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

qint64 countCharactersExceptWhiteSpace(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 count = 0;
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; start = end, end = finder.toNextBoundary()) {
        // CR LF is one character; it is white space as a whole.
        bool space = true;
        // A cluster is white space only if all its code points are: a space carrying a combining
        // accent still counts as 1.
        for (const char32_t c : QStringView(text).sliced(start, end - start).toUcs4())
            space = space && u_isUWhiteSpace(UChar32(c));
        count += space ? 0 : 1;
    }
    return count;
}

QString firstCharacters(const QString &text, qint64 count) {
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qint64 i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // Fewer than count characters: the whole text is the answer. Otherwise end is a UTF-16
        // offset, so 2 characters of "e" + combining accent + "ab" cut at 3.
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

QString trimmedBy(const QString &text, const std::function<bool(char32_t)> &isTrimmed) {
    // Walked in place: summarising thousands of notes trims every line of each.
    if (text.isValidUtf16()) {
        // Valid UTF-16 guarantees that each surrogate has its partner, so reading begin + 1 or end
        // - 2 stays inside the text, and stepping by whole pairs never splits one.
        qsizetype begin = 0, end = text.size();
        while (begin < end) {
            const bool pair = text[begin].isHighSurrogate();
            if (!isTrimmed(pair ? QChar::surrogateToUcs4(text[begin], text[begin + 1]) : text[begin].unicode()))
                break;
            begin += pair ? 2 : 1;
        }
        while (end > begin) {
            const bool pair = text[end - 1].isLowSurrogate();
            if (!isTrimmed(pair ? QChar::surrogateToUcs4(text[end - 2], text[end - 1]) : text[end - 1].unicode()))
                break;
            end -= pair ? 2 : 1;
        }
        // Untouched text is returned as it is; "  ab " gives begin 2, end 4 and a slice of 2
        // units.
        return begin == 0 && end == text.size() ? text : text.sliced(begin, end - begin);
    }
    // A lone surrogate reads as U+FFFD, and is written so.
    const auto codePoints = text.toUcs4();
    qsizetype begin = 0, end = codePoints.size();
    while (begin < end && isTrimmed(codePoints[begin]))
        ++begin;
    while (end > begin && isTrimmed(codePoints[end - 1]))
        --end;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()) + begin, end - begin);
}

} // namespace velmora
