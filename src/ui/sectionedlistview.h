#pragma once

#include "ui/animation.h"
#include "ui/listrowdelegate.h"

#include <QListView>

#include <optional>

class QVariantAnimation;

namespace velmora {

class SectionedListModel;

// A list of a SectionedListModel drawn by a ListRowDelegate: headings scroll with the rows and
// are never selected; Up and Down move between items only, from no selection to the first item
// whichever arrow, stopping at the first and the last (still handled there) and passing on when
// there is no item; Home and End go to the first and last item. The row under the pointer is
// tinted, the margins outside a row's highlight excepted. Reaching the end of the rows asks the
// model for more (fetchMore). Rows are measured again when the text size changes.
class SectionedListView : public QListView {
    Q_OBJECT
public:
    explicit SectionedListView(QWidget *parent = nullptr);

    // Takes the model (not its ownership); call once.
    void setListModel(SectionedListModel *model);
    SectionedListModel *listModel() const { return m_model; }

    ListRowDelegate *rowDelegate() const { return m_delegate; }
    void setRowStyle(const ListRowStyle &style);

    // The id of the current item, empty when none is.
    QString currentId() const;
    // Makes the item with this id current and selected and scrolls it into view with the least
    // movement; an id not in the list (or empty) clears the selection. Emits no signal when it
    // changes nothing.
    void setCurrentId(const QString &id);

    // Scrolls to the item with this id at once, however scrolling is animated.
    void scrollToId(const QString &id, ScrollHint hint);
    // How scrolling to an item (a new current item, setCurrentId) moves the rows: at once
    // without a timing, else animated unless Reduce Motion is on.
    void setScrollAnimation(std::optional<Animation> timing) { m_scrollTiming = timing; }
    // Where the rows are headed: the end of a running scroll, else where they stand.
    int scrollTarget() const;

    QModelIndex indexAt(const QPoint &point) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

signals:
    // The current item changed, by the keyboard, a click or setCurrentId; empty for none.
    void currentIdChanged(const QString &id);
    // An item was clicked.
    void itemClicked(const QString &id);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool event(QEvent *event) override;

private:
    void styleScrollBar();
    // The nearest item from row in steps of step (+1 or -1), row itself included; invalid when
    // there is none that way.
    QModelIndex itemFrom(int row, int step) const;

    SectionedListModel *m_model = nullptr;
    ListRowDelegate *m_delegate;
    std::optional<Animation> m_scrollTiming;
    QVariantAnimation *m_scroll = nullptr;
    bool m_instant = false;
};

} // namespace velmora
