#include "library/libraryfile.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

bool isNotWritableErrno(int value) {
    return value == EACCES || value == EPERM || value == EROFS;
}

} // namespace

LibraryUnavailableReason LibraryFile::unavailableReason(const std::exception_ptr &error) {
    using Reason = LibraryUnavailableReason;
    try {
        std::rethrow_exception(error);
    } catch (const LibraryUnavailableError &e) {
        return e.kind();
    } catch (const DatabaseError &e) {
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
        const int code = e.getExtendedErrorCode() != -1 ? e.getExtendedErrorCode() : e.getErrorCode();
        try {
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
        if (::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
            ::access(path.constData(), W_OK | X_OK) != 0)
            return false;
    }
    return true;
}

bool LibraryFile::databaseWritable(const QString &database) {
    for (const QString &file : {database, database + QStringLiteral("-wal")}) {
        const QByteArray path = QFile::encodeName(file);
        if (::access(path.constData(), F_OK) == 0 && ::access(path.constData(), W_OK) != 0)
            return false;
    }
    return true;
}

std::optional<LibraryUnavailableReason> LibraryFile::storageRefusal(sqlite3 *db, const DatabaseError &error) {
    if (error.kind() == SQLITE_FULL)
        return LibraryUnavailableReason::DiskFull;
    if (error.kind() != SQLITE_READONLY && error.kind() != SQLITE_PERM && error.kind() != SQLITE_IOERR &&
        error.kind() != SQLITE_CANTOPEN)
        return std::nullopt;
    const char *file = sqlite3_db_filename(db, "main");
    const QString database = file ? QFile::decodeName(file) : QString();
    const QByteArray folder = QFile::encodeName(QFileInfo(database).absolutePath());
    if (!database.isEmpty() && (!databaseWritable(database) || ::access(folder.constData(), W_OK | X_OK) != 0))
        return LibraryUnavailableReason::NotWritable;
    return std::nullopt;
}

std::string LibraryFile::uriOf(const QString &path, const char *parameters) {
    return QUrl::fromLocalFile(path).toEncoded().toStdString() + parameters;
}

void LibraryFile::stopWriting(SQLite::Database &db) {
    sqlite3_exec(db.getHandle(), "PRAGMA query_only = ON", nullptr, nullptr, nullptr);
    sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

std::unique_ptr<QTemporaryDir> LibraryFile::privateCopy(const QString &database) {
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/velmora-library-XXXXXX"));
    if (!folder->isValid())
        return nullptr;
    const QString copy = folder->filePath(QStringLiteral("Library.sqlite"));
    if (!QFile::copy(database, copy) || !QFile::copy(database + QStringLiteral("-wal"), copy + QStringLiteral("-wal")))
        return nullptr;
    return folder;
}

} // namespace velmora
