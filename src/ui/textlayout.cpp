/*
 * Breaks plain text into lines with QTextLayout, cuts it at a line limit and measures single
 * lines. The WrappedText constructor does the main work: it lays out the text, or a leading part
 * of it first when there is a limit, and if text is left over it puts the remainder on the last
 * line, cut to the width, and lays out again. layOut() is the pass they share and sets the height
 * and natural width. m_kept records how far the shown text matches the given one, so
 * setHighlights() can clip its ranges before it repeats the pass with the stored spacing, width
 * and limit.
 */
#include "ui/textlayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

QTextOption optionFor(const QString &text, bool wrap, Qt::Alignment alignment = Qt::AlignLeft) {
    // Only the horizontal part of the alignment is kept; any vertical flags are dropped.
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setUseDesignMetrics(true);
    return option;
}

// QTextLayout breaks lines only at U+2028; a plain text's line feeds must break too. Same length,
// so offsets into the text stay valid.
QString withLineBreaks(QString text) {
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

} // namespace

WrappedText::WrappedText(const QString &text, const QFont &font, qreal lineSpacing, qreal width,
                         Qt::Alignment alignment, int maxLines)
    : m_kept(text.size()), m_lineSpacing(lineSpacing), m_width(width), m_maxLines(maxLines) {
    const QTextOption option = optionFor(text, true, alignment);
    const auto layOutText = [&](const QString &laid) {
        m_layout = std::make_unique<QTextLayout>(withLineBreaks(laid), font);
        m_layout->setTextOption(option);
        m_layout->setCacheEnabled(true);
        m_naturalWidth = 0;
    };
    // The last line takes the rest of the text, on one line and cut with an ellipsis.
    struct LastLine {
        int start;
        QString rest, elided;
    };
    const auto lastLine = [&](const QString &laid) {
        // The start is read from the current layout, so layOut() must have run with exactly
        // maxLines lines before this.
        LastLine last{m_layout->lineAt(maxLines - 1).textStart(), {}, {}};
        last.rest = laid.mid(last.start);
        for (QChar &c : last.rest) {
            if (c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                c = QLatin1Char(' ');
        }
        last.elided = QFontMetricsF(font).elidedText(last.rest, Qt::ElideRight, width);
        return last;
    };
    const auto showLastLine = [&](const LastLine &last) {
        // The ellipsis is one character and not part of the text, hence the minus one: a last line
        // starting at 40 and shown as "abc…" keeps 43 characters. An empty result keeps 40. If the
        // rest fits once its line feeds are spaces ("a\nb" shown as "a b"), nothing is cut and
        // m_kept stays the full length.
        if (last.elided != last.rest)
            m_kept = last.start + std::max<qsizetype>(0, last.elided.size() - 1);
        const QString shown = text.left(last.start) + last.elided;
        m_layout = std::make_unique<QTextLayout>(withLineBreaks(shown), font);
        m_layout->setTextOption(optionFor(shown, true, alignment));
        m_layout->setCacheEnabled(true);
        m_naturalWidth = 0;
        layOut(lineSpacing, width, maxLines);
    };
    // Shaping is the cost of a long text: with a line limit a part of it is laid out first. When
    // the part gives a line more than are shown, with text after it, and the rest from the last
    // line shown is cut by the ellipsis, the lines shown are those of the whole text.
    if (maxLines > 0 && width > 0) {
        const qreal average = std::max<qreal>(1, QFontMetricsF(font).averageCharWidth());
        // The first guess is two lines' worth more than the limit: width 200, average character 8
        // and 2 lines give 25 * 4 = 100 characters, then 200, 400 and so on. Once the part would
        // reach the whole text, the loop ends and the full layout below takes over.
        for (qsizetype part = qsizetype(std::ceil(width / average)) * (maxLines + 2); part < text.size(); part *= 2) {
            const QString laid = text.left(part);
            layOutText(laid);
            // One line more than shown must be filled with text still after it; otherwise the cut
            // end of the part could have influenced a break in the lines shown.
            if (!layOut(lineSpacing, width, maxLines + 1))
                continue;
            // layOut() only ever raises the natural width, so the extra line of the trial has to
            // be forgotten before the real pass.
            m_naturalWidth = 0;
            layOut(lineSpacing, width, maxLines);
            const LastLine last = lastLine(laid);
            // Nothing was cut because the part itself ran out, not the text, as can happen with
            // many short lines; a longer part is needed to tell.
            if (last.elided == last.rest)
                continue;
            showLastLine(last);
            m_emptyAscent = QFontMetricsF(font).ascent();
            return;
        }
    }
    layOutText(text);
    if (layOut(lineSpacing, width, maxLines))
        showLastLine(lastLine(text));
    // Without any line the height would be 0; one font height is used in its place.
    if (m_layout->lineCount() == 0)
        m_height = std::ceil(QFontMetricsF(font).height());
    m_emptyAscent = QFontMetricsF(font).ascent();
}

bool WrappedText::layOut(qreal lineSpacing, qreal width, int maxLines) {
    m_layout->beginLayout();
    qreal y = 0;
    bool first = true;
    bool leftOver = false;
    for (;;) {
        if (maxLines > 0 && m_layout->lineCount() == maxLines) {
            const QTextLine last = m_layout->lineAt(maxLines - 1);
            // Measured against the layout's own text, which may be just a part of the whole or the
            // already shortened text.
            leftOver = last.textStart() + last.textLength() < m_layout->text().size();
            break;
        }
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max<qreal>(1, width));
        // Spacing goes between lines only, not above the first or below the last: three lines of
        // height 20 with spacing 4 end at 68.
        if (!first)
            y += lineSpacing;
        first = false;
        line.setPosition(QPointF(0, y));
        y += line.height();
        m_naturalWidth = std::max(m_naturalWidth, line.naturalTextWidth());
    }
    m_layout->endLayout();
    m_height = std::ceil(y);
    return leftOver;
}

TextRange WrappedText::line(int index) const {
    const QTextLine line = m_layout->lineAt(index);
    if (!line.isValid())
        return {};
    return {line.textStart(), line.textStart() + line.textLength()};
}

qreal WrappedText::firstBaseline() const {
    if (m_layout->lineCount() == 0)
        return m_emptyAscent;
    const QTextLine first = m_layout->lineAt(0);
    return first.y() + first.ascent();
}

void WrappedText::paint(QPainter *painter, const QPointF &origin) const {
    m_layout->draw(painter, origin);
}

void WrappedText::setHighlights(const QList<TextRange> &ranges, const QColor &background) {
    QList<QTextLayout::FormatRange> formats;
    for (const TextRange &range : ranges) {
        // With m_kept at 43, a range 40 to 60 becomes 40 to 43, and a range 50 to 60 is skipped.
        // An empty list clears earlier highlights.
        const qsizetype end = std::min(range.end, m_kept);
        if (range.start >= end)
            continue;
        QTextLayout::FormatRange format;
        format.start = int(range.start);
        format.length = int(end - range.start);
        format.format.setBackground(background);
        formats.append(format);
    }
    // New formats drop the lines laid out.
    m_layout->setFormats(formats);
    // The same arguments as in the constructor give the lines back; painting before this pass
    // would find none.
    layOut(m_lineSpacing, m_width, m_maxLines);
}

namespace {

// One line laid out once: its natural width, and its height (never less than the font's own).
QSizeF oneLine(const QString &text, const QFont &font) {
    const qreal fontHeight = QFontMetricsF(font).height();
    if (text.isEmpty())
        return {0, fontHeight};
    QTextLayout layout(text, font);
    layout.setTextOption(optionFor(text, false));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    QSizeF size(0, fontHeight);
    if (line.isValid()) {
        size.setHeight(std::max(fontHeight, line.height()));
        // One column more than the text has characters, so the line takes all of it and the
        // natural width covers the whole text.
        line.setNumColumns(int(text.size()) + 1);
        size.setWidth(line.naturalTextWidth());
    }
    layout.endLayout();
    return size;
}

} // namespace

qreal singleLineWidth(const QString &text, const QFont &font) {
    return oneLine(text, font).width();
}

qreal singleLineHeight(const QString &text, const QFont &font) {
    return oneLine(text, font).height();
}

QSizeF SingleLineExtent::of(const QString &text, const QFont &font) {
    // The m_extent test matters on the first call: an empty text in the default font would
    // otherwise match the initial fields with nothing measured yet.
    if (!m_extent || text != m_text || font != m_font) {
        m_extent = oneLine(text, font);
        m_text = text;
        m_font = font;
    }
    return *m_extent;
}

} // namespace velmora
