/*
 * Reads and deletes stored runs through a shared Library and raises a number that tells pages to
 * read again. A read checks that the Library is readable, keeps its own share of it in the
 * coroutine, starts the query and awaits it; most reads turn a thrown error into an empty answer,
 * while two let it through to the caller. A deletion is awaited in the same way, but whatever its
 * outcome the revision goes up afterwards. When the storage refuses a deletion, a retry timer and
 * a harmless write take turns until a write goes through. Placeholders and previews are looked up
 * by the tool's stored name.
 */
#include "history/historyfeed.h"

#include "core/error.h"
#include "core/log.h"
#include "history/historyentrylabels.h"
#include "library/librarylog.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace velmora {

HistoryFeed::HistoryFeed(QObject *parent) : RecentHistorySource(parent) {}

void HistoryFeed::setRevision(qint64 revision) {
    if (revision == m_revision)
        return;
    m_revision = revision;
    emit revisionChanged();
}

void HistoryFeed::setLibrary(std::shared_ptr<Library> library) {
    // Other owners may keep the old Library alive, so its signal has to be cut, or their writes
    // would still be passed on from here.
    disconnect(m_written);
    // The guarded pointer turns null with the deletion and stays null when no Library follows.
    // Coroutines that waited meanwhile test for that.
    delete m_retry;
    m_library = std::move(library);
    if (m_library) {
        m_written = connect(&m_library->events(), &LibraryEvents::written, this, &HistoryFeed::libraryWritten);
        m_retry = new WriteRetry(m_library, WriteRetry::continuousSleep(), this);
        // Nobody awaits this task, so a try can outlast the feed. tryWriting() is therefore static
        // and gets a guarded pointer and its own share of the Library.
        connect(m_retry, &WriteRetry::due, this, [this] { tryWriting(QPointer<HistoryFeed>(this), m_library); });
    }
    // Last, so that a reader that reloads straight from the signal already finds the new Library.
    setRevision(m_revision + 1);
}

void HistoryFeed::historyWritten() {
    setRevision(m_revision + 1);
}

bool HistoryFeed::isReadable() const {
    // A Library that can't be written, or is damaged, is still read where it can be.
    return m_library && m_library->isReadable();
}

std::optional<QSet<QString>> HistoryFeed::toolNames(const std::optional<QSet<WorkspaceTool>> &tools) {
    // No filter must stay none: turned into an empty set of names it would match nothing instead
    // of everything.
    if (!tools)
        return std::nullopt;
    QSet<QString> names;
    for (WorkspaceTool tool : std::as_const(*tools))
        names.insert(toString(tool));
    return names;
}

QCoro::Task<QList<HistoryEntry>> HistoryFeed::entries(std::optional<QSet<WorkspaceTool>> tools,
                                                      std::optional<QString> query, std::optional<int> limit) {
    // The base class's signature has no token, so the read gets a fresh one that no caller holds.
    return entries(std::move(tools), std::move(query), limit, CancellationToken());
}

QCoro::Task<QList<HistoryEntry>> HistoryFeed::entries(std::optional<QSet<WorkspaceTool>> tools,
                                                      std::optional<QString> query, std::optional<int> limit,
                                                      CancellationToken cancel) {
    auto reading = window(std::move(tools), query.value_or(QString()), limit, std::move(cancel));
    try {
        co_return co_await std::move(reading);
    } catch (...) {
        // window() has already answered a cancelled read; what arrives here is a real failure,
        // which the caller can't tell from an empty list.
        co_return {};
    }
}

QCoro::Task<QList<HistoryEntry>> HistoryFeed::window(std::optional<QSet<WorkspaceTool>> tools, QString query,
                                                     std::optional<int> limit, CancellationToken cancel) {
    if (!isReadable())
        co_return {};
    // The frame keeps the Library alive while it reads, whatever happens to the feed.
    const std::shared_ptr<Library> library = m_library;
    auto reading =
        library->historyEntries(Library::Tasks, toolNames(tools), std::move(query), limit, std::move(cancel));
    // Only a cancellation is caught. Any other error leaves through the co_await and reaches
    // whoever awaits this task.
    try {
        co_return co_await std::move(reading);
    } catch (const CancelledError &) {
        // Overtaken by a newer read, whose answer is the one shown.
        co_return {};
    }
}

QCoro::Task<std::optional<HistoryEntry::Anchor>> HistoryFeed::anchor(std::optional<QSet<WorkspaceTool>> tools,
                                                                     QString query, QUuid id) {
    if (!isReadable())
        co_return std::nullopt;
    const std::shared_ptr<Library> library = m_library;
    // Terms and names are worked out here and owned by the lambda, so the query needs nothing of
    // the feed while it runs.
    auto reading = library->read([terms = Library::searchTerms(query), names = toolNames(tools), id](
                                     SQLite::Database &db) { return HistoryEntry::fetchAnchor(db, terms, names, id); });
    try {
        co_return co_await std::move(reading);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<HistoryEntry::Window> HistoryFeed::around(std::optional<QSet<WorkspaceTool>> tools, QString query,
                                                      HistoryEntry::Anchor anchor, int before, int total,
                                                      CancellationToken cancel) {
    if (!isReadable())
        co_return {};
    const std::shared_ptr<Library> library = m_library;
    // Tools and query have to be the ones the anchor was found with, or its place belongs to a
    // different list.
    auto reading = library->read(
        [terms = Library::searchTerms(query), names = toolNames(tools), anchor, before, total](SQLite::Database &db) {
            return HistoryEntry::fetchAround(db, terms, names, anchor, before, total);
        },
        std::move(cancel));
    try {
        co_return co_await std::move(reading);
    } catch (const CancelledError &) {
        co_return {};
    }
}

QCoro::Task<QList<WorkspaceTool>> HistoryFeed::recentTools(int limit) {
    if (!isReadable())
        co_return {};
    const std::shared_ptr<Library> library = m_library;
    auto reading = library->read([limit](SQLite::Database &db) { return HistoryEntry::fetchRecentTools(db, limit); });
    QStringList names;
    try {
        names = co_await std::move(reading);
    } catch (...) {
        co_return {};
    }
    QList<WorkspaceTool> tools;
    // The order read is kept. Names that match no tool are skipped without a replacement: of five
    // names read with one unknown, four tools come back.
    for (const QString &name : std::as_const(names)) {
        if (const std::optional<WorkspaceTool> tool = workspaceToolFromString(name))
            tools.append(*tool);
    }
    co_return tools;
}

QCoro::Task<QList<WorkspaceTool>> HistoryFeed::usedTools(HistoryEntry::Runs runs) {
    if (!isReadable())
        co_return {};
    const std::shared_ptr<Library> library = m_library;
    auto reading = library->read([runs](SQLite::Database &db) { return HistoryEntry::fetchUsedTools(db, runs); });
    QSet<QString> names;
    try {
        names = co_await std::move(reading);
    } catch (...) {
        co_return {};
    }
    QList<WorkspaceTool> tools;
    // The set of names has no order, so the catalogue is walked and asked against it. Stored names
    // of no tool drop out by themselves.
    for (WorkspaceTool tool : allTools()) {
        if (names.contains(toString(tool)))
            tools.append(tool);
    }
    co_return tools;
}

QCoro::Task<std::optional<HistoryEntryDetail>> HistoryFeed::detail(QUuid id) {
    if (!isReadable())
        co_return std::nullopt;
    const std::shared_ptr<Library> library = m_library;
    auto reading = library->read([id](SQLite::Database &db) { return HistoryEntryDetail::fetch(db, id); });
    try {
        co_return co_await std::move(reading);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<HistoryEntry> HistoryFeed::withWholeText(HistoryEntry entry) {
    // An entry that already holds its whole text costs no read.
    if (!entry.textCut || !isReadable())
        co_return entry;
    const std::shared_ptr<Library> library = m_library;
    auto reading = library->read([id = entry.id](SQLite::Database &db) { return HistoryEntry::fetchText(db, id); });
    try {
        // Text and flag change together. With no answer or an error both stay, so textCut still
        // says that the text is only a start.
        if (std::optional<QString> text = co_await std::move(reading)) {
            entry.text = std::move(text);
            entry.textCut = false;
        }
    } catch (...) {
    }
    co_return entry;
}

QCoro::Task<> HistoryFeed::deleteEntry(QUuid id) {
    if (!m_library)
        co_return;
    // The feed may be destroyed during the wait, so after it members are reached only through this
    // pointer.
    QPointer<HistoryFeed> self(this);
    const std::shared_ptr<Library> library = m_library;
    auto deleting = library->deleteContent(id);
    try {
        co_await std::move(deleting);
    } catch (...) {
        // The error ends here, so the revision below is raised all the same. The retry is armed
        // only if the feed still uses the Library the deletion went to and that Library reports a
        // write failure; other errors arm nothing.
        Log::library().error("History delete failed: %{public}s", {Log::errorCode(std::current_exception())});
        // Nothing else may write for long: the storage is tried until it takes a write, so that
        // the pages stop saying it refuses them once it doesn't.
        if (self && self->m_retry && self->m_library == library && library->writeFailure())
            self->m_retry->arm();
    }
    // Every page reloads and shows what is really stored, also after a failure.
    if (self)
        self->historyWritten();
}

// One turn of a loop: the retry's due signal starts it, and a refused write arms the retry for the
// next turn. It ends once a write has gone through, or when the feed is gone or has another
// Library.
QCoro::Task<> HistoryFeed::tryWriting(QPointer<HistoryFeed> self, std::shared_ptr<Library> library) {
    // Another write went through meanwhile: nothing is refused any more.
    if (!library || !library->writeFailure())
        co_return;
    // The schema's user version written as it is: a page put on the disk, nothing stored changed.
    auto writing = library->write([](SQLite::Database &db) {
        const int version = db.execAndGet("PRAGMA user_version").getInt();
        db.exec("PRAGMA user_version = " + std::to_string(version));
    });
    try {
        co_await std::move(writing);
    } catch (...) {
        if (self && self->m_retry && self->m_library == library)
            self->m_retry->arm();
    }
}

void HistoryFeed::addPlaceholder(const QString &tool, Placeholder placeholder) {
    // A second registration for the same tool replaces the first.
    m_placeholders[tool] = std::move(placeholder);
}

QString HistoryFeed::placeholderText(const HistoryEntry &entry) const {
    return placeholderOf(m_placeholders, entry);
}

std::function<QString(const HistoryEntry &entry)> HistoryFeed::placeholders() const {
    // Captures a copy, so tools registered later don't reach a function already handed out.
    return [placeholders = m_placeholders](const HistoryEntry &entry) { return placeholderOf(placeholders, entry); };
}

QString HistoryFeed::placeholderOf(const QHash<QString, Placeholder> &placeholders, const HistoryEntry &entry) {
    const auto found = placeholders.constFind(entry.tool);
    // The outcome's wording is used in two cases: the tool registered nothing, or its function
    // answers none for this entry.
    if (found != placeholders.cend())
        if (std::optional<QString> own = (*found)(entry))
            return *own;
    return HistoryEntryLabels::placeholderText(entry);
}

void HistoryFeed::addBulletedTool(const QString &tool) {
    m_bulletedTools.insert(tool);
}

QString HistoryFeed::previewText(const HistoryEntry &entry, QString text) const {
    return HistoryEntryLabels::previewText(entry, std::move(text), m_bulletedTools.contains(entry.tool));
}

std::function<QString(const HistoryEntry &entry, QString text)> HistoryFeed::previews() const {
    return [bulleted = m_bulletedTools](const HistoryEntry &entry, QString text) {
        return HistoryEntryLabels::previewText(entry, std::move(text), bulleted.contains(entry.tool));
    };
}

std::optional<QUrl> HistoryFeed::audioUrl(const QString &path) const {
    if (!m_library || path.isEmpty() || QDir::isAbsolutePath(path) || path.contains(QChar(0)))
        return std::nullopt;
    // A stored path is the Library's own; one that climbs out of its folder, or a link leading
    // out, names no recording of it.
    if (path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return std::nullopt;
    // Resolves links on both sides of the comparison below, so a Library folder that is itself
    // reached through a link still matches. The result is empty when the folder doesn't exist.
    const QString root = QFileInfo(m_library->root()).canonicalFilePath();
    const QString file = QDir(m_library->root()).filePath(path);
    const QFileInfo target(QFileInfo(file).canonicalFilePath());
    // The slash matters: with the root /data/lib, the file /data/lib2/a.wav starts with the root
    // but not with /data/lib/.
    if (root.isEmpty() || !target.exists() || !target.isFile() ||
        !target.filePath().startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    return QUrl::fromLocalFile(file);
}

} // namespace velmora
