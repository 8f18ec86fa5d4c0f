/*
 * Judges the storage under the Library's file and supplies ways to read that file without writing
 * into it. Failures arrive as exceptions or SQLite codes and leave as a reason for the user; where
 * a code alone doesn't tell, the files and their folder are asked through access(). A database
 * with a log can be copied, log included, to a temporary folder whose name carries the boot,
 * process id and start time. removeCopiesOfEndedLaunches() reads that name back to tell a running
 * launch's copy from a leftover, so nameOf() and launchOf() must change together.
 */
#include "library/libraryfile.h"

#include "library/librarylog.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

bool isNotWritableErrno(int value) {
    return value == EACCES || value == EPERM || value == EROFS;
}

// Shared by privateCopy() and the removal, which deletes this user's folders that begin with it
// and name no running launch. It must stay distinct enough not to match another program's folders.
const QLatin1String kCopyPrefix("velmora-library-");

// The launch that made a private copy: the boot it ran in, its process and when that started.
struct Launch {
    QByteArray boot;
    qint64 pid = 0;
    quint64 started = 0;
};

// This boot's id, shortened; empty where the system gives none.
QByteArray bootId() {
    QFile id(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!id.open(QIODevice::ReadOnly))
        return {};
    // The dashes go because launchOf() splits the folder's name at them; of the 32 digits left,
    // the first 16 are kept.
    return id.readAll().trimmed().replace('-', QByteArray()).left(16);
}

// When the process started, in clock ticks after the boot; none when there is no such process. A
// process id used again by a later process comes with another start.
std::optional<quint64> processStart(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The fields after the program's name, which may hold spaces and parentheses: the state (the
    // third field) first, the start (the 22nd) 19 after it.
    const qsizetype name = line.lastIndexOf(')');
    const QList<QByteArray> fields = name < 0 ? QList<QByteArray>() : line.mid(name + 2).split(' ');
    bool ok = false;
    // A line that is too short or holds no number there leaves ok false, and the result is none
    // instead of a start of 0.
    const quint64 started = fields.size() > 19 ? fields[19].toULongLong(&ok) : 0;
    return ok ? std::optional(started) : std::nullopt;
}

std::optional<Launch> thisLaunch() {
    // Worked out once and kept, a missing answer included; threads that arrive meanwhile wait for
    // it.
    static const std::optional<Launch> launch = []() -> std::optional<Launch> {
        const QByteArray boot = bootId();
        const qint64 pid = ::getpid();
        const std::optional<quint64> started = processStart(pid);
        if (boot.isEmpty() || !started)
            return std::nullopt;
        return Launch{boot, pid, *started};
    }();
    return launch;
}

// "<boot>-<pid>-<start>", the part of a copy's folder name before its random end.
QString nameOf(const Launch &launch) {
    // Boot 0123456789abcdef, process 42 and start 9000 give "0123456789abcdef-42-9000".
    return QStringLiteral("%1-%2-%3").arg(QString::fromLatin1(launch.boot)).arg(launch.pid).arg(launch.started);
}

// The launch a copy's folder names; none for a folder of an earlier build.
std::optional<Launch> launchOf(const QString &folder) {
    const QStringList parts = folder.mid(kCopyPrefix.size()).split(QLatin1Char('-'));
    bool pid = false;
    bool started = false;
    // value() gives an empty string past the end of the list, so a name with too few parts gets as
    // far as the check below, which turns it down.
    Launch launch{parts.value(0).toLatin1(), parts.value(1).toLongLong(&pid), parts.value(2).toULongLong(&started)};
    if (parts.size() != 4 || launch.boot.isEmpty() || !pid || !started)
        return std::nullopt;
    return launch;
}

} // namespace

// The pointer handed to `use` is one buffer, filled anew for each block, so `use` must take what
// it needs before it returns. An exception from `use` passes through to the caller after the
// guards have closed the file. An empty file leads to no call at all.
void LibraryFile::readThroughFileLayer(const QString &database,
                                       const std::function<void(const char *data, qint64 size)> &use) {
    sqlite3_vfs *vfs = sqlite3_vfs_find(kVfs);
    if (!vfs)
        throw DatabaseError(SQLITE_ERROR, QStringLiteral("no file layer %1").arg(QLatin1String(kVfs)));
    // A main database's name as SQLite makes it for its file layers, with (no) parameters after it.
    const sqlite3_filename name = sqlite3_create_filename(QFile::encodeName(database).constData(), "", "", 0, nullptr);
    // Locals go in reverse order: the file is closed, then its storage is freed, then this name,
    // which must last until xClose.
    const auto freeName = qScopeGuard([name] { sqlite3_free_filename(name); });
    // The file layer says how many bytes its file object takes, and the count is rounded up to
    // whole aligned units: 120 bytes in units of 32 give (120 + 31) / 32 = 4 units, or 128 bytes.
    // The braces zero them, so pMethods is null until xOpen sets it.
    const std::unique_ptr<std::max_align_t[]> storage(
        new std::max_align_t[(std::size_t(vfs->szOsFile) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)]{});
    auto *file = reinterpret_cast<sqlite3_file *>(storage.get());
    // Opened as a main database: only those are counted with the file that the process's locks are
    // on, and closed only once none is left.
    int rc = vfs->xOpen(vfs, name, file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, nullptr);
    // Set up before rc is looked at, since a file layer may fill in pMethods and still report a
    // failure, and the file then has to be closed too.
    const auto close = qScopeGuard([file] {
        if (file->pMethods)
            file->pMethods->xClose(file);
    });
    if (rc != SQLITE_OK)
        throw DatabaseError(rc, QStringLiteral("can't open %1").arg(database));
    sqlite3_int64 size = 0;
    rc = file->pMethods->xFileSize(file, &size);
    if (rc != SQLITE_OK)
        throw DatabaseError(rc, QStringLiteral("can't size %1").arg(database));
    constexpr sqlite3_int64 kBlockBytes = 1048576;
    const std::unique_ptr<char[]> buffer(new char[kBlockBytes]);
    // A file of 2621440 bytes comes as two blocks of 1048576 and one of 524288. The last is cut to
    // the size because a read past the end is reported as an error; for the same reason a file
    // that shrinks meanwhile ends in a DatabaseError.
    for (sqlite3_int64 at = 0; at < size; at += kBlockBytes) {
        const int length = int(std::min(kBlockBytes, size - at));
        rc = file->pMethods->xRead(file, buffer.get(), length, at);
        if (rc != SQLITE_OK)
            throw DatabaseError(rc, QStringLiteral("can't read %1").arg(database));
        use(buffer.get(), length);
    }
}

// Rethrows the stored failure so that the catch clauses can sort it by type. The pointer must not
// be null, which std::rethrow_exception doesn't allow.
LibraryUnavailableReason LibraryFile::unavailableReason(const std::exception_ptr &error) {
    using Reason = LibraryUnavailableReason;
    try {
        std::rethrow_exception(error);
    } catch (const LibraryUnavailableError &e) {
        return e.kind();
    } catch (const DatabaseError &e) {
        // kind() drops the extended part of the code, so each case covers its whole family: 1032 &
        // 0xff is 8, which is SQLITE_READONLY.
        switch (e.kind()) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: return Reason::Damaged;
        case SQLITE_FULL: return Reason::DiskFull;
        case SQLITE_READONLY:
        case SQLITE_PERM: return Reason::NotWritable;
        // Another program holds the file's lock past the busy wait.
        case SQLITE_BUSY: return Reason::InUse;
        default: return Reason::Other;
        }
    } catch (const SQLite::Exception &e) {
        // An extended code of -1 means the exception was made without one, and the plain code
        // serves instead.
        const int code = e.getExtendedErrorCode() != -1 ? e.getExtendedErrorCode() : e.getErrorCode();
        try {
            // Thrown again as a DatabaseError so that the switch above stays the one place that
            // maps SQLite's codes. The recursion goes one level deep, as the inner call ends in
            // that clause.
            throw DatabaseError(code, {});
        } catch (...) {
            return unavailableReason(std::current_exception());
        }
    } catch (const PosixError &e) {
        if (isNotWritableErrno(e.errnoValue()))
            return Reason::NotWritable;
        return e.errnoValue() == ENOSPC ? Reason::DiskFull : Reason::Other;
    } catch (const std::filesystem::filesystem_error &e) {
        if (isNotWritableErrno(e.code().value()))
            return Reason::NotWritable;
        return e.code().value() == ENOSPC ? Reason::DiskFull : Reason::Other;
    } catch (...) {
        return Reason::Other;
    }
}

bool LibraryFile::foldersWritable(const QString &root) {
    for (const QString &folder : {root, root + QStringLiteral("/Assets"), root + QStringLiteral("/Staging")}) {
        const QByteArray path = QFile::encodeName(folder);
        struct stat info {};
        // Making a file in a folder takes search permission (X_OK) as well as write permission. A
        // path that is missing or is no folder counts as no refusal, so a root that doesn't exist
        // yet gives true.
        if (::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
            ::access(path.constData(), W_OK | X_OK) != 0)
            return false;
    }
    return true;
}

bool LibraryFile::databaseWritable(const QString &database) {
    for (const QString &file : {database, database + QStringLiteral("-wal")}) {
        const QByteArray path = QFile::encodeName(file);
        // Existence is asked first because W_OK fails for a missing file too, and a database
        // without a log must not pass for one that refuses writes.
        if (::access(path.constData(), F_OK) == 0 && ::access(path.constData(), W_OK) != 0)
            return false;
    }
    return true;
}

QStringList LibraryFile::refusingFiles(const QString &root) {
    if (::access(QFile::encodeName(root).constData(), W_OK | X_OK) != 0)
        return {};
    QStringList refusing;
    for (const QString &name : {QStringLiteral("Library.sqlite"), QStringLiteral("Library.sqlite-wal")}) {
        const QByteArray path = QFile::encodeName(root + QLatin1Char('/') + name);
        if (::access(path.constData(), F_OK) == 0 && ::access(path.constData(), W_OK) != 0)
            refusing.append(name);
    }
    return refusing;
}

std::optional<LibraryUnavailableReason> LibraryFile::storageRefusal(sqlite3 *db, const DatabaseError &error) {
    // An in-memory or temporary database has no file name. The path is then empty, and DiskFull is
    // the one reason the other overload can still give.
    const char *file = sqlite3_db_filename(db, "main");
    return storageRefusal(file ? QFile::decodeName(file) : QString(), error);
}

std::optional<LibraryUnavailableReason> LibraryFile::storageRefusal(const QString &database,
                                                                    const DatabaseError &error) {
    if (error.kind() == SQLITE_FULL)
        return LibraryUnavailableReason::DiskFull;
    // These four codes can come from storage that refuses writes. Others, such as SQLITE_BUSY, say
    // nothing about it.
    if (error.kind() != SQLITE_READONLY && error.kind() != SQLITE_PERM && error.kind() != SQLITE_IOERR &&
        error.kind() != SQLITE_CANTOPEN)
        return std::nullopt;
    const QByteArray folder = QFile::encodeName(QFileInfo(database).absolutePath());
    // The code alone isn't enough: an I/O error on a file and folder that both take writes gives
    // no reason. The folder counts because SQLite makes its log beside the database.
    if (!database.isEmpty() && (!databaseWritable(database) || ::access(folder.constData(), W_OK | X_OK) != 0))
        return LibraryUnavailableReason::NotWritable;
    return std::nullopt;
}

std::string LibraryFile::uriOf(const QString &path, const char *parameters) {
    return QUrl::fromLocalFile(path).toEncoded().toStdString() + parameters;
}

void LibraryFile::stopWriting(SQLite::Database &db) {
    sqlite3_exec(db.getHandle(), "PRAGMA query_only = ON", nullptr, nullptr, nullptr);
    // query_only holds back statements but not the checkpoint made as the last connection closes,
    // so that is switched off separately.
    sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

// The returned object owns the folder and deletes it with both files when destroyed, so it must be
// kept for as long as the copy is in use. A database without a log gives null as well, with
// nothing logged.
std::unique_ptr<QTemporaryDir> LibraryFile::privateCopy(const QString &database) {
    const QString log = database + QStringLiteral("-wal");
    if (!QFileInfo::exists(log))
        return nullptr;
    const QString temp = QDir::tempPath();
    // A database of 300 MiB with a log of 20 MiB needs 300 + 20 + 64 = 384 MiB.
    const qint64 needed = QFileInfo(database).size() + QFileInfo(log).size() + kCopyRoomMargin;
    const QStorageInfo storage(temp);
    // Where the free space is unknown the copy is tried anyway, and a lack of room then shows as a
    // failed copy below.
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < needed) {
        Log::library().error("Library not copied: %ld MiB free in the temporary folder, %ld MiB needed",
                             {storage.bytesAvailable() >> 20, needed >> 20});
        return nullptr;
    }
    const std::optional<Launch> launch = thisLaunch();
    auto folder = std::make_unique<QTemporaryDir>(temp + QLatin1Char('/') + kCopyPrefix +
                                                  (launch ? nameOf(*launch) + QLatin1Char('-') : QString()) +
                                                  QStringLiteral("XXXXXX"));
    if (!folder->isValid())
        return nullptr;
    const QString copy = folder->filePath(QStringLiteral("Library.sqlite"));
    // The log's copy must be named after the database's copy, or SQLite wouldn't find it. A return
    // from here on also deletes whatever was copied, as `folder` goes out of scope.
    if (!QFile::copy(database, copy) || !QFile::copy(log, copy + QStringLiteral("-wal"))) {
        Log::library().error("Library not copied: %{public}s", {folder->path()});
        return nullptr;
    }
    // A copy keeps its original's permissions: of files the user made read-only, SQLite would open
    // it read-only too and could not read its log without a "-shm" file.
    const auto ours = QFile::ReadOwner | QFile::WriteOwner;
    if (!QFile::setPermissions(copy, ours) || !QFile::setPermissions(copy + QStringLiteral("-wal"), ours)) {
        Log::library().error("Library not copied: %{public}s", {folder->path()});
        return nullptr;
    }
    return folder;
}

void LibraryFile::removeCopiesOfEndedLaunches() {
    // Without the boot and the processes to go by, no copy is known to be left behind.
    const std::optional<Launch> own = thisLaunch();
    if (!own)
        return;
    // Symbolic links are left out, so a link that bears the prefix is not taken for a copy.
    const QFileInfoList folders =
        QDir(QDir::tempPath())
            .entryInfoList({QString(kCopyPrefix) + QLatin1Char('*')},
                           QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &folder : folders) {
        // Another user's copies are theirs to remove.
        if (folder.ownerId() != ::geteuid())
            continue;
        const std::optional<Launch> launch = launchOf(folder.fileName());
        // A copy stays only when boot, process and start all agree. If it names process 42 started
        // at 9000 and process 42 now shows 12000, the number has passed to another process and the
        // copy goes. A process that no longer exists gives none, which equals no start.
        if (launch && launch->boot == own->boot && processStart(launch->pid) == launch->started)
            continue;
        if (QDir(folder.filePath()).removeRecursively())
            Log::library().notice("Library copy of an ended launch removed: %{public}s", {folder.filePath()});
        else
            Log::library().error("Library copy of an ended launch not removed: %{public}s", {folder.filePath()});
    }
}

} // namespace velmora
