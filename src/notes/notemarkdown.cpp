/*
 * Turns a stretch of note text into a flat list of styled ranges by running regular expressions
 * over it in a fixed order. Parser::parse() first finds the fenced code blocks, then applies the
 * block rules and after them the inline rules to the text in between. The rules share m_claimed,
 * one flag per UTF-16 unit of the stretch: a rule claims what it has settled, and later rules skip
 * matches that start there, so the order of the calls decides which rule wins. Spans may overlap,
 * since not every rule claims its match.
 */
#include "notes/notemarkdown.h"

#include "text/characters.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace velmora {

namespace {

using Span = NoteMarkdown::Span;
using Style = NoteMarkdown::Style;
using Range = NoteMarkdown::Range;

// Each pattern is compiled once, multiline, and kept for the life of the program.
const icu::RegexPattern &compiled(const char16_t *source) {
    // The pattern is never deleted, because the static references made by the macro below keep
    // pointing to it. The sources are constants, so a failed compile is a programming mistake;
    // Q_ASSERT is normally compiled out of release builds, so try a changed pattern in a debug
    // build.
    UErrorCode status = U_ZERO_ERROR;
    auto *pattern = icu::RegexPattern::compile(icu::UnicodeString(source), UREGEX_MULTILINE, status);
    Q_ASSERT(U_SUCCESS(status) && pattern);
    return *pattern;
}

// The function-local static delays compiling to the first use, and C++ makes that initialisation
// happen once even with several threads.
#define VELMORA_PATTERN(name, source)                                                                                  \
    const icu::RegexPattern &name() {                                                                                  \
        static const icu::RegexPattern &pattern = compiled(source);                                                    \
        return pattern;                                                                                                \
    }

// The parse functions address groups by number, so a capturing group added in front of others
// means changing them too. In the list pattern 1 is the indent, 2 the marker, 3 the character
// between the brackets and 4 the text.
VELMORA_PATTERN(fencePattern, u"^ {0,3}(?:```|~~~)")
VELMORA_PATTERN(headingPattern, u"^(#{1,6}[ \\t]+)\\S[^\\n]*")
VELMORA_PATTERN(quotePattern, u"^(>[ \\t]?)[^\\n]*")
VELMORA_PATTERN(dividerPattern, u"^ {0,3}([-*_])(?:[ \\t]*\\1){2,}[ \\t]*$")
VELMORA_PATTERN(listItemPattern, u"^([ \\t]*)([-*+]|\\d{1,9}[.)])[ \\t]+(?:\\[([ xX])\\](?=[ \\t]|$)[ \\t]*)?([^\\n]*)")
VELMORA_PATTERN(inlineCodePattern, u"`[^`\\n]+`")
VELMORA_PATTERN(linkPattern, u"\\[([^\\]\\n]+)\\]\\(([^()\\s]+)\\)")
VELMORA_PATTERN(bareAddressPattern,
                u"(?<![A-Za-z0-9])https?://[A-Za-z0-9\\-._~:/?#@!$&'*+,;=%]*[A-Za-z0-9\\-_~/#@$&*+=%]")
VELMORA_PATTERN(boldPattern, u"\\*\\*(?=\\S)[^\\n]+?(?<=\\S)\\*\\*|(?<![\\w_])__(?=\\S)[^\\n]+?(?<=\\S)__(?![\\w_])")
VELMORA_PATTERN(italicPattern,
                u"(?<![*\\\\])\\*(?![\\s*])[^\\n]*?(?<![\\s*\\\\])\\*(?!\\*)|(?<![\\w_])_(?![\\s_])[^\\n]*?("
                u"?<![\\s_])_(?![\\w_])")
VELMORA_PATTERN(strikethroughPattern, u"~~(?=\\S)[^\\n]+?(?<=\\S)~~")

#undef VELMORA_PATTERN

// One group of a match: its range, or none when the group did not take part.
struct Group {
    // ICU also reports -1 for a group that took no part in the match, which is what present()
    // relies on.
    qsizetype start = -1;
    qsizetype end = -1;
    bool present() const { return start >= 0; }
    Range range() const { return {start, end - start}; }
};

struct Match {
    std::vector<Group> groups; // 0: the whole match
    const Group &operator[](size_t i) const { return groups.at(i); }
};

// Every match of the pattern inside the ranges, in text order (the ranges are in text order).
std::vector<Match> matches(const icu::RegexPattern &pattern, const icu::UnicodeString &text,
                           const std::vector<Range> &ranges) {
    std::vector<Match> out;
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to the text without copying it, so the string has to outlive the matcher.
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    if (U_FAILURE(status))
        return out;
    const int32_t groups = matcher->groupCount();
    for (const Range &range : ranges) {
        // Setting a region also resets the matcher to its start. By default ICU lets ^ and $ match
        // at the region's edges, so a range beginning in the middle of a line could yield a false
        // heading or fence there.
        matcher->region(int32_t(range.location), int32_t(range.end()), status);
        // An ICU error ends the search, and the matches found up to then are still returned.
        while (U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status)) {
            Match match;
            match.groups.reserve(size_t(groups) + 1);
            for (int32_t g = 0; g <= groups; ++g)
                match.groups.push_back({matcher->start(g, status), matcher->end(g, status)});
            out.push_back(std::move(match));
        }
    }
    return out;
}

std::vector<Match> matches(const icu::RegexPattern &pattern, const icu::UnicodeString &text, Range range) {
    return matches(pattern, text, std::vector<Range>{range});
}

// Line terminators as the platform's line range knows them.
bool isLineTerminator(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

class Parser {
public:
    // The ICU string is a read-only alias of the QString's buffer, not a copy, and m_text is a
    // reference. The text must therefore stay alive and unchanged as long as the parser.
    Parser(const QString &text, Range range, bool openFence)
        : m_text(text), m_icu(false, reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size())),
          m_range(range), m_openFence(openFence), m_claimed(size_t(range.length), false) {}

    // Dividers come before list items because "- - -" fits both patterns. Code comes before links,
    // so a link between backticks stays code, and links come before bare addresses, so a link's
    // target is not styled a second time.
    QList<Span> parse() {
        parseFences();
        findOpenStretches();
        parseHeadings();
        parseQuotes();
        parseDividers();
        for (const Match &m : openMatches(listItemPattern()))
            if (!claimed(m[0].start))
                parseListItem(m);
        parseInlineCode();
        parseLinks();
        parseBareAddresses();
        parseDelimited(boldPattern(), Style::Kind::Bold, 2);
        parseDelimited(italicPattern(), Style::Kind::Italic, 1);
        parseDelimited(strikethroughPattern(), Style::Kind::Strikethrough, 2);
        return m_spans;
    }

private:
    // Only the stretch is read, so only its characters can be claimed.
    bool claimed(qsizetype offset) const {
        const qsizetype i = offset - m_range.location;
        return i >= 0 && i < qsizetype(m_claimed.size()) && m_claimed[size_t(i)];
    }
    // The range is clipped because lineRange() reads up to the line's terminator, which can lie
    // beyond the stretch; unclipped, the write would leave the vector.
    void claim(Range range) {
        const qsizetype from = std::max(range.location, m_range.location);
        const qsizetype to = std::min(range.end(), m_range.end());
        for (qsizetype i = from; i < to; ++i)
            m_claimed[size_t(i - m_range.location)] = true;
    }
    void append(Range range, Style style) { m_spans.append({range, std::move(style)}); }

    // The line from its start through its terminator.
    Range lineRange(qsizetype start) const {
        qsizetype end = start;
        while (end < m_text.size() && !isLineTerminator(m_text.at(end).unicode()))
            ++end;
        if (end < m_text.size()) {
            // A carriage return followed by a line feed is one terminator: the line starting at 0
            // in "ab\r\ncd" has length 4.
            if (m_text.at(end) == u'\r' && end + 1 < m_text.size() && m_text.at(end + 1) == u'\n')
                ++end;
            ++end;
        }
        return {start, end - start};
    }

    // A heading or quote ends at the first line break, whatever the pattern's [^\n] let in.
    Range cutAtLineBreak(Range range) const {
        for (qsizetype i = range.location; i < range.end(); ++i)
            if (isLineBreak(m_text.at(i).unicode()))
                return {range.location, i - range.location};
        return range;
    }

    void parseFences() {
        // Fence lines simply alternate between opening and closing, and a "~~~" line also closes a
        // block opened by backticks. If a block is already open above the stretch, it is taken to
        // begin at the stretch's first character.
        bool inside = m_openFence;
        qsizetype open = inside ? m_range.location : 0;
        for (const Match &m : matches(fencePattern(), m_icu, m_range)) {
            const Range line = lineRange(m[0].start);
            append(line, Style::of(Style::Kind::Fence));
            if (inside) {
                // The block includes both of its fence lines, so those carry a Fence span and lie
                // under the CodeBlock span as well.
                const Range block{open, line.end() - open};
                append(block, Style::of(Style::Kind::CodeBlock));
                claim(block);
                m_codeBlocks.push_back(block);
                inside = false;
            } else {
                open = line.location;
                inside = true;
            }
        }
        // A block without a closing fence runs to the end of the stretch.
        if (inside) {
            const Range block{open, m_range.end() - open};
            append(block, Style::of(Style::Kind::CodeBlock));
            claim(block);
            m_codeBlocks.push_back(block);
        }
    }

    // The whole lines outside fenced blocks: the only place the other rules can match, so a
    // long code block is not read by every one of them.
    void findOpenStretches() {
        // For a stretch from 0 to 100 with a block from 20 to 50, this yields 0 to 20 and 50 to
        // 100. A block that reaches the end leaves no last piece.
        qsizetype at = m_range.location;
        for (const Range &block : m_codeBlocks) {
            if (block.location > at)
                m_open.push_back({at, block.location - at});
            at = std::max(at, block.end());
        }
        if (m_range.end() > at)
            m_open.push_back({at, m_range.end() - at});
    }

    std::vector<Match> openMatches(const icu::RegexPattern &pattern) const { return matches(pattern, m_icu, m_open); }

    void parseHeadings() {
        for (const Match &m : openMatches(headingPattern())) {
            if (claimed(m[0].start))
                continue;
            // Group 1 also holds the blanks after the marks, so only the "#" characters are
            // counted: "## Plan" has level 2 and a three-character Syntax span. Nothing is
            // claimed, which leaves the heading's text open to the inline rules.
            qsizetype marks = 0;
            while (m[1].start + marks < m[1].end && m_text.at(m[1].start + marks) == u'#')
                ++marks;
            append(cutAtLineBreak(m[0].range()), Style::heading(int(std::min<qsizetype>(marks, 6))));
            append(m[1].range(), Style::of(Style::Kind::Syntax));
        }
    }

    void parseQuotes() {
        for (const Match &m : openMatches(quotePattern())) {
            if (claimed(m[0].start))
                continue;
            // Like a heading, a quote is not claimed, so bold text or links inside it still get
            // their spans.
            append(cutAtLineBreak(m[0].range()), Style::of(Style::Kind::Quote));
            append(m[1].range(), Style::of(Style::Kind::Syntax));
        }
    }

    void parseDividers() {
        for (const Match &m : openMatches(dividerPattern())) {
            if (claimed(m[0].start))
                continue;
            append(m[0].range(), Style::of(Style::Kind::Divider));
            // The claim covers the whole divider, which keeps the list rule and the inline rules
            // from reading its marks as their own.
            claim(m[0].range());
        }
    }

    void parseListItem(const Match &m) {
        // A tab counts as two columns and a space as one, and two columns make a level: a tab and
        // two spaces give level 2, three spaces give level 1.
        qsizetype width = 0;
        for (qsizetype i = m[1].start; i < m[1].end; ++i)
            width += m_text.at(i) == u'\t' ? 2 : 1;
        NoteMarkdown::ListMarker marker;
        marker.level = int(width / 2);
        // The checkbox is tested first, so "1. [x] milk" becomes a checkbox item and its number is
        // not stored.
        if (m[3].present()) {
            marker.kind = NoteMarkdown::ListMarker::Kind::Checkbox;
            marker.checked = m_text.at(m[3].start) != u' ';
        } else if (m_text.at(m[2].start).isDigit()) {
            marker.kind = NoteMarkdown::ListMarker::Kind::Number;
            marker.number = m_text.mid(m[2].start, m[2].end - m[2].start);
        }
        // The marker's range runs from the indent to the first character of the text, including
        // any checkbox and the blanks around it. Only this part is claimed, so the inline rules
        // still apply to the text.
        const Range markerRange{m[0].start, m[4].start - m[0].start};
        append(markerRange, Style::listMarker(marker));
        // A checked item without text gets no Done span, as its range would be empty.
        if (marker.kind == NoteMarkdown::ListMarker::Kind::Checkbox && marker.checked && m[4].end > m[4].start)
            append(m[4].range(), Style::of(Style::Kind::Done));
        claim(markerRange);
    }

    void parseInlineCode() {
        for (const Match &m : openMatches(inlineCodePattern())) {
            if (claimed(m[0].start))
                continue;
            append(m[0].range(), Style::of(Style::Kind::Code));
            append({m[0].start, 1}, Style::of(Style::Kind::Syntax));
            append({m[0].end - 1, 1}, Style::of(Style::Kind::Syntax));
            // Claiming the backticks and all between them keeps later rules from starting a link
            // or emphasis inside the code.
            claim(m[0].range());
        }
    }

    static std::optional<QUrl> url(const QString &text) {
        // Strict mode makes QUrl reject malformed input instead of repairing it; the callers then
        // leave the text without a link.
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid())
            return std::nullopt;
        return url;
    }

    void parseLinks() {
        for (const Match &m : openMatches(linkPattern())) {
            if (claimed(m[0].start))
                continue;
            const std::optional<QUrl> target = url(m_text.mid(m[2].start, m[2].end - m[2].start));
            if (!target)
                continue;
            const QString scheme = target->scheme().toLower();
            // Other schemes are left as plain text, and so is a relative target, whose scheme is
            // empty.
            if (scheme != u"http" && scheme != u"https" && scheme != u"mailto")
                continue;
            append(m[1].range(), Style::link(*target));
            append({m[0].start, 1}, Style::of(Style::Kind::Syntax));
            // The tail is everything from the closing bracket on, that is "](target)". It is
            // claimed so that the address in it is not matched again, while the label stays free
            // for bold or italic.
            const Range tail{m[1].end, m[0].end - m[1].end};
            append(tail, Style::of(Style::Kind::Syntax));
            claim(tail);
        }
    }

    void parseBareAddresses() {
        for (const Match &m : openMatches(bareAddressPattern())) {
            if (claimed(m[0].start))
                continue;
            const std::optional<QUrl> address = url(m_text.mid(m[0].start, m[0].end - m[0].start));
            if (!address)
                continue;
            append(m[0].range(), Style::link(*address));
            // Without the claim, a path containing "/_a_/" would also be styled as italic.
            claim(m[0].range());
        }
    }

    // The number n is the length of the delimiter on each side: "**hi**" gets a Bold span of 6
    // characters and Syntax spans of 2 at offsets 0 and 4.
    void parseDelimited(const icu::RegexPattern &pattern, Style::Kind kind, qsizetype n) {
        for (const Match &m : openMatches(pattern)) {
            // Both ends are checked because a match can begin in plain text and end inside inline
            // code. The match is not claimed, so styles can nest, as in "~~**a**~~".
            if (claimed(m[0].start) || claimed(m[0].end - 1))
                continue;
            append(m[0].range(), Style::of(kind));
            append({m[0].start, n}, Style::of(Style::Kind::Syntax));
            append({m[0].end - n, n}, Style::of(Style::Kind::Syntax));
        }
    }

    const QString &m_text;
    const icu::UnicodeString m_icu;
    Range m_range;
    bool m_openFence;
    std::vector<bool> m_claimed;
    std::vector<Range> m_codeBlocks; // in text order
    std::vector<Range> m_open;
    QList<Span> m_spans;
};

} // namespace

QList<NoteMarkdown::Span> NoteMarkdown::spans(const QString &text, Range range) {
    // An odd number of fence lines above the stretch means that a block is still open. This reads
    // all the text from the beginning, a cost that the overload with openFence avoids.
    return spans(text, range, countFences(text, {0, range.location}) % 2 == 1);
}

QList<NoteMarkdown::Span> NoteMarkdown::spans(const QString &text, Range range, bool openFence) {
    return Parser(text, range, openFence).parse();
}

bool NoteMarkdown::isFenceLine(const QString &text, qsizetype lineStart) {
    // As the fence pattern reads a line: up to three spaces, then three backticks or tildes.
    qsizetype i = lineStart;
    const qsizetype end = text.size();
    while (i < end && i - lineStart < 3 && text.at(i) == u' ')
        ++i;
    // Three characters must remain, or the reads at i + 1 and i + 2 would pass the end of the
    // text.
    if (end - i < 3)
        return false;
    const QChar mark = text.at(i);
    return (mark == u'`' || mark == u'~') && text.at(i + 1) == mark && text.at(i + 2) == mark;
}

qsizetype NoteMarkdown::countFences(const QString &text, Range range) {
    // This too is an alias of the QString's buffer, so counting does not copy the note.
    const icu::UnicodeString view(false, reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
    return qsizetype(matches(fencePattern(), view, range).size());
}

} // namespace velmora
