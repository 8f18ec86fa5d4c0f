/*
 * Measures and draws suggestion cards from rich text laid out in cached QTextDocuments. Both
 * sizeHint and paint get their text from line with the same width and text size, so the height
 * reserved for a card is the height drawn. The height given to setActionsHeight enters both
 * sizeHint and updateEditorGeometry, so it must be set before the view lays out its rows.
 */
#include "tools/proofread/suggestiondelegate.h"

#include "ui/environment.h"
#include "ui/sectionedlistmodel.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

using Model = SectionedListModel;

constexpr int kMaxLines = 3;
// Kept lines beyond this many are dropped at once: more than a list shows at a time.
constexpr qsizetype kMaxKeptLines = 512;

bool isHeader(const QModelIndex &index) {
    return index.data(Model::KindRole).toInt() == int(Model::RowKind::Header);
}

// The width of a card's line in a view whose rows are as wide as its viewport.
int lineWidth(const QWidget *view) {
    const auto *area = qobject_cast<const QAbstractScrollArea *>(view);
    // A row 300 wide leaves 300 - 16 - 24 = 260 for the text. Without a view the result is 1,
    // never zero or negative.
    const int rowWidth = area ? area->viewport()->width() : (view ? view->width() : 0);
    return std::max(1, rowWidth - 2 * SuggestionDelegate::kInset - 2 * SuggestionDelegate::kPadding);
}

} // namespace

SuggestionDelegate::SuggestionDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

SuggestionDelegate::~SuggestionDelegate() = default;

// Only the bottom loses the gap: a 300 by 104 row at the origin gives a card at x 8, 284 wide and
// 100 high.
QRect SuggestionDelegate::cardRect(const QRect &rowRect) {
    return rowRect.marginsRemoved({kInset, 0, kInset, kGap});
}

// The returned reference lasts until the cache is next cleared, which a later call may do, so
// callers use it at once and don't keep it.
const SuggestionDelegate::Line &SuggestionDelegate::line(const QString &html, int width, TextSize size) const {
    // The key is the HTML alone, so entries made for another width or text size can't stay: they
    // would be found and shown with the wrong wrapping.
    if (width != m_linesWidth || size != m_linesSize || m_lines.size() > size_t(kMaxKeptLines)) {
        m_lines.clear();
        m_linesWidth = width;
        m_linesSize = size;
    }
    auto found = m_lines.find(html);
    if (found != m_lines.end())
        return found->second;
    Line made;
    made.document = std::make_unique<QTextDocument>();
    made.document->setDocumentMargin(0);
    made.document->setDefaultFont(fontFor(Typography::Body, size));
    made.document->setHtml(html);
    made.document->setTextWidth(width);
    // The line's first three lines, however many it wraps to.
    qreal height = 0;
    int lines = 0;
    for (QTextBlock block = made.document->begin(); block.isValid() && lines < kMaxLines; block = block.next()) {
        const QTextLayout *layout = block.layout();
        const QRectF at = made.document->documentLayout()->blockBoundingRect(block);
        // The count runs on across paragraphs, and the last line counted sets the height. With
        // paragraphs of two and four lines, it ends at the bottom of the second paragraph's first
        // line.
        for (int i = 0; i < layout->lineCount() && lines < kMaxLines; ++i, ++lines)
            height = at.top() + layout->lineAt(i).rect().bottom();
    }
    made.height = int(std::ceil(height));
    return m_lines.emplace(html, std::move(made)).first->second;
}

QSize SuggestionDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    if (isHeader(index))
        return {1, kInset};
    const TextSize size = Environment::textSize(option.widget);
    const Line &shown = line(index.data(Model::SubtitleRole).toString(), lineWidth(option.widget), size);
    const bool selected = index.data(Model::PayloadRole).toBool();
    // With a 40 high line and 24 high buttons, a selected card is 12 + 40 + 12 + 24 + 12 = 100 and
    // its row 104; unselected, the card is 64 and the row 68.
    const int card = kPadding + shown.height + (selected ? kPadding + m_actionsHeight : 0) + kPadding;
    return {1, card + kGap};
}

void SuggestionDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    if (isHeader(index))
        return;
    const QWidget *widget = option.widget;
    const QRect card = cardRect(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
        QPainterPath path;
        path.addRoundedRect(QRectF(card), kCornerRadius, kCornerRadius);
        painter->fillPath(path, Environment::color(widget, (option.state & QStyle::State_Selected)
                                                               ? ColorName::SurfaceSelection
                                                               : ColorName::SurfaceHover));
    }
    const Line &shown =
        line(index.data(Model::SubtitleRole).toString(), lineWidth(widget), Environment::textSize(widget));
    const QRect text(card.left() + kPadding, card.top() + kPadding, card.width() - 2 * kPadding, shown.height);
    painter->translate(text.topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Environment::color(widget, ColorName::TextSecondary));
    context.clip = QRectF(0, 0, text.width(), text.height());
    // The painter is already moved to the text's corner, so the clip starts at the origin. It cuts
    // off the lines past the third, which the document still holds.
    painter->setClipRect(context.clip);
    shown.document->documentLayout()->draw(painter, context);
    painter->restore();
}

void SuggestionDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                              const QModelIndex &) const {
    const QRect card = cardRect(option.rect);
    // QRect::bottom() is one less than top plus height, hence the 1. In a 100 high card at 0 with
    // 24 high buttons the top is 99 + 1 - 12 - 24 = 64, one padding below a 40 high line.
    editor->setGeometry(card.left() + kPadding, card.bottom() + 1 - kPadding - m_actionsHeight,
                        card.width() - 2 * kPadding, m_actionsHeight);
}

void SuggestionDelegate::destroyEditor(QWidget *editor, const QModelIndex &) const {
    editor->hide();
}

// The base class would treat keys such as Tab, Enter and Escape as editor commands; false lets
// them go on to the buttons.
bool SuggestionDelegate::eventFilter(QObject *, QEvent *) {
    return false;
}

} // namespace velmora
