#include "library/library.h"

#include "core/continuousclock.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/runinbackground.h"
#include "core/uuid.h"
#include "library/librarydamagemark.h"
#include "library/libraryfile.h"
#include "library/librarylog.h"
#include "library/migrations.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace velmora {

namespace {

std::string localPath(const QString &path) {
    return QFile::encodeName(path).toStdString();
}

void throwIfFailed(const std::error_code &ec) {
    if (ec)
        throw PosixError(ec.value());
}

// The moment a file was made; the modification date stands in where the file system keeps no
// birth time, so the backup just written is never the oldest.
qint64 creationMillis(const QString &path) {
    const QFileInfo info(path);
    QDateTime when = info.birthTime();
    if (!when.isValid())
        when = info.lastModified();
    return when.isValid() ? when.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// A real folder (not a link to one) directly at path.
bool isRealFolder(const fs::path &path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

// The direct entries of a folder, without following a link at its place; a folder that
// cannot be listed counts as empty.
std::vector<fs::path> listEntries(const fs::path &folder) {
    std::vector<fs::path> out;
    if (!isRealFolder(folder))
        return out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(it->path());
    return out;
}

constexpr int kNoReason = -1;

QString entryName(const fs::path &path) {
    return QFile::decodeName(QByteArray::fromStdString(path.filename()));
}

} // namespace

struct Library::Connection {
    Connection(const QString &path, LibraryEvents *events)
        : file(localPath(path)), flags(SQLite::OPEN_READWRITE),
          db(file, flags | SQLite::OPEN_CREATE | SQLite::OPEN_FULLMUTEX, 0, LibraryFile::kVfs), database(path),
          events(events) {}
    // A connection that only reads: on the database or on a private copy of it in `copy`.
    Connection(const QString &path, const char *parameters, int flags, LibraryEvents *events,
               std::unique_ptr<QTemporaryDir> copy = {})
        : copy(std::move(copy)),
          file(LibraryFile::uriOf(this->copy ? this->copy->filePath(QStringLiteral("Library.sqlite")) : path,
                                  parameters)),
          flags(flags | SQLite::OPEN_URI), db(file, this->flags | SQLite::OPEN_FULLMUTEX, 0, LibraryFile::kVfs),
          database(path), events(events) {}
    ~Connection() { finishMarking(); }
    // Marks the database damaged: at once by its identity, then by its content, whose hash reads
    // the whole file on a thread of its own, so that the reads still possible don't wait for it.
    void markDamaged() {
        LibraryDamageMark::writeByIdentity(database);
        marking = std::thread([database = database, hash = contentHash] { LibraryDamageMark::write(database, hash); });
    }
    // Returns once the damage mark names the content: the next launch reads it.
    void finishMarking() {
        if (marking.joinable())
            marking.join();
    }
    // Removed once the connection on it has closed.
    std::unique_ptr<QTemporaryDir> copy;
    // What db opened, and how: the check opens the same file.
    std::string file;
    int flags;
    SQLite::Database db;
    // The Library's database, which a damage mark names (never the private copy).
    QString database;
    LibraryEvents *events;
    LibraryDamageMark::ContentHash contentHash = LibraryDamageMark::sha256;
    std::thread marking;
    // Why writes are refused for the rest of the run (a reason's value), or kNoReason.
    std::atomic<int> refused{kNoReason};
    // Why the last write failed when the storage refused it, or kNoReason.
    std::atomic<int> writeFailure{kNoReason};
    // How long a statement waits for a lock.
    std::chrono::milliseconds busyWait{0};
};

Library::Status Library::status() const {
    if (m_connection) {
        if (const std::optional<UnavailableReason> refused = refusal(*m_connection))
            return Status::unavailable(*refused);
    }
    return m_status;
}

namespace {

// The reason an atomic slot holds, if any.
std::optional<LibraryUnavailableReason> reasonIn(const std::atomic<int> &slot) {
    const int reason = slot.load();
    return reason == kNoReason ? std::nullopt : std::optional(LibraryUnavailableReason(reason));
}

} // namespace

std::optional<Library::UnavailableReason> Library::writeFailure() const {
    return m_connection ? reasonIn(m_connection->writeFailure) : std::nullopt;
}

std::optional<Library::UnavailableReason> Library::refusalOf(const std::exception_ptr &error) const {
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseError &e) {
        return LibraryFile::storageRefusal(databasePath(), e);
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<Library::UnavailableReason> Library::refusal(const Connection &connection) {
    return reasonIn(connection.refused);
}

void Library::noteOutcome(Connection &connection, const std::exception_ptr &error, bool write) {
    if (!error) {
        if (write && connection.writeFailure.exchange(kNoReason) != kNoReason)
            Log::library().notice("Library written again");
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseError &e) {
        if (e.kind() == SQLITE_CORRUPT || e.kind() == SQLITE_NOTADB) {
            if (connection.refused.exchange(int(UnavailableReason::Damaged)) != int(UnavailableReason::Damaged)) {
                LibraryFile::stopWriting(connection.db);
                Log::library().error("Library damaged: %{public}s", {Log::errorCode(e)});
                connection.markDamaged();
                if (connection.events)
                    emit connection.events->damaged();
            }
            return;
        }
        if (!write)
            return;
        const std::optional<UnavailableReason> reason = LibraryFile::storageRefusal(connection.db.getHandle(), e);
        const int value = reason ? int(*reason) : kNoReason;
        if (connection.writeFailure.exchange(value) != value && reason)
            Log::library().error("Library write refused: %{public}s", {toString(*reason)});
    } catch (...) {
    }
}

qint64 Library::pagesWritten(Connection &connection) {
    int current = 0;
    int highest = 0;
    sqlite3_db_status(connection.db.getHandle(), SQLITE_DBSTATUS_CACHE_WRITE, &current, &highest, 0);
    return current;
}

SQLite::Database &Library::database(Connection &connection) {
    return connection.db;
}

Library::Library(QString root, std::chrono::milliseconds busyWait, LibraryDamageMark::ContentHash contentHash)
    : m_root(std::move(root)), m_busyWait(busyWait), m_contentHash(std::move(contentHash)),
      m_events(std::make_unique<LibraryEvents>()), m_executor(std::make_unique<SerialExecutor>("library.db")) {}

QString Library::defaultRoot() {
    return Paths::libraryFolder();
}

QString Library::databasePath() const {
    return m_root + QStringLiteral("/Library.sqlite");
}

bool Library::hasLog() const {
    return QFileInfo(databasePath() + QStringLiteral("-wal")).size() > 0;
}

std::shared_ptr<Library> Library::open(const QString &root, LibraryDamageMark::ContentHash contentHash) {
    std::shared_ptr<Library> library(new Library(root, kBusyWait, std::move(contentHash)));
    const bool marked = LibraryDamageMark::stands(library->databasePath(), library->m_contentHash);
    Library *raw = library.get();
    library->m_executor->runBlocking([raw, marked] { raw->openOnConnectionThread(marked); });
    return library;
}

QCoro::Task<std::shared_ptr<Library>> Library::openAsync(QString root, std::chrono::milliseconds busyWait,
                                                         LibraryDamageMark::ContentHash contentHash) {
    std::shared_ptr<Library> library(new Library(root, busyWait, std::move(contentHash)));
    // A mark's hash reads the whole file: neither on this (main) thread nor on the connection's.
    auto reading = runInBackground([database = library->databasePath(), hash = library->m_contentHash] {
        return LibraryDamageMark::stands(database, hash);
    });
    const bool marked = co_await std::move(reading);
    Library *raw = library.get();
    auto opening = library->m_executor->run([raw, marked] { raw->openOnConnectionThread(marked); });
    co_await std::move(opening);
    co_return library;
}

Library::Interruption::Interruption(SQLite::Database &db, CancellationToken token)
    : m_db(db), m_token(std::move(token)) {
    // A check every thousand virtual machine steps: microseconds apart, and cheap.
    sqlite3_progress_handler(m_db.getHandle(), 1000, &Interruption::check, this);
}

Library::Interruption::~Interruption() {
    sqlite3_progress_handler(m_db.getHandle(), 0, nullptr, nullptr);
}

int Library::Interruption::check(void *self) {
    return static_cast<Interruption *>(self)->m_token.isCancelled() ? 1 : 0;
}

void Library::Interruption::rethrow(std::exception_ptr error) const {
    if (m_token.isCancelled()) {
        try {
            std::rethrow_exception(error);
        } catch (const DatabaseError &e) {
            if (e.kind() == SQLITE_INTERRUPT)
                throw CancelledError();
        } catch (...) {
        }
    }
    std::rethrow_exception(error);
}

void Library::rethrowAsDatabaseError(const SQLite::Exception &e) {
    const int code = e.getExtendedErrorCode() != -1 ? e.getExtendedErrorCode() : e.getErrorCode();
    throw DatabaseError(code, QString::fromUtf8(e.what()));
}

void Library::rollbackQuietly(SQLite::Database &db) {
    if (!sqlite3_get_autocommit(db.getHandle()))
        sqlite3_exec(db.getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Library::openOnConnectionThread(bool marked) {
    // Copies an earlier read-only launch left in the temporary folder when it ended unexpectedly.
    LibraryFile::removeCopiesOfEndedLaunches();
    std::shared_ptr<Connection> connection;
    try {
        try {
            Paths::ensureFolder(m_root);
            Paths::ensureFolder(m_root + QStringLiteral("/Assets"));
            Paths::ensureFolder(m_root + QStringLiteral("/Staging"));
            if (marked)
                throw UnavailableError(UnavailableReason::Damaged);

            connection = std::make_shared<Connection>(databasePath(), m_events.get());
            SQLite::Database &db = connection->db;
            // SQLite opens a file it may not write for reading only, without saying so.
            if (sqlite3_db_readonly(db.getHandle(), "main") == 1)
                throw UnavailableError(UnavailableReason::NotWritable);
            db.exec("PRAGMA foreign_keys = ON");
            db.setBusyTimeout(int(m_busyWait.count()));
            connection->busyWait = m_busyWait;
            db.exec("PRAGMA secure_delete = ON");
            // Room for the search index's busiest pages: searches as the user types read them
            // again and again.
            db.exec("PRAGMA cache_size = -65536");

            const QStringList registered = LibraryMigrations::registeredIdentifiers();
            for (const QString &identifier : LibraryMigrations::appliedIdentifiers(db))
                if (!registered.contains(identifier))
                    throw UnavailableError(UnavailableReason::NewerVersion);

            {
                SQLite::Statement wal(db, "PRAGMA journal_mode = WAL");
                wal.executeStep();
            }
            backUpBeforeMigrating(db);
            LibraryMigrations::migrate(db);
        } catch (const SQLite::Exception &e) {
            rethrowAsDatabaseError(e);
        }
        Log::library().notice("Library opened");
        connection->contentHash = m_contentHash;
        m_connection = std::move(connection);
        m_status = Status::ready();
    } catch (...) {
        UnavailableReason reason = LibraryFile::unavailableReason(std::current_exception());
        // SQLite says only that it cannot open (or write) the file; a folder or file that refuses
        // writes is the cause the user can mend.
        if (reason == UnavailableReason::Other &&
            (!LibraryFile::foldersWritable(m_root) || !LibraryFile::databaseWritable(databasePath())))
            reason = UnavailableReason::NotWritable;
        Log::library().error("Library unavailable: %{public}s", {toString(reason)});
        if (reason == UnavailableReason::NotWritable)
            Log::library().error("Library folder not writable: %{public}s", {m_root});
        if (reason == UnavailableReason::Damaged && connection) {
            // Found damaged by the opening: as for damage found later, nothing more goes into the
            // file, not even its log at the close, and later launches know the file (so the log is
            // set aside, not read into a good copy put in its place).
            LibraryFile::stopWriting(connection->db);
            LibraryDamageMark::writeByIdentity(databasePath());
        }
        const bool markByContent = reason == UnavailableReason::Damaged && connection;
        connection.reset();
        // By content once the connection has closed, on a thread of its own: the reads of what
        // can still be read don't wait for the hash.
        if (markByContent)
            m_marking = std::thread(
                [database = databasePath(), hash = m_contentHash] { LibraryDamageMark::write(database, hash); });
        m_status = Status::unavailable(reason);
        if (reason == UnavailableReason::NotWritable || reason == UnavailableReason::Damaged)
            openForReading(reason);
    }
}

void Library::openForReading(UnavailableReason reason) {
    if (!QFileInfo(databasePath()).isFile())
        return;
    // A damaged file in a folder that takes files is read as usual, the log included, with writes
    // stopped. A file or folder that can't be written is read through a private copy of the file and
    // its log, so that the newest writes show; without a log, or without room for the copy, as the
    // file alone. None of them maps a "-shm" file.
    enum class Way { InPlace, Copy, FileAlone };
    std::vector<Way> ways;
    if (reason == UnavailableReason::Damaged && LibraryFile::foldersWritable(m_root) &&
        LibraryFile::databaseWritable(databasePath()))
        ways.push_back(Way::InPlace);
    const bool logged = QFileInfo(databasePath() + QStringLiteral("-wal")).size() > 0;
    if (logged)
        ways.push_back(Way::Copy);
    ways.push_back(Way::FileAlone);
    for (const Way way : ways) {
        try {
            std::shared_ptr<Connection> connection;
            switch (way) {
            case Way::InPlace:
                connection = std::make_shared<Connection>(databasePath(), "", SQLite::OPEN_READWRITE, m_events.get());
                break;
            case Way::Copy: {
                std::unique_ptr<QTemporaryDir> copy = LibraryFile::privateCopy(databasePath());
                if (!copy)
                    continue;
                connection = std::make_shared<Connection>(databasePath(), "", SQLite::OPEN_READWRITE, m_events.get(),
                                                          std::move(copy));
                break;
            }
            case Way::FileAlone:
                connection = std::make_shared<Connection>(databasePath(), "?mode=ro&immutable=1", SQLite::OPEN_READONLY,
                                                          m_events.get());
                break;
            }
            SQLite::Database &db = connection->db;
            db.setBusyTimeout(int(m_busyWait.count()));
            connection->busyWait = m_busyWait;
            LibraryFile::stopWriting(db);
            // Only a file at this build's schema can be read by its queries.
            const QStringList registered = LibraryMigrations::registeredIdentifiers();
            for (const QString &identifier : LibraryMigrations::appliedIdentifiers(db))
                if (!registered.contains(identifier))
                    return;
            if (!LibraryMigrations::isComplete(db))
                return;
            connection->refused = int(reason);
            connection->contentHash = m_contentHash;
            m_connection = std::move(connection);
            Log::library().notice("Library opened for reading: %{public}s", {toString(reason)});
            if (way == Way::Copy)
                Log::library().notice("Library read from a private copy of the file and its log");
            else if (way == Way::FileAlone && logged) {
                m_missesNewestWrites = true;
                Log::library().error("Library read without its log: its newest writes are not shown");
            }
            return;
        } catch (...) {
            // The next way, or none.
        }
    }
}

void Library::backUpBeforeMigrating(SQLite::Database &db) {
    const QStringList applied = LibraryMigrations::appliedRegistered(db);
    if (applied.isEmpty() || LibraryMigrations::isComplete(db))
        return;

    const QString folder = m_root + QStringLiteral("/Backups");
    Paths::ensureFolder(folder);
    // Never through a link: replacing and pruning copies there would delete files elsewhere.
    if (!isRealFolder(localPath(folder)))
        throw PosixError(ELOOP);
    const QString target = folder + QStringLiteral("/Library-") + applied.last() + QStringLiteral(".sqlite");
    {
        std::error_code ignored;
        fs::remove_all(localPath(target), ignored);
    }

    copyDatabase(db, target);

    Log::library().notice("Library backed up before migrating");

    std::error_code ec;
    struct Entry {
        fs::path path;
        qint64 created;
    };
    std::vector<Entry> backups;
    for (fs::directory_iterator it(localPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".sqlite")
            continue;
        backups.push_back({it->path(), creationMillis(QFile::decodeName(QByteArray::fromStdString(it->path())))});
    }
    throwIfFailed(ec);
    std::stable_sort(backups.begin(), backups.end(),
                     [](const Entry &a, const Entry &b) { return a.created > b.created; });
    for (std::size_t i = 2; i < backups.size(); ++i) {
        std::error_code ignored;
        fs::remove_all(backups[i].path, ignored);
    }
}

void Library::copyDatabase(SQLite::Database &source, const QString &target) {
    // A connection of the default settings, not the Library's; every page in one step.
    sqlite3 *destination = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &destination,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(destination, 1);
        if (sqlite3_backup *backup = sqlite3_backup_init(destination, "main", source.getHandle(), "main")) {
            sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
        }
        rc = sqlite3_extended_errcode(destination);
    }
    const QString message = destination ? QString::fromUtf8(sqlite3_errmsg(destination)) : QString();
    sqlite3_close(destination);
    if (rc != SQLITE_OK)
        throw DatabaseError(rc, message);
}

// ---------------------------------------------------------------------------------------------
// Output edits

bool Library::updateOutput(SQLite::Database &db, const QUuid &taskId, const QString &text) {
    std::optional<LibraryTask> task = LibraryTask::fetch(db, taskId);
    if (!task || task->contentDeletedAt)
        return false;
    std::optional<LibraryArtifact> output = LibraryArtifact::fetchOutputText(db, taskId);
    if (!output)
        return false;
    output->text = text;
    output->update(db);
    task->updatedAt = libraryNow();
    task->update(db);
    return true;
}

QCoro::Task<bool> Library::updateOutput(QUuid taskId, QString text) {
    auto writing = write([taskId, text](SQLite::Database &db) { return updateOutput(db, taskId, text); });
    const bool written = co_await std::move(writing);
    co_return written;
}

// ---------------------------------------------------------------------------------------------
// Content deletion and the orphan sweep

QCoro::Task<> Library::deleteContent(QUuid taskId) {
    auto deleting = write([taskId](SQLite::Database &db) {
        // The shards whose index held the run's texts.
        SQLite::Statement texts(db, std::string("SELECT DISTINCT ") + LibraryMigrations::searchShardOfSource() +
                                        " FROM searchSource WHERE taskId = ?");
        bind::uuid(texts, 1, taskId);
        QList<int> shards;
        while (texts.executeStep())
            shards.append(texts.getColumn(0).getInt());
        SQLite::Statement remove(db, "DELETE FROM artifact WHERE taskId = ?");
        bind::uuid(remove, 1, taskId);
        remove.exec();
        SQLite::Statement mark(db, "UPDATE task SET contentDeletedAt = ? WHERE id = ?");
        bind::date(mark, 1, libraryNow());
        bind::uuid(mark, 2, taskId);
        mark.exec();
        return shards;
    });
    const QList<int> shards = co_await std::move(deleting);
    purgeLater(shards);
    const fs::path assets = localPath(m_root + QStringLiteral("/Assets"));
    const fs::path folder = assets / uuidString(taskId).toStdString();
    auto removing = m_executor->run([assets, folder] {
        std::error_code ec;
        // Never through a linked "Assets" folder: that would leave the Library folder. What is
        // left there is reported, so the kept recording is not a silent surprise.
        if (!isRealFolder(assets)) {
            if (fs::exists(folder, ec))
                Log::library().error("Task asset removal failed: %{public}s", {Log::errorCode(PosixError(ELOOP))});
            return;
        }
        if (!fs::exists(fs::symlink_status(folder, ec)))
            return;
        // remove_all removes a link itself, never what it points to.
        fs::remove_all(folder, ec);
        if (ec)
            Log::library().error("Task asset removal failed: %{public}s", {Log::errorCode(PosixError(ec.value()))});
    });
    co_await std::move(removing);
}

// secure_delete zeroes deleted rows, but the full-text index keeps a deleted text's trigrams
// (and the marks that delete them) until a merge of its shard reaches the shard's oldest
// segment, and the log keeps whole old copies of pages until it is checkpointed. The merge goes
// in slices, each queued behind the reads and writes that wait for the connection; a shard is
// done when a slice finds nothing left to merge.
class Library::Purge : public std::enable_shared_from_this<Purge> {
public:
    Purge(std::shared_ptr<Connection> connection, QObject *queue)
        : m_connection(std::move(connection)), m_queue(queue) {}

    // On the main thread.
    void add(QList<int> shards) {
        QMetaObject::invokeMethod(
            m_queue,
            [weak = weak_from_this(), shards] {
                if (const std::shared_ptr<Purge> self = weak.lock()) {
                    self->m_shards.insert(shards.begin(), shards.end());
                    self->m_checkpoint = true;
                    self->m_checkpointMetARead = false;
                    self->m_stalled = false;
                    self->queueStep();
                }
            },
            Qt::QueuedConnection);
    }

    // On the connection's thread: every slice left, without queueing; the checkpoint waits for the
    // check's read of a table.
    void finish() {
        while (!m_stalled && pending())
            step(true);
    }

    // On the connection's thread, once the check's read of a table is over.
    void resume() {
        if (!m_checkpointMetARead)
            return;
        m_checkpointMetARead = false;
        queueStep();
    }

private:
    bool pending() const { return !m_shards.empty() || m_checkpoint; }
    // What a queued slice may do now: a checkpoint that met the check's read waits for its end.
    bool ready() const { return !m_shards.empty() || (m_checkpoint && !m_checkpointMetARead); }

    void queueStep() {
        if (m_queued || m_stalled || !ready())
            return;
        m_queued = true;
        QMetaObject::invokeMethod(
            m_queue,
            [weak = weak_from_this()] {
                if (const std::shared_ptr<Purge> self = weak.lock()) {
                    self->m_queued = false;
                    if (!self->m_stalled && self->ready())
                        self->step(false);
                    self->queueStep();
                }
            },
            Qt::QueuedConnection);
    }

    // wait: a checkpoint waits for the check's read of a table, as for any lock; otherwise it
    // doesn't hold the connection meanwhile, and is tried again after that read.
    void step(bool wait) {
        // Nothing more goes into a file found damaged, not even the log's pages: SQLite copies them
        // in at a checkpoint even on a connection that may only read.
        if (refusal(*m_connection)) {
            m_stalled = true;
            return;
        }
        SQLite::Database &db = database(*m_connection);
        try {
            if (!m_shards.empty()) {
                const int shard = *m_shards.begin();
                const std::string table = LibraryMigrations::searchShard(shard).toStdString();
                const int before = sqlite3_total_changes(db.getHandle());
                db.exec("INSERT INTO " + table + "(" + table + ", rank) VALUES ('merge', -500)");
                if (sqlite3_total_changes(db.getHandle()) - before < 2)
                    m_shards.erase(shard);
            } else {
                if (!wait)
                    sqlite3_busy_timeout(db.getHandle(), 0);
                const auto restore = qScopeGuard([&] {
                    if (!wait)
                        db.setBusyTimeout(int(m_connection->busyWait.count()));
                });
                SQLite::Statement checkpoint(db, "PRAGMA wal_checkpoint(TRUNCATE)");
                // Its first column says whether a read kept it from emptying the log.
                m_checkpointMetARead = checkpoint.executeStep() && checkpoint.getColumn(0).getInt() != 0;
                m_checkpoint = m_checkpointMetARead;
            }
        } catch (...) {
            // The deletion itself stands; the next deletion takes the leftovers with it.
            m_stalled = true;
            Log::library().error("Deleted text purge failed: %{public}s", {Log::errorCode(std::current_exception())});
        }
    }

    std::shared_ptr<Connection> m_connection;
    // Its queued calls run on the connection's thread, in turn with the executor's jobs.
    QObject *m_queue;
    std::set<int> m_shards;
    bool m_checkpoint = false;
    bool m_queued = false;
    bool m_stalled = false;
    bool m_checkpointMetARead = false;
};

// ---------------------------------------------------------------------------------------------
// The check of the whole file

// SQLite's quick check of one table (with its indexes) at a time, on a connection of its own to the
// file the Library reads, on a thread of its own. SQLite 3.40 walks a table's pages in one step
// that only an interrupt stops: on the Library's connection, a read asked for then would wait for
// the walk of the largest table; beside it, the log lets the check read its snapshot while the
// Library's connection reads and writes. Each table is a read of its own, so a checkpoint meets
// one table's read at most. What the check finds goes to the Library's connection, on its thread,
// down the road of a read's finding.
class Library::Check : public std::enable_shared_from_this<Check> {
public:
    // released runs on the connection's thread after each table's read: a checkpoint that met it
    // may run again.
    Check(std::shared_ptr<Connection> connection, QObject *queue, std::function<void()> released)
        : m_connection(std::move(connection)), m_queue(queue), m_released(std::move(released)) {}
    ~Check() { stop(); }
    Check(const Check &) = delete;
    Check &operator=(const Check &) = delete;

    // On the main thread.
    void start() {
        m_thread = std::thread([this] { run(); });
    }
    // From any thread but the check's: no table's check starts after it, a running one is
    // interrupted, and the check's thread has ended when it returns.
    void stop() {
        {
            const std::lock_guard lock(m_mutex);
            m_stop.cancel();
            if (m_handle)
                sqlite3_interrupt(m_handle);
        }
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void run() {
        const auto started = ContinuousClock::now();
        std::optional<SQLite::Database> db;
        QStringList tables;
        // A connection that can't be opened, or can't list the tables, finds nothing about the
        // file: the Library's own connection read the same schema at the opening.
        try {
            db.emplace(m_connection->file, m_connection->flags | SQLite::OPEN_FULLMUTEX,
                       int(m_connection->busyWait.count()), LibraryFile::kVfs);
            LibraryFile::stopWriting(*db);
            SQLite::Statement s(*db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND rootpage > 0");
            while (s.executeStep())
                tables.append(QString::fromStdString(s.getColumn(0).getString()));
        } catch (...) {
            report([error = currentFailure()](Check &self) { self.fail(error, false); });
            return;
        }
        {
            const std::lock_guard lock(m_mutex);
            if (m_stop.isCancelled())
                return;
            m_handle = db->getHandle();
        }
        const auto forget = qScopeGuard([this] {
            const std::lock_guard lock(m_mutex);
            m_handle = nullptr;
        });
        // An interruption that comes between two statements is cleared when the next one starts;
        // the progress handler stops that one too.
        const Interruption interruption(*db, m_stop.token());
        for (const QString &table : std::as_const(tables)) {
            if (m_stop.isCancelled())
                return;
            try {
                SQLite::Statement s(*db, "PRAGMA quick_check('" +
                                             QString(table).replace(u'\'', QStringLiteral("''")).toStdString() + "')");
                while (s.executeStep()) {
                    const QString line = QString::fromStdString(s.getColumn(0).getString());
                    // The road of a read that finds the file damaged.
                    if (line != QLatin1String("ok"))
                        throw DatabaseError(SQLITE_CORRUPT, table + QStringLiteral(": ") + line);
                }
            } catch (...) {
                report([error = currentFailure()](Check &self) { self.fail(error, true); });
                return;
            }
            report([](Check &self) {
                if (self.m_released)
                    self.m_released();
            });
        }
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(ContinuousClock::now() - started).count();
        report([checked = qint64(tables.size()), elapsed = qint64(elapsed)](Check &self) {
            Log::library().notice("Library checked: %ld tables, %ld ms", {checked, elapsed});
            if (self.m_connection->events)
                emit self.m_connection->events->checked(true);
        });
    }

    // The failure being handled; SQLite's as the DatabaseError a read's would be.
    static std::exception_ptr currentFailure() {
        try {
            try {
                throw;
            } catch (const SQLite::Exception &e) {
                rethrowAsDatabaseError(e);
            }
        } catch (...) {
            return std::current_exception();
        }
    }

    // Runs step on the connection's thread, in turn with the reads and writes, unless the check
    // has been stopped by then.
    void report(std::function<void(Check &)> step) {
        QMetaObject::invokeMethod(
            m_queue,
            [weak = weak_from_this(), step = std::move(step)] {
                if (const std::shared_ptr<Check> self = weak.lock(); self && !self->m_stop.isCancelled())
                    step(*self);
            },
            Qt::QueuedConnection);
    }

    // On the connection's thread. fileSaid: the failure is the file's answer to a table's check,
    // which may say it is damaged.
    void fail(const std::exception_ptr &error, bool fileSaid) {
        if (fileSaid)
            noteOutcome(*m_connection, error, false);
        const bool damaged = fileSaid && refusal(*m_connection) == UnavailableReason::Damaged;
        if (!damaged)
            Log::library().error("Library check failed: %{public}s", {Log::errorCode(error)});
        if (m_released)
            m_released();
        if (m_connection->events)
            emit m_connection->events->checked(!damaged);
    }

    std::shared_ptr<Connection> m_connection;
    // Its queued calls run on the connection's thread, in turn with the executor's jobs.
    QObject *m_queue;
    std::function<void()> m_released;
    std::thread m_thread;
    CancellationSource m_stop;
    std::mutex m_mutex;
    // The check's connection while a table's check may run on it.
    sqlite3 *m_handle = nullptr;
};

void Library::checkInBackground() {
    if (!m_connection || m_check)
        return;
    m_check = std::make_shared<Check>(m_connection, connectionQueue(), [purge = std::weak_ptr<Purge>(purge())] {
        if (const std::shared_ptr<Purge> running = purge.lock())
            running->resume();
    });
    m_check->start();
}

Library::~Library() {
    if (m_check)
        m_check->stop();
    // No deleted text is left behind in the files.
    if (m_purge)
        m_executor->runBlocking([purge = m_purge] { purge->finish(); });
    // The executor finishes its queued jobs before the connection goes.
    m_executor.reset();
    m_queue.reset();
    if (m_connection)
        m_connection->finishMarking();
    if (m_marking.joinable())
        m_marking.join();
}

QObject *Library::connectionQueue() {
    if (!m_queue) {
        m_queue = std::make_unique<QObject>();
        m_queue->moveToThread(m_executor->thread());
    }
    return m_queue.get();
}

const std::shared_ptr<Library::Purge> &Library::purge() {
    if (!m_purge)
        m_purge = std::make_shared<Purge>(m_connection, connectionQueue());
    return m_purge;
}

void Library::purgeLater(QList<int> shards) {
    purge()->add(std::move(shards));
}

QCoro::Task<> Library::finishPurge() {
    if (!m_purge)
        co_return;
    auto finishing = m_executor->run([purge = m_purge] { purge->finish(); });
    co_await std::move(finishing);
}

QCoro::Task<> Library::sweepOrphanedFiles() {
    if (!status().isReady())
        co_return;
    const fs::path root = localPath(m_root);
    // The references are read on a connection of their own, on a pool thread, with SQLite's own
    // small page cache: the walk of the whole artifact table neither holds the Library's
    // connection, which the History pages and searches read meanwhile, nor pushes the search
    // index's pages out of its cache. With nothing in the folders the table isn't read at all.
    std::shared_ptr<Connection> connection = m_connection;
    auto reading = runInBackground([root, file = connection->file, flags = connection->flags,
                                    busyWait = connection->busyWait]() -> std::optional<QSet<QString>> {
        if (listEntries(root / "Staging").empty() && listEntries(root / "Assets").empty())
            return std::nullopt;
        try {
            SQLite::Database db(file, flags | SQLite::OPEN_FULLMUTEX, int(busyWait.count()), LibraryFile::kVfs);
            LibraryFile::stopWriting(db);
            QSet<QString> out;
            SQLite::Statement s(db, "SELECT filePath FROM artifact WHERE filePath IS NOT NULL");
            while (s.executeStep())
                out.insert(QString::fromStdString(s.getColumn(0).getString()));
            return out;
        } catch (const SQLite::Exception &e) {
            rethrowAsDatabaseError(e);
        }
    });
    std::optional<QSet<QString>> found;
    std::exception_ptr failure;
    try {
        found = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Damage the walk finds takes the road of any read's.
        auto noting = m_executor->run([connection, failure] { noteOutcome(*connection, failure, false); });
        co_await std::move(noting);
        std::rethrow_exception(failure);
    }
    if (!found)
        co_return;
    const QSet<QString> referenced = std::move(*found);
    auto sweeping = m_executor->run([root, referenced] {
        auto removeOrphan = [](const fs::path &entry) {
            std::error_code ec;
            fs::remove_all(entry, ec);
            if (ec)
                Log::library().error("Library cleanup failed: %{public}s", {Log::errorCode(PosixError(ec.value()))});
        };
        auto sweepFolder = [&](const fs::path &folder, const QString &prefix) {
            for (const fs::path &entry : listEntries(folder))
                if (!referenced.contains(prefix + QLatin1Char('/') + entryName(entry)))
                    removeOrphan(entry);
        };
        // A staged recording's kept outcome and discard mark live beside it until its recovery
        // succeeds; without them a recovery that fails twice would lose the kept transcript.
        auto isStagingCompanion = [&](const QString &name) {
            for (const QLatin1String suffix : {QLatin1String(".save"), QLatin1String(".discard")})
                if (name.endsWith(suffix))
                    return referenced.contains(QStringLiteral("Staging/") + name.chopped(suffix.size()) +
                                               QStringLiteral(".f32"));
            return false;
        };

        // "Assets/E" for every reference that continues below an entry E.
        QSet<QString> usedEntries;
        for (const QString &path : referenced) {
            if (!path.startsWith(QLatin1String("Assets/")))
                continue;
            const qsizetype slash = path.indexOf(QLatin1Char('/'), 7);
            if (slash > 7)
                usedEntries.insert(path.left(slash));
        }

        for (const fs::path &entry : listEntries(root / "Staging")) {
            const QString name = entryName(entry);
            if (!referenced.contains(QStringLiteral("Staging/") + name) && !isStagingCompanion(name))
                removeOrphan(entry);
        }
        for (const fs::path &entry : listEntries(root / "Assets")) {
            const QString prefix = QStringLiteral("Assets/") + entryName(entry);
            if (usedEntries.contains(prefix))
                sweepFolder(entry, prefix); // a link or a file in a task folder's place lists as empty
            else
                removeOrphan(entry);
        }
    });
    co_await std::move(sweeping);
}

// ---------------------------------------------------------------------------------------------
// History list and search

QCoro::Task<QList<HistoryEntry>> Library::historyEntries(int sources, std::optional<QSet<QString>> tools, QString query,
                                                         std::optional<int> limit, CancellationToken cancel) {
    const std::optional<QStringList> terms = searchTerms(query);
    const auto started = ContinuousClock::now();
    auto reading = read([terms, sources, tools, limit](
                            SQLite::Database &db) { return HistoryEntry::fetchAll(db, terms, sources, tools, limit); },
                        std::move(cancel));
    QList<HistoryEntry> entries = co_await std::move(reading);
    if (terms) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(ContinuousClock::now() - started).count();
        Log::library().info("Search: %ld terms, %ld results, %ld ms",
                            {qint64(terms->size()), qint64(entries.size()), qint64(elapsed)});
    }
    co_return entries;
}

} // namespace velmora
