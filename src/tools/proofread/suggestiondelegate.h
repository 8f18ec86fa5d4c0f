#pragma once

#include "ui/typography.h"

#include <QString>
#include <QStyledItemDelegate>

#include <memory>
#include <unordered_map>

class QTextDocument;

namespace velmora {

// Paints the Proofread suggestions of a SectionedListModel as cards: the change line (the item's
// subtitle, rich text) wrapped to three lines at most, on a rounded fill in "SurfaceSelection"
// for the selected card and "SurfaceHover" under the pointer. A selected card (the item's payload
// is true) leaves room below its line for the row of Accept and Ignore, which the pane places
// there as the row's index widget. The section's heading is the list's top inset.
class SuggestionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kInset = 8;    // around the list, outside the cards
    static constexpr int kGap = 4;      // between two cards
    static constexpr int kPadding = 12; // inside a card, and between its line and its buttons
    static constexpr qreal kCornerRadius = 8;

    explicit SuggestionDelegate(QObject *parent = nullptr);
    ~SuggestionDelegate() override;

    // The height of the row of Accept and Ignore; the view lays out its rows again after a change.
    int actionsHeight() const { return m_actionsHeight; }
    void setActionsHeight(int height) { m_actionsHeight = height; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Places the Accept and Ignore row under the card's line.
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    // The Accept and Ignore row belongs to the pane, which moves it from card to card: the view
    // only lets go of it.
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;

    // The card of a row in the view's coordinates: what takes clicks and hover.
    static QRect cardRect(const QRect &rowRect);

protected:
    // The buttons are no editor: their keys are their own.
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    struct Line {
        std::unique_ptr<QTextDocument> document;
        int height = 0; // three lines at most
    };
    // The line of a card laid out at a width, kept while the same line shows: typing changes the
    // lines of few of a hundred cards, and each layout asks every card its height.
    const Line &line(const QString &html, int width, TextSize size) const;

    int m_actionsHeight = 0;
    mutable std::unordered_map<QString, Line> m_lines;
    mutable int m_linesWidth = -1;
    mutable TextSize m_linesSize = TextSize::Standard;
};

} // namespace velmora
