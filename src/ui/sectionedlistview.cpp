/*
 * Shows a sectioned list whose keyboard moves skip the headings, scrolls it over a timing and
 * slides the rows to their new places when the list changes. For a transition, the rows' places
 * and a picture of the view are taken before and after the change; retarget turns the difference
 * into m_moving, and paintEvent draws those rows at m_progress. A transition is running exactly
 * while m_moving holds rows. Changes to the model, the scroll position or the current row reach
 * rowsChanged, which takes the new places again during a transition. The model is set once,
 * through setListModel.
 */
#include "ui/sectionedlistview.h"

#include "ui/environment.h"
#include "ui/scrollbarstyle.h"
#include "ui/sectionedlistmodel.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace velmora {

SectionedListView::SectionedListView(QWidget *parent) : QListView(parent), m_delegate(new ListRowDelegate(this)) {
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The scroll bar then counts pixels, which lets scrollTo move it smoothly instead of row by
    // row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(false);
    setMouseTracking(true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    styleScrollBar();
    // A click on a heading is dropped here, so itemClicked carries the id of an item.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (m_model && m_model->isItem(index.row()))
            emit itemClicked(index.data(SectionedListModel::IdRole).toString());
    });
    // Scrolling moves the rows within the view, so a running transition needs their places again.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &SectionedListView::rowsChanged);
}

void SectionedListView::setListModel(SectionedListModel *model) {
    Q_ASSERT(!m_model);
    // Set before setModel, so the overrides that run during that call already find the model.
    m_model = model;
    setModel(model);
    // Connected after setModel, so the view's own handlers for these signals run first and
    // rowsChanged measures a list the view already knows about.
    connect(model, &QAbstractItemModel::modelReset, this, &SectionedListView::rowsChanged);
    connect(model, &QAbstractItemModel::rowsInserted, this, &SectionedListView::rowsChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &SectionedListView::rowsChanged);
    connect(model, &QAbstractItemModel::dataChanged, this, &SectionedListView::rowsChanged);
    connect(model, &QAbstractItemModel::layoutChanged, this, &SectionedListView::rowsChanged);
    // A window far into the list grows at its start when the top is reached; the row that was
    // first stays where it was.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // canFetchBefore is false while a load runs, so staying at the top doesn't start a second
        // one.
        if (value == verticalScrollBar()->minimum() && m_model->canFetchBefore())
            m_model->fetchBefore();
    });
    connect(model, &SectionedListModel::grewAtStart, this, [this](const QString &firstBefore) {
        const int row = m_model->rowOf(firstBefore);
        if (row >= 0) {
            // Lays the new rows out now instead of later in the event loop, so the scroll works
            // with their real places.
            executeDelayedItemsLayout();
            scrollTo(m_model->index(row), QAbstractItemView::PositionAtTop);
        }
    });
}

void SectionedListView::setRowStyle(const ListRowStyle &style) {
    m_delegate->setStyle(style);
    // The rows' sizes come from the delegate, so a repaint alone would leave them at their old
    // heights.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

// With no current row the row is -1, which isItem refuses, so the id is empty.
QString SectionedListView::currentId() const {
    const QModelIndex current = currentIndex();
    if (!m_model || !m_model->isItem(current.row()))
        return {};
    return current.data(SectionedListModel::IdRole).toString();
}

// An empty id, or one that isn't loaded, clears the selection. A change made here reaches
// currentChanged too, so currentIdChanged is emitted for it as for a key press.
void SectionedListView::setCurrentId(const QString &id) {
    if (!m_model)
        return;
    const int row = id.isEmpty() ? -1 : m_model->rowOf(id);
    if (row < 0) {
        if (currentIndex().isValid()) {
            selectionModel()->clear(); // clears the current index too
        }
        return;
    }
    const QModelIndex target = m_model->index(row);
    if (target != currentIndex())
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    else if (!selectionModel()->isSelected(target))
        selectionModel()->select(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(target, QAbstractItemView::EnsureVisible);
}

void SectionedListView::scrollTo(const QModelIndex &index, ScrollHint hint) {
    QScrollBar *bar = verticalScrollBar();
    const int from = bar->value();
    // A scroll still running would pull the bar away from the new target.
    if (m_scroll)
        m_scroll->stop();
    // The base class jumps to the target first, just to find out where that is. Going from 120 to
    // 480, the bar is set to 480, put back to 120 and then animated up to 480.
    QListView::scrollTo(index, hint);
    const int to = bar->value();
    if (!m_scrollTiming || m_instant || to == from)
        return;
    // The same place reached over the timing: back to the start and on from there.
    if (!m_scroll) {
        m_scroll = new QVariantAnimation(this);
        connect(m_scroll, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { verticalScrollBar()->setValue(value.toInt()); });
    }
    bar->setValue(from);
    m_scroll->setStartValue(from);
    m_scroll->setEndValue(to);
    startReducibleAnimation(m_scroll, m_scrollTiming, this);
}

// During a timed scroll the bar's value is only a point on the way, so the end of the animation is
// given instead.
int SectionedListView::scrollTarget() const {
    if (m_scroll && m_scroll->state() == QAbstractAnimation::Running)
        return m_scroll->endValue().toInt();
    return verticalScrollBar()->value();
}

void SectionedListView::scrollToId(const QString &id, ScrollHint hint) {
    const int row = m_model && !id.isEmpty() ? m_model->rowOf(id) : -1;
    if (row < 0)
        return;
    // Makes scrollTo stay with the jump and skip the timing.
    m_instant = true;
    scrollTo(m_model->index(row), hint);
    m_instant = false;
}

QModelIndex SectionedListView::indexAt(const QPoint &point) const {
    const QModelIndex index = QListView::indexAt(point);
    // Headings keep their whole rectangle; only an item is narrowed to its highlight.
    if (!index.isValid() || !m_model || !m_model->isItem(index.row()))
        return index;
    // The margin around a row's highlight belongs to no row.
    return m_delegate->hitRect(visualRect(index)).contains(point) ? index : QModelIndex();
}

// Looks for an item from row on, that row included, in the direction of step. With rows heading,
// item, item, heading, item, starting at 3 gives row 4 going down and row 2 going up. A start
// outside the list gives an invalid index.
QModelIndex SectionedListView::itemFrom(int row, int step) const {
    if (!m_model)
        return {};
    for (; row >= 0 && row < m_model->rowCount(); row += step) {
        if (m_model->isItem(row))
            return m_model->index(row);
    }
    return {};
}

QModelIndex SectionedListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    if (!m_model)
        return {};
    const int rows = m_model->rowCount();
    const QModelIndex current = currentIndex();
    const bool onItem = m_model->isItem(current.row());
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
    case MoveDown:
    case MoveNext: {
        // Without a current item, up and down both go to the first item.
        if (!onItem)
            return itemFrom(0, 1);
        const bool up = cursorAction == MoveUp || cursorAction == MovePrevious;
        const QModelIndex next = up ? itemFrom(current.row() - 1, -1) : itemFrom(current.row() + 1, 1);
        // At either end the current item stays, so the keys don't wrap round.
        return next.isValid() ? next : current;
    }
    case MoveHome: return itemFrom(0, 1);
    case MoveEnd: return itemFrom(rows - 1, -1);
    case MovePageUp:
    case MovePageDown: {
        const QModelIndex paged = QListView::moveCursor(cursorAction, modifiers);
        if (!paged.isValid())
            return onItem ? current : itemFrom(0, 1);
        // A page step may land on a heading. The search goes on in the same direction, then turns
        // back: page up onto the heading in row 0 finds nothing above and takes row 1.
        const int step = cursorAction == MovePageUp ? -1 : 1;
        QModelIndex item = itemFrom(paged.row(), step);
        return item.isValid() ? item : itemFrom(paged.row(), -step);
    }
    default: return QListView::moveCursor(cursorAction, modifiers);
    }
}

void SectionedListView::keyPressEvent(QKeyEvent *event) {
    const bool vertical = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    // Arrow keys can carry the keypad modifier, as they do on macOS, so it doesn't count as a
    // modifier here.
    if (vertical && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        const QModelIndex target = moveCursor(event->key() == Qt::Key_Up ? MoveUp : MoveDown, event->modifiers());
        if (!target.isValid()) {
            event->ignore(); // nothing to move between: the key is the window's
            return;
        }
        // At the end of the list the target is the current row, so nothing is set again, but the
        // key is still accepted and doesn't go on to the parent.
        if (target != currentIndex() || !selectionModel()->isSelected(target))
            selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
        scrollTo(target, QAbstractItemView::EnsureVisible);
        event->accept();
        return;
    }
    // Home, End and the page keys go through the base class, which asks moveCursor above for the
    // target.
    QListView::keyPressEvent(event);
}

void SectionedListView::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    QListView::currentChanged(current, previous);
    // The selection changes how rows are drawn, so a transition's picture of the new state has to
    // be taken again.
    rowsChanged();
    const auto idOf = [this](const QModelIndex &index) {
        return m_model && m_model->isItem(index.row()) ? index.data(SectionedListModel::IdRole).toString() : QString();
    };
    const QString now = idOf(current);
    // Ids are compared, not indexes, so an item that only moved to another row isn't reported as a
    // change.
    if (now != idOf(previous))
        emit currentIdChanged(now);
}

// MARK: - Transitions

QString SectionedListView::keyOf(int row) const {
    const QModelIndex index = m_model->index(row);
    // The prefix keeps a section and an item with the same id apart in the hash.
    const QString prefix = m_model->isHeader(row) ? QStringLiteral("section:") : QStringLiteral("item:");
    return prefix + index.data(SectionedListModel::IdRole).toString();
}

QHash<QString, SectionedListView::Placed> SectionedListView::placeRows(const QHash<QString, Placed> *before) {
    // Layout may still be pending after a change, and the rectangles have to be those of the new
    // list.
    executeDelayedItemsLayout();
    QHash<QString, Placed> placed;
    if (!m_model)
        return placed;
    const QRect shown = viewport()->rect();
    const int rows = m_model->rowCount();
    // The rows stand one below the other: the first that reaches into the view is found by
    // halves, and the rows from it on until one starts below the view are all that show. Each
    // row's rectangle costs Qt a measure of the row, so the thousands out of view are left be.
    int first = 0;
    // With rows 40 px high and the list scrolled by 1000, row 24 ends at -1 and row 25 starts at
    // 0, so first becomes 25.
    for (int end = rows; first < end;) {
        const int middle = first + (end - first) / 2;
        if (visualRect(m_model->index(middle)).bottom() < shown.top())
            first = middle + 1;
        else
            end = middle;
    }
    for (int row = first; row < rows; ++row) {
        const QRect rect = visualRect(m_model->index(row));
        if (rect.top() > shown.bottom())
            break;
        placed.insert(keyOf(row), {rect, rect.intersects(shown)});
    }
    if (!before)
        return placed;
    // Rows that showed and now stand out of view, or are gone: one pass by id, no row measured
    // but those found.
    QSet<QString> items, sections;
    const QString itemPrefix = QStringLiteral("item:");
    const QString sectionPrefix = QStringLiteral("section:");
    for (auto it = before->cbegin(); it != before->cend(); ++it) {
        if (!it->shown || placed.contains(it.key()))
            continue;
        if (it.key().startsWith(itemPrefix))
            items.insert(it.key().mid(itemPrefix.size()));
        else
            sections.insert(it.key().mid(sectionPrefix.size()));
    }
    for (int row = 0; row < rows && !(items.isEmpty() && sections.isEmpty()); ++row) {
        const bool header = m_model->isHeader(row);
        QSet<QString> &sought = header ? sections : items;
        // remove both tests the id and ticks it off, so the loop can stop as soon as both sets are
        // empty.
        if (sought.isEmpty() || !sought.remove(m_model->index(row).data(SectionedListModel::IdRole).toString()))
            continue;
        // Marked as not shown, so retarget lets the row slide out of view; a row missing from the
        // result fades out instead.
        placed.insert(keyOf(row), {visualRect(m_model->index(row)), false});
    }
    return placed;
}

bool SectionedListView::isInTransition() const {
    return !m_moving.isEmpty();
}

void SectionedListView::transition(const std::function<void()> &change, Animation timing) {
    // A running transition has to end first, or the picture below would show rows half way instead
    // of the list itself.
    endTransition();
    if (!m_model || !isVisible() || Environment::reduceMotion(this)) {
        change();
        return;
    }
    // Both have to be taken before change runs, because afterwards the old rows can't be measured
    // or drawn.
    m_placedBefore = placeRows();
    m_before = viewport()->grab();
    // The rows go to their new places at once; the transition draws the way there.
    m_instant = true;
    change();
    m_instant = false;
    // m_moving is still empty while change runs, so rowsChanged ignored its signals; this one call
    // to retarget takes in the whole change.
    m_progress = 0;
    retarget();
    // Nothing that shows has moved, come or gone, so retarget has already ended the transition.
    if (!isInTransition())
        return;
    if (!m_transition) {
        m_transition = new QVariantAnimation(this);
        m_transition->setStartValue(0.0);
        m_transition->setEndValue(1.0);
        connect(m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_progress = value.toReal();
            viewport()->update();
        });
        connect(m_transition, &QAbstractAnimation::finished, this, &SectionedListView::endTransition);
    }
    m_transition->setDuration(timing.durationMs);
    m_transition->setEasingCurve(timing.curve);
    m_transition->start();
}

void SectionedListView::retarget() {
    // While this is set, paintEvent draws the real list for the picture, and signals raised by the
    // layout don't lead back here.
    m_retargeting = true;
    const QHash<QString, Placed> after = placeRows(&m_placedBefore);
    m_after = viewport()->grab();
    m_retargeting = false;
    QList<MovingRow> moving;
    bool still = true;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto was = m_placedBefore.constFind(it.key());
        // A row that showed before counts as staying even when its new place is out of view. One
        // that existed but was out of view before enters like a new row.
        if (was != m_placedBefore.cend() && was->shown) {
            moving.append({it.key(), MovingRow::Kind::Stays, was->rect, it->rect});
            still = still && was->rect == it->rect;
        } else if (it->shown) {
            moving.append({it.key(), MovingRow::Kind::Enters, it->rect, it->rect});
            still = false;
        }
    }
    for (auto it = m_placedBefore.cbegin(); it != m_placedBefore.cend(); ++it) {
        if (it->shown && !after.contains(it.key())) {
            moving.append({it.key(), MovingRow::Kind::Leaves, it->rect, it->rect});
            still = false;
        }
    }
    // Progress and the places before are left alone, so a running transition carries on from where
    // it is towards the new places.
    m_moving = std::move(moving);
    if (still)
        endTransition();
    else
        viewport()->update();
}

// Gathers the signals of one change into a single retarget, because each retarget measures rows
// and takes a picture. A nested call just runs its change and leaves the retarget to the outermost
// one.
void SectionedListView::changeRows(const std::function<void()> &change) {
    if (m_changing) {
        change();
        return;
    }
    m_changing = true;
    m_changedRows = false;
    change();
    m_changing = false;
    if (std::exchange(m_changedRows, false) && isInTransition())
        retarget();
}

void SectionedListView::rowsChanged() {
    // What changed meanwhile (the selection that follows a new list, a scroll) is where the rows
    // are headed now.
    if (!isInTransition() || m_retargeting)
        return;
    if (m_changing)
        m_changedRows = true;
    else
        retarget();
}

void SectionedListView::endTransition() {
    if (m_transition)
        m_transition->stop();
    // Callers end a transition without asking whether one is running.
    if (m_moving.isEmpty())
        return;
    // With no moving rows left, paintEvent goes back to drawing the list itself.
    m_moving.clear();
    m_placedBefore.clear();
    m_before = {};
    m_after = {};
    m_progress = 1;
    viewport()->update();
}

namespace {

// Rows that go fade out over the first half and new ones come in over the second, so the two
// never show over each other while the rows that stay slide between them.
qreal leaving(qreal progress) {
    // Reaches 0.5 at a progress of 0.25 and 1 at 0.5, then stays there.
    return std::clamp(2 * progress, 0.0, 1.0);
}

qreal entering(qreal progress) {
    // Stays 0 up to a progress of 0.5 and reaches 0.5 at 0.75.
    return std::clamp(2 * progress - 1, 0.0, 1.0);
}

} // namespace

QRectF SectionedListView::frameAt(const MovingRow &row, qreal progress) {
    switch (row.kind) {
    case MovingRow::Kind::Stays: {
        // A row going from y 100 to y 200 stands at 125 at a progress of 0.25.
        const auto mix = [progress](qreal a, qreal b) { return a + (b - a) * progress; };
        return {mix(row.from.x(), row.to.x()), mix(row.from.y(), row.to.y()), mix(row.from.width(), row.to.width()),
                mix(row.from.height(), row.to.height())};
    }
    // A new row starts kRise below its place and rises as it fades in, so at a progress of 0.75 it
    // is still half of kRise too low.
    case MovingRow::Kind::Enters: return QRectF(row.to).translated(0, kRise * (1 - entering(progress)));
    case MovingRow::Kind::Leaves: return row.from;
    }
    return row.to;
}

// At a progress of 0.5 the rows that go have just vanished and the new ones are still invisible;
// only the rows that stay can be seen.
qreal SectionedListView::opacityAt(const MovingRow &row, qreal progress) {
    switch (row.kind) {
    case MovingRow::Kind::Stays: return 1;
    case MovingRow::Kind::Enters: return entering(progress);
    case MovingRow::Kind::Leaves: return 1 - leaving(progress);
    }
    return 1;
}

void SectionedListView::paintEvent(QPaintEvent *event) {
    // The picture of the rows' new places is taken as the list draws them.
    if (!isInTransition() || m_retargeting) {
        QListView::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    const qreal ratio = m_after.devicePixelRatio();
    for (const MovingRow &row : m_moving) {
        const QRectF frame = frameAt(row, m_progress);
        // A row that leaves the view is drawn as it stood; every other one as it will stand.
        const bool leaving = row.kind == MovingRow::Kind::Leaves || !viewport()->rect().intersects(row.to);
        // A row whose new place is outside the view isn't in the after picture, so its look comes
        // from the one taken before.
        const QPixmap &source = leaving ? m_before : m_after;
        const QRect sourceRect = leaving ? row.from : row.to;
        // The pictures hold device pixels. At a ratio of 2, a row at y 40 that is 300 by 40 is
        // read from y 80 at 600 by 80.
        const QRectF pixels(QPointF(sourceRect.topLeft()) * ratio, QSizeF(sourceRect.size()) * ratio);
        painter.save();
        painter.setOpacity(opacityAt(row, m_progress));
        // The picture is drawn at its own size, so while a row's height changes it is cut off at
        // the frame rather than stretched.
        painter.setClipRect(frame);
        painter.drawPixmap(QRectF(frame.topLeft(), QSizeF(sourceRect.size())), source, pixels);
        painter.restore();
    }
}

void SectionedListView::resizeEvent(QResizeEvent *event) {
    // The places and pictures were taken at the old size and no longer fit the view.
    endTransition();
    QListView::resizeEvent(event);
}

void SectionedListView::styleScrollBar() {
    ScrollBarStyle::apply(verticalScrollBar(), this);
}

bool SectionedListView::event(QEvent *event) {
    if (Environment::isChange(event)) {
        // The pictures show the old look, so the transition ends before the new one is applied.
        endTransition();
        styleScrollBar();
        scheduleDelayedItemsLayout();
        viewport()->update();
    }
    return QListView::event(event);
}

} // namespace velmora
