#include "workspace/toolrecentsection.h"

#include "ui/button.h"
#include "ui/styledlabel.h"
#include "workspace/recentcardfactory.h"
#include "workspace/toolrecententries.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velmora {

ToolRecentSection::ToolRecentSection(WorkspaceTool tool, RecentHistorySource &source, AppNavigation &navigation,
                                     RecentCardFactory &cards, QWidget *parent)
    : QWidget(parent), m_tool(tool), m_factory(cards), m_entries(new ToolRecentEntries(tool, source, navigation, this)),
      m_title(new StyledLabel(Typography::CardTitle)), m_seeAll(new Button(QString(), QString(), TextButtonStyle{})),
      m_shelf(new QWidget), m_scroll(new QScrollArea) {
    m_title->setHeading(true);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(12);
    titleRow->addWidget(m_title);
    titleRow->addStretch(1);
    titleRow->addWidget(m_seeAll);
    connect(m_seeAll, &QAbstractButton::clicked, m_entries, &ToolRecentEntries::seeAll);

    QScrollArea *scroll = m_scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The row scrolls sideways. Without a trackpad's gestures the bar is the way to the cards
    // past the edge, so it shows whenever they overflow.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    scroll->viewport()->setAutoFillBackground(false);
    m_row = new QHBoxLayout(m_shelf);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(12);
    m_row->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(m_shelf);
    m_shelf->setAutoFillBackground(false); // setWidget turned it on
    // The cards grow with the text size, and the row's width decides the bar: the row's height
    // follows both.
    m_shelf->installEventFilter(this);
    scroll->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addLayout(titleRow);
    layout->addWidget(scroll);

    connect(m_entries, &ToolRecentEntries::entriesChanged, this, &ToolRecentSection::rebuild);
    retranslate();
    rebuild();
    // The section lives as long as its page is shown (each visit builds the page anew), so it
    // loads from now on and stops with the page. The first load waits for the event loop: a page
    // builds its parts before the window holds them, and cards made then would take none of the
    // window's values (and an answer at once would show the section as a window of its own).
    QMetaObject::invokeMethod(m_entries, &ToolRecentEntries::start, Qt::QueuedConnection);
}

void ToolRecentSection::rebuild() {
    for (QWidget *card : std::as_const(m_cards))
        card->deleteLater();
    m_cards.clear();
    for (const HistoryEntry &entry : m_entries->entries()) {
        QWidget *card = m_factory.createCard(entry, m_tool, m_shelf);
        if (!card)
            continue;
        m_row->addWidget(card, 0, Qt::AlignTop);
        m_cards.append(card);
    }
    fitRow();
    // Nothing at all, not even the title, while there is no entry.
    setVisible(!m_cards.isEmpty());
}

void ToolRecentSection::fitRow() {
    const QSize shelf = m_shelf->sizeHint();
    const bool overflows = shelf.width() > m_scroll->width();
    m_scroll->setFixedHeight(shelf.height() + (overflows ? m_scroll->horizontalScrollBar()->sizeHint().height() : 0));
}

bool ToolRecentSection::eventFilter(QObject *watched, QEvent *event) {
    if ((watched == m_shelf && event->type() == QEvent::LayoutRequest) ||
        (watched == m_scroll && event->type() == QEvent::Resize))
        fitRow();
    return QWidget::eventFilter(watched, event);
}

void ToolRecentSection::retranslate() {
    m_title->setText(
        QCoreApplication::translate("Workspace", "Recent", "Tool page section with the tool's latest History entries"));
    m_seeAll->setText(QCoreApplication::translate("Workspace", "See all", "Opens Notes or History from a Home shelf"));
}

void ToolRecentSection::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace velmora
