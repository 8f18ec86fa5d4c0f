/*
 * Turns an editing key or click in a list into a single text edit. Each entry point reads the line
 * it concerns, decides whether its rule applies, and returns the range to replace, the new text
 * and the selection to set afterwards, or nothing. item() is the shared reader of list lines, and
 * the offsets it reports count from the start of the whole text, not of the line. No state is kept
 * between calls and the text passed in is not modified, so the caller has to apply the result.
 */
#include "notes/notelistediting.h"

#include <QRegularExpression>

namespace velmora {

namespace {

// item() reads the groups by number: 1 indent, 2 marker, 3 digits, 4 delimiter, 5 spacing, 6
// checkbox. A capturing group added in between would shift them. The Unicode option lets \d match
// digits of other scripts, which is why decimal() goes through digitValue().
const QRegularExpression &listItemPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([ \t]*)([-*+]|(\d{1,9})([.)]))([ \t]+)(\[[ xX]\](?:[ \t]+|$))?)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// The pattern admits at most nine digits, so the sum stays far below the limit of qint64.
qint64 decimal(QStringView digits) {
    qint64 value = 0;
    for (const QChar c : digits)
        value = value * 10 + c.digitValue();
    return value;
}

} // namespace

std::optional<NoteListEditing::Item> NoteListEditing::item(const QString &text, const NoteLine &line) {
    const QString contents = text.mid(line.start, line.contentsEnd - line.start);
    const QRegularExpressionMatch m = listItemPattern().match(contents);
    if (!m.hasMatch())
        return std::nullopt;
    Item item;
    item.indent = m.captured(1);
    item.marker = m.captured(2);
    // A bullet leaves the number empty, and that is how continueList() tells bullets from numbered
    // items.
    if (m.hasCaptured(3))
        item.number = decimal(m.capturedView(3));
    item.delimiter = m.captured(4);
    item.spacing = m.captured(5);
    if (m.hasCaptured(6))
        item.checkbox = m.captured(6);
    // With "  3. [ ] milk" starting at offset 10, markerEnd is 14 and contentStart is 19, where
    // "milk" begins.
    item.markerEnd = line.start + m.capturedEnd(2);
    item.contentStart = line.start + m.capturedEnd(0);
    item.lineEnd = line.contentsEnd;
    return item;
}

std::optional<NoteEdit> NoteListEditing::continueList(const QString &text, qsizetype caret) {
    const NoteLine line = NoteLine::at(text, caret);
    const std::optional<Item> current = item(text, line);
    if (!current || caret < current->contentStart)
        return std::nullopt;
    // Return on an item without text ends the list: the indent, marker and checkbox are deleted
    // and no new line is added.
    if (current->contentStart == current->lineEnd)
        return NoteEdit{{line.start, current->contentStart - line.start}, QString(), {line.start, 0}};

    // The new item copies indent and spacing, so "3. " is followed by "4. "; a checkbox starts
    // unchecked even after a checked one.
    QString marker = QStringLiteral("\n") + current->indent +
                     (current->number ? QString::number(*current->number + 1) + current->delimiter : current->marker) +
                     current->spacing + (current->checkbox ? QStringLiteral("[ ] ") : QString());
    QString renumbered;
    qsizetype renumberedEnd = line.end;
    if (current->number) {
        // Only an unbroken run at the same indent moves up. After "1. a", the items 2 and 3 become
        // 3 and 4, while a following 7 stops the walk, as does a bullet, a nested item or plain
        // text.
        qint64 expected = *current->number + 1;
        for (qsizetype at = line.end; at < text.size();) {
            const NoteLine next = NoteLine::at(text, at);
            const std::optional<Item> following = item(text, next);
            if (!following || following->indent != current->indent || following->number != expected)
                break;
            renumbered += following->indent + QString::number(expected + 1) + following->delimiter +
                          text.mid(following->markerEnd, next.end - following->markerEnd);
            renumberedEnd = next.end;
            ++expected;
            // Without progress the loop would read the same line for ever.
            if (next.end == at)
                break;
            at = next.end;
        }
    }
    const qsizetype after = caret + marker.size();
    if (renumbered.isEmpty())
        return NoteEdit{{caret, 0}, marker, {after, 0}};
    // The edit is one range from the caret to the last renumbered item, so the unchanged remainder
    // of the current line has to be written back as well.
    const QString rest = text.mid(caret, line.end - caret);
    return NoteEdit{{caret, renumberedEnd - caret}, marker + rest + renumbered, {after, 0}};
}

std::optional<NoteEdit> NoteListEditing::removeMarker(const QString &text, qsizetype caret) {
    const NoteLine line = NoteLine::at(text, caret);
    const QString contents = text.mid(line.start, line.contentsEnd - line.start);
    qsizetype target = -1;
    if (const std::optional<Item> current = item(text, line))
        target = current->contentStart;
    else if (contents.startsWith(u'>'))
        target = line.start + (contents.startsWith(QStringLiteral("> ")) ? 2 : 1);
    else if (isDivider(contents))
        target = line.contentsEnd;
    // Backspace takes the whole marker only with the caret right behind it. A target of -1 means
    // that no rule matched the line.
    if (target < 0 || caret != target || target <= line.start)
        return std::nullopt;
    return NoteEdit{{line.start, caret - line.start}, QString(), {line.start, 0}};
}

bool NoteListEditing::isDivider(const QString &contents) {
    QString bare = contents;
    bare.remove(u' ');
    bare.remove(u'\t');
    if (bare.size() < 3)
        return false;
    // The size check above guarantees a first character here. "- - -" shrinks to "---" and passes;
    // "-*-" fails because only two of its three characters equal the first.
    const QChar c = bare.front();
    if (c != u'-' && c != u'*' && c != u'_')
        return false;
    return bare.count(c) == bare.size();
}

std::optional<NoteEdit> NoteListEditing::indent(const QString &text, NoteMarkdown::Range selection, bool outdent) {
    const NoteMarkdown::Range lines = NoteLine::linesOf(text, selection);
    QString replacement;
    qsizetype firstChange = 0;
    qsizetype total = 0;
    bool changed = false;
    bool first = true;
    for (qsizetype at = lines.location;;) {
        const NoteLine line = NoteLine::at(text, at);
        QString whole = text.mid(line.start, line.end - line.start);
        qsizetype change = 0;
        if (item(text, line)) {
            if (!outdent) {
                whole.prepend(u'\t');
                change = 1;
            } else if (whole.startsWith(u'\t')) {
                whole.remove(0, 1);
                change = -1;
            } else {
                // Outdenting takes one tab or, failing that, up to four leading spaces; an item
                // with neither stays as it is.
                qsizetype spaces = 0;
                while (spaces < 4 && spaces < whole.size() && whole.at(spaces) == u' ')
                    ++spaces;
                whole.remove(0, spaces);
                change = -spaces;
            }
        }
        changed = changed || change != 0;
        if (first)
            firstChange = change;
        first = false;
        total += change;
        replacement += whole;
        if (line.end >= lines.end() || line.end == at)
            break;
        at = line.end;
    }
    if (!changed)
        return std::nullopt;
    // The start moves with the first line's change and the end with the sum of all changes.
    // Indenting two items with 2 to 9 selected gives 3 to 11. The clamps keep an outdent from
    // pushing the start before the first line or the end before the start.
    const qsizetype start = std::max(lines.location, selection.location + firstChange);
    const qsizetype end = std::max(start, selection.end() + total);
    return NoteEdit{lines, replacement, {start, end - start}};
}

std::optional<NoteEdit> NoteListEditing::toggleCheckbox(const QString &text, qsizetype location,
                                                        NoteMarkdown::Range selection) {
    if (location < 0 || text.size() - location < 3)
        return std::nullopt;
    const QStringView box = QStringView(text).mid(location, 3);
    QString replacement;
    if (box == u"[ ]")
        replacement = QStringLiteral("[x]");
    else if (box == u"[x]" || box == u"[X]")
        replacement = QStringLiteral("[ ]");
    else
        return std::nullopt;
    // Old and new box are both three characters long, so the selection stays valid unchanged.
    return NoteEdit{{location, 3}, replacement, selection};
}

} // namespace velmora
