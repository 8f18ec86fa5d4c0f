#include "notes/notedocumentlayout.h"

#include <private/qtextdocumentlayout_p.h>

#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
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

class NoteDocumentLayout : public QTextDocumentLayout {
public:
    explicit NoteDocumentLayout(QTextDocument *document) : QTextDocumentLayout(document) {}
    int changesInPlace() const { return m_inPlace; }

protected:
    void documentChanged(int from, int oldLength, int length) override;

private:
    bool layoutInPlace(int from, int length);

    int m_blocks = -1; // the paragraphs at the last layout
    int m_inPlace = 0;
};

} // namespace

QAbstractTextDocumentLayout *makeNoteDocumentLayout(QTextDocument *document) {
    return new NoteDocumentLayout(document);
}

int changesLaidOutInPlace(const QAbstractTextDocumentLayout *layout) {
    const auto *ours = dynamic_cast<const NoteDocumentLayout *>(layout);
    return ours ? ours->changesInPlace() : 0;
}

void NoteDocumentLayout::documentChanged(int from, int oldLength, int length) {
    // A change whose report (contentsChange) made further changes in an edit of their own was
    // laid out when that edit ended, inside the report; Qt then passes no start, and would lay
    // out the document from its top.
    if (from < 0)
        return;
    if (layoutInPlace(from, length))
        ++m_inPlace;
    else
        QTextDocumentLayout::documentChanged(from, oldLength, length);
    m_blocks = document()->blockCount();
}

bool NoteDocumentLayout::layoutInPlace(int from, int length) {
    QTextDocument *doc = document();
    // One column of paragraphs, wrapped to the page's width, laid out to the end.
    if (paintDevice() || layoutStatus() != 100 || doc->blockCount() != m_blocks || doc->pageSize().width() <= 0 ||
        doc->pageSize().height() >= 0 || !doc->rootFrame()->childFrames().isEmpty() ||
        (doc->defaultTextOption().flags() & QTextOption::AddSpaceForLineAndParagraphSeparators) ||
        doc->defaultTextOption().wrapMode() == QTextOption::ManualWrap)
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
    if (!isPlain(format))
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
    const Units right =
        left + units(doc->pageSize().width()) - 2 * inset - units(frame.leftMargin()) - units(frame.rightMargin());
    if (left != units(layout->position().x()))
        return false;
    const Units lineLeft = units(format.leftMargin());
    const Units lineWidth = right - left - lineLeft - units(format.rightMargin());
    if (lineWidth <= 0)
        return false;
    const qreal width = qreal(lineWidth) / 64;

    const Qt::LayoutDirection direction = block.textDirection();
    QTextOption option = doc->defaultTextOption();
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    const Qt::Alignment alignment =
        format.hasProperty(QTextFormat::BlockAlignment) ? format.alignment() : option.alignment();
    option.setAlignment(QStyle::visualAlignment(direction, alignment));
    layout->setTextOption(option);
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
