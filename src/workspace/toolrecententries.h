#pragma once

#include "core/newestload.h"
#include "library/history.h"
#include "workspace/workspacetool.h"

#include <QList>
#include <QObject>

namespace velmora {

class AppNavigation;
class RecentHistorySource;

// The newest History entries of one tool, as its page's Recent section shows them: loaded while
// the section is shown and again whenever History changes. Main thread only.
class ToolRecentEntries : public QObject {
    Q_OBJECT
public:
    static constexpr int kLimit = 12;

    ToolRecentEntries(WorkspaceTool tool, RecentHistorySource &source, AppNavigation &navigation,
                      QObject *parent = nullptr);

    WorkspaceTool tool() const { return m_tool; }
    const QList<HistoryEntry> &entries() const { return m_entries; }

    // The section is shown: loads now and after every change of History.
    void start();
    // The section is hidden: a load under way is dropped and History changes are ignored.
    void stop();
    bool isActive() const { return m_active; }

    // Opens History on this tool's entries, with any search cleared.
    void seeAll();

signals:
    void entriesChanged();

private:
    void load();

    WorkspaceTool m_tool;
    RecentHistorySource &m_source;
    AppNavigation &m_navigation;
    QList<HistoryEntry> m_entries;
    bool m_active = false;
    // A newer load, or the section going away, replaces the one under way.
    NewestLoad m_loads{this};
};

} // namespace velmora
