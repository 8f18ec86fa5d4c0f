#pragma once

#include "core/newestload.h"
#include "library/history.h"
#include "workspace/feature.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QScrollArea;
class QVBoxLayout;

namespace velmora {

class AudioPlayback;
class Button;
class FileReveal;
class HistoryFeed;
class StyledLabel;
class ToolHandoff;

// One History run as the History page shows it beside its list: a header with the tool's name,
// the date and a ⋯ menu ("Save as Note", "Delete…"), then the sections the run's tool lays out.
// The content is read through the feed when the run is shown and again after every History
// write; until a read for this very run has answered (and when it answers none) the header
// stands alone. A reload of the same run keeps the scroll position; another run starts at the
// top. A long text (LongTextView) is as tall as the panel and scrolls inside itself. Main thread
// only.
class HistoryEntryPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        HistoryFeed *feed = nullptr;
        ToolHandoff *handoff = nullptr;
        // The feature that made runs of a stored tool name; null for none.
        std::function<Feature *(const QString &tool)> feature;
        // The player and the file manager of the Recording sections; without a player, none.
        std::function<std::unique_ptr<AudioPlayback>()> playback;
        FileReveal *reveal = nullptr;
    };

    HistoryEntryPage(Services services, QWidget *parent = nullptr);

    // Shows the run (the list's copy of it: the header is drawn from it alone).
    void setEntry(const HistoryEntry &entry);
    const std::optional<HistoryEntry> &entry() const { return m_entry; }
    // The terms marked in the sections; new ones are marked in place, nothing made again.
    void setSearchTerms(const QStringList &terms);

    // The loaded content of the shown run; none while it loads or when it cannot be read.
    const std::optional<HistoryEntryDetail> &detail() const { return m_detail; }
    bool isLoaded() const { return m_detail && m_entry && m_detail->id == m_entry->id; }
    // The run's texts as a note; none when there is nothing to save (the menu item is then off).
    std::optional<QString> noteText() const;

    QWidget *sections() const { return m_sections; }
    StyledLabel *titleLabel() const { return m_title; }
    StyledLabel *dateLabel() const { return m_date; }
    Button *moreButton() const { return m_more; }
    QAction *saveAsNoteAction() const { return m_saveAsNote; }
    QAction *deleteAction() const { return m_delete; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // The widest the column grows at a text size position (0 standard … 3 largest).
    static int columnWidth(int textSizePosition);

signals:
    // "Delete…" was chosen: the owner asks and deletes.
    void deleteRequested(const velmora::HistoryEntry &entry);
    // A load for the shown run has answered (with content or none).
    void detailLoaded();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void reload();
    void showDetail(std::optional<HistoryEntryDetail> detail);
    void rebuildSections();
    void retranslate();
    // The sections' titles a note of the shown run is written under; none when it has none.
    std::optional<EntrySectionLabels> noteLabels() const;
    void updateMenu();
    void fitColumn();
    void fitLongTexts();

    Services m_services;
    std::optional<HistoryEntry> m_entry;
    std::optional<HistoryEntryDetail> m_detail;
    QStringList m_terms;
    NewestLoad m_loads{this};
    QScrollArea *m_scroll;
    QWidget *m_column;
    QVBoxLayout *m_columnLayout;
    StyledLabel *m_title;
    StyledLabel *m_date;
    Button *m_more;
    QAction *m_saveAsNote;
    QAction *m_delete;
    QWidget *m_sections = nullptr;
};

} // namespace velmora
