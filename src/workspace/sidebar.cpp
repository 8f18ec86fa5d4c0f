/*
 * Builds the navigation column: fixed rows, a pinned group and the tool groups in a scroll area,
 * with the settings row in a footer below. A click only changes the navigation or the stored
 * defaults; signals from those then update the selection and the folded groups, so changes made
 * elsewhere take the same path. m_rows holds each row under its page and pinned flag, and m_reveal
 * remembers a row to scroll to until the sidebar is visible. Pinned rows are reordered by dragging
 * through eventFilter, which acts only while m_draggingPin is set.
 */
#include "workspace/sidebar.h"

#include "core/defaults.h"
#include "ui/animation.h"
#include "ui/environment.h"
#include "ui/scrollarea.h"
#include "workspace/appnavigation.h"
#include "workspace/pinmenuitems.h"
#include "workspace/pinnedtools.h"
#include "workspace/settingsattention.h"
#include "workspace/sidebarbutton.h"
#include "workspace/sidebargroup.h"
#include "workspace/sidebargroupheader.h"
#include "workspace/sidebarrow.h"
#include "workspace/toolgroup.h"
#include "workspace/workspacesettings.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace velmora {

namespace {

constexpr int kTopInset = 64;
// This space lies inside the scrolled content, so it appears only below the last group.
constexpr int kBottomInset = 12;
constexpr int kBlockSpacing = 16;

// A plain widget that paints the hairline along its top edge and the sidebar fill.
class SidebarFooter : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), Environment::color(this, ColorName::SurfaceSidebar));
        painter.fillRect(QRect(0, 0, width(), 1), Environment::color(this, ColorName::LineHairline));
    }
};

// The layout goes out through the pointer, so that callers can go on adding rows to the column.
QWidget *stackedColumn(QWidget *parent, QVBoxLayout **layout) {
    auto *widget = new QWidget(parent);
    auto *box = new QVBoxLayout(widget);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    *layout = box;
    return widget;
}

} // namespace

// attention may be null; the settings row then shows a count of 0.
Sidebar::Sidebar(AppNavigation &navigation, PinnedTools &pins, Defaults &defaults, SettingsAttention *attention,
                 QWidget *parent)
    : QWidget(parent), m_navigation(navigation), m_pins(pins), m_defaults(defaults), m_attention(attention),
      m_scroll(new ScrollArea(this)), m_footer(new SidebarFooter(this)) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The band of the title-bar controls stays clear: rows scroll below it, never under the buttons.
    outer->addSpacing(kTopInset);
    outer->addWidget(m_scroll, 1);
    outer->addWidget(m_footer);

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden but still holds the scroll position, which revealSelection reads and sets.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto *content = new QWidget;
    m_stack = new QVBoxLayout(content);
    m_stack->setContentsMargins(0, 0, 0, kBottomInset);
    m_stack->setSpacing(kBlockSpacing);

    QVBoxLayout *fixedLayout = nullptr;
    QWidget *fixed = stackedColumn(content, &fixedLayout);
    for (const WorkspacePage &page : {WorkspacePage::home(), WorkspacePage::notes(), WorkspacePage::history()})
        fixedLayout->addWidget(makeRow({page, false}, fixed));
    m_stack->addWidget(fixed);

    // The group starts empty but has to exist before updatePinnedRows runs, which looks it up
    // without a null check.
    Group *pinned = makeGroup(QString::fromLatin1(SidebarGroup::kPinnedId), m_stack);
    Q_UNUSED(pinned);
    for (ToolGroup toolGroup : allToolGroups()) {
        Group *g = makeGroup(toolGroupId(toolGroup), m_stack);
        for (WorkspaceTool tool : toolGroupTools(toolGroup))
            g->rowsLayout->addWidget(makeRow({WorkspacePage::tool(tool), false}, g->rows));
    }
    // The stretch takes the spare height, so the groups stay together at the top of a tall window.
    m_stack->addStretch(1);
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turned it on; the sidebar paints its fill

    auto *footerLayout = new QVBoxLayout(m_footer);
    // The one pixel at the top keeps the row off the hairline the footer paints there.
    footerLayout->setContentsMargins(0, 1, 0, 0);
    m_settings = makeRow({WorkspacePage::settings(), false}, m_footer);
    footerLayout->addWidget(m_settings, 0, Qt::AlignVCenter);
    updateFooterHeight();

    connect(&navigation, &AppNavigation::pageChanged, this, &Sidebar::updateSelection);
    connect(&navigation, &AppNavigation::fromPinnedChanged, this, &Sidebar::updateSelection);
    connect(&pins, &PinnedTools::toolsChanged, this, &Sidebar::updatePinnedRows);
    // A click on a group header only writes the stored string; the group folds here, when the
    // change is reported.
    connect(&defaults, &Defaults::changed, this, [this](const QString &key) {
        if (key == kCollapsedSidebarGroups.name)
            updateCollapsed(true);
    });
    if (attention)
        connect(attention, &SettingsAttention::changed, this, &Sidebar::updateAttention);

    // The pinned rows come first, so that the two calls after it already find them.
    updatePinnedRows();
    updateCollapsed(false);
    updateSelection();
    // Built while a page is open (the sliding sidebar is built once the window is up), it brings
    // that page's row into view when it first shows, as it does for a page opened later.
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        // makeRow has already selected the row of the open page, so updateSelection sees no change
        // and does not note it. The footer's row is left out because it never scrolls.
        if (it.value()->isSelected() && it.value()->parentWidget() != m_footer)
            m_reveal = it.value();
    }
    updateAttention();
    retranslate();
}

Sidebar::~Sidebar() = default;

SidebarRow *Sidebar::makeRow(const SidebarItem &item, QWidget *parent) {
    auto *row = new SidebarRow(item.page.symbol(), item.page.title(), parent);
    row->setSelected(isSelected(item));
    connect(row, &SidebarButton::clicked, this, [this, item] { open(item); });
    if (auto tool = item.page.workspaceTool()) {
        const WorkspaceTool t = *tool;
        if (item.pinned) {
            // Only pinned rows accept drops and send their events through eventFilter; the same
            // tool's row in its group cannot be dragged.
            row->setAcceptDrops(true);
            row->installEventFilter(this);
            row->setMenuBuilder([this, t](QMenu *menu) {
                PinMoveMenuItems::addTo(menu, t, m_pins);
                menu->addSeparator();
                PinMenuItems::addTo(menu, t, m_pins, m_navigation);
            });
        } else {
            row->setMenuBuilder([this, t](QMenu *menu) { PinMenuItems::addTo(menu, t, m_pins, m_navigation); });
        }
    }
    // The pinned flag is part of the key, so a pinned tool has two rows, and only the one matching
    // the way it was opened is selected.
    m_rows.insert(item, row);
    return row;
}

Sidebar::Group *Sidebar::makeGroup(const QString &id, QVBoxLayout *into) {
    auto group = std::make_unique<Group>();
    group->id = id;
    QVBoxLayout *blockLayout = nullptr;
    // The block has no parent yet; adding it to the layout below gives it one.
    QWidget *block = stackedColumn(nullptr, &blockLayout);
    group->header = new SidebarGroupHeader(SidebarGroup{id, {}}.title(), false, block);
    connect(group->header, &SidebarButton::clicked, this, [this, id] { toggleGroup(id); });
    blockLayout->addWidget(group->header);
    group->rows = stackedColumn(block, &group->rowsLayout);
    blockLayout->addWidget(group->rows);
    group->animation = new QVariantAnimation(this);
    // The lambdas and callers keep this pointer. m_groups holds owning pointers, so the group
    // itself stays in place when the list grows.
    Group *raw = group.get();
    // Folding works by limiting the height of the rows' container; the rows themselves are not
    // resized one by one.
    connect(group->animation, &QVariantAnimation::valueChanged, this,
            [raw](const QVariant &value) { raw->rows->setMaximumHeight(value.toInt()); });
    // At the end the limit is lifted, so rows added later are not cut off; a collapsed group is
    // hidden instead.
    connect(group->animation, &QVariantAnimation::finished, this, [raw] {
        raw->rows->setVisible(!raw->collapsed);
        raw->rows->setMaximumHeight(QWIDGETSIZE_MAX);
    });
    into->addWidget(block);
    m_groups.push_back(std::move(group));
    return raw;
}

Sidebar::Group *Sidebar::group(const QString &id) const {
    for (const auto &g : m_groups) {
        if (g->id == id)
            return g.get();
    }
    return nullptr;
}

SidebarRow *Sidebar::row(const SidebarItem &item) const {
    return m_rows.value(item, nullptr);
}

SidebarGroupHeader *Sidebar::header(const QString &groupId) const {
    Group *g = group(groupId);
    return g ? g->header : nullptr;
}

// Rows in collapsed groups count too, so folding a group does not change the width.
int Sidebar::idealWidth() const {
    int width = m_settings->idealWidth();
    for (const SidebarRow *row : m_rows)
        width = std::max(width, row->idealWidth());
    for (const auto &g : m_groups)
        width = std::max(width, g->header->idealWidth());
    return width;
}

bool Sidebar::isSelected(const SidebarItem &item) const {
    return m_navigation.page() == item.page && m_navigation.fromPinned() == item.pinned;
}

void Sidebar::open(const SidebarItem &item) {
    // The selection is not touched here; it follows from the navigation's signals.
    m_navigation.open(item.page, item.pinned);
}

void Sidebar::toggleGroup(const QString &groupId) {
    // One string holds the state of all groups, so it is read, changed for this group and written
    // back whole.
    m_defaults.set(kCollapsedSidebarGroups, SidebarGroup::toggled(groupId, m_defaults.get(kCollapsedSidebarGroups)));
}

void Sidebar::updatePinnedRows() {
    Group *pinned = group(QString::fromLatin1(SidebarGroup::kPinnedId));
    const QList<WorkspaceTool> tools = m_pins.tools();
    // Rows are kept per tool and moved, never rebuilt: the row being dragged must outlive the
    // reorders its drag causes.
    const QList<WorkspaceTool> held = m_pinnedRows.keys();
    // The keys were copied beforehand, because the loop takes entries out of m_pinnedRows.
    for (const WorkspaceTool tool : held) {
        if (tools.contains(tool))
            continue;
        SidebarRow *row = m_pinnedRows.take(tool);
        // The row leaves m_rows as well; otherwise updateSelection and idealWidth would reach a
        // deleted widget.
        m_rows.remove({WorkspacePage::tool(tool), true});
        row->hide();
        // Deletion waits for the event loop, so code still running in one of the row's handlers
        // finds it alive.
        row->deleteLater();
        pinned->rowsLayout->removeWidget(row);
    }
    for (int i = 0; i < tools.size(); ++i) {
        const WorkspaceTool tool = tools[i];
        SidebarRow *row = m_pinnedRows.value(tool);
        if (!row) {
            row = makeRow({WorkspacePage::tool(tool), true}, pinned->rows);
            m_pinnedRows.insert(tool, row);
        }
        // Working from the front, each step settles place i. With A, B, C shown and C, A, B
        // wanted, the first step already gives C, A, B and the others stay where they are.
        pinned->rowsLayout->removeWidget(row);
        pinned->rowsLayout->insertWidget(i, row);
        row->show();
        // The tint depends on the place, not the tool, and repeats after nine: the tenth row, with
        // i at 9, gets PinTint1 again.
        row->setIconColor(QStringLiteral("PinTint%1").arg(i % 9 + 1));
        row->setShortcutText(QStringLiteral("Ctrl+%1").arg(i + 1));
    }
    // The header's parent is the whole block, so without pins the header and its spacing disappear
    // too.
    pinned->header->parentWidget()->setVisible(!tools.isEmpty());
    updateSelection();
    emit idealWidthMayHaveChanged();
}

void Sidebar::updateSelection() {
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const bool selected = isSelected(it.key());
        // A page opened from elsewhere (the Go menu, a link) brings its row into view.
        if (selected && !it.value()->isSelected() && it.value()->parentWidget() != m_footer)
            m_reveal = it.value();
        it.value()->setSelected(selected);
    }
    revealSelection();
}

void Sidebar::revealSelection() {
    // While the sidebar is hidden m_reveal is kept, and showEvent calls this again.
    if (!m_reveal || !isVisible())
        return;
    SidebarRow *row = m_reveal;
    // Cleared before scrolling, so a later call does not pull the view back after the user has
    // scrolled away.
    m_reveal.clear();
    QWidget *content = m_scroll->widget();
    // Settle the geometry now: a text size or window change may still have layout passes queued,
    // and the scroll range would clamp to the old content height.
    layout()->activate();
    content->layout()->activate();
    // Sent directly rather than posted, so the scroll area takes in the new content size before
    // its bar is read below.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &request);
    if (!row->isVisible())
        return; // in a collapsed group
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int viewport = m_scroll->viewport()->height();
    const int top = row->mapTo(content, QPoint(0, 0)).y();
    const int bottom = top + row->height();
    // One row's height is kept free on either side. For a row at 500 to 530, a viewport of 300 and
    // the bar at 0, the new value is 530 + 30 - 300 = 260. A row that already has this room leaves
    // the bar alone.
    const int context = row->height();
    int value = bar->value();
    if (top - context < value)
        value = top - context;
    else if (bottom + context > value + viewport)
        value = bottom + context - viewport;
    else
        return;
    // For the first and last rows the free space can reach beyond the content, so the value is
    // kept within the bar's range.
    value = qBound(bar->minimum(), value, bar->maximum());
    // The top edge sits under the title-bar band: a row or header cut there reads as hidden
    // under it, so move to the nearer edge of whatever straddles it that keeps the row in view.
    for (auto *item : content->findChildren<SidebarButton *>()) {
        if (!item->isVisible())
            continue;
        const int itemTop = item->mapTo(content, QPoint(0, 0)).y();
        const int itemBottom = itemTop + item->height();
        // Only an item that crosses the top edge matters. The items stand one under another, so
        // the search ends with the first one found.
        if (itemTop >= value || itemBottom <= value)
            continue;
        // With the value at 260, an item at 240 to 270 and the row at 500 to 530, the view moves
        // down to 270. If the bar ends at 265 it moves up to 240 instead, since 530 still fits
        // within 240 + 300. If neither works, the value stays.
        if (top >= itemBottom && itemBottom <= bar->maximum())
            value = itemBottom;
        else if (bottom <= itemTop + viewport)
            value = itemTop;
        break;
    }
    bar->setValue(value);
}

void Sidebar::updateCollapsed(bool animated) {
    const QString stored = m_defaults.get(kCollapsedSidebarGroups);
    for (const auto &g : m_groups)
        setGroupCollapsed(*g, SidebarGroup::isCollapsed(g->id, stored), animated);
}

void Sidebar::setGroupCollapsed(Group &group, bool collapsed, bool animated) {
    group.header->setCollapsed(collapsed);
    // updateCollapsed visits every group for any change, so a group at rest whose state is the
    // same stops here without an animation.
    if (group.collapsed == collapsed && group.animation->state() != QAbstractAnimation::Running) {
        group.rows->setVisible(!collapsed);
        return;
    }
    group.collapsed = collapsed;
    group.animation->stop();
    const int full = group.rows->sizeHint().height();
    // The rows are shown during the run in both directions; the finished handler from makeGroup
    // hides them if the group ends collapsed.
    group.rows->setVisible(true);
    // With rows 120 high, collapsing runs from 120 to 0 and expanding from 0 to 120.
    group.animation->setStartValue(collapsed ? full : 0);
    group.animation->setEndValue(collapsed ? 0 : full);
    if (animated)
        startReducibleAnimation(group.animation, Animation::standard(), this);
    else
        startReducibleAnimation(group.animation, std::nullopt, this);
}

void Sidebar::updateAttention() {
    m_settings->setAttentionCount(m_attention ? m_attention->total() : 0);
    emit idealWidthMayHaveChanged();
}

void Sidebar::updateFooterHeight() {
    m_footer->setFixedHeight(int(scaled(Environment::textSize(this), 44, 4)));
}

void Sidebar::retranslate() {
    // The rows were given finished text, so each title is asked for again from the page in its
    // key.
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        it.value()->setTitle(it.key().page.title());
    for (const auto &g : m_groups)
        g->header->setTitle(SidebarGroup{g->id, {}}.title());
    emit idealWidthMayHaveChanged();
}

// Compares addresses only, so any object can be passed; one that is not a pinned row gives none.
std::optional<WorkspaceTool> Sidebar::pinnedToolOf(QObject *object) const {
    for (auto it = m_pinnedRows.cbegin(); it != m_pinnedRows.cend(); ++it) {
        if (it.value() == object)
            return it.key();
    }
    return std::nullopt;
}

void Sidebar::dragPin(WorkspaceTool tool) {
    SidebarRow *source = m_pinnedRows.value(tool);
    if (!source)
        return;
    // The drag runs its own event loop, in which the sidebar may be deleted. After it, members are
    // reached only through this pointer.
    QPointer<Sidebar> self(this);
    // Set before the drag starts, because the enter, move and drop events arrive while it is still
    // running.
    m_draggingPin = tool;
    auto *drag = new QDrag(source);
    auto *mime = new QMimeData;
    // eventFilter requires text in the drag, but the pin to move is taken from m_draggingPin and
    // not from this text.
    mime->setText(toString(tool));
    drag->setMimeData(mime);
    drag->setPixmap(source->grab());
    // Keeps the picture under the pointer at the spot where the row is held.
    drag->setHotSpot(source->mapFromGlobal(QCursor::pos()));
    // When m_dragLoop is set, it receives the drag in place of the usual exec.
    if (m_dragLoop)
        m_dragLoop(drag);
    else
        drag->exec(Qt::MoveAction);
    // Wherever the drag ended (on a pinned row, elsewhere in the window, in another program or
    // cancelled), it is over: a later text drag must not move the pin.
    if (self)
        self->m_draggingPin.reset();
}

// The order changes as the pointer enters a row, not at the drop. With A, B, C pinned, dragging A
// onto C asks for A to move to C's index, 2.
void Sidebar::dragEntered(WorkspaceTool target) {
    if (!m_draggingPin || *m_draggingPin == target)
        return;
    auto position = m_pins.indexOf(target);
    if (!position)
        return;
    m_pins.move(*m_draggingPin, *position);
}

bool Sidebar::eventFilter(QObject *watched, QEvent *event) {
    const auto tool = pinnedToolOf(watched);
    if (!tool)
        return QWidget::eventFilter(watched, event);
    // The cast holds, since pinnedToolOf matches only values of m_pinnedRows.
    auto *row = static_cast<SidebarRow *>(watched);
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *move = static_cast<QMouseEvent *>(event);
        const QPoint travelled = move->position().toPoint() - row->pressPosition();
        // The drag waits for the platform's start distance, so a slight shake during a click stays
        // a click. Moving 6 across and 5 down counts as 11.
        if (row->isPressed() && (move->buttons() & Qt::LeftButton) && !m_draggingPin &&
            travelled.manhattanLength() >= QApplication::startDragDistance()) {
            row->cancelPress();
            // Returns right after the drag without touching a member, as the sidebar may be gone
            // by then.
            dragPin(*tool);
            return true;
        }
        // The row still has to see moves that start no drag.
        return false;
    }
    case QEvent::DragEnter: {
        auto *enter = static_cast<QDragEnterEvent *>(event);
        // Only the drag of a pinned row is taken: no other text moves the pins.
        if (!m_draggingPin || !enter->mimeData()->hasText()) {
            enter->ignore();
            return true;
        }
        enter->setDropAction(Qt::MoveAction);
        enter->accept();
        dragEntered(*tool);
        return true;
    }
    case QEvent::DragMove: {
        auto *move = static_cast<QDragMoveEvent *>(event);
        if (!m_draggingPin) {
            move->ignore();
            return true;
        }
        // Accepted without moving anything, as the order was already changed on entering the row.
        move->setDropAction(Qt::MoveAction);
        move->accept();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!m_draggingPin) {
            drop->ignore();
            return true;
        }
        // The pins already stand in their new order, so the drop only ends the drag.
        m_draggingPin.reset();
        drop->setDropAction(Qt::MoveAction);
        drop->accept();
        return true;
    }
    default: return QWidget::eventFilter(watched, event);
    }
}

bool Sidebar::event(QEvent *event) {
    if (Environment::isChange(event)) {
        updateFooterHeight();
        // The fill colour comes from the environment, so any change there needs a repaint.
        update();
        emit idealWidthMayHaveChanged();
    }
    return QWidget::event(event);
}

void Sidebar::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void Sidebar::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // After the show's pending layout passes, so the rows stand where they will be seen.
    QMetaObject::invokeMethod(this, &Sidebar::revealSelection, Qt::QueuedConnection);
}

void Sidebar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // This fill also shows through the scroll area, whose viewport and content do not paint a
    // background, and covers the free band above it.
    painter.fillRect(rect(), Environment::color(this, ColorName::SurfaceSidebar));
}

} // namespace velmora
