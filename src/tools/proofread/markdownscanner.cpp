/*
 * Cuts a text into blocks of prose and collects the ranges that must stay as they are. scan()
 * feeds the lines in order to one LineScanner, which carries an open block and the fence state
 * from line to line, then closes the last block and makes two pattern passes over the whole text,
 * first for inline syntax and then for addresses. ICU and Qt both count UTF-16 units here, so
 * offsets pass between them unconverted and refer to the source text.
 */
#include "tools/proofread/markdownscanner.h"

#include "text/icubreaking.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace velmora {

namespace {

std::unique_ptr<icu::RegexPattern> compile(const char16_t *source, uint32_t flags = 0) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    std::unique_ptr<icu::RegexPattern> pattern(
        icu::RegexPattern::compile(icu::UnicodeString(source), flags, where, status));
    if (U_FAILURE(status))
        std::abort(); // A fixed pattern that does not compile is a programming error.
    return pattern;
}

// Compiled once each; ICU lets any thread make matchers from a shared pattern.
const icu::RegexPattern &linePrefixPattern() {
    // Every part is optional, so a plain line matches too, with an empty prefix. Group 1 is a
    // heading mark and group 2 a list marker; both need a blank after them, so "#tag" is no
    // heading. In "> - [ ] task" group 2 takes "- [ ] " and the content starts at offset 8.
    static const auto pattern = compile(u"^[ \\t\\x{3000}]*(?:>[ \\t]?)*[ \\t]*(?:(#{1,6}[ \\t]+)|([-*+][ \\t]+(?:\\[[ "
                                        u"xX]\\][ \\t]+)?|\\d{1,9}[.)][ \\t]+))?");
    return *pattern;
}

const icu::RegexPattern &inlinePattern() {
    // Alternatives are tried in order, so a whole code span wins over a lone backtick and
    // "](target)" over a lone "]". In "[docs](x)" the matches are "[" and "](x)", which leaves
    // "docs" open to correction.
    static const auto pattern = compile(u"`[^`\\n]+`|\\]\\([^)\\n]*\\)|[*_~\\[\\]`]");
    return *pattern;
}

// An address starts with a scheme, "www." or a domain under a known top-level name, or is an
// e-mail address; its characters are those a written address may hold.
const icu::RegexPattern &addressPattern() {
    // Bounded by ASCII context only, so an address written straight after Japanese text, or
    // followed by it, is still found.
    static const auto pattern =
        compile(u"(?:(?<![a-z0-9+.-])[a-z][a-z0-9+.-]*://|(?<![a-z0-9.-])www\\.)[a-z0-9\\-._~:/?#@!$&'()*+,;=%]+"
                u"|(?<![a-z0-9._%+-])[a-z0-9._%+-]+@[a-z0-9-]+(?:\\.[a-z0-9-]+)*\\.[a-z]{2,}(?![a-z0-9-])"
                u"|(?<![a-z0-9.-])(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\\.)+"
                u"(?:com|org|net|edu|gov|int|mil|info|biz|io|dev|app|ai|co|me|tv|jp|uk|us|de|fr|eu|ca|au|cn|kr|in|nl"
                u"|se|no|fi|es|it|ch|at|be|nz|ie|ru|br|example|test)(?![a-z0-9-])"
                u"(?:[/?#][a-z0-9\\-._~:/?#@!$&'()*+,;=%]*)?",
                UREGEX_CASE_INSENSITIVE);
    return *pattern;
}

// A tab is a control character to Unicode, not a space separator, so it needs its own test. The
// separators include the ideographic space and the no-break space.
bool isHorizontalSpace(UChar32 c) {
    return c == u'\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

// Marks count as letters, and surrogate pairs are read as one code point, so a kanji outside the
// basic plane is found. Lines such as "---" or "123" have none.
bool hasLetter(QStringView text) {
    const auto *units = reinterpret_cast<const UChar *>(text.utf16());
    const auto length = int32_t(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(units, i, length, c);
        if (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK))
            return true;
    }
    return false;
}

// Only the classification of a line uses this view; block ranges are taken from the untrimmed
// line.
QStringView trimmedHorizontally(QStringView line) {
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isHorizontalSpace(line[start].unicode()))
        ++start;
    while (end > start && isHorizontalSpace(line[end - 1].unicode()))
        --end;
    return line.sliced(start, end - start);
}

bool isLineTerminator(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
}

// The lines of the text, terminators left out; a CR LF pair ends one line.
QList<TextRange> lines(QStringView text) {
    QList<TextRange> result;
    qsizetype start = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (!isLineTerminator(text[at].unicode()))
            continue;
        result.append({start, at});
        // "a\r\nb" gives {0, 1} and {3, 4}; without this skip the LF would add an empty line,
        // which would end the open block.
        if (text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n')
            ++at;
        start = at + 1;
    }
    // A terminator at the very end of the text adds no empty last line.
    if (start < text.size())
        result.append({start, text.size()});
    return result;
}

// A block still open: its end moves forward as lines join it.
struct Pending {
    qsizetype start;
    qsizetype end;
    MarkdownScanner::BlockKind kind;
};

class LineScanner {
public:
    explicit LineScanner(const QString &text) : m_text(text), m_unicode(unicodeView(text)) {
        UErrorCode status = U_ZERO_ERROR;
        m_prefix.reset(linePrefixPattern().matcher(m_unicode, status));
        if (U_FAILURE(status))
            std::abort();
    }

    // Lines must come in text order, because the fence state and the open block carry over from
    // the line before.
    void scanLine(TextRange line) {
        const QStringView trimmed = trimmedHorizontally(QStringView(m_text).sliced(line.start, line.length()));
        const bool fenceLine = trimmed.startsWith(u"```") || trimmed.startsWith(u"~~~");
        if (fenceLine)
            m_fenced = !m_fenced;
        // The closing fence has already cleared m_fenced, so fenceLine is what keeps that line
        // out. A blank line has no letter and so ends the open block here.
        if (m_fenced || fenceLine || trimmed.startsWith(u'|') || !hasLetter(trimmed)) {
            closePending();
            return;
        }
        UErrorCode status = U_ZERO_ERROR;
        // The matcher works on the whole text, so its results are text offsets; ICU's default
        // anchoring bounds let "^" match at the start of the region.
        m_prefix->region(int32_t(line.start), int32_t(line.end), status);
        qsizetype contentStart = line.start;
        bool heading = false;
        bool listItem = false;
        if (U_SUCCESS(status) && m_prefix->lookingAt(status) && U_SUCCESS(status)) {
            contentStart = m_prefix->end(status);
            // A group that took no part in the match starts at -1.
            heading = m_prefix->start(1, status) >= 0;
            listItem = m_prefix->start(2, status) >= 0;
        }
        // Continuation lines get this too: "- one\n  two" is one list item {2, 11} with {0, 2} and
        // {6, 8} protected.
        if (contentStart > line.start)
            scan.protectedRanges.append({line.start, contentStart});
        if (heading) {
            closePending();
            // A heading is complete in one line, so it never becomes pending and the next line
            // cannot join it.
            scan.blocks.append({{contentStart, line.end}, MarkdownScanner::BlockKind::Heading});
        } else if (listItem) {
            closePending();
            m_pending = Pending{contentStart, line.end, MarkdownScanner::BlockKind::ListItem};
        } else if (m_pending) {
            m_pending->end = line.end;
        } else {
            m_pending = Pending{contentStart, line.end, MarkdownScanner::BlockKind::Paragraph};
        }
    }

    void closePending() {
        if (m_pending)
            scan.blocks.append({{m_pending->start, m_pending->end}, m_pending->kind});
        m_pending.reset();
    }

    MarkdownScanner::Scan scan;

private:
    const QString &m_text;
    // The matcher refers to this string rather than holding a copy, so it is declared first and
    // destroyed last.
    icu::UnicodeString m_unicode;
    std::unique_ptr<icu::RegexMatcher> m_prefix;
    bool m_fenced = false;
    std::optional<Pending> m_pending;
};

// Calls visit for each non-empty match in text order, and not at all if no matcher can be made.
// The text must live until the call returns; a temporary in the call's argument list does.
template <typename F>
void forEachMatch(const icu::RegexPattern &pattern, const icu::UnicodeString &text, F visit) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    if (U_FAILURE(status))
        return;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const qsizetype start = matcher->start(status);
        const qsizetype end = matcher->end(status);
        if (end > start)
            visit(start, end);
    }
}

// A sentence's closing punctuation is not part of the address it follows; a closing
// parenthesis is when the address opened one.
qsizetype addressEnd(QStringView text, qsizetype start, qsizetype end) {
    static const QStringView trailing = u".,;:!?'\"*_~";
    // The parentheses are counted again after each cut. "example.com/a_(b))." loses the full stop,
    // then one ")" as there is one "(" to two ")", and stops at "example.com/a_(b)", where they
    // balance.
    while (end > start) {
        const QChar last = text[end - 1];
        if (trailing.contains(last)) {
            --end;
            continue;
        }
        if (last == u')') {
            const QStringView address = text.sliced(start, end - start);
            if (address.count(u'(') < address.count(u')')) {
                --end;
                continue;
            }
        }
        break;
    }
    return end;
}

} // namespace

QList<TextRange> MarkdownScanner::addresses(const QString &text) {
    QList<TextRange> found;
    forEachMatch(addressPattern(), unicodeView(text), [&](qsizetype start, qsizetype end) {
        end = addressEnd(text, start, end);
        if (end > start)
            found.append({start, end});
    });
    return found;
}

MarkdownScanner::Scan MarkdownScanner::scan(const QString &text) {
    LineScanner lineScanner(text);
    for (const TextRange &line : lines(text))
        lineScanner.scanLine(line);
    // A text that ends inside a paragraph or list item has no later line to close it, so its last
    // block would be lost without this.
    lineScanner.closePending();
    Scan result = std::move(lineScanner.scan);
    forEachMatch(inlinePattern(), unicodeView(text), [&](qsizetype start, qsizetype end) {
        result.protectedRanges.append({start, end});
    });
    result.protectedRanges.append(addresses(text));
    return result;
}

} // namespace velmora
