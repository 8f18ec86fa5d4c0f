#pragma once

// The Library's file and its failures: what a failure of the opening or of a write says (the
// reason shown to the user), what the folder and the database file say about the storage under
// them, and the pieces of the ways the file is opened when it can only be read.

#include "library/libraryerror.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QTemporaryDir;
struct sqlite3;

namespace SQLite {
class Database;
}

namespace velmora {

class LibraryFile {
public:
    // The SQLite file layer every connection to the Library's file opens through: it takes this
    // process's lock on the file, which no other process then gets, and keeps the log's index in this
    // process's memory, shared by its connections (the check's reads beside the Library's connection),
    // instead of a "-shm" file mapped into the program's memory: a mapped file that turns unwritable
    // under the program (made immutable, its file system remounted read-only) kills it with SIGBUS at
    // its next write, where a plain write just fails.
    static constexpr const char *kVfs = "unix-excl";

    // Reads the database from its start to its end through that file layer, 1 MiB at a time, handing
    // each block to `use`. Its descriptor closes as SQLite's own do: not while this process holds a
    // lock on the file, since closing any descriptor of a file drops every lock the process has on
    // it (the Library's hold on its file). Throws DatabaseError.
    static void readThroughFileLayer(const QString &database,
                                     const std::function<void(const char *data, qint64 size)> &use);

    // Maps any failure of the opening to the reason shown to the user.
    static LibraryUnavailableReason unavailableReason(const std::exception_ptr &error);
    // Whether the Library folder and the folders it makes inside ("Assets", "Staging"), where they
    // are folders, can take new files.
    static bool foldersWritable(const QString &root);
    // Whether the database and its log, where they exist, can be written: a file made read-only or
    // immutable, or on a read-only file system, opens for reading only.
    static bool databaseWritable(const QString &database);
    // The Library's files in its folder `root` (the database and its log, where they exist) that
    // refuse writes while the folder takes files, by name: what the user must make writable. None
    // when the folder refuses writes too (the folder is then the cause), or when every file takes
    // them.
    static QStringList refusingFiles(const QString &root);
    // The reason a failed write says about the storage under the connection's file, if any. SQLite
    // reports a file it can no longer write as an I/O error; the file itself says why.
    static std::optional<LibraryUnavailableReason> storageRefusal(sqlite3 *db, const DatabaseError &error);
    // The same for the database at that path.
    static std::optional<LibraryUnavailableReason> storageRefusal(const QString &database, const DatabaseError &error);

    // A file: URI of a local path, with SQLite's query parameters.
    static std::string uriOf(const QString &path, const char *parameters);
    // Stops every write into the connection's file: statements that would write fail, and the log
    // is not copied into the file when the connection closes (it stays beside it, as it is).
    static void stopWriting(SQLite::Database &db);
    // A copy of the database and its log ("Library.sqlite" and its "-wal") in a private temporary
    // folder, or none where the copy can't be made: the temporary folder lacks room for both files
    // and kCopyRoomMargin besides, or a copy fails. A connection of its own reads the log into its
    // memory, where a file that can't be written is read without its log, and a folder that can't
    // be written holds no index of the log. The folder's name carries this launch (the boot, the
    // process and when it started), so that a later launch removes it once this one has ended,
    // however it ended.
    static std::unique_ptr<QTemporaryDir> privateCopy(const QString &database);
    // Left free in the temporary folder beside a private copy: it is often in memory, and other
    // programs need room there too.
    static constexpr qint64 kCopyRoomMargin = qint64(64) * 1024 * 1024;
    // Removes the private copies of the launches that have ended (a crash, a kill), and those of
    // earlier builds, which named no launch; a running launch's copy stays.
    static void removeCopiesOfEndedLaunches();
};

} // namespace velmora
