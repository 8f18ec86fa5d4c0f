/*
 * Keeps a short list of one tool's History entries up to date between start() and stop(). Each
 * load asks the source for at most kLimit entries, and listeners hear of it only when the answer
 * differs from the list held.
 */
#include "workspace/toolrecententries.h"

#include "workspace/appnavigation.h"
#include "workspace/recenthistorysource.h"

namespace velmora {

ToolRecentEntries::ToolRecentEntries(WorkspaceTool tool, RecentHistorySource &source, AppNavigation &navigation,
                                     QObject *parent)
    : QObject(parent), m_tool(tool), m_source(source), m_navigation(navigation) {
    // Changes that come while stopped are not remembered; the load in start() catches up with
    // them.
    connect(&source, &RecentHistorySource::revisionChanged, this, [this] {
        if (m_active)
            load();
    });
}

void ToolRecentEntries::start() {
    m_active = true;
    load();
}

void ToolRecentEntries::stop() {
    m_active = false;
    m_loads.cancel();
}

void ToolRecentEntries::load() {
    m_loads.start(m_source.entries(QSet<WorkspaceTool>{m_tool}, std::nullopt, kLimit),
                  [this](QList<HistoryEntry> entries) {
                      // A change of History that leaves this tool's entries equal ends here, which
                      // spares the section a rebuild of its cards.
                      if (entries == m_entries)
                          return;
                      m_entries = std::move(entries);
                      emit entriesChanged();
                  });
}

void ToolRecentEntries::seeAll() {
    m_navigation.open(WorkspacePage::history(), false);
    m_navigation.setHistoryQuery(QString());
    m_navigation.setHistoryTools({m_tool});
}

} // namespace velmora
