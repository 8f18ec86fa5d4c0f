/*
 * Measures and paints the rows of a sectioned list: headers as a single line, items as a title
 * with an optional symbol, trailing texts and subtitle. sizeHint and paint both branch on isHeader
 * and take their heights and margins from the same measurements and m_style, so a change to one
 * side has to be matched in the other. paintItem works by narrowing: a symbol moves the left edge
 * inwards, trailing texts move the right edge inwards, and the title gets what remains. Texts and
 * search terms come from the model, colours and text size from the option's widget.
 */
#include "ui/listrowdelegate.h"

#include "text/searchmatches.h"
#include "ui/environment.h"
#include "ui/sectionedlistmodel.h"
#include "ui/symbols.h"
#include "ui/textlayout.h"
#include "ui/toolicon.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

using Model = SectionedListModel;

bool isHeader(const QModelIndex &index) {
    return index.data(Model::KindRole).toInt() == int(Model::RowKind::Header);
}

int lineHeight(Typography style, TextSize size) {
    return int(std::ceil(QFontMetricsF(fontFor(style, size)).height()));
}

// The heights of an item's parts at a text size.
struct Measures {
    int titleLine = 0;
    int subtitleBlock = 0; // the subtitle's own lines, 0 beside the title
    int content = 0;
};

// Works from the style and text size alone, not from a row's texts. With a title line of 18, two
// subtitle lines of 14 spaced by 2 and a gap of 3, the block is 2 * 14 + 2 = 30 and the content 18
// + 3 + 30 = 51.
Measures measure(const ListRowStyle &style, TextSize size) {
    Measures m;
    // The tallest of title, trailing text and symbol sets the line, so that each fits when centred
    // on it.
    m.titleLine = std::max({lineHeight(style.title, size), lineHeight(style.trailing, size),
                            ToolIcon::symbolPointSize(ToolIcon::Size::Sidebar, size)});
    if (style.subtitleLines > 0) {
        m.subtitleBlock = style.subtitleLines * lineHeight(style.subtitle, size) +
                          (style.subtitleLines - 1) * lineSpacing(style.subtitle, size);
    }
    m.content = m.titleLine + (m.subtitleBlock > 0 ? style.subtitleGap + m.subtitleBlock : 0);
    return m;
}

QColor colorOf(const QWidget *widget, std::optional<ColorName> color, Typography style) {
    return Environment::color(widget, color.value_or(defaultColor(style)));
}

// One line of text at x in a line of the given top and height, centred on it, at most width
// wide; returns the width it took.
qreal paintLine(QPainter *painter, const QString &text, Typography style, TextSize size, const QColor &color,
                const QStringList &terms, const QColor &highlight, qreal x, qreal top, qreal height, qreal width) {
    // Reporting 0 lets the caller leave out the spacing after a text that was not drawn.
    if (text.isEmpty() || width <= 0)
        return 0;
    const QFont font = fontFor(style, size);
    WrappedText line(text, font, 0, width, Qt::AlignLeft, 1);
    if (!terms.isEmpty())
        line.setHighlights(matchRanges(terms, text), highlight);
    painter->setPen(color);
    line.paint(painter, QPointF(x, top + (height - line.height()) / 2));
    // A text cut to fit has a natural width beyond its room; the cap keeps whatever follows it
    // from being placed too far right.
    return std::min(line.naturalWidth(), width);
}

} // namespace

ListRowDelegate::ListRowDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QSize ListRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const TextSize size = Environment::textSize(option.widget);
    if (isHeader(index)) {
        const QString title = index.data(Qt::DisplayRole).toString();
        // Measured from the title itself, so headers can differ in height, unlike items. Margins
        // of 12 and 4 around a text of 18 give 34, and paintHeader removes the same margins to get
        // the 18 back.
        const int text = int(std::ceil(singleLineHeight(title, fontFor(Typography::BodyEmphasis, size))));
        return {1, m_style.headerMargins.top() + text + m_style.headerMargins.bottom()};
    }
    // Items share one height per text size, so it is worked out once and redone when the size
    // changes. With content of 51, inner margins of 6 and 6 and a least height of 44, the inner
    // part is 63; outer margins of 1 and 1 make it 65.
    if (!m_itemHeight || m_itemHeight->first != size) {
        const Measures m = measure(m_style, size);
        const int least = int(scaled(size, m_style.minimumHeight, m_style.minimumHeightStep));
        const int inner = std::max(least, m.content + m_style.inner.top() + m_style.inner.bottom());
        m_itemHeight = std::pair(size, inner + m_style.outer.top() + m_style.outer.bottom());
    }
    return {1, m_itemHeight->second};
}

void ListRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // The view uses the same painter for other rows, so the pen, font and hints set here must not
    // leak out.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (isHeader(index))
        paintHeader(painter, option, index);
    else
        paintItem(painter, option, index);
    painter->restore();
}

void ListRowDelegate::paintHeader(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const {
    const TextSize size = Environment::textSize(option.widget);
    const QRect area = option.rect.marginsRemoved(m_style.headerMargins);
    paintLine(painter, index.data(Qt::DisplayRole).toString(), Typography::BodyEmphasis, size,
              Environment::color(option.widget, ColorName::TextSecondary), {}, {}, area.left(), area.top(),
              area.height(), area.width());
}

void ListRowDelegate::paintItem(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const QWidget *widget = option.widget;
    const TextSize size = Environment::textSize(widget);
    const QRect row = hitRect(option.rect);

    std::optional<ColorName> fill;
    // Selection is tested first, so a selected row keeps its colour under the pointer.
    if (option.state & QStyle::State_Selected)
        fill = ColorName::SurfaceSelection;
    else if (option.state & QStyle::State_MouseOver)
        fill = ColorName::SurfaceHover;
    if (fill) {
        QPainterPath path;
        path.addRoundedRect(QRectF(row), m_style.cornerRadius, m_style.cornerRadius);
        painter->fillPath(path, Environment::color(widget, *fill));
    }

    const QRect content = row.marginsRemoved(m_style.inner);
    const Measures m = measure(m_style, size);
    // When the minimum height makes the row taller than its content, the surplus is split evenly:
    // content of 30 in a space of 40 starts 5 down.
    const qreal top = content.top() + (content.height() - m.content) / 2.0;
    const QStringList terms = index.data(Model::TermsRole).toStringList();
    const QColor highlight = Environment::color(widget, ColorName::Highlight);
    const QString subtitle = index.data(Model::SubtitleRole).toString();
    const bool placeholder = index.data(Model::PlaceholderRole).toBool();
    const QColor subtitleColor = placeholder ? Environment::color(widget, ColorName::TextSecondary)
                                             : colorOf(widget, m_style.subtitleColor, m_style.subtitle);
    // A placeholder subtitle is never highlighted, even if it happens to contain a search term.
    const QStringList subtitleTerms = placeholder || !m_style.highlightSubtitle ? QStringList() : terms;

    qreal left = content.left();
    // Not content.right(), which for a QRect is one less than the actual edge.
    qreal right = content.left() + content.width();
    const QString symbol = index.data(Model::SymbolRole).toString();
    if (!symbol.isEmpty()) {
        const int frame = ToolIcon::frameWidth(ToolIcon::Size::Sidebar, size);
        Symbols::paint(painter, QRectF(left, top, frame, m.titleLine), symbol,
                       ToolIcon::symbolPointSize(ToolIcon::Size::Sidebar, size),
                       Environment::color(widget, ColorName::Accent));
        left += frame + m_style.spacing;
    }

    // The trailing texts keep their full width; the title and a subtitle beside it share the rest.
    const QColor metaColor = colorOf(widget, std::nullopt, m_style.trailing);
    const QFont metaFont = fontFor(m_style.trailing, size);
    bool trailingTexts = false;
    const QString trailing = index.data(Model::TrailingRole).toString();
    if (!trailing.isEmpty()) {
        const qreal natural = std::ceil(singleLineWidth(trailing, metaFont));
        // trailingWidth is a least width that lets the texts before it line up across rows. With
        // right at 300, a text of 30, a column of 50 and a spacing of 8, the text is drawn from
        // 270 to 300 and right becomes 242, where the meta text then ends.
        const qreal width = std::max<qreal>(natural, m_style.trailingWidth);
        paintLine(painter, trailing, m_style.trailing, size, metaColor, {}, {}, right - natural, top, m.titleLine,
                  natural);
        right -= width + m_style.spacing;
        trailingTexts = true;
    }
    const QString meta = index.data(Model::MetaRole).toString();
    if (!meta.isEmpty()) {
        const qreal natural = std::ceil(singleLineWidth(meta, metaFont));
        paintLine(painter, meta, m_style.trailing, size, metaColor, {}, {}, right - natural, top, m.titleLine, natural);
        right -= natural + m_style.spacing;
        trailingTexts = true;
    }
    // Swaps the last spacing for titleSpacing, since the title comes next. With 8 and 12, a right
    // edge of 242 becomes 238.
    if (trailingTexts)
        right -= m_style.titleSpacing - m_style.spacing;

    const qreal titleWidth =
        paintLine(painter, index.data(Qt::DisplayRole).toString(), m_style.title, size,
                  colorOf(widget, m_style.titleColor, m_style.title), m_style.highlightTitle ? terms : QStringList(),
                  highlight, left, top, m.titleLine, right - left);

    if (m_style.subtitleLines == 0) {
        // An empty title adds no spacing, so the subtitle then starts where the title would have.
        // If the title took all the room, the remaining width is not positive and paintLine draws
        // nothing.
        const qreal beside = left + titleWidth + (titleWidth > 0 ? m_style.titleSpacing : 0);
        paintLine(painter, subtitle, m_style.subtitle, size, subtitleColor, subtitleTerms, highlight, beside, top,
                  m.titleLine, right - beside);
        return;
    }
    // The row still reserves the subtitle's lines, so the title keeps the same position as in rows
    // that have one.
    if (subtitle.isEmpty())
        return;
    // Measured from the content's full right edge, as the trailing texts occupy just the title
    // line. The left edge stays past the symbol, which aligns the subtitle with the title.
    const qreal width = content.left() + content.width() - left;
    WrappedText lines(subtitle, fontFor(m_style.subtitle, size), lineSpacing(m_style.subtitle, size), width,
                      Qt::AlignLeft, m_style.subtitleLines);
    if (!subtitleTerms.isEmpty())
        lines.setHighlights(matchRanges(subtitleTerms, subtitle), highlight);
    painter->setPen(subtitleColor);
    lines.paint(painter, QPointF(left, top + m.titleLine + m_style.subtitleGap));
}

} // namespace velmora
