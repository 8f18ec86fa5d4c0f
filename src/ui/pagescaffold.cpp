/*
 * Builds two scrolling page layouts that share the same margins and the same background painting.
 * PageScaffold stacks an optional header over a column of sections. ToolPageScaffold groups header
 * and workspace in one block and keeps that block's minimum height in step with the viewport, so
 * the recent section starts near the bottom of the first screen. That minimum is worked out again
 * on each resize and whenever the block's own layout asks for a new pass.
 */
#include "ui/pagescaffold.h"

#include "ui/environment.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velmora {

namespace {

void paintPageBackground(QScrollArea *area) {
    QPalette palette = area->palette();
    palette.setColor(QPalette::Window, Environment::color(area, ColorName::SurfaceContent));
    area->viewport()->setPalette(palette);
    area->viewport()->setAutoFillBackground(true);
    if (area->widget()) {
        // QScrollArea::setWidget() turns this fill on, which would cover the viewport's colour;
        // the constructors therefore call this function after setWidget().
        area->widget()->setAutoFillBackground(false);
    }
}

} // namespace

PageScaffold::PageScaffold(qreal sectionSpacing, qreal headerSpacing, QWidget *parent) : ScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    m_outer = new QVBoxLayout(page);
    m_outer->setContentsMargins(kSideMargin, 32, kSideMargin, 40);
    m_outer->setSpacing(int(headerSpacing));
    m_column = new QWidget(page);
    m_sections = new QVBoxLayout(m_column);
    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setSpacing(int(sectionSpacing));
    m_outer->addWidget(m_column);
    m_outer->addStretch(1);
    setWidget(page);
    paintPageBackground(this);
}

// Deleting the old header also takes it out of the layout, so the new one goes in at index 0,
// above the column. Null just removes the header.
void PageScaffold::setHeader(QWidget *header) {
    delete m_header;
    m_header = header;
    if (header)
        m_outer->insertWidget(0, header);
}

void PageScaffold::addSection(QWidget *section) {
    m_sections->addWidget(section);
}

bool PageScaffold::event(QEvent *event) {
    // The colour is stored in the viewport's palette, so it has to be looked up again when the
    // environment changes.
    if (Environment::isChange(event))
        paintPageBackground(this);
    return QScrollArea::event(event);
}

ToolPageScaffold::ToolPageScaffold(QWidget *header, QWidget *workspace, QWidget *recent, QWidget *parent)
    : ScrollArea(parent), m_header(header), m_workspace(workspace), m_recent(recent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(PageScaffold::kSideMargin, 32, PageScaffold::kSideMargin, 40);
    outer->setSpacing(32);
    m_block = new QWidget(page);
    auto *block = new QVBoxLayout(m_block);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(20);
    if (header)
        block->addWidget(header);
    if (workspace)
        block->addWidget(workspace, 1);
    outer->addWidget(m_block);
    m_block->installEventFilter(this);
    if (recent)
        outer->addWidget(recent);
    outer->addStretch(1);
    setWidget(page);
    paintPageBackground(this);
}

// Takes off the 32 top margin and the 68 left below the block: 800 visible gives 700, so the block
// ends at 732. Heights under 100 give 0.
qreal ToolPageScaffold::minimumBlockHeight(qreal visibleHeight) {
    return std::max<qreal>(0, visibleHeight - 32 - 68);
}

void ToolPageScaffold::updateMinimum() {
    // At least the first screen's share, and never less than the header and workspace need at
    // the page's width: a wrapping banner needs the height of its lines there, not the height it
    // would take squeezed to its narrowest.
    const QLayout *layout = m_block->layout();
    const int width = std::max(0, viewport()->width() - 2 * PageScaffold::kSideMargin);
    const int content =
        layout->hasHeightForWidth() ? layout->minimumHeightForWidth(width) : layout->minimumSize().height();
    // In a viewport 800 high, content needing 500 gives 700, while content needing 900 gives 900
    // and pushes the recent section down.
    const int wanted = std::max(int(minimumBlockHeight(viewport()->height())), content);
    if (m_block->minimumHeight() != wanted)
        m_block->setMinimumHeight(wanted);
}

bool ToolPageScaffold::eventFilter(QObject *watched, QEvent *event) {
    // The block gets this request when its header or workspace changes the size it needs, which
    // can happen without any resize of the page.
    if (watched == m_block && event->type() == QEvent::LayoutRequest)
        updateMinimum();
    return QScrollArea::eventFilter(watched, event);
}

void ToolPageScaffold::resizeEvent(QResizeEvent *event) {
    // Comes before the base class, which then sizes the page against the new minimum.
    updateMinimum();
    QScrollArea::resizeEvent(event);
}

bool ToolPageScaffold::event(QEvent *event) {
    if (Environment::isChange(event))
        paintPageBackground(this);
    return QScrollArea::event(event);
}

} // namespace velmora
