#include "notes/notestyler.h"

#include "ui/typography.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora {

namespace {

using Range = NoteMarkdown::Range;
using Kind = NoteMarkdown::Style::Kind;

enum class FontKind : quint8 { Body, Title, Heading, Subheading, Code, Hidden };
enum class Ink : quint8 { Primary, Tertiary, Clear, Accent };

// The look of one character while the passes run.
struct Cell {
    FontKind font = FontKind::Body;
    Ink ink = Ink::Primary;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool chip = false;
    bool quote = false;
    bool codeBlock = false;
    bool divider = false;
    bool hidden = false;
    bool strut = false;
    qint32 link = -1;
    qint32 mark = -1;
    bool operator==(const Cell &) const = default;
};

size_t qHash(const Cell &c, size_t seed = 0) {
    const quint64 bits = quint64(c.font) | quint64(c.ink) << 4 | quint64(c.bold) << 8 | quint64(c.italic) << 9 |
                         quint64(c.strike) << 10 | quint64(c.chip) << 11 | quint64(c.quote) << 12 |
                         quint64(c.codeBlock) << 13 | quint64(c.divider) << 14 | quint64(c.hidden) << 15 |
                         quint64(c.strut) << 16 | quint64(quint32(c.link)) << 17;
    return ::qHash(bits, seed) ^ ::qHash(c.mark, seed);
}

// What a paragraph's geometry follows.
struct Paragraph {
    enum class Shape { Body, Heading, List, Quote, Divider } shape = Shape::Body;
    int level = 0;
};

qreal rounded(qreal value) {
    return roundHalfAway(value);
}

QFont hiddenFont() {
    QFont font;
    font.setPixelSize(1);
    return font;
}

// A paragraph's block state: a fenced block is open after it, and it is a fence line itself.
constexpr int kOpenAfter = 1;
constexpr int kFenceLine = 2;

int fenceState(bool openAfter, bool fenceLine) {
    return (openAfter ? kOpenAfter : 0) | (fenceLine ? kFenceLine : 0);
}

// Whether the block is a fence line: a piece of a long paragraph after its first is no line.
bool isFence(const QTextBlock &block, const QString &text) {
    return !NotePieces::continues(block, text) && NoteMarkdown::isFenceLine(text, block.position());
}

// Whether a fenced block is open after the block, from whether one is open before it. A block not
// laid out yet may hold many short paragraphs (NotePendingLayout): their fence lines count.
bool openAfter(const QTextBlock &block, const QString &text, bool openBefore) {
    if (block.isVisible() || NotePieces::continues(block, text))
        return openBefore != isFence(block, text);
    const qsizetype end = std::min<qsizetype>(block.position() + block.length() - 1, text.size());
    return openBefore != (NoteMarkdown::countFences(text, {block.position(), end - block.position()}) % 2 == 1);
}

// Whether a fenced block is open where the paragraph starts, from the states above it; a
// paragraph without a known state above has them worked out from the nearest known one.
bool openBefore(const QTextBlock &block, const QString &text) {
    QTextBlock known = block.previous();
    while (known.isValid() && known.userState() < 0)
        known = known.previous();
    bool open = known.isValid() && (known.userState() & kOpenAfter) != 0;
    for (QTextBlock b = known.isValid() ? known.next() : block.document()->begin(); b.isValid() && b != block;
         b = b.next()) {
        open = openAfter(b, text, open);
        b.setUserState(fenceState(open, b.isVisible() && isFence(b, text)));
    }
    return open;
}

// Tab stops just past a list paragraph's indent: a tab typed in a hidden marker ("-\titem")
// moves the content at most 0.8 past the indent, not to the next wide default stop. Qt measures
// the stops from where the lines start, the indent already taken off.
QList<QTextOption::Tab> markerTabs() {
    QList<QTextOption::Tab> tabs;
    for (int i = 1; i <= 16; ++i)
        tabs.append(QTextOption::Tab(0.05 * i, QTextOption::LeftTab));
    return tabs;
}

Range intersection(Range a, Range b) {
    const qsizetype start = std::max(a.location, b.location);
    const qsizetype end = std::min(a.end(), b.end());
    return end > start ? Range{start, end - start} : Range{start, 0};
}

class Pass {
public:
    // paragraph: the first block of the paragraph the range starts in, when known.
    Pass(QTextDocument *document, const QString &text, Range paragraphs, const NoteStyler::Look &look,
         QTextBlock paragraph = {})
        : m_document(document), m_text(text), m_p(paragraphs), m_look(look), m_cells(size_t(paragraphs.length)),
          m_paragraph(paragraph) {}

    // Returns whether any paragraph's look changed. Looking only, nothing is written, and only a
    // change of format or paragraph geometry counts, not one of where each format runs (which a
    // key in the paragraph, styled next, changes).
    bool run(bool lookOnly = false) {
        QList<NoteMarkdown::Span> spans;
        // The Markdown is read over each run of ordinary paragraphs; a very long paragraph is
        // shown as plain text (or code inside a fenced block), so a key in it costs one layout
        // of its piece and not a reading and a format per marker besides.
        qsizetype runStart = m_p.location;
        const auto readRun = [&](qsizetype runEnd) {
            if (runEnd > runStart)
                spans += NoteMarkdown::spans(m_text, {runStart, runEnd - runStart},
                                             openBefore(m_document->findBlock(int(runStart)), m_text));
        };
        QTextBlock first = m_paragraph.isValid()
                               ? m_paragraph
                               : NotePieces::paragraphStart(m_document->findBlock(int(m_p.location)), m_text);
        bool plain = NotePieces::isLong(first, m_text);
        for (QTextBlock b = m_document->findBlock(int(m_p.location)); b.isValid() && b.position() < m_p.end();
             b = b.next()) {
            if (!NotePieces::continues(b, m_text)) {
                first = b;
                plain = NotePieces::isLong(b, m_text);
            }
            m_firsts.insert(b.blockNumber(), first);
            if (!plain)
                continue;
            readRun(b.position());
            // A fence line is code as well, however long.
            const bool fence = isFence(first, m_text);
            if (fence || openBefore(first, m_text))
                spans.append({{b.position(), b.length() - 1}, NoteMarkdown::Style::of(Kind::CodeBlock)});
            if (fence)
                spans.append({{b.position(), b.length() - 1}, NoteMarkdown::Style::of(Kind::Fence)});
            runStart = b.position() + b.length();
        }
        readRun(m_p.end());
        for (const auto &span : spans)
            block(span);
        title();
        for (const auto &span : spans)
            inlineStyle(span);
        for (const auto &span : spans)
            marker(span);
        return lookOnly ? looksOtherwise() : write();
    }

private:
    template <typename F>
    void over(Range range, F &&f) {
        const qsizetype start = std::max(range.location, m_p.location);
        const qsizetype end = std::min(range.end(), m_p.end());
        for (qsizetype i = start; i < end; ++i)
            f(m_cells[size_t(i - m_p.location)]);
    }

    Paragraph &paragraphOf(qsizetype position) {
        return m_paragraphs[m_document->findBlock(int(position)).blockNumber()];
    }

    void block(const NoteMarkdown::Span &span) {
        switch (span.style.kind) {
        case Kind::Heading: {
            const int level = span.style.level;
            const FontKind font = level == 1 ? FontKind::Title : level == 2 ? FontKind::Heading : FontKind::Subheading;
            over(span.range, [&](Cell &c) { c.font = font; });
            if (span.range.location != 0)
                paragraphOf(span.range.location) = {Paragraph::Shape::Heading, level};
            break;
        }
        case Kind::ListMarker:
            paragraphOf(span.range.location) = {Paragraph::Shape::List, span.style.marker.level};
            break;
        case Kind::CodeBlock:
            over(span.range, [](Cell &c) {
                c.font = FontKind::Code;
                c.codeBlock = true;
            });
            break;
        case Kind::Quote:
            paragraphOf(span.range.location) = {Paragraph::Shape::Quote, 0};
            over(lineOf(span.range.location), [](Cell &c) { c.quote = true; });
            break;
        case Kind::Divider:
            paragraphOf(span.range.location) = {Paragraph::Shape::Divider, 0};
            over(lineOf(span.range.location), [](Cell &c) { c.divider = true; });
            break;
        default: break;
        }
    }

    Range lineOf(qsizetype position) const {
        const QTextBlock b = m_document->findBlock(int(position));
        return {b.position(), b.length()};
    }

    // The first paragraph is the title, unless it is too long to be one.
    void title() {
        if (!m_titled)
            return;
        for (QTextBlock b = m_document->findBlock(int(m_p.location)); b.isValid() && b.position() < m_p.end();
             b = b.next()) {
            if (m_firsts.value(b.blockNumber()).position() != 0)
                break;
            over({b.position(), b.length()}, [](Cell &c) { c.font = FontKind::Title; });
        }
    }

    void inlineStyle(const NoteMarkdown::Span &span) {
        switch (span.style.kind) {
        case Kind::Link: {
            const qint32 index = qint32(m_links.size());
            m_links.append(span.style.url);
            over(span.range, [&](Cell &c) {
                c.link = index;
                c.ink = Ink::Accent;
            });
            break;
        }
        case Kind::Bold: over(span.range, [](Cell &c) { c.bold = true; }); break;
        case Kind::Italic:
            // Italic stands in for the slant of Han and kana as well: the font has no other.
            over(span.range, [](Cell &c) { c.italic = true; });
            break;
        case Kind::Strikethrough: over(span.range, [](Cell &c) { c.strike = true; }); break;
        case Kind::Code:
            over(span.range, [](Cell &c) {
                c.font = FontKind::Code;
                c.chip = true;
            });
            break;
        case Kind::Done: over(span.range, [](Cell &c) { c.ink = Ink::Tertiary; }); break;
        default: break;
        }
    }

    static void hide(Cell &c) {
        c.font = FontKind::Hidden;
        c.ink = Ink::Clear;
        c.hidden = true;
    }

    // A hidden marker that still holds its line up to the body text's height: an item, quote or
    // divider with nothing else on its line would otherwise shrink to the tiny hidden font, and
    // its mark would be painted above the paragraph, outside what a key repaints.
    static void hideAsStrut(Cell &c) {
        hide(c);
        c.strut = true;
    }

    void marker(const NoteMarkdown::Span &span) {
        switch (span.style.kind) {
        case Kind::ListMarker: {
            const qint32 index = qint32(m_marks.size());
            m_marks.append(NoteListMark{span.style.marker, fontFor(Typography::Reading, m_look.size),
                                        NoteStyler::gutter(m_look.size)});
            over(span.range, [&](Cell &c) {
                hideAsStrut(c);
                c.mark = index;
            });
            break;
        }
        case Kind::Quote: {
            qsizetype length = 1;
            if (span.range.length >= 2) {
                const QChar second = m_text.at(span.range.location + 1);
                if (second == u' ' || second == u'\t')
                    length = 2;
            }
            over({span.range.location, length}, hideAsStrut);
            break;
        }
        case Kind::Divider: over(span.range, hideAsStrut); break;
        case Kind::Syntax:
            if (m_look.revealed && intersection(span.range, *m_look.revealed).length > 0) {
                // Shown dimmed in the font it has; a marker hidden for good stays hidden.
                over(span.range, [](Cell &c) {
                    if (!c.hidden)
                        c.ink = Ink::Tertiary;
                });
            } else {
                over(span.range, hide);
            }
            break;
        case Kind::Fence: over(span.range, [](Cell &c) { c.ink = Ink::Tertiary; }); break;
        default: break;
        }
    }

    QTextCharFormat format(const Cell &c) {
        auto found = m_formats.constFind(c);
        if (found != m_formats.constEnd())
            return *found;
        QTextCharFormat f;
        QFont font;
        switch (c.font) {
        case FontKind::Body: font = fontFor(Typography::Reading, m_look.size); break;
        case FontKind::Title: font = fontFor(Typography::NoteTitle, m_look.size); break;
        case FontKind::Heading: font = fontFor(Typography::NoteHeading, m_look.size); break;
        case FontKind::Subheading: font = fontFor(Typography::NoteSubheading, m_look.size); break;
        case FontKind::Code: font = fontFor(Typography::Code, m_look.size); break;
        case FontKind::Hidden: font = c.strut ? fontFor(Typography::Reading, m_look.size) : hiddenFont(); break;
        }
        if (c.font != FontKind::Hidden) {
            if (c.bold)
                font.setWeight(QFont::Bold);
            if (c.italic)
                font.setItalic(true);
        }
        f.setFont(font);
        if (c.font == FontKind::Hidden) {
            // Next to no advance either, so a long hidden address leaves no gap.
            f.setFontLetterSpacingType(QFont::PercentageSpacing);
            f.setFontLetterSpacing(1);
        }
        switch (c.ink) {
        case Ink::Primary: f.setForeground(m_look.primary); break;
        case Ink::Tertiary: f.setForeground(m_look.tertiary); break;
        case Ink::Clear: f.setForeground(QColor(Qt::transparent)); break;
        case Ink::Accent: f.setForeground(m_look.accent); break;
        }
        if (c.strike)
            f.setFontStrikeOut(true);
        if (c.chip)
            f.setBackground(m_look.chip);
        if (c.link >= 0) {
            f.setAnchor(true);
            f.setAnchorHref(m_links.at(c.link).toString());
        }
        if (c.quote)
            f.setProperty(NoteStyler::Quote, true);
        if (c.codeBlock)
            f.setProperty(NoteStyler::CodeBlock, true);
        if (c.divider)
            f.setProperty(NoteStyler::Divider, true);
        if (c.hidden)
            f.setProperty(NoteStyler::Hidden, true);
        if (c.mark >= 0)
            f.setProperty(NoteStyler::ListMarker, QVariant::fromValue(m_marks.at(c.mark)));
        m_formats.insert(c, f);
        return f;
    }

    QTextBlockFormat geometry(const QTextBlock &block, const Paragraph &paragraph) const {
        const TextSize size = m_look.size;
        const qreal reading = pointSize(Typography::Reading, size);
        QTextBlockFormat f;
        const QTextBlock first = m_firsts.value(block.blockNumber(), block);
        const bool isTitle = first.position() == 0 && m_titled;
        // The pieces of a long paragraph run in the direction of its start, as the whole would.
        if (first != block)
            f.setLayoutDirection(first.textDirection());
        qreal spacing = rounded(0.3 * reading);
        switch (paragraph.shape) {
        case Paragraph::Shape::Body: break;
        case Paragraph::Shape::Heading: {
            const Typography style = paragraph.level == 1   ? Typography::NoteTitle
                                     : paragraph.level == 2 ? Typography::NoteHeading
                                                            : Typography::NoteSubheading;
            spacing = rounded((paragraph.level == 1 ? 0.2 : 0.15) * pointSize(style, size));
            f.setTopMargin(12);
            break;
        }
        case Paragraph::Shape::List:
            f.setLeftMargin(NoteStyler::gutter(size) * (std::min(paragraph.level, 8) + 1));
            f.setBottomMargin(4);
            f.setTabPositions(markerTabs());
            break;
        case Paragraph::Shape::Quote:
            f.setLeftMargin(20);
            f.setTabPositions(markerTabs());
            break;
        case Paragraph::Shape::Divider: f.setTabPositions(markerTabs()); break;
        }
        if (isTitle && paragraph.shape == Paragraph::Shape::Body)
            spacing = rounded(0.2 * pointSize(Typography::NoteTitle, size));
        if (isTitle)
            f.setRightMargin(m_look.titleInset);
        f.setLineHeight(spacing, QTextBlockFormat::LineDistanceHeight);
        return f;
    }

    bool looksOtherwise() {
        for (QTextBlock b = m_document->findBlock(int(m_p.location)); b.isValid() && b.position() < m_p.end();
             b = b.next()) {
            if (b.blockFormat() != geometry(b, m_paragraphs.value(b.blockNumber())))
                return true;
            const QList<QTextLayout::FormatRange> ranges = b.layout()->formats();
            const qsizetype start = b.position();
            const qsizetype end = std::min<qsizetype>(start + b.length() - 1, m_p.end());
            qsizetype runs = 0;
            for (qsizetype i = start; i < end; ++i) {
                if (i > start && m_cells[size_t(i - m_p.location)] == m_cells[size_t(i - 1 - m_p.location)])
                    continue;
                if (runs >= ranges.size() || ranges.at(runs).format != format(m_cells[size_t(i - m_p.location)]))
                    return true;
                ++runs;
            }
            if (runs != ranges.size())
                return true;
        }
        return false;
    }

    bool write() {
        // The changes go in one edit, laid out once when it ends; a pass that changes nothing
        // opens none, so it lays out nothing (not even a change waiting to be laid out).
        QTextCursor cursor(m_document);
        bool editing = false;
        const auto edit = [&] {
            if (!editing)
                cursor.beginEditBlock();
            editing = true;
        };
        // Only paragraphs whose look changed are laid out again: typing restyles the title pair
        // as well, and its look rarely changes.
        qsizetype changedFrom = -1;
        qsizetype changedTo = -1;
        for (QTextBlock b = m_document->findBlock(int(m_p.location)); b.isValid() && b.position() < m_p.end();
             b = b.next()) {
            bool changed = false;
            bool reflows = false;
            const QTextBlockFormat wanted = geometry(b, m_paragraphs.value(b.blockNumber()));
            if (b.blockFormat() != wanted) {
                edit();
                QTextCursor at(b);
                at.setBlockFormat(wanted);
                changed = true;
                reflows = true;
            }
            QList<QTextLayout::FormatRange> ranges;
            const qsizetype start = b.position();
            const qsizetype end = std::min<qsizetype>(start + b.length() - 1, m_p.end());
            qsizetype runStart = start;
            for (qsizetype i = start + 1; i <= end; ++i) {
                if (i < end && m_cells[size_t(i - m_p.location)] == m_cells[size_t(runStart - m_p.location)])
                    continue;
                if (i > runStart)
                    ranges.append(
                        {int(runStart - start), int(i - runStart), format(m_cells[size_t(runStart - m_p.location)])});
                runStart = i;
            }
            // Qt lays a paragraph out from its characters again for every caret it draws and every
            // position it looks up, unless it keeps what it made: a long one keeps it.
            b.layout()->setCacheEnabled(b.length() > NoteStyler::kKeptLayout || NotePieces::inPieces(b, m_text));
            if (b.layout()->formats() != ranges) {
                edit();
                reflows = reflows || !sameFonts(b.layout()->formats(), ranges);
                b.layout()->setFormats(ranges);
                changed = true;
            }
            if (changed) {
                if (changedFrom < 0)
                    changedFrom = start;
                changedTo = start + b.length();
            }
            if (reflows && NotePieces::inPieces(b, m_text)) {
                const qsizetype from = m_reflowed.length > 0 ? m_reflowed.location : start;
                m_reflowed = {from, start + b.length() - 1 - from};
            }
        }
        if (changedFrom >= 0) {
            const qsizetype to = std::min<qsizetype>(changedTo, m_document->characterCount());
            m_document->markContentsDirty(int(changedFrom), int(to - changedFrom));
        }
        if (editing)
            cursor.endEditBlock();
        return changedFrom >= 0;
    }

public:
    // The pieces of long paragraphs whose lines may break elsewhere now.
    Range m_reflowed;

private:
    // Whether two paragraphs' formats set the same fonts over the same characters: a change of
    // colour alone breaks no line elsewhere.
    static bool sameFonts(const QList<QTextLayout::FormatRange> &a, const QList<QTextLayout::FormatRange> &b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a.at(i).start != b.at(i).start || a.at(i).length != b.at(i).length ||
                a.at(i).format.font() != b.at(i).format.font())
                return false;
        return true;
    }

    QTextDocument *m_document;
    const QString &m_text;
    Range m_p;
    const NoteStyler::Look &m_look;
    std::vector<Cell> m_cells;
    QHash<int, Paragraph> m_paragraphs;
    QHash<int, QTextBlock> m_firsts; // the first block of each block's paragraph
    QTextBlock m_paragraph;
    bool m_titled = NoteStyler::hasTitle(m_text);
    QList<QUrl> m_links;
    QList<NoteListMark> m_marks;
    QHash<Cell, QTextCharFormat> m_formats;
};

} // namespace

QFont NoteStyler::bodyFont(TextSize size) {
    return fontFor(Typography::Reading, size);
}

bool NoteStyler::hasTitle(const QString &text) {
    // Read no further than a title reaches: the note may be megabytes of one paragraph.
    return text.size() <= kLongestTitle || QStringView(text).first(kLongestTitle + 1).contains(u'\n');
}

qreal NoteStyler::gutter(TextSize size) {
    return roundHalfAway(1.6 * pointSize(Typography::Reading, size));
}

namespace {

// What of the range is laid out: the range without the pending blocks, in one or two parts.
QList<Range> shownParts(Range range, const std::optional<Range> &pending) {
    if (!pending || pending->length <= 0)
        return {range};
    QList<Range> parts;
    if (range.location < pending->location)
        parts.append({range.location, std::min(range.end(), pending->location) - range.location});
    if (range.end() > pending->end() || (range.length == 0 && range.location >= pending->end())) {
        const qsizetype from = std::max(range.location, pending->end());
        parts.append({from, range.end() - from});
    }
    return parts;
}

} // namespace

Range NoteStyler::style(QTextDocument *document, const QString &text, Range range, const Look &look) {
    if (!document)
        return {};
    const qsizetype length = text.size();
    Range reflowed;
    const auto pass = [&](Range p, QTextBlock paragraph = {}, bool lookOnly = false) {
        Pass styling(document, text, p, look, paragraph);
        const bool changed = styling.run(lookOnly);
        if (styling.m_reflowed.length > 0) {
            const qsizetype at = reflowed.length > 0 ? std::min(reflowed.location, styling.m_reflowed.location)
                                                     : styling.m_reflowed.location;
            reflowed = {at, std::max(reflowed.end(), styling.m_reflowed.end()) - at};
        }
        return changed;
    };
    const auto pending = [&](const QTextBlock &block) {
        return look.pending && block.position() >= look.pending->location && block.position() < look.pending->end();
    };
    const qsizetype clampedFrom = std::clamp<qsizetype>(range.location, 0, length);
    const qsizetype clampedTo = std::clamp<qsizetype>(range.end(), clampedFrom, length);
    for (const Range &part : shownParts({clampedFrom, clampedTo - clampedFrom}, look.pending)) {
        const qsizetype from = part.location;
        const qsizetype to = part.end();
        const QTextBlock first = document->findBlock(int(from));
        const QTextBlock last = document->findBlock(int(std::max(from, to - (to > from ? 1 : 0))));
        if (!first.isValid() || !last.isValid())
            continue;
        const qsizetype start = first.position();
        const qsizetype end = std::min<qsizetype>(last.position() + last.length(), length);
        pass({start, end - start});
        // The pieces of a long paragraph left out look like those styled unless the look of the
        // whole changed (its direction turned): its first and last piece tell. Pieces not laid out
        // yet are styled when they are.
        QTextBlock checked; // the last block of the paragraph checked before
        for (const QTextBlock &edge : {first, last}) {
            if (!NotePieces::inPieces(edge, text) || (checked.isValid() && edge.position() <= checked.position()))
                continue;
            const QTextBlock head = NotePieces::paragraphStart(edge, text);
            const QTextBlock tail = NotePieces::paragraphEnd(edge, text);
            checked = tail;
            bool stale = false;
            for (const QTextBlock &sample : {head, tail})
                if (!stale && !pending(sample) && (sample.position() < start || sample.position() >= end))
                    stale = pass({sample.position(), std::max(sample.length() - 1, 1)}, head, true);
            if (!stale)
                continue;
            const qsizetype whole = std::min<qsizetype>(tail.position() + tail.length(), length) - head.position();
            for (const Range &shown : shownParts({head.position(), whole}, look.pending))
                pass(shown, head);
        }
    }
    return reflowed;
}

Range NoteStyler::trackFences(QTextDocument *document, const QString &text, Range range) {
    if (!document)
        return {};
    QTextBlock b = document->findBlock(int(std::clamp<qsizetype>(range.location, 0, text.size())));
    if (!b.isValid())
        return {};
    bool open = openBefore(b, text);
    qsizetype changedFrom = -1;
    qsizetype changedTo = -1;
    for (; b.isValid(); b = b.next()) {
        open = openAfter(b, text, open);
        const int state = fenceState(open, b.isVisible() && isFence(b, text));
        if (b.position() >= range.end() && b.position() > range.location) {
            // Below the range a paragraph whose state stands leaves everything under it as it was.
            if (b.userState() == state)
                break;
            if (changedFrom < 0)
                changedFrom = b.position();
            changedTo = std::min<qsizetype>(b.position() + b.length(), text.size());
        }
        b.setUserState(state);
    }
    if (changedFrom < 0)
        return {range.end(), 0};
    return {changedFrom, changedTo - changedFrom};
}

std::optional<NoteMarkdown::Range> NoteStyler::hiddenRunAt(const QTextDocument *document, qsizetype position) {
    const QTextBlock block = document->findBlock(int(position));
    if (!block.isValid() || !block.layout())
        return std::nullopt;
    const int offset = int(position - block.position());
    const QList<QTextLayout::FormatRange> ranges = block.layout()->formats();
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        const auto &r = ranges.at(i);
        if (offset < r.start || offset >= r.start + r.length)
            continue;
        if (!r.format.boolProperty(Hidden))
            return std::nullopt;
        int start = r.start;
        int end = r.start + r.length;
        for (qsizetype j = i - 1;
             j >= 0 && ranges.at(j).format.boolProperty(Hidden) && ranges.at(j).start + ranges.at(j).length == start;
             --j)
            start = ranges.at(j).start;
        for (qsizetype j = i + 1;
             j < ranges.size() && ranges.at(j).format.boolProperty(Hidden) && ranges.at(j).start == end; ++j)
            end = ranges.at(j).start + ranges.at(j).length;
        return NoteMarkdown::Range{block.position() + start, end - start};
    }
    return std::nullopt;
}

std::optional<NoteStyler::BlockMark> NoteStyler::listMark(const QTextBlock &block) {
    if (!block.isValid() || !block.layout())
        return std::nullopt;
    for (const auto &r : block.layout()->formats()) {
        const QVariant value = r.format.property(ListMarker);
        if (value.canConvert<NoteListMark>() && value.metaType() == QMetaType::fromType<NoteListMark>())
            return BlockMark{value.value<NoteListMark>(), {r.start, r.length}};
    }
    return std::nullopt;
}

bool NoteStyler::startsWith(const QTextBlock &block, Property property) {
    if (!block.isValid() || !block.layout() || block.length() <= 1)
        return false;
    for (const auto &r : block.layout()->formats()) {
        if (r.start == 0 && r.length > 0)
            return r.format.boolProperty(property);
    }
    return false;
}

} // namespace velmora
