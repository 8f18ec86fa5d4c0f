#include "notes/notependinglayout.h"

#include "notes/notepieces.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace velmora {

namespace {

using Range = NoteMarkdown::Range;

void setVisible(QTextDocument *document, qsizetype from, qsizetype to, bool visible) {
    for (QTextBlock b = document->findBlock(int(from)); b.isValid() && b.position() < to; b = b.next())
        b.setVisible(visible);
}

} // namespace

NotePendingLayout::Form NotePendingLayout::form(const QString &text) {
    Form form{NotePieces::provisional(text), std::nullopt};
    if (text.size() < kLarge)
        return form;
    // After the block it starts in (which held text before), up to a break before its last stretch.
    const qsizetype from = form.document.indexOf(u'\n') + 1;
    const qsizetype to = form.document.lastIndexOf(u'\n', text.size() - kShownAtOnce) + 1;
    if (from <= 0 || to <= from)
        return form;
    form.later = Range{from, to - from};
    // A line feed between two short paragraphs is a line separator until its slice is taken: Qt
    // makes no block for it. A long paragraph keeps its own blocks, whose pieces are settled.
    // Joined paragraphs stay blocks of a few thousand characters: Qt edits a block the slower the
    // longer it is.
    qsizetype at = text.indexOf(u'\n', from);
    qsizetype start = at >= 0 ? text.lastIndexOf(u'\n', at - 1) + 1 : 0; // of the paragraph before `at`
    qsizetype block = from;                                              // where the joined block starts
    while (at >= 0 && at < to - 1) {
        qsizetype next = text.indexOf(u'\n', at + 1);
        if (next < 0)
            next = text.size();
        if (at - start < NotePieces::kLong && next - at - 1 < NotePieces::kLong && next - block <= kJoined)
            form.document[at] = QChar::LineSeparator;
        else
            block = at + 1;
        start = at + 1;
        at = next < text.size() ? next : -1;
    }
    return form;
}

NotePendingLayout::NotePendingLayout(QTextDocument *document) : m_document(document) {}

void NotePendingLayout::defer(Range later) {
    if (later.length <= 0)
        return;
    qsizetype from = later.location;
    qsizetype to = later.end();
    setVisible(m_document, from, to, false);
    if (const auto pending = range()) {
        from = std::min(from, pending->location);
        to = std::max(to, pending->end());
    }
    m_start = QTextCursor(m_document);
    m_start.setPosition(int(from));
    m_end = QTextCursor(m_document);
    m_end.setPosition(int(to));
    m_end.setKeepPositionOnInsert(true);
}

std::optional<Range> NotePendingLayout::range() const {
    if (m_start.isNull() || m_end.isNull() || m_end.position() <= m_start.position())
        return std::nullopt;
    return Range{m_start.position(), m_end.position() - m_start.position()};
}

bool NotePendingLayout::contains(qsizetype position) const {
    const auto pending = range();
    return pending && position >= pending->location && position < pending->end();
}

Range NotePendingLayout::takeSlice() {
    const auto pending = range();
    if (!pending)
        return {};
    const qsizetype from = pending->location;
    const qsizetype last = pending->end();
    qsizetype end = from;
    for (QTextBlock b = m_document->findBlock(int(from)); b.isValid() && b.position() < last && end - from < kSlice;
         b = b.next())
        end = b.position() + b.length();
    end = std::min(end, last);
    // Its line separators become paragraph breaks, in one replacement of the whole slice but its
    // last break, so that the block after it stays as it is (a new block has no layout yet).
    QTextCursor cursor(m_document);
    cursor.setPosition(int(from));
    cursor.setPosition(int(std::max(from, end - 1)), QTextCursor::KeepAnchor);
    QString shown = cursor.selectedText();
    cursor.beginEditBlock();
    if (shown.contains(QChar::LineSeparator)) {
        shown.replace(QChar::LineSeparator, u'\n');
        shown.replace(QChar::ParagraphSeparator, u'\n');
        cursor.insertText(shown);
    }
    // Qt shows the blocks a break splits off: hidden until laid out, like the rest. Whether a
    // fenced block is open after each is worked out anew (NoteStyler) from the one above.
    setVisible(m_document, from, last, false);
    for (QTextBlock b = m_document->findBlock(int(from)); b.isValid() && b.position() < end; b = b.next())
        b.setUserState(-1);
    cursor.endEditBlock();
    if (end >= last)
        clear();
    else
        m_start.setPosition(int(end));
    return {from, std::min<qsizetype>(end, m_document->characterCount() - 1) - from};
}

void NotePendingLayout::show(Range slice) {
    setVisible(m_document, slice.location, slice.end(), true);
}

void NotePendingLayout::keepHidden() {
    if (const auto pending = range())
        setVisible(m_document, pending->location, pending->end(), false);
}

void NotePendingLayout::clear() {
    m_start = QTextCursor();
    m_end = QTextCursor();
}

} // namespace velmora
