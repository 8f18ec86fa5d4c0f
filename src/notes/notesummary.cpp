#include "notes/notesummary.h"

#include "text/characters.h"
#include "text/languagerecognizer.h"
#include "text/searchmatches.h"
#include "text/wordcount.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

#include <algorithm>

namespace velmora {

namespace {

bool isWhiteSpace(char32_t c) {
    return u_isUWhiteSpace(UChar32(c));
}

// The spaces trimmed last: space separators and the tab, never a line break.
bool isSpace(char32_t c) {
    return c == U'\t' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}

// The line breaks that end a note's lines: LF, CR (or CR LF), NEL, and the Unicode line and
// paragraph separators.
bool isLineEnd(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Where the line that starts at from ends: its line break, or the end of text.
qsizetype lineEnd(const QString &text, qsizetype from) {
    while (from < text.size() && !isLineEnd(text.at(from)))
        ++from;
    return from;
}

// Where the leading white space (by code point) of text ends, from offset on.
qsizetype skipWhiteSpace(const QString &text, qsizetype from = 0) {
    qsizetype i = from;
    while (i < text.size()) {
        const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                               ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                               : text.at(i).unicode();
        if (!isWhiteSpace(c))
            break;
        i += c > 0xFFFF ? 2 : 1;
    }
    return i;
}

const QRegularExpression &blockMarker() {
    static const QRegularExpression pattern(QStringLiteral(R"((?:#{1,6}|>|[-*+]|\d+[.)]|\[[ xX]\])(?:\s+|$))"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// The tick of a checklist item ("- [x] "): a mark like the brackets around it, not a word.
const QRegularExpression &checkboxTick() {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([ \t]*(?:[-*+]|\d{1,9}[.)])[ \t]+\[)[xX](?=\](?:[ \t]|$)))"),
        QRegularExpression::MultilineOption);
    return pattern;
}

const QRegularExpression &inlineMarker() {
    static const QRegularExpression pattern(QStringLiteral(R"(\*\*|__|~~|`)"));
    return pattern;
}

} // namespace

QString NoteSummary::newNoteTitle() {
    return QCoreApplication::translate("Notes", "New Note",
                                       "Menu item and button that create a note; also the title of an empty note");
}

bool NoteSummary::isBlank(const QString &text) {
    return skipWhiteSpace(text) == text.size();
}

QString NoteSummary::stripMarkers(const QString &line) {
    qsizetype at = skipWhiteSpace(line);
    for (;;) {
        const QRegularExpressionMatch match = blockMarker().match(line, at, QRegularExpression::NormalMatch,
                                                                  QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch() || match.capturedLength() == 0)
            break;
        at = match.capturedEnd();
    }
    return trimmedBy(line.mid(at), isSpace);
}

QStringList NoteSummary::lines(const QString &text) {
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineEnd(text.at(i)))
            continue;
        out.append(text.mid(start, i - start));
        if (text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        out.append(text.mid(start));
    return out;
}

QStringList NoteSummary::leadingLines(const QString &text, int count) {
    QStringList out;
    qsizetype start = 0;
    // Walked by hand rather than through lines(), so a 1 MB note stops at its first lines, and
    // a long line is read no further than its start unless a line after it is asked for.
    while (start < text.size() && out.size() < count) {
        qsizetype from = start;
        while (from < text.size() && !isLineEnd(text.at(from)) && isWhiteSpace(text.at(from).unicode()))
            ++from;
        qsizetype cut = from;
        while (cut < text.size() && cut - from < kLongestLine && !isLineEnd(text.at(cut)))
            ++cut;
        const bool whole = cut == text.size() || isLineEnd(text.at(cut));
        if (!whole && text.at(cut - 1).isHighSurrogate())
            --cut;
        QString stripped = stripMarkers(text.mid(from, cut - from));
        qsizetype end = whole ? cut : -1;
        // A line that is nothing but markers that far is stripped whole.
        if (stripped.isEmpty() && !whole) {
            end = lineEnd(text, cut);
            stripped = stripMarkers(text.mid(from, end - from)).left(kLongestLine);
        }
        if (!stripped.isEmpty())
            out.append(stripped);
        if (out.size() == count)
            break;
        if (end < 0)
            end = lineEnd(text, cut);
        if (end < text.size() && text.at(end) == u'\r' && end + 1 < text.size() && text.at(end + 1) == u'\n')
            ++end;
        start = end + 1;
    }
    return out;
}

bool NoteSummary::hasTitle(const QString &text) {
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype at = skipWhiteSpace(text, start);
        if (at >= text.size())
            return false;
        qsizetype lineBreak = start;
        while (lineBreak < at && !isLineEnd(text.at(lineBreak)))
            ++lineBreak;
        if (lineBreak < at) {
            // Blank lines up to the one where the text goes on: taken at once, so a run of blank
            // lines is walked once.
            start = at;
            while (start > lineBreak && !isLineEnd(text.at(start - 1)))
                --start;
            continue;
        }
        // The line's end is looked for only when its start could be a marker: a line of
        // megabytes that starts with a word is not read on.
        const QChar c = text.at(at);
        const bool mayBeMarker = c == u'#' || c == u'>' || c == u'-' || c == u'*' || c == u'+' || c == u'[' ||
                                 c.isDigit() || c.isHighSurrogate();
        if (!mayBeMarker)
            return true;
        const qsizetype end = lineEnd(text, at);
        if (!stripMarkers(text.mid(start, end - start)).isEmpty())
            return true;
        start = end + 1;
    }
    return false;
}

QString NoteSummary::title(const QString &text) {
    const QStringList leading = leadingLines(text, 1);
    return leading.isEmpty() ? newNoteTitle() : leading.first();
}

std::optional<QString> NoteSummary::subtitle(const QString &text) {
    const QStringList leading = leadingLines(text);
    if (leading.size() < 2)
        return std::nullopt;
    return leading.at(1);
}

QString NoteSummary::preview(const QString &text) {
    QStringList pieces;
    previewLines(text, [&](const QString &line) {
        pieces.append(line);
        return true;
    });
    return pieces.join(u'\n');
}

void NoteSummary::previewLines(const QString &text, const std::function<bool(const QString &)> &line) {
    const qsizetype start = skipWhiteSpace(text);
    qsizetype firstBreak = start;
    while (firstBreak < text.size() && !isLineBreak(text.at(firstBreak).unicode()))
        ++firstBreak;
    if (firstBreak >= text.size())
        return;
    qsizetype pieceStart = firstBreak;
    for (qsizetype i = firstBreak; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text.at(i).unicode()))
            continue;
        if (i > pieceStart) {
            // The inline markers never span a line break: taken out line by line as from the whole.
            QString piece = stripMarkers(text.mid(pieceStart, i - pieceStart));
            piece.remove(inlineMarker());
            if (!line(piece))
                return;
        }
        pieceStart = i + 1;
    }
}

std::optional<QString> NoteSummary::previewSnippet(const QString &text, const QStringList &terms, qsizetype back,
                                                   qsizetype length) {
    // A term with a line break in it could span two lines: the whole preview is searched then.
    const bool acrossLines = std::any_of(terms.begin(), terms.end(), [](const QString &term) {
        return std::any_of(term.begin(), term.end(), [](QChar c) { return isLineBreak(c.unicode()); });
    });
    if (acrossLines)
        return searchSnippet(preview(text), terms, back, length);
    QString shown;
    bool first = true;
    std::optional<qsizetype> match;
    // Whether the preview read so far holds `length` characters from the match: the snippet's
    // whole reach, as a line ends on a character boundary in the whole preview too.
    const auto holdsReach = [&] {
        if (shown.size() - *match < length)
            return false;
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, QStringView(shown).sliced(*match));
        qsizetype count = 0;
        while (count < length && characters.toNextBoundary() > 0)
            ++count;
        return count >= length;
    };
    previewLines(text, [&](const QString &line) {
        if (!first)
            shown += u'\n';
        first = false;
        const qsizetype lineStart = shown.size();
        shown += line;
        if (!match) {
            const QList<TextRange> ranges = matchRanges(terms, line);
            if (!ranges.isEmpty())
                match = lineStart + ranges.first().start;
        }
        return !match || !holdsReach();
    });
    if (!match)
        return std::nullopt;
    return searchSnippet(shown, terms, back, length);
}

NoteSummary::Stats NoteSummary::stats(const QString &text) {
    if (text.isEmpty())
        return {};
    qint64 breaks = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text.at(i).unicode()))
            continue;
        ++breaks;
        // CR LF is one character and one break.
        if (text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
    }
    Stats stats;
    stats.lines = breaks + 1;
    // Ticking an item leaves the count of its words as it was.
    QString words = text;
    words.replace(checkboxTick(), QStringLiteral("\\1 "));
    stats.words = countWords(words, recognizeLanguage(words));
    stats.characters = countCharacters(text) - breaks;
    return stats;
}

QList<DateSectionStart> NoteSummary::dateSections(const QList<LibraryNote> &notes, const QDateTime &now,
                                                  const icu::Calendar &calendar) {
    return DateSection::starts(notes, now, calendar);
}

} // namespace velmora
