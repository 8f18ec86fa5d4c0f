#pragma once

#include "core/cancellationtoken.h"
#include "library/history.h"
#include "library/library.h"
#include "library/writeretry.h"
#include "workspace/recenthistorysource.h"
#include "workspace/workspacetool.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// The one way pages read and delete History runs. It keeps no copy of History: only the Library
// and the revision, which every History writer raises by one after writing so that every reader
// reads again. Reads other than window() never fail: they answer empty (or none) while there is
// no Library that can be read or when the Library fails. Main thread only.
class HistoryFeed : public RecentHistorySource {
    Q_OBJECT
public:
    explicit HistoryFeed(QObject *parent = nullptr);

    // 0 until the Library is handed over.
    qint64 revision() const override { return m_revision; }
    // Stores and tells the readers only when the value differs.
    void setRevision(qint64 revision);

    const std::shared_ptr<Library> &library() const { return m_library; }
    // Raises the revision on every call, also for the same or an unavailable Library.
    void setLibrary(std::shared_ptr<Library> library);

    // Runs of the given tools (none: every tool; an empty set matches nothing), searched by
    // query, newest first, at most limit.
    QCoro::Task<QList<HistoryEntry>> entries(std::optional<QSet<WorkspaceTool>> tools, std::optional<QString> query,
                                             std::optional<int> limit) override;
    // The same, given up in the Library too once cancel is cancelled (a search overtaken by the
    // next keystroke); a cancelled read answers empty.
    QCoro::Task<QList<HistoryEntry>> entries(std::optional<QSet<WorkspaceTool>> tools, std::optional<QString> query,
                                             std::optional<int> limit, CancellationToken cancel);
    // The same list, but unlike entries() a read that fails fails (the list keeps what it
    // shows); a cancelled one answers empty.
    QCoro::Task<QList<HistoryEntry>> window(std::optional<QSet<WorkspaceTool>> tools, QString query,
                                            std::optional<int> limit, CancellationToken cancel);
    // Where a run stands in the whole list entries() gives for the same tools and query, to read
    // a window around it; none when it is not in it or nothing can be read.
    QCoro::Task<std::optional<HistoryEntry::Anchor>> anchor(std::optional<QSet<WorkspaceTool>> tools, QString query,
                                                            QUuid id);
    // The part of that list around the anchor: up to `before` runs before it, then the runs from
    // it on, `total` in all. Like window(), a read that fails fails; a cancelled one answers empty.
    QCoro::Task<HistoryEntry::Window> around(std::optional<QSet<WorkspaceTool>> tools, QString query,
                                             HistoryEntry::Anchor anchor, int before, int total,
                                             CancellationToken cancel);
    // The tools with the newest visible runs, newest first; stored names of no tool are left out.
    QCoro::Task<QList<WorkspaceTool>> recentTools(int limit);
    // The tools that have a visible run (of those runs, the ones counted), in catalogue order.
    QCoro::Task<QList<WorkspaceTool>> usedTools(HistoryEntry::Runs runs = HistoryEntry::Runs::Listed);
    // None when the run is missing, still active, deleted or unreadable.
    QCoro::Task<std::optional<HistoryEntryDetail>> detail(QUuid id);
    // The entry with the whole of its output text where the list read only its start
    // (HistoryEntry::textCut), for what copies or sends it; as given when it can't be read.
    QCoro::Task<HistoryEntry> withWholeText(HistoryEntry entry);
    // Deletes the run's content, then raises the revision whether or not that worked (a failure
    // is logged). Without a Library nothing happens. A deletion the storage refused is not tried
    // again, but the storage is, until it takes a write: the pages say it refuses writes until
    // then.
    QCoro::Task<> deleteEntry(QUuid id);
    // The kept recording at a Library-relative path; none without a Library, when the file is
    // gone, or when the path leads out of the Library's folder or to anything but a file.
    std::optional<QUrl> audioUrl(const QString &path) const;

    // What a tool says in place of the text of its entries without any; none leaves it to the
    // outcome's wording.
    using Placeholder = std::function<std::optional<QString>(const HistoryEntry &entry)>;
    // Registers the placeholder of the tool stored as tool (a feature's id).
    void addPlaceholder(const QString &tool, Placeholder placeholder);
    // What stands in for an entry without text, in the interface language: its tool's own
    // placeholder, else the outcome's wording (HistoryEntryLabels::placeholderText).
    QString placeholderText(const HistoryEntry &entry) const;
    // The same, for a list that writes its rows after the feed may have gone.
    std::function<QString(const HistoryEntry &entry)> placeholders() const;

    // Registers the tool stored as tool as one whose result view draws a bullet for each list
    // line's "- ", so its entries' text previews draw them too.
    void addBulletedTool(const QString &tool);
    // A text of the entry as History previews it (HistoryEntryLabels::previewText).
    QString previewText(const HistoryEntry &entry, QString text) const;
    // The same, for a list that writes its rows after the feed may have gone.
    std::function<QString(const HistoryEntry &entry, QString text)> previews() const;

public slots:
    // A History writer has written: a recording saved, a text run or an edit stored.
    void historyWritten();

signals:
    // A write went into the Library (of any owner): its writeFailure() may have ended.
    void libraryWritten();

private:
    bool isReadable() const;
    static QString placeholderOf(const QHash<QString, Placeholder> &placeholders, const HistoryEntry &entry);
    static std::optional<QSet<QString>> toolNames(const std::optional<QSet<WorkspaceTool>> &tools);
    // Tries whether the storage takes writes again, while the Library's last write was refused.
    static QCoro::Task<> tryWriting(QPointer<HistoryFeed> self, std::shared_ptr<Library> library);

    qint64 m_revision = 0;
    QHash<QString, Placeholder> m_placeholders;
    QSet<QString> m_bulletedTools;
    std::shared_ptr<Library> m_library;
    QMetaObject::Connection m_written;
    // Brings the next try of the storage after a refused deletion, with nothing else to write.
    QPointer<WriteRetry> m_retry;
};

} // namespace velmora
