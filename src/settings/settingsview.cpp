/*
 * Lays out the settings page as a fixed-width category list, a thin line and a stack of panes, and
 * keeps them in step with the navigation and the attention registry. A click or an arrow key only
 * writes the chosen id to the navigation; its change signal comes back to showPane(), which marks
 * the row, builds the pane if it is not cached and raises it. The registry's signals drop a stale
 * pane, renew the rows and badges and call showPane() again. After a paint, a zero-interval timer
 * fills the cache with the remaining panes, one per turn.
 */
#include "settings/settingsview.h"

#include "ui/environment.h"
#include "ui/focusring.h"
#include "ui/scrollarea.h"
#include "ui/styledlabel.h"
#include "workspace/appnavigation.h"
#include "workspace/settingsattention.h"
#include "workspace/sidebarbutton.h"
#include "workspace/sidebarrow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora {

namespace {

class Hairline : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), Environment::color(this, ColorName::LineHairline));
    }
};

// The header's height is the pane title's, so both columns share one baseline.
class ListHeader : public QWidget {
public:
    // m_ruler stays hidden and serves for measuring: it holds the same text in the Title style,
    // while m_text is the label the user sees.
    explicit ListHeader(QWidget *parent) : QWidget(parent) {
        m_ruler = new StyledLabel(Typography::Title, this);
        m_ruler->hide();
        m_text = new StyledLabel(Typography::CardTitle, this);
        m_text->setHeading(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    StyledLabel *text() const { return m_text; }
    void setText(const QString &text) {
        m_ruler->setText(text);
        m_text->setText(text);
        // No layout manages the two labels, so the parent layout has to be told here that
        // sizeHint() may have changed.
        updateGeometry();
    }
    QSize sizeHint() const override { return {m_text->sizeHint().width(), m_ruler->sizeHint().height()}; }

protected:
    bool event(QEvent *event) override {
        if (Environment::isChange(event))
            updateGeometry();
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent *) override {
        m_ruler->setGeometry(0, 0, width(), m_ruler->sizeHint().height());
        // Lowers the smaller text until both first baselines meet: with the ruler's at 24 and the
        // text's at 18, the label starts at 6. A negative difference is held at 0, so the text
        // does not start above the header.
        const int top = int(m_ruler->firstBaseline() - m_text->firstBaseline());
        m_text->setGeometry(0, std::max(0, top), width(), m_text->sizeHint().height());
    }

private:
    StyledLabel *m_ruler;
    StyledLabel *m_text;
};

} // namespace

// Holds the keyboard focus for the page and turns Up and Down into selection steps.
class SettingsView::CategoryList : public QWidget {
public:
    CategoryList(SettingsView *view, QWidget *parent) : QWidget(parent), m_view(view) {
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
            // KeypadModifier is masked out because Qt can set it on arrow keys. With Shift, Ctrl
            // or another modifier held, the key goes on to the base class.
            if (!(event->modifiers() & ~Qt::KeypadModifier)) {
                m_view->move(event->key() == Qt::Key_Up ? -1 : 1);
                event->accept();
                return;
            }
        }
        QWidget::keyPressEvent(event);
    }
    bool event(QEvent *event) override {
        // Up and Down reach the list before any shortcut could take them.
        if (event->type() == QEvent::ShortcutOverride) {
            auto *key = static_cast<QKeyEvent *>(event);
            // This test must match the one in keyPressEvent(). Accepting the override makes Qt
            // deliver the key as an ordinary press, so a key accepted here but not handled there
            // would be lost to its shortcut.
            if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && !(key->modifiers() & ~Qt::KeypadModifier)) {
                event->accept();
                return true;
            }
        }
        return QWidget::event(event);
    }
    // Each visit to the page (kept between visits) starts with the list focused, as a new page
    // would; a window coming back from the task bar keeps whatever had the focus.
    void showEvent(QShowEvent *event) override {
        QWidget::showEvent(event);
        if (!event->spontaneous())
            setFocus(Qt::OtherFocusReason);
    }

private:
    SettingsView *m_view;
};

SettingsView::SettingsView(const SettingsServices &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_idleBuild(new QTimer(this)) {
    // Single shot with a zero interval: one timeout once the pending events are handled, and
    // buildNextWhileIdle() has to start it again for the next pane.
    m_idleBuild->setSingleShot(true);
    m_idleBuild->setInterval(0);
    connect(m_idleBuild, &QTimer::timeout, this, &SettingsView::buildNextWhileIdle);
    auto *page = new QHBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *listScroll = new ScrollArea(this);
    listScroll->setFixedWidth(kListWidth);
    listScroll->setFrameShape(QFrame::NoFrame);
    listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listScroll->setWidgetResizable(true);
    listScroll->viewport()->setAutoFillBackground(false);
    // The list keeps the keyboard; its ring goes around the row it has chosen.
    m_list = new CategoryList(this, listScroll);
    // The rows are children of m_list, so geometry() is already in the list's coordinates; the
    // outer margin comes off both sides. With no row selected the area is empty.
    FocusRing::attach(m_list, SidebarButton::kRadius)->setArea([this]() -> QRect {
        for (const auto &[id, row] : m_rows) {
            if (row->isSelected())
                return row->geometry().adjusted(SidebarButton::kOuterMargin, 0, -SidebarButton::kOuterMargin, 0);
        }
        return {};
    });
    auto *listColumn = new QVBoxLayout(m_list);
    listColumn->setContentsMargins(0, 32, 0, 12);
    listColumn->setSpacing(0);
    auto *header = new ListHeader(m_list);
    header->setContentsMargins(0, 0, 0, 0);
    auto *headerBox = new QWidget(m_list);
    auto *headerLayout = new QVBoxLayout(headerBox);
    headerLayout->setContentsMargins(20, 0, 20, 16);
    headerLayout->addWidget(header);
    listColumn->addWidget(headerBox);
    m_header = header->text();
    m_rowsColumn = new QVBoxLayout;
    m_rowsColumn->setSpacing(0);
    listColumn->addLayout(m_rowsColumn);
    listColumn->addStretch(1);
    listScroll->setWidget(m_list);
    page->addWidget(listScroll);

    auto *hairline = new Hairline(this);
    hairline->setFixedWidth(1);
    page->addWidget(hairline);

    auto *paneHolder = new QWidget(this);
    m_paneStack = new QStackedLayout(paneHolder);
    m_paneStack->setContentsMargins(0, 0, 0, 0);
    page->addWidget(paneHolder, 1);

    connect(services.navigation, &AppNavigation::settingsCategoryChanged, this, &SettingsView::showPane);
    // A pane registered anew (late, or with another maker) is built again from its registration.
    connect(services.attention, &SettingsAttention::pageRegistered, this, &SettingsView::forget);
    // rebuildRows() comes first so that the badges land on the current rows. It returns early when
    // the ids are unchanged, so showPane() is called here as well; that call also rebuilds a shown
    // pane that forget() has dropped.
    connect(services.attention, &SettingsAttention::changed, this, [this] {
        rebuildRows();
        refreshBadges();
        showPane();
    });
    // These calls use m_header, m_rowsColumn, m_paneStack and the focus ring, so they must come
    // after the layout above is complete.
    rebuildRows();
    retranslate();
    refreshBadges();
    showPane();
}

// The pointers lead into the registry's own list, so use them at once and do not keep them across
// a change of the registry.
QList<const SettingsPage *> SettingsView::listedPages() const {
    QList<const SettingsPage *> listed;
    for (const SettingsPage &page : m_services.attention->pages())
        listed.append(&page);
    return listed;
}

void SettingsView::rebuildRows() {
    const QList<const SettingsPage *> pages = listedPages();
    QStringList ids;
    for (const SettingsPage *page : pages)
        ids.append(page->id);
    QStringList shownIds;
    for (const auto &[id, row] : m_rows)
        shownIds.append(id);
    // The same ids in the same order keep the existing rows; a different order counts as a change
    // and replaces them.
    if (ids == shownIds)
        return;
    for (const auto &[id, row] : m_rows)
        delete row;
    m_rows.clear();
    for (const SettingsPage *page : pages) {
        auto *row = new SidebarRow(page->symbol, page->title(), m_list);
        row->setIconColor(QStringLiteral("Accent"));
        row->setObjectName(page->id);
        // The id is captured by value, since the row can outlast the page pointer it was made
        // from.
        connect(row, &SidebarButton::clicked, this, [this, id = page->id] { select(id); });
        m_rowsColumn->addWidget(row);
        m_rows.append({page->id, row});
    }
    // The new rows have no selection yet. showPane() marks it before its early return, so this
    // works even when the shown pane stays the same.
    showPane();
}

SidebarRow *SettingsView::row(const QString &id) const {
    for (const auto &[rowId, row] : m_rows) {
        if (rowId == id)
            return row;
    }
    return nullptr;
}

void SettingsView::move(int step) {
    if (m_rows.isEmpty())
        return;
    const QString current = m_services.navigation->settingsPane();
    // An id without a row counts as the first row, so Down then goes to the second and Up to the
    // first.
    int index = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].first == current)
            index = i;
    }
    // With five rows and the last one chosen, a step of 1 gives 5, which is clamped to 4, so the
    // selection stays where it is.
    const int next = std::clamp<int>(index + step, 0, int(m_rows.size()) - 1);
    m_services.navigation->setSettingsPane(m_rows[next].first);
}

void SettingsView::select(const QString &id) {
    m_services.navigation->setSettingsPane(id);
    // Clicking a row hands the focus to the list, so Up and Down carry on from the row just
    // chosen.
    m_list->setFocus(Qt::MouseFocusReason);
}

void SettingsView::showPane() {
    const QString shown = m_services.navigation->settingsPane();
    for (const auto &[id, row] : m_rows)
        row->setSelected(id == shown);
    FocusRing::of(m_list)->place();
    // Stopping here for the pane already shown keeps its scroll position when only the rows or
    // badges changed. m_shown is an optional, so the first call passes even if the id is empty.
    if (m_shown == shown)
        return;
    m_shown = shown;
    auto built = m_built.find(shown);
    if (built == m_built.end())
        built = m_built.insert(shown, build(shown));
    // Another category's pane starts at its top, as a new one would.
    built->scroll->verticalScrollBar()->setValue(0);
    m_paneStack->setCurrentWidget(built->scroll);
    m_scroll = built->scroll;
    m_paneTitle = built->title;
    m_pane = built->pane;
}

SettingsView::BuiltPane SettingsView::build(const QString &id) {
    // An unknown id still gets a scroll view, with an empty title and no pane, and showPane()
    // caches it. If the page is registered later, forget() removes this placeholder.
    const SettingsPage *registered = m_services.attention->page(id);
    BuiltPane built;
    built.scroll = new ScrollArea(this);
    built.scroll->setFrameShape(QFrame::NoFrame);
    built.scroll->setWidgetResizable(true);
    built.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    built.scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(built.scroll);
    auto *outer = new QHBoxLayout(content);
    outer->setContentsMargins(40, 32, 40, 40);
    auto *column = new QWidget(content);
    column->setMaximumWidth(kPaneMaximumWidth);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(32);
    built.title =
        new StyledLabel(registered && registered->title ? registered->title() : QString(), Typography::Title, column);
    built.title->setHeading(true);
    stack->addWidget(built.title);
    built.pane = registered && registered->makePane ? registered->makePane(column) : nullptr;
    if (built.pane)
        stack->addWidget(built.pane);
    stack->addStretch(1);
    // The column takes the width first, up to 640; the stretch after it absorbs what is left in a
    // wider window, so the pane stays at the leading edge.
    outer->addWidget(column, 1);
    outer->addStretch(0);
    built.scroll->setWidget(content);
    // QStackedLayout makes an added widget current only if it had none, so a pane built in an idle
    // turn stays hidden behind the shown one.
    m_paneStack->addWidget(built.scroll);
    return built;
}

void SettingsView::buildNextWhileIdle() {
    // A hidden page stops the chain here; the next paint starts it again.
    if (!isVisible())
        return;
    for (const SettingsPage *page : listedPages()) {
        if (m_built.contains(page->id))
            continue;
        m_built.insert(page->id, build(page->id));
        // Leaves after one pane so that input is handled between builds. When the loop finds
        // nothing to build, the timer is not restarted.
        m_idleBuild->start();
        return;
    }
}

// Later paints start the timer too, which is how a pane dropped by forget() gets built again
// without being selected.
void SettingsView::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    // The page is on screen: the rest can be built in the turns the user leaves free.
    m_idleBuild->start();
}

void SettingsView::forget(const QString &id) {
    // take() gives a default BuiltPane for an id that was not built, and its null scroll ends the
    // call.
    const BuiltPane built = m_built.take(id);
    if (!built.scroll)
        return;
    if (m_shown == id) {
        // Clearing m_shown lets the next showPane() get past its early return and build the pane
        // again; the other pointers would soon dangle.
        m_shown.reset();
        m_scroll = nullptr;
        m_paneTitle = nullptr;
        m_pane = nullptr;
    }
    // The stale pane may be handling the event that led here.
    m_paneStack->removeWidget(built.scroll);
    // removeWidget() takes the view out of the layout but leaves it a child of its parent, so it
    // has to be hidden until the deferred delete runs.
    built.scroll->hide();
    built.scroll->deleteLater();
}

void SettingsView::retranslate() {
    // The cast relies on m_header being the label that ListHeader created with itself as parent;
    // moving the label to another parent would break it.
    static_cast<ListHeader *>(m_header->parentWidget())
        ->setText(QCoreApplication::translate("Localizable", "Settings"));
    for (const auto &[id, row] : m_rows) {
        if (const SettingsPage *page = m_services.attention->page(id); page && page->title)
            row->setTitle(page->title());
    }
    // Only the titles are renewed here; the panes themselves are kept as built.
    for (auto built = m_built.cbegin(); built != m_built.cend(); ++built) {
        if (const SettingsPage *page = m_services.attention->page(built.key()); page && page->title)
            built->title->setText(page->title());
    }
}

void SettingsView::refreshBadges() {
    for (const auto &[id, row] : m_rows)
        row->setAttentionCount(m_services.attention->count(id));
}

void SettingsView::changeEvent(QEvent *event) {
    // Renews the texts this page set itself, before the base class handles the event.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace velmora
