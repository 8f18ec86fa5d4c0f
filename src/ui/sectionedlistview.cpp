#include "ui/sectionedlistview.h"

#include "ui/environment.h"
#include "ui/sectionedlistmodel.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QVariantAnimation>

namespace velmora {

SectionedListView::SectionedListView(QWidget *parent) : QListView(parent), m_delegate(new ListRowDelegate(this)) {
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(false);
    setMouseTracking(true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    styleScrollBar();
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (m_model && m_model->itemAt(index.row()))
            emit itemClicked(index.data(SectionedListModel::IdRole).toString());
    });
}

void SectionedListView::setListModel(SectionedListModel *model) {
    Q_ASSERT(!m_model);
    m_model = model;
    setModel(model);
}

void SectionedListView::setRowStyle(const ListRowStyle &style) {
    m_delegate->setStyle(style);
    scheduleDelayedItemsLayout();
    viewport()->update();
}

QString SectionedListView::currentId() const {
    const QModelIndex current = currentIndex();
    if (!m_model || !m_model->itemAt(current.row()))
        return {};
    return current.data(SectionedListModel::IdRole).toString();
}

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
    if (m_scroll)
        m_scroll->stop();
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

int SectionedListView::scrollTarget() const {
    if (m_scroll && m_scroll->state() == QAbstractAnimation::Running)
        return m_scroll->endValue().toInt();
    return verticalScrollBar()->value();
}

void SectionedListView::scrollToId(const QString &id, ScrollHint hint) {
    const int row = m_model && !id.isEmpty() ? m_model->rowOf(id) : -1;
    if (row < 0)
        return;
    m_instant = true;
    scrollTo(m_model->index(row), hint);
    m_instant = false;
}

QModelIndex SectionedListView::indexAt(const QPoint &point) const {
    const QModelIndex index = QListView::indexAt(point);
    if (!index.isValid() || !m_model || !m_model->itemAt(index.row()))
        return index;
    // The margin around a row's highlight belongs to no row.
    return m_delegate->hitRect(visualRect(index)).contains(point) ? index : QModelIndex();
}

QModelIndex SectionedListView::itemFrom(int row, int step) const {
    if (!m_model)
        return {};
    for (; row >= 0 && row < m_model->rowCount(); row += step) {
        if (m_model->itemAt(row))
            return m_model->index(row);
    }
    return {};
}

QModelIndex SectionedListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    if (!m_model)
        return {};
    const int rows = m_model->rowCount();
    const QModelIndex current = currentIndex();
    const bool onItem = m_model->itemAt(current.row()) != nullptr;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
    case MoveDown:
    case MoveNext: {
        if (!onItem)
            return itemFrom(0, 1);
        const bool up = cursorAction == MoveUp || cursorAction == MovePrevious;
        const QModelIndex next = up ? itemFrom(current.row() - 1, -1) : itemFrom(current.row() + 1, 1);
        return next.isValid() ? next : current;
    }
    case MoveHome: return itemFrom(0, 1);
    case MoveEnd: return itemFrom(rows - 1, -1);
    case MovePageUp:
    case MovePageDown: {
        const QModelIndex paged = QListView::moveCursor(cursorAction, modifiers);
        if (!paged.isValid())
            return onItem ? current : itemFrom(0, 1);
        const int step = cursorAction == MovePageUp ? -1 : 1;
        QModelIndex item = itemFrom(paged.row(), step);
        return item.isValid() ? item : itemFrom(paged.row(), -step);
    }
    default: return QListView::moveCursor(cursorAction, modifiers);
    }
}

void SectionedListView::keyPressEvent(QKeyEvent *event) {
    const bool vertical = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    if (vertical && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        const QModelIndex target = moveCursor(event->key() == Qt::Key_Up ? MoveUp : MoveDown, event->modifiers());
        if (!target.isValid()) {
            event->ignore(); // nothing to move between: the key is the window's
            return;
        }
        if (target != currentIndex() || !selectionModel()->isSelected(target))
            selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
        scrollTo(target, QAbstractItemView::EnsureVisible);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void SectionedListView::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    QListView::currentChanged(current, previous);
    const auto idOf = [this](const QModelIndex &index) {
        return m_model && m_model->itemAt(index.row()) ? index.data(SectionedListModel::IdRole).toString() : QString();
    };
    const QString now = idOf(current);
    if (now != idOf(previous))
        emit currentIdChanged(now);
}

void SectionedListView::styleScrollBar() {
    // A thin thumb in the kit's colours, no arrows or track: the platform's bar looks foreign
    // on the lists' own surfaces.
    const QString thumb = Environment::color(this, ColorName::LineStrong).name(QColor::HexArgb);
    verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 32px;"
                       " margin: 2px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(thumb));
}

bool SectionedListView::event(QEvent *event) {
    if (Environment::isChange(event)) {
        styleScrollBar();
        scheduleDelayedItemsLayout();
        viewport()->update();
    }
    return QListView::event(event);
}

} // namespace velmora
