#pragma once

#include "ui/listrowdelegate.h"

#include <QListView>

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

    QModelIndex indexAt(const QPoint &point) const override;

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
    // The nearest item from row in steps of step (+1 or -1), row itself included; invalid when
    // there is none that way.
    QModelIndex itemFrom(int row, int step) const;

    SectionedListModel *m_model = nullptr;
    ListRowDelegate *m_delegate;
};

} // namespace velmora
