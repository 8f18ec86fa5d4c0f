/*
 * Turns a request about note text into a NoteEdit: the range to replace, its replacement and the
 * selection afterwards. Nothing here changes the text or keeps state between calls; the caller
 * applies the result. Restyling parses the selected lines into indent, marker, content and ending,
 * settles one target style for them, and writes them back while a table maps old offsets to new
 * ones. Emphasis, dividers and links work on the raw characters at the selection instead.
 */
#include "notes/noteblockformatting.h"

#include "text/characters.h"

#include <QRegularExpression>
#include <QUrl>

namespace velmora {

namespace {

using Block = NoteBlockFormatting::Block;
using Range = NoteMarkdown::Range;

// Groups: 1 the indentation, 2 the hashes, 3 a list number, 4 a checkbox. The whole marker is
// optional, so a plain line matches too, with its indentation alone. Hashes, bullets and numbers
// need a blank after them, so "#tag" stays body text; ">" doesn't.
const QRegularExpression &blockMarkerPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([ \t]*)(?:(#{1,6})[ \t]+|>[ \t]?|(?:[-*+]|(\d{1,9})[.)])[ \t]+(\[[ xX]\](?:[ \t]+|$))?)?)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression &linkPattern() {
    static const QRegularExpression pattern(QStringLiteral(R"(\A(?i)(?:https?:\/\/|mailto:)\S+\z)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// The count is how many lines have been written before this one, so a numbered list starts at "1.
// " for a count of 0.
QString prefix(Block block, int count) {
    switch (block) {
    case Block::Title: return QStringLiteral("# ");
    case Block::Heading: return QStringLiteral("## ");
    case Block::Subheading: return QStringLiteral("### ");
    case Block::Body: return {};
    case Block::BulletedList: return QStringLiteral("- ");
    case Block::NumberedList: return QString::number(count + 1) + QStringLiteral(". ");
    case Block::Checklist: return QStringLiteral("- [ ] ");
    case Block::Quote: return QStringLiteral("> ");
    }
    return {};
}

bool keepsIndent(Block block) {
    return block == Block::BulletedList || block == Block::NumberedList || block == Block::Checklist;
}

struct Entry {
    qsizetype oldLineStart, oldContentStart, newContentStart;
};

// Takes the last line that starts at or before the offset, so the table must be in text order and
// not empty. With "- Hi" becoming "## Hi" the entry is {0, 2, 3}: offset 3, before the "i", maps
// to 3 + 1 = 4, and offset 1, inside the old marker, is clamped to the new content's start at 3.
qsizetype mapOffset(qsizetype offset, const QList<Entry> &table) {
    const Entry *chosen = &table.first();
    for (const Entry &entry : table)
        if (entry.oldLineStart <= offset)
            chosen = &entry;
    return chosen->newContentStart + std::max<qsizetype>(0, offset - chosen->oldContentStart);
}

qsizetype starsBefore(const QString &text, qsizetype at) {
    qsizetype n = 0;
    while (at - n > 0 && text.at(at - n - 1) == u'*')
        ++n;
    return n;
}

qsizetype starsAfter(const QString &text, qsizetype at) {
    qsizetype n = 0;
    while (at + n < text.size() && text.at(at + n) == u'*')
        ++n;
    return n;
}

} // namespace

QList<Block> NoteBlockFormatting::allBlocks() {
    return {Block::Title,        Block::Heading,      Block::Subheading, Block::Body,
            Block::BulletedList, Block::NumberedList, Block::Checklist,  Block::Quote};
}

NoteBlockFormatting::Line::Line(const QString &text, const NoteLine &line)
    : range{line.start, line.end - line.start}, whole(text.mid(line.start, line.end - line.start)),
      ending(text.mid(line.contentsEnd, line.end - line.contentsEnd)) {
    const QString contents = text.mid(line.start, line.contentsEnd - line.start);
    const QRegularExpressionMatch m = blockMarkerPattern().match(contents);
    // A match no longer than its indentation found no marker. The indent then stays empty and the
    // leading blanks remain part of the content, so they survive a change of style.
    if (m.hasMatch() && m.capturedLength(1) < m.capturedLength(0)) {
        indent = m.captured(1);
        markerLength = m.capturedLength(0);
        if (m.hasCaptured(2)) {
            const qsizetype hashes = m.capturedLength(2);
            block = hashes == 1 ? Block::Title : hashes == 2 ? Block::Heading : Block::Subheading;
        } else if (contents.at(indent.size()) == u'>') {
            block = Block::Quote;
        } else if (m.hasCaptured(4)) {
            // Tested before the number, so "1. [ ] milk" is a checklist line and not a numbered
            // one.
            block = Block::Checklist;
        } else if (m.hasCaptured(3)) {
            block = Block::NumberedList;
        } else {
            block = Block::BulletedList;
        }
    }
    content = contents.mid(markerLength);
}

NoteEdit NoteBlockFormatting::apply(Block requested, const QString &text, Range selection) {
    const Range r = NoteLine::linesOf(text, selection);
    QList<Line> lines;
    // Walks line by line to the end of the range. A line that ends where it began is the empty one
    // after the last terminator; without that test the loop would stay there for ever.
    for (qsizetype at = r.location;;) {
        const NoteLine line = NoteLine::at(text, at);
        lines.append(Line(text, line));
        if (line.end >= r.end() || line.end == at)
            break;
        at = line.end;
    }
    // Blank lines between others get no marker. A line on its own does even when blank, so a list
    // can be started on an empty line.
    const auto kept = [&](const Line &line) {
        return lines.size() == 1 || line.markerLength > 0 || !line.content.trimmed().isEmpty();
    };
    bool anyKept = false;
    bool allRequested = true;
    for (const Line &line : lines) {
        if (!kept(line))
            continue;
        anyKept = true;
        allRequested = allRequested && line.block == requested;
    }
    // Asking for the style that the kept lines already share takes it off again. If one of them
    // differs, they are all brought to the requested style.
    const Block target = !anyKept || allRequested ? Block::Body : requested;

    QString replacement;
    QList<Entry> table;
    int count = 0;
    for (const Line &line : lines) {
        const qsizetype newLineStart = r.location + replacement.size();
        if (!kept(line)) {
            table.append({line.range.location, line.range.location, newLineStart});
            replacement += line.whole;
            continue;
        }
        const QString indent = keepsIndent(target) ? line.indent : QString();
        const QString written = prefix(target, count);
        // Blank lines skip this, so numbering runs on across a gap: "a", "", "b" become "1. a",
        // "", "2. b".
        ++count;
        table.append({line.range.location, line.range.location + line.markerLength,
                      newLineStart + indent.size() + written.size()});
        replacement += indent + written + line.content + line.ending;
    }
    const qsizetype start = mapOffset(selection.location, table);
    const qsizetype end = mapOffset(selection.end(), table);
    return NoteEdit{r, replacement, {start, std::max(start, end) - start}};
}

NoteEdit NoteBlockFormatting::insertDivider(const QString &text, Range selection) {
    const NoteLine line = NoteLine::at(text, selection.end());
    // On an empty line the divider goes in at its start. Otherwise it follows the line's contents,
    // and the old terminator ends up behind it: "ab\n" becomes "ab\n---\n\n", with the cursor at 2
    // + 5 = 7, on the blank line below.
    if (line.start == line.contentsEnd)
        return NoteEdit{{line.start, 0}, QStringLiteral("---\n"), {line.start + 4, 0}};
    return NoteEdit{{line.contentsEnd, 0}, QStringLiteral("\n---\n"), {line.contentsEnd + 5, 0}};
}

Range NoteBlockFormatting::trimmedRange(Range range, const QString &text) {
    qsizetype start = range.location;
    qsizetype end = range.end();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    if (start == end)
        return {range.end(), 0};
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return {start, end - start};
}

NoteEdit NoteBlockFormatting::toggleEmphasis(bool italic, const QString &text, Range selection) {
    const QString d = italic ? QStringLiteral("*") : QStringLiteral("**");
    const qsizetype n = d.size();
    const QString selected = text.mid(selection.location, selection.length);
    // The smaller run counts, since a marker needs stars on both sides. One star is italic, two
    // are bold and three are both, so italic is on for an odd count and bold from two up. In
    // "***x***" with x selected, italic takes one star from each side and leaves bold.
    const qsizetype m = std::min(starsBefore(text, selection.location), starsAfter(text, selection.end()));
    if (italic ? m % 2 == 1 : m >= 2)
        return NoteEdit{
            {selection.location - n, selection.length + 2 * n}, selected, {selection.location - n, selection.length}};
    // The same test for stars inside the selection. Half its length is the limit, so that the two
    // ends never share a star: a selected "***" counts as 1, not 3.
    const qsizetype q =
        std::min({selection.length / 2, starsAfter(selected, 0), starsBefore(selected, selected.size())});
    if (italic ? q % 2 == 1 : q >= 2)
        return NoteEdit{
            selection, selected.mid(n, selected.size() - 2 * n), {selection.location, selection.length - 2 * n}};
    // Blanks at the ends stay outside the new markers, because Markdown doesn't read "** word**"
    // as bold. An empty selection gets a bare pair with the cursor between its halves.
    const Range shrunk = trimmedRange(selection, text);
    return NoteEdit{shrunk, d + text.mid(shrunk.location, shrunk.length) + d, {shrunk.location + n, shrunk.length}};
}

std::optional<NoteEdit> NoteBlockFormatting::link(const QString &pasted, const QString &text, Range selection) {
    if (selection.length == 0)
        return std::nullopt;
    const QString selected = text.mid(selection.location, selection.length);
    for (const QChar c : selected)
        if (isLineBreak(c.unicode()))
            return std::nullopt;
    const QString trimmed = pasted.trimmed();
    if (!linkPattern().match(trimmed).hasMatch() || !QUrl(trimmed, QUrl::StrictMode).isValid())
        return std::nullopt;
    QString address = trimmed;
    // A bare ")" in the address could end the link's target early, so "a_(b)" is written as
    // "a_%28b%29".
    address.replace(u'(', QStringLiteral("%28")).replace(u')', QStringLiteral("%29"));
    const QString replacement = QStringLiteral("[") + selected + QStringLiteral("](") + address + QStringLiteral(")");
    return NoteEdit{selection, replacement, {selection.location + replacement.size(), 0}};
}

} // namespace velmora
