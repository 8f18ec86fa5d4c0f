#pragma once

#include "ui/animation.h"
#include "ui/listrowdelegate.h"

#include <QHash>
#include <QListView>
#include <QPixmap>

#include <functional>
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

    // One row on its way during a transition: a row that stays moves (and grows or shrinks) from
    // where it stood to its new place, a new row fades in while rising 4 points into place over
    // the second half, a row that went fades out where it stood over the first. Rectangles are in
    // the viewport's coordinates.
    struct MovingRow {
        enum class Kind { Stays, Enters, Leaves };
        QString key; // "item:" and the item's id, or "section:" and the section's
        Kind kind = Kind::Stays;
        QRect from;
        QRect to;
    };
    static constexpr int kRise = 4;
    // Runs a change of the rows (new items, a new selection) and then moves the rows from where
    // they stood to their new places over the timing. At once while the view is hidden or Reduce
    // Motion is on. Anything that changes the rows or scrolls while it runs ends it at once.
    void transition(const std::function<void()> &change, Animation timing = Animation::standard());
    // Runs a change of the rows (new items, a new selection) with no transition of its own: one
    // under way heads for where the rows stand after the whole change, not after each step of it.
    void changeRows(const std::function<void()> &change);
    bool isInTransition() const;
    const QList<MovingRow> &movingRows() const { return m_moving; }
    QVariantAnimation *transitionAnimation() const { return m_transition; }
    // Where a moving row is drawn and how opaque, at an (eased) progress from 0 to 1.
    static QRectF frameAt(const MovingRow &row, qreal progress);
    static qreal opacityAt(const MovingRow &row, qreal progress);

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
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void styleScrollBar();
    // The nearest item from row in steps of step (+1 or -1), row itself included; invalid when
    // there is none that way.
    QModelIndex itemFrom(int row, int step) const;
    QString keyOf(int row) const;
    // The key and rectangle in the viewport of every row that shows, and of each row that showed
    // in before wherever it stands now; a transition needs no other row.
    struct Placed {
        QRect rect;
        bool shown = false;
    };
    QHash<QString, Placed> placeRows(const QHash<QString, Placed> *before = nullptr);
    // The rows' new places and looks, after the change or whatever changed since.
    void retarget();
    void rowsChanged();
    void endTransition();

    SectionedListModel *m_model = nullptr;
    ListRowDelegate *m_delegate;
    std::optional<Animation> m_scrollTiming;
    QVariantAnimation *m_scroll = nullptr;
    bool m_instant = false;
    QVariantAnimation *m_transition = nullptr;
    QList<MovingRow> m_moving;
    QHash<QString, Placed> m_placedBefore;
    bool m_retargeting = false;
    bool m_changing = false;    // in changeRows
    bool m_changedRows = false; // the rows moved during changeRows
    QPixmap m_before;           // the rows as they stood
    QPixmap m_after;            // the rows in their new places
    qreal m_progress = 1;
};

} // namespace velmora
