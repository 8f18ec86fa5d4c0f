#pragma once

#include "text/textrange.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <optional>

class QPainter;

namespace velmora {

// Lays out a plain text in one font with extra space between lines, the way every kit widget
// measures and paints its text. Right-to-left paragraphs lay out right to left. With a line
// limit, text that needs more lines ends the last one with an ellipsis.
class WrappedText {
public:
    WrappedText(const QString &text, const QFont &font, qreal lineSpacing, qreal width,
                Qt::Alignment alignment = Qt::AlignLeft, int maxLines = 0);

    qreal height() const { return m_height; }
    // The widest line's natural width.
    qreal naturalWidth() const { return m_naturalWidth; }
    int lineCount() const { return m_layout ? m_layout->lineCount() : 0; }
    // The part of the text a line holds (0 is the first), where the text breaks between lines.
    TextRange line(int index) const;
    // The first line's baseline below the top.
    qreal firstBaseline() const;
    // Paints with the top-left corner at origin, each line aligned within the width (leading
    // alignment is the right edge for right-to-left text).
    void paint(QPainter *painter, const QPointF &origin) const;
    // Puts ranges of the text as given on a background colour; a range running into the part
    // cut off with the ellipsis ends where the cut begins.
    void setHighlights(const QList<TextRange> &ranges, const QColor &background);

private:
    // Lays out at most maxLines lines (0: all); true when text was left over.
    bool layOut(qreal lineSpacing, qreal width, int maxLines);

    std::unique_ptr<QTextLayout> m_layout;
    qreal m_height = 0;
    qreal m_naturalWidth = 0;
    qreal m_emptyAscent = 0;
    qsizetype m_kept = 0; // how much of the text is shown before any ellipsis
    qreal m_lineSpacing = 0;
    qreal m_width = 0;
    int m_maxLines = 0;
};

// The natural width of a text on one line in a font (fallback fonts included).
qreal singleLineWidth(const QString &text, const QFont &font);
// The height of one line of a text in a font: taller when a fallback font (Japanese) is used.
qreal singleLineHeight(const QString &text, const QFont &font);

// The width and height of one line, kept for the last text and font measured: layouts ask a
// widget for its size hint many times over, and shaping the text is what the hint costs.
class SingleLineExtent {
public:
    QSizeF of(const QString &text, const QFont &font);

private:
    QString m_text;
    QFont m_font;
    std::optional<QSizeF> m_extent;
};

} // namespace velmora
