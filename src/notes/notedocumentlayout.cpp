#include "notes/notedocumentlayout.h"

#include <private/qtextdocumentlayout_p.h>

#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Qt lays paragraphs out in 64ths of a point; places compared here are rounded the same way, so
// a paragraph is left in place only where Qt would have put it to the 64th.
using Units = qint64;

Units units(qreal value) {
    return Units(std::llround(value * 64));
}

// How far the lines of a paragraph reach below its top, as the layout advances past it.
Units linesHeight(const QTextLayout *layout, const QTextBlockFormat &format) {
    Units y = 0;
    Units bottom = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const qreal raw = std::ceil(line.ascent() + line.descent() + line.leading());
        bottom = y + units(format.lineHeight(line.height(), 1));
        y += units(format.lineHeight(raw, 1));
    }
    return std::max(y, bottom);
}

// The paragraph geometry this layout can place itself: margins and a line height of its kind
// and nothing that Qt lays out in other ways.
bool isPlain(const QTextBlockFormat &format) {
    const auto type = format.lineHeightType();
    return (type == QTextBlockFormat::SingleHeight || type == QTextBlockFormat::LineDistanceHeight) &&
           format.indent() == 0 && format.textIndent() == 0 && !format.nonBreakableLines() &&
           format.pageBreakPolicy() == QTextFormat::PageBreak_Auto;
}

// Whether the column only moved down or up: its top or bottom margin changed, nothing else.
bool movedOnly(const QTextFrameFormat &now, const QTextFrameFormat &before) {
    QTextFrameFormat same = now;
    same.setTopMargin(before.topMargin());
    same.setBottomMargin(before.bottomMargin());
    return same == before && now != before;
}

class NoteDocumentLayout : public QTextDocumentLayout {
public:
    explicit NoteDocumentLayout(QTextDocument *document) : QTextDocumentLayout(document) {}
    int changesInPlace() const { return m_inPlace; }
    int moves() const { return m_moves; }

protected:
    void documentChanged(int from, int oldLength, int length) override;

private:
    bool layoutInPlace(int from, int length);

    int m_blocks = -1; // the paragraphs at the last layout
    int m_inPlace = 0;
    int m_moves = 0;
    QTextFrameFormat m_frame; // the column's at the last layout
    // Where text a paragraph laid out in place gained or lost begins: Qt notes every so far down the
    // paragraph it stands at, and would start its next layout after it from a paragraph placed
    // where the one before it now stands.
    int m_shiftedFrom = -1;
};

} // namespace

std::optional<NoteLineSetting> lineSetting(const QTextDocument *document, const QTextBlockFormat &format,
                                           Qt::LayoutDirection direction) {
    const QTextOption defaults = document->defaultTextOption();
    if (document->pageSize().width() <= 0 || document->pageSize().height() >= 0 ||
        !document->rootFrame()->childFrames().isEmpty() ||
        (defaults.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators) ||
        defaults.wrapMode() == QTextOption::ManualWrap || !isPlain(format))
        return std::nullopt;
    const QTextFrameFormat frame = document->rootFrame()->frameFormat();
    const Units inset = units(frame.border()) + units(frame.padding());
    const Units left = units(frame.leftMargin()) + inset;
    const Units right = units(document->pageSize().width()) - inset - units(frame.rightMargin());
    const Units width = right - left - units(format.leftMargin()) - units(format.rightMargin());
    if (width <= 0)
        return std::nullopt;
    QTextOption option = defaults;
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    const Qt::Alignment alignment =
        format.hasProperty(QTextFormat::BlockAlignment) ? format.alignment() : defaults.alignment();
    option.setAlignment(QStyle::visualAlignment(direction, alignment));
    return NoteLineSetting{option, qreal(width) / 64};
}

void layoutLines(QTextLayout &layout, const NoteLineSetting &setting) {
    QTextOption option = setting.option;
    layout.setTextOption(option);
    const bool wordOrAnywhere = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;
    const Units width = units(setting.width);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(setting.width);
        if (units(line.naturalTextWidth()) <= width)
            continue;
        // As Qt's layout does with a word wider than the line: the line again, then the word
        // broken anywhere, and the lines after it wrapped at words only.
        line.setLineWidth(setting.width);
        if (units(line.naturalTextWidth()) <= width)
            continue;
        if (wordOrAnywhere) {
            option.setWrapMode(QTextOption::WrapAnywhere);
            layout.setTextOption(option);
        }
        line.setLineWidth(std::max(line.naturalTextWidth(), setting.width));
        if (wordOrAnywhere) {
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
        }
    }
    layout.endLayout();
}

QAbstractTextDocumentLayout *makeNoteDocumentLayout(QTextDocument *document) {
    return new NoteDocumentLayout(document);
}

int changesLaidOutInPlace(const QAbstractTextDocumentLayout *layout) {
    const auto *ours = dynamic_cast<const NoteDocumentLayout *>(layout);
    return ours ? ours->changesInPlace() : 0;
}

int columnMoves(const QAbstractTextDocumentLayout *layout) {
    const auto *ours = dynamic_cast<const NoteDocumentLayout *>(layout);
    return ours ? ours->moves() : 0;
}

void NoteDocumentLayout::documentChanged(int from, int oldLength, int length) {
    // A change whose report (contentsChange) made further changes in an edit of their own was
    // laid out when that edit ended, inside the report; Qt then passes no start, and would lay
    // out the document from its top.
    if (from < 0)
        return;
    // Qt lays a document filled from empty out lazily, a step at a time on later turns, and meanwhile
    // leaves what lies past its steps where it was: this layout lays every change out at once
    // instead, as it lays out a large insertion's end at once and the rest in slices of its own.
    if (from == 0 && oldLength == 0 && length == document()->characterCount())
        oldLength = 1;
    const QTextFrameFormat frame = document()->rootFrame()->frameFormat();
    const bool moved = from == 0 && oldLength == length && m_frame.isValid() && movedOnly(frame, m_frame);
    m_frame = frame;
    if (moved) {
        // Every paragraph keeps its lines: the first is laid out and the others only moved, where
        // Qt would lay out the whole note again.
        const int first = document()->begin().length();
        QTextDocumentLayout::documentChanged(0, first, first);
        m_shiftedFrom = -1;
        ++m_moves;
    } else if (layoutInPlace(from, length)) {
        ++m_inPlace;
        if (length != oldLength)
            m_shiftedFrom = m_shiftedFrom < 0 ? from : std::min(m_shiftedFrom, from);
    } else {
        // Qt's own notes of where paragraphs stand are made anew from there on first (by moving
        // them, not laying them out), so that its layout of this change starts from the right one.
        if (m_shiftedFrom >= 0 && m_shiftedFrom < from)
            QTextDocumentLayout::documentChanged(m_shiftedFrom, 1, 1);
        QTextDocumentLayout::documentChanged(from, oldLength, length);
        m_shiftedFrom = -1;
    }
    m_blocks = document()->blockCount();
}

bool NoteDocumentLayout::layoutInPlace(int from, int length) {
    QTextDocument *doc = document();
    // One column of paragraphs, wrapped to the page's width, laid out to the end.
    if (paintDevice() || layoutStatus() != 100 || doc->blockCount() != m_blocks)
        return false;
    const QTextBlock block = doc->findBlock(from);
    const QTextBlock next = block.next();
    // A change reaching past its paragraph, or into the last one (which sets the document's
    // height), takes Qt's way.
    if (!block.isValid() || !next.isValid() || from + length > block.position() + block.length() ||
        !block.isVisible() || !next.isVisible())
        return false;
    const QTextBlockFormat format = block.blockFormat();
    const QTextBlockFormat nextFormat = next.blockFormat();
    const auto setting = lineSetting(doc, format, block.textDirection());
    if (!setting)
        return false;
    QTextLayout *layout = block.layout();
    QTextLayout *nextLayout = next.layout();

    // Where the paragraph starts: below the one before it, or at the top of the column.
    const QTextFrameFormat frame = doc->rootFrame()->frameFormat();
    const Units inset = units(frame.border()) + units(frame.padding());
    Units top = units(frame.topMargin()) + inset;
    const QTextBlock previous = block.previous();
    if (previous.isValid()) {
        const QTextBlockFormat previousFormat = previous.blockFormat();
        if (!previous.isVisible() || !isPlain(previousFormat) || previous.layout()->lineCount() == 0)
            return false;
        top = units(previous.layout()->position().y()) + linesHeight(previous.layout(), previousFormat) +
              units(std::max(format.topMargin(), previousFormat.bottomMargin()));
    }
    if (top != units(layout->position().y()))
        return false; // its own top margin changed

    const Units left = units(frame.leftMargin()) + inset;
    const Units right = units(doc->pageSize().width()) - inset - units(frame.rightMargin());
    if (left != units(layout->position().x()))
        return false;
    const Units lineLeft = units(format.leftMargin());
    const Units lineWidth = units(setting->width);
    const qreal width = setting->width;

    layout->setTextOption(setting->option);
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        if (units(line.naturalTextWidth()) > lineWidth) {
            // Qt breaks such a line anywhere instead: its way, then.
            layout->endLayout();
            return false;
        }
    }
    layout->endLayout();
    // The lines' heights and places within the paragraph, as Qt sets them.
    Units y = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        QTextLine line = layout->lineAt(i);
        line.setPosition(QPointF(qreal(lineLeft) / 64, qreal(y) / 64));
        y += units(format.lineHeight(std::ceil(line.ascent() + line.descent() + line.leading()), 1));
    }

    // The paragraph below stays where it is only when this one is as tall as it was.
    const Units below =
        top + linesHeight(layout, format) + units(std::max(nextFormat.topMargin(), format.bottomMargin()));
    if (below != units(nextLayout->position().y()))
        return false;
    const QRectF rect(0, qreal(top) / 64, qreal(right + units(frame.rightMargin()) + inset) / 64,
                      qreal(below - top) / 64);
    emit update(rect);
    return true;
}

} // namespace velmora
