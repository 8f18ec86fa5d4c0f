/*
 * Shows a long text as many short blocks and keeps two coordinate systems in step: offsets into
 * the given string, and positions in the document, which holds one extra separator per cut.
 * setText() builds the document from the string and its cuts, and textOffset() leads back from a
 * position to an offset for selection, copying and matches. Marks are made late: a flag per block
 * tells whether its marks suit the present terms and colour, and painting first marks the
 * unflagged blocks on screen. New terms or a new style clear the flags.
 */
#include "ui/longtextview.h"

#include "text/searchmatches.h"
#include "ui/environment.h"
#include "ui/scrollbarstyle.h"
#include "ui/typography.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace velmora {

namespace {

// With empty terms dropped, a list holding nothing else counts as no search at all, and mark()
// then skips matching.
QStringList nonEmpty(const QStringList &terms) {
    QStringList kept;
    for (const QString &term : terms)
        if (!term.isEmpty())
            kept.append(term);
    return kept;
}

} // namespace

LongTextView::LongTextView(const QWidget *context, QWidget *parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Words wider than the view break between characters; with no horizontal scroll bar, their
    // ends would otherwise be out of reach.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    applyStyle(context ? context : this);
}

QList<qsizetype> LongTextView::cutsOf(QStringView text, qsizetype bound) {
    return DisplayCuts::of(text, bound);
}

void LongTextView::setText(const QString &text, const QStringList &searchTerms) {
    m_text = text;
    m_terms = nonEmpty(searchTerms);
    // The cuts must belong to this very text: textOffset() uses them to turn document positions
    // into offsets into m_text.
    m_cuts = cutsOf(text);
    QString shown;
    shown.reserve(text.size() + m_cuts.size());
    qsizetype from = 0;
    for (qsizetype cut : std::as_const(m_cuts)) {
        shown += QStringView(text).sliced(from, cut - from);
        shown += QChar::ParagraphSeparator;
        from = cut;
    }
    shown += QStringView(text).sliced(from);
    setPlainText(shown);
    // Sized after setPlainText(), since only then does blockCount() include the blocks made by the
    // text's own line breaks as well as by the cuts.
    m_marked.assign(size_t(document()->blockCount()), false);
}

void LongTextView::setSearchTerms(const QStringList &terms) {
    QStringList kept = nonEmpty(terms);
    // Compared without the empty terms, so adding an empty one keeps the marks as they are.
    if (kept == m_terms)
        return;
    m_terms = std::move(kept);
    // The blocks off screen keep their old marks, unseen, until they come on screen.
    std::fill(m_marked.begin(), m_marked.end(), false);
    markShownBlocks();
    viewport()->update();
}

// The separator of cut number i stands at document position cut + i, and the binary search counts
// those before the position. With cuts 5 and 9 the separators are at 5 and 10: position 6 has one
// before it and gives offset 5, position 11 has two and gives 9. Position 5, just before the first
// separator, gives 5 as well, so both sides of a cut are the same place in the text.
qsizetype LongTextView::textOffset(int position) const {
    // Each cut before the position added one separator.
    qsizetype before = 0;
    for (qsizetype lo = 0, hi = m_cuts.size(); lo < hi;) {
        const qsizetype mid = (lo + hi) / 2;
        if (m_cuts.at(mid) + mid < position) {
            before = mid + 1;
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return std::clamp<qsizetype>(position - before, 0, m_text.size());
}

// Taken from m_text rather than from the document, so the separators of the cuts are left out. A
// selection of nothing but such a separator gives an empty string.
QString LongTextView::selectedText() const {
    const QTextCursor cursor = textCursor();
    const qsizetype from = textOffset(cursor.selectionStart());
    return m_text.sliced(from, textOffset(cursor.selectionEnd()) - from);
}

// Copying and dragging get their data here, as plain text only; the caller takes ownership.
QMimeData *LongTextView::createMimeDataFromSelection() const {
    auto *data = new QMimeData;
    data->setText(selectedText());
    return data;
}

qsizetype LongTextView::laidOutCharacters() const {
    qsizetype characters = 0;
    // A block not laid out yet has no lines. The length of a block counts its closing separator,
    // hence the 1 taken off.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        if (block.layout() && block.layout()->lineCount() > 0)
            characters += block.length() - 1;
    return characters;
}

qsizetype LongTextView::longestLaidOutBlock() const {
    qsizetype longest = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        if (block.layout() && block.layout()->lineCount() > 0)
            longest = std::max<qsizetype>(longest, block.length() - 1);
    return longest;
}

QList<std::pair<qsizetype, qsizetype>> LongTextView::markedRanges() const {
    QList<std::pair<qsizetype, qsizetype>> ranges;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const size_t number = size_t(block.blockNumber());
        // An unflagged block may still carry formats for earlier terms, so it is passed over.
        if (number >= m_marked.size() || !m_marked[number])
            continue;
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            // Formats count from the start of their block. A match that crosses a cut is listed as
            // two ranges, one for each block.
            const int at = block.position() + range.start;
            ranges.append({textOffset(at), textOffset(at + range.length)});
        }
    }
    return ranges;
}

void LongTextView::applyStyle(const QWidget *context) {
    setFont(fontFor(Typography::Reading, Environment::textSize(context)));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, Environment::color(context, ColorName::TextPrimary));
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    m_highlight = Environment::color(context, ColorName::Highlight);
    ScrollBarStyle::apply(verticalScrollBar(), context);
    // Marked again in the new colour as the blocks come on screen.
    std::fill(m_marked.begin(), m_marked.end(), false);
}

void LongTextView::mark(const QTextBlock &block) {
    const size_t number = size_t(block.blockNumber());
    if (number >= m_marked.size() || m_marked[number])
        return;
    // Set even when nothing matches, so that a block without matches is not searched again at each
    // paint.
    m_marked[number] = true;
    const qsizetype from = textOffset(block.position());
    const qsizetype to = from + block.length() - 1;
    // Matches that cross into the neighbours count: the search looks a term's length around.
    qsizetype reach = 0;
    for (const QString &term : std::as_const(m_terms))
        reach = std::max(reach, term.size());
    // For a block covering 100 to 150 and a longest term of 4, the text from 96 to 154 is
    // searched. A match at 98 to 102 is then clipped to 100 to 102 and becomes a format of start 0
    // and length 2; the block before marks the other half.
    const qsizetype start = std::max<qsizetype>(0, from - reach);
    const qsizetype end = std::min(m_text.size(), to + reach);
    QTextCharFormat marked;
    marked.setBackground(m_highlight);
    QList<QTextLayout::FormatRange> formats;
    const QList<TextRange> matches =
        m_terms.isEmpty() ? QList<TextRange>() : matchRanges(m_terms, QStringView(m_text).sliced(start, end - start));
    for (const TextRange &range : matches) {
        const qsizetype first = std::max(from, start + range.start);
        const qsizetype last = std::min(to, start + range.end);
        if (first < last)
            formats.append({int(first - from), int(last - first), marked});
    }
    // A block that had no marks and gets none keeps its layout. One that had marks goes on, so
    // that an empty list clears them.
    if (formats.isEmpty() && block.layout()->formats().isEmpty())
        return;
    block.layout()->setFormats(formats);
    // The block alone is laid out again, with its marks.
    document()->markContentsDirty(block.position(), block.length());
}

void LongTextView::markShownBlocks() {
    QTextBlock block = firstVisibleBlock();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    const qreal bottom = viewport()->height();
    while (block.isValid() && top <= bottom) {
        // Marked before its height is taken, because marking can discard the layout that the
        // height comes from.
        mark(block);
        top += blockBoundingRect(block).height();
        block = block.next();
    }
}

void LongTextView::paintEvent(QPaintEvent *event) {
    // Must come before the base class paints, or a block would first appear without its marks.
    markShownBlocks();
    QPlainTextEdit::paintEvent(event);
}

void LongTextView::wheelEvent(QWheelEvent *event) {
    // Inside a page that scrolls, the page moves first until the whole view is in sight, so that a
    // wheel turned over the text reaches what follows it; then the text scrolls, and at its end
    // the page again.
    QAbstractScrollArea *page = nullptr;
    for (QWidget *above = parentWidget(); above && !page; above = above->parentWidget())
        page = qobject_cast<QAbstractScrollArea *>(above);
    const int delta = event->angleDelta().y();
    // A mainly horizontal turn goes straight to the base class.
    if (page && delta != 0 && std::abs(delta) >= std::abs(event->angleDelta().x())) {
        const QRect shown(mapTo(page->viewport(), QPoint(0, 0)), size());
        const QScrollBar *bar = page->verticalScrollBar();
        const QScrollBar *own = verticalScrollBar();
        // Turning down moves the page while the view's top is below the top of the page's
        // viewport; turning up, while its bottom is out of sight. QRect::bottom() is the last row
        // inside, so in a viewport 600 high a view that just fits has 599 and no longer holds the
        // page.
        const bool pageFirst = delta < 0
                                   ? shown.top() > 0 && bar->value() < bar->maximum()
                                   : shown.bottom() >= page->viewport()->height() && bar->value() > bar->minimum();
        // A text that fits without scrolling is at both ends at once, so the page gets its wheel
        // turns.
        const bool textAtEnd = delta < 0 ? own->value() == own->maximum() : own->value() == own->minimum();
        if (pageFirst || textAtEnd) {
            QCoreApplication::sendEvent(page->verticalScrollBar(), event);
            return;
        }
    }
    QPlainTextEdit::wheelEvent(event);
}

bool LongTextView::event(QEvent *event) {
    const bool handled = QPlainTextEdit::event(event);
    // Before it is polished, the view has no surroundings of its own yet: the context's stand.
    if (Environment::isChange(event) && event->type() != QEvent::ParentChange) {
        applyStyle(this);
        viewport()->update();
    }
    return handled;
}

} // namespace velmora
