#pragma once

// The Library: the History database "Library.sqlite" with its folders of recordings and
// backups. It is opened once per launch; afterwards every database access goes through
// read() and write(), which run on one serialized connection on a thread of its own and resume
// the awaiting coroutine on the thread that opened the Library (the main thread).

#include "core/cancellationtoken.h"
#include "core/error.h"
#include "core/serialexecutor.h"
#include "library/history.h"
#include "library/librarydamagemark.h"
#include "library/libraryerror.h"
#include "library/libraryevents.h"
#include "library/libraryfile.h"
#include "library/librarysearch.h"
#include "library/records.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <chrono>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>

namespace velmora {

class Library {
public:
    using UnavailableReason = LibraryUnavailableReason;
    using UnavailableError = LibraryUnavailableError;

    class Status {
    public:
        static Status ready() { return Status(std::nullopt); }
        static Status unavailable(UnavailableReason reason) { return Status(reason); }
        bool isReady() const { return !m_reason; }
        // The reason of an unavailable Library; none when ready.
        std::optional<UnavailableReason> reason() const { return m_reason; }
        bool operator==(const Status &) const = default;

    private:
        explicit Status(std::optional<UnavailableReason> reason) : m_reason(reason) {}
        std::optional<UnavailableReason> m_reason;
    };

    // Search sources of the History list.
    enum Source { Tasks = 1, Notes = 2 };

    ~Library();
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    // The Library folder: $XDG_DATA_HOME/com.velmora.app.
    static QString defaultRoot();

    // Opens the Library at root without blocking the calling (main) thread: the opening runs on
    // the connection's own thread. Never fails; look at status().
    // busyWait is how long a statement waits for a lock another connection or program holds.
    // contentHash hashes the file for its damage mark, on a thread of its own.
    static constexpr std::chrono::milliseconds kBusyWait{5'000};
    static QCoro::Task<std::shared_ptr<Library>>
    openAsync(QString root, std::chrono::milliseconds busyWait = kBusyWait,
              LibraryDamageMark::ContentHash contentHash = LibraryDamageMark::sha256);
    // The same, blocking the caller until the opening is done; any thread may open it. Each
    // result resumes its awaiter on the awaiter's own thread.
    static std::shared_ptr<Library> open(const QString &root,
                                         LibraryDamageMark::ContentHash contentHash = LibraryDamageMark::sha256);

    const QString &root() const { return m_root; }
    // Ready while every write may be tried. Unavailable when the opening failed, when the
    // Library could only be opened for reading (its folder or file refuses writes, or the file is
    // damaged), or from the moment SQLite finds the file damaged: from then on nothing more is
    // written into it. It never becomes ready again within a run.
    Status status() const;
    // Whether read() reaches the database: a ready Library, and an unavailable one that SQLite
    // can still read.
    bool isReadable() const { return m_connection != nullptr; }
    // Why the last write failed when the storage refused it (a file or folder that can't be
    // written, a full disk); none once a write puts pages on the disk again, or when it failed for
    // another reason. A write that changes nothing stored goes through whatever the storage
    // refuses, and leaves it as it is.
    std::optional<UnavailableReason> writeFailure() const;
    // What the storage said of the write that failed with this error (a file or folder that can't
    // be written, a full disk), as the files are now; none for any other failure. Unlike
    // writeFailure(), no later write of other work changes it.
    std::optional<UnavailableReason> refusalOf(const std::exception_ptr &error) const;
    QString databasePath() const;
    // Whether the Library is read without the newest writes in the log beside its file: a file
    // that can't be written, read alone because its log couldn't be copied to be read with it.
    bool missesNewestWrites() const { return m_missesNewestWrites; }
    // Whether the log beside the file holds writes: while damaged, the file's newest writes, which
    // are kept as they are (and set aside once another file is put in its place).
    bool hasLog() const;
    // Signals of the open Library: the file found damaged while the program runs, each write
    // that succeeded.
    LibraryEvents &events() const { return *m_events; }

    // Checks the whole file with SQLite's quick check, one table at a time, on a connection of its
    // own to the file the Library reads, on a thread of its own: reads and writes never wait for
    // a table's check, however large the table; the caller doesn't wait either.
    // Damage the opening doesn't read is found this way: a damaged table takes the road of a read
    // that finds damage (nothing more is written, the file is marked, damaged() is emitted).
    // events().checked() tells the end; closing the Library stops the check, interrupting a
    // table's. Once per Library; nothing without a connection.
    void checkInBackground();

    // Runs fn(SQLite::Database &) on the serialized connection and returns its value.
    // SQLite failures arrive as DatabaseError; without a database, UnavailableError. A failure that
    // says the file is damaged makes the Library unavailable (damaged) for the rest of the run.
    template <typename F>
    QCoro::Task<std::invoke_result_t<F, SQLite::Database &>> read(F fn) {
        return perform(std::move(fn), false, {});
    }
    // The same, given up when cancel is cancelled: before fn runs, while its statements run (they
    // are interrupted), or after; the caller then gets CancelledError.
    template <typename F>
    QCoro::Task<std::invoke_result_t<F, SQLite::Database &>> read(F fn, CancellationToken cancel) {
        return perform(std::move(fn), false, std::move(cancel));
    }
    // The same inside one transaction: committed when fn returns, rolled back when it throws.
    // Fails with UnavailableError at once while the Library is unavailable.
    template <typename F>
    QCoro::Task<std::invoke_result_t<F, SQLite::Database &>> write(F fn) {
        return perform(std::move(fn), true, {});
    }

    // Copies the whole database into a new file at target with SQLite's online backup.
    static void copyDatabase(SQLite::Database &source, const QString &target);

    // Maps any failure of the opening to the reason shown to the user.
    static UnavailableReason unavailableReason(const std::exception_ptr &error) {
        return LibraryFile::unavailableReason(error);
    }

    // Writes a user's edit of a run's output text; false when the task is missing, its content
    // was deleted or it has no output text.
    QCoro::Task<bool> updateOutput(QUuid taskId, QString text);
    // The same steps on an open connection, inside the caller's write.
    static bool updateOutput(SQLite::Database &db, const QUuid &taskId, const QString &text);

    // Deletes a run's texts and recordings and marks its content deleted. What the files still
    // hold of the deleted text (the search index's old entries, the log's old pages) is removed
    // afterwards on the connection's thread, in slices between other reads and writes, without
    // the caller waiting; closing the Library finishes that removal first.
    QCoro::Task<> deleteContent(QUuid taskId);
    // Finishes the removal of deleted text now; returns when the files hold none of it.
    QCoro::Task<> finishPurge();
    // Removes files under "Staging" and "Assets" that no artifact refers to.
    QCoro::Task<> sweepOrphanedFiles();

    // The History list, searched when query has terms. A caller that searches as the user types
    // cancels the previous search's token when a newer one starts: the old one stops at once and
    // fails with CancelledError.
    QCoro::Task<QList<HistoryEntry>> historyEntries(int sources, std::optional<QSet<QString>> tools, QString query,
                                                    std::optional<int> limit, CancellationToken cancel = {});
    // The search's terms and SQL, as LibrarySearch makes them.
    static std::optional<QStringList> searchTerms(const std::optional<QString> &query) {
        return LibrarySearch::terms(query);
    }
    static bool findsNothing(const QStringList &terms) { return LibrarySearch::findsNothing(terms); }
    using HitQuery = LibrarySearch::HitQuery;
    static HitQuery searchHitQuery(const QStringList &terms) { return LibrarySearch::hitQuery(terms); }
    using SearchFilter = LibrarySearch::Filter;
    static SearchFilter searchFilter(const QStringList &terms,
                                     const QString &text = QStringLiteral("searchText.text")) {
        return LibrarySearch::filter(terms, text);
    }
    static QString searchHitSql(const QString &rows, const QString &where) {
        return LibrarySearch::hitSql(rows, where);
    }

private:
    struct Connection;

    Library(QString root, std::chrono::milliseconds busyWait, LibraryDamageMark::ContentHash contentHash);
    // The opening sequence; runs on the connection's thread. marked: a damage mark stands.
    void openOnConnectionThread(bool marked);
    // After a failed opening for this reason: a connection that only reads, where SQLite can read
    // the file and it is at this build's schema. A log whose folder or file refuses writes is read
    // through a private copy of the file and its log, so its newest writes show.
    void openForReading(UnavailableReason reason);
    // On the connection's thread, after each read or write: notes what a failure says about the
    // file and the storage; of a success, write tells whether it put pages on the disk.
    static void noteOutcome(Connection &connection, const std::exception_ptr &error, bool write);
    // How many pages the connection has written to the disk so far (to the log, in its mode).
    static qint64 pagesWritten(Connection &connection);
    // The reason writes are refused for the rest of the run, if any.
    static std::optional<UnavailableReason> refusal(const Connection &connection);
    void backUpBeforeMigrating(SQLite::Database &db);
    // The removal of deleted text; lives on the connection's thread.
    class Purge;
    // The check of the whole file, on a thread of its own.
    class Check;
    // A QObject on the connection's thread, whose queued calls run in turn with the reads and writes.
    QObject *connectionQueue();
    // Queues the removal of what the files hold of deleted text in these search shards.
    void purgeLater(QList<int> shards);
    const std::shared_ptr<Purge> &purge();

    [[noreturn]] static void rethrowAsDatabaseError(const SQLite::Exception &e);
    static void rollbackQuietly(SQLite::Database &db);

    template <typename F, typename R = std::invoke_result_t<F, SQLite::Database &>>
    static R runOn(SQLite::Database &db, F &fn, bool transaction) {
        try {
            if (!transaction)
                return fn(db);
            db.exec("BEGIN IMMEDIATE");
            try {
                if constexpr (std::is_void_v<R>) {
                    fn(db);
                    db.exec("COMMIT");
                } else {
                    R result = fn(db);
                    db.exec("COMMIT");
                    return result;
                }
            } catch (...) {
                rollbackQuietly(db);
                throw;
            }
        } catch (const SQLite::Exception &e) {
            rethrowAsDatabaseError(e);
        }
        if constexpr (!std::is_void_v<R>)
            throw Error(QStringLiteral("Velmora.Library"), -1); // not reached
    }

    // While it lives, the connection's statements stop soon after the token is cancelled.
    class Interruption {
    public:
        Interruption(SQLite::Database &db, CancellationToken token);
        ~Interruption();
        Interruption(const Interruption &) = delete;
        Interruption &operator=(const Interruption &) = delete;
        // Rethrows a failure of the interrupted statements as the cancellation it is.
        [[noreturn]] void rethrow(std::exception_ptr error) const;

    private:
        static int check(void *self);
        SQLite::Database &m_db;
        CancellationToken m_token;
    };

    template <typename F, typename R = std::invoke_result_t<F, SQLite::Database &>>
    QCoro::Task<R> perform(F fn, bool transaction, CancellationToken cancel) {
        if (!m_connection)
            throw UnavailableError(m_status.reason().value_or(UnavailableReason::Other));
        if (transaction) {
            if (const std::optional<UnavailableReason> refused = refusal(*m_connection))
                throw UnavailableError(*refused);
        }
        std::shared_ptr<Connection> connection = m_connection;
        // Whether the write's commit put pages on the disk: one that changed nothing goes through
        // whatever the storage refuses, and says nothing of it.
        auto landed = std::make_shared<std::atomic<bool>>(false);
        auto job = [connection, fn = std::move(fn), transaction, cancel, landed]() mutable -> R {
            cancel.throwIfCancelled();
            // The file may have been found damaged while this write waited its turn.
            if (transaction) {
                if (const std::optional<UnavailableReason> refused = refusal(*connection))
                    throw UnavailableError(*refused);
            }
            const Interruption interruption(database(*connection), cancel);
            const qint64 before = transaction ? pagesWritten(*connection) : 0;
            try {
                if constexpr (std::is_void_v<R>) {
                    runOn(database(*connection), fn, transaction);
                    landed->store(transaction && pagesWritten(*connection) != before);
                    noteOutcome(*connection, {}, landed->load());
                } else {
                    R result = runOn(database(*connection), fn, transaction);
                    landed->store(transaction && pagesWritten(*connection) != before);
                    noteOutcome(*connection, {}, landed->load());
                    return result;
                }
            } catch (...) {
                noteOutcome(*connection, std::current_exception(), transaction);
                interruption.rethrow(std::current_exception());
            }
        };
        // A named task, awaited as a local (the coroutine rule in core/promise.h).
        auto running = m_executor->run(std::move(job));
        // Taken before the wait: the Library may be gone when it ends.
        const QPointer<LibraryEvents> events = transaction ? m_events.get() : nullptr;
        if constexpr (std::is_void_v<R>) {
            co_await std::move(running);
            if (events && landed->load())
                emit events->written();
            cancel.throwIfCancelled();
        } else {
            R result = co_await std::move(running);
            if (events && landed->load())
                emit events->written();
            cancel.throwIfCancelled();
            co_return result;
        }
    }

    static SQLite::Database &database(Connection &connection);

    QString m_root;
    std::chrono::milliseconds m_busyWait;
    LibraryDamageMark::ContentHash m_contentHash;
    std::unique_ptr<LibraryEvents> m_events;
    Status m_status = Status::unavailable(UnavailableReason::Other);
    std::shared_ptr<Connection> m_connection;
    bool m_missesNewestWrites = false;
    std::unique_ptr<SerialExecutor> m_executor;
    std::shared_ptr<Purge> m_purge;
    std::shared_ptr<Check> m_check;
    // The content hash of the damage mark written when the opening found the file damaged.
    std::thread m_marking;
    // Lives on the connection's thread, for the purge's and the check's queued steps.
    std::unique_ptr<QObject> m_queue;
};

} // namespace velmora
