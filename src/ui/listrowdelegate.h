#pragma once

#include "ui/typography.h"

#include <QMargins>
#include <QStyledItemDelegate>

#include <optional>
#include <utility>

namespace velmora {

// How a list draws its rows (ListRowDelegate). A row is one title line (leading symbol, title,
// the subtitle beside it when it has no lines of its own, a flexible space, meta, trailing) and
// below it the subtitle's own lines when subtitleLines is above 0. Lengths are points at every
// text size unless said otherwise; the defaults are the quick switcher's and the note list's.
struct ListRowStyle {
    Typography title = Typography::Body;
    std::optional<ColorName> titleColor; // none: the style's own colour
    Typography subtitle = Typography::Body;
    std::optional<ColorName> subtitleColor = ColorName::TextSecondary;
    Typography trailing = Typography::Meta; // the meta and trailing texts
    // Lines the subtitle has below the title line, reserved even when it is empty or shorter
    // (so every row has one height) and cut with an ellipsis; 0: beside the title, on its line.
    int subtitleLines = 0;
    bool highlightTitle = true;
    bool highlightSubtitle = true;
    // The row's least height at the standard text size, grown with the text size in steps.
    double minimumHeight = 32;
    double minimumHeightStep = 4;
    // Fixed width of the trailing text, which ends at the row's trailing edge (a date column);
    // 0: its own width.
    int trailingWidth = 0;
    QMargins outer{8, 0, 8, 0}; // outside the highlight: clicks and hover there miss the row
    QMargins inner{10, 0, 10, 0};
    int spacing = 8;       // between the parts of the title line
    int titleSpacing = 12; // between the title and a subtitle beside it, and before the meta
    int subtitleGap = 2;   // between the title line and the subtitle's lines
    qreal cornerRadius = 6;
    QMargins headerMargins{18, 12, 18, 4}; // around a section heading
};

// Paints the rows of a SectionedListModel: headings in the emphasised body style in the
// secondary colour, items as ListRowStyle lays them out, with the list's highlight terms marked
// on the "Highlight" colour, and a rounded fill in "SurfaceSelection" for the selected row and
// "SurfaceHover" under the pointer. Texts follow the view's text size, colours its colour scheme.
class ListRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ListRowDelegate(QObject *parent = nullptr);

    const ListRowStyle &style() const { return m_style; }
    // The view lays out its rows again (SectionedListView::setRowStyle).
    void setStyle(const ListRowStyle &style) {
        m_style = style;
        m_itemHeight.reset();
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The rectangle of a row's highlight, in the view's coordinates: what takes clicks and hover.
    QRect hitRect(const QRect &rowRect) const { return rowRect.marginsRemoved(m_style.outer); }

private:
    void paintHeader(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintItem(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    ListRowStyle m_style;
    // Every item is as tall at a text size, and a list of thousands asks for each row's height
    // whenever it is laid out: measured once per text size.
    mutable std::optional<std::pair<TextSize, int>> m_itemHeight;
};

} // namespace velmora
