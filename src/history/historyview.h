#pragma once

#include "core/cancellationtoken.h"
#include "core/newestload.h"
#include "history/historyentrypage.h"
#include "library/history.h"
#include "workspace/workspacetool.h"

#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>

namespace velmora {

class AppNavigation;
class HistoryList;
class SectionedListModel;
class SlideOverPanel;

// The History page: the list column (search, tool filter, runs by date) beside the entry page
// of the selected run. It loads the runs through the feed a page of 200 at a time, keyed on
// LoadKey: the feed's revision, the trimmed query, the filter and the page length. A read
// overtaken by the next keystroke is given up in the Library and never shown. A selected run
// missing from a full page is looked up once, and the list loads up to it (or, when it is not
// in the list, selects the newest run) instead of reading all of History a page at a time: a
// window read around the run's place in the list's order, which grows both ways.
// Deleting asks first, then selects the neighbour. Main thread only.
class HistoryView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        HistoryFeed *feed = nullptr;
        AppNavigation *navigation = nullptr;
        ToolHandoff *handoff = nullptr;
        std::function<Feature *(const QString &tool)> feature;
        // The entry pages' recording player and file manager.
        std::function<std::unique_ptr<AudioPlayback>()> playback;
        FileReveal *reveal = nullptr;
    };

    struct LoadKey {
        qint64 revision = 0;
        QString query;
        QSet<WorkspaceTool> tools;
        int limit = 0;
        bool operator==(const LoadKey &) const = default;
    };

    static constexpr int kPageSize = 200;
    static constexpr int kListWidth = 320;

    explicit HistoryView(Services services, QWidget *parent = nullptr);
    ~HistoryView() override;

    // The key of the load shown or under way now.
    LoadKey loadKey() const;
    // The runs loaded (newest first); empty before the first accepted load.
    QList<HistoryEntry> entries() const;
    bool isLoaded() const;
    const QList<WorkspaceTool> &tools() const { return m_tools; }

    HistoryList *list() const { return m_list; }
    HistoryEntryPage *entryPage() const { return m_entry; }
    SectionedListModel *model() const { return m_model; }
    // The confirmation while it is open.
    QMessageBox *deleteConfirmation() const { return m_confirmation; }

    // Asks to delete the run (the confirmation), as the list's key and the entry's menu do.
    void requestDelete(const QUuid &entry);
    // Deletes after the confirmation: the neighbour is selected, the run leaves back and forward.
    void deleteEntry(const HistoryEntry &entry);

signals:
    // A load was shown and the selection settled for it.
    void settled();

protected:
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void revisionChanged();
    void queryChanged();
    void toolsChanged();
    void pageLoaded();
    void selectionChanged();
    void loadTools();
    void updateLayout();
    void updateUnavailable();
    std::optional<QSet<WorkspaceTool>> filter() const;
    // The first run listed, none when the list is empty.
    std::optional<QUuid> firstId() const;

    Services m_services;
    SectionedListModel *m_model;
    HistoryList *m_list;
    QWidget *m_column;
    HistoryEntryPage *m_entry;
    SlideOverPanel *m_panel;
    QList<WorkspaceTool> m_tools;
    QString m_query; // the trimmed query of the loads
    std::shared_ptr<CancellationSource> m_reading;
    // The selected run asked for once per search; none while no lookup is due.
    std::optional<QUuid> m_located;
    // The run far back that the list's window is read around, until the search or filter changes.
    std::optional<HistoryEntry::Anchor> m_anchor;
    NewestLoad m_anchors{this};
    NewestLoad m_toolLoads{this};
    QPointer<QMessageBox> m_confirmation;
};

} // namespace velmora
