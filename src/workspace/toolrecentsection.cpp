#include "workspace/toolrecentsection.h"

#include "ui/button.h"
#include "ui/styledlabel.h"
#include "workspace/homeshelf.h"
#include "workspace/recentcardfactory.h"
#include "workspace/toolrecententries.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

ToolRecentSection::ToolRecentSection(WorkspaceTool tool, RecentHistorySource &source, AppNavigation &navigation,
                                     RecentCardFactory &cards, QWidget *parent)
    : QWidget(parent), m_tool(tool), m_factory(cards), m_entries(new ToolRecentEntries(tool, source, navigation, this)),
      m_shelf(new HomeShelf) {
    connect(m_shelf, &HomeShelf::seeAll, m_entries, &ToolRecentEntries::seeAll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_shelf);

    connect(m_entries, &ToolRecentEntries::entriesChanged, this, &ToolRecentSection::rebuild);
    retranslate();
    rebuild();
    // The section lives as long as its page is shown (each visit builds the page anew), so it
    // loads from now on and stops with the page. The first load waits for the event loop: a page
    // builds its parts before the window holds them, and cards made then would take none of the
    // window's values (and an answer at once would show the section as a window of its own).
    QMetaObject::invokeMethod(m_entries, &ToolRecentEntries::start, Qt::QueuedConnection);
}

StyledLabel *ToolRecentSection::title() const {
    return m_shelf->title();
}

Button *ToolRecentSection::seeAllButton() const {
    return m_shelf->seeAllButton();
}

QList<QWidget *> ToolRecentSection::cards() const {
    return m_shelf->cards();
}

QScrollArea *ToolRecentSection::row() const {
    return m_shelf->row();
}

void ToolRecentSection::rebuild() {
    QList<QWidget *> made;
    for (const HistoryEntry &entry : m_entries->entries()) {
        if (QWidget *card = m_factory.createCard(entry, m_tool, m_shelf->rowContent()))
            made.append(card);
    }
    m_shelf->setCards(made);
    // Nothing at all, not even the title, while there is no entry.
    setVisible(!made.isEmpty());
}

void ToolRecentSection::retranslate() {
    m_shelf->setTitle(
        QCoreApplication::translate("Workspace", "Recent", "Tool page section with the tool's latest History entries"));
}

void ToolRecentSection::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace velmora
