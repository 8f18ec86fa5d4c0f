#include "library/libraryfile.h"

#include "support/readonlyfolder.h"
#include "support/smallfilesystem.h"
#include "support/testsupport.h"
#include "support/unwritablefile.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace velmora;

namespace {

// A database in WAL mode with one row written into its log.
void makeLoggedDatabase(SQLite::Database &db) {
    db.exec("PRAGMA journal_mode = WAL");
    db.exec("CREATE TABLE t(x)");
    db.exec("INSERT INTO t VALUES (1)");
}

} // namespace

// What the folder and the file say about the storage, each made unwritable in turn.
TEST(LibraryFile, TheStorageSaysWhichPartRefusesWrites) {
    struct Case {
        const char *name;
        // The part made unwritable, relative to the Library folder; none for none.
        QString unwritable;
        bool foldersWritable;
        bool databaseWritable;
    };
    const std::vector<Case> cases{
        {"nothing", {}, true, true},
        {"the database", "Library.sqlite", true, false},
        {"its log", "Library.sqlite-wal", true, false},
        {"the Library folder", ".", false, true},
        {"the Assets folder", "Assets", false, true},
        {"the Staging folder", "Staging", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath("Assets") && QDir(root.path()).mkpath("Staging"));
        const QString database = root.filePath("Library.sqlite");
        test::writeFile(database, {});
        test::writeFile(database + "-wal", {});
        std::unique_ptr<test::UnwritableFile> file;
        std::unique_ptr<test::ReadOnlyFolder> folder;
        const QString part = QDir::cleanPath(root.filePath(c.unwritable));
        if (QFileInfo(part).isFile()) {
            file = std::make_unique<test::UnwritableFile>(part);
            if (!file->ok())
                GTEST_SKIP() << "no way to make a file unwritable here";
        } else if (!c.unwritable.isEmpty()) {
            folder = std::make_unique<test::ReadOnlyFolder>(part);
            if (!folder->ok())
                GTEST_SKIP() << "no way to make a folder read-only here";
        }
        EXPECT_EQ(LibraryFile::foldersWritable(root.path()), c.foldersWritable);
        EXPECT_EQ(LibraryFile::databaseWritable(database), c.databaseWritable);

        // A failed write of a connection on the file: an I/O error is the storage's refusal only
        // where the file or its folder refuses writes; a full disk always is.
        SQLite::Database db(database.toStdString(), SQLite::OPEN_READWRITE);
        const bool refuses = !c.databaseWritable || c.unwritable == ".";
        EXPECT_EQ(LibraryFile::storageRefusal(db.getHandle(), DatabaseError(SQLITE_IOERR_WRITE, {})),
                  refuses ? std::optional(LibraryUnavailableReason::NotWritable) : std::nullopt);
        EXPECT_EQ(LibraryFile::storageRefusal(db.getHandle(), DatabaseError(SQLITE_FULL, {})),
                  LibraryUnavailableReason::DiskFull);
        EXPECT_EQ(LibraryFile::storageRefusal(db.getHandle(), DatabaseError(SQLITE_CORRUPT, {})), std::nullopt);
    }
}

// A connection stopped from writing refuses writes and, at close, leaves its log beside the file
// as it is, where a connection that may write copies it into the file and removes it.
TEST(LibraryFile, AConnectionStoppedFromWritingLeavesItsLogAtClose) {
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "writing");
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString database = folder.filePath("Library.sqlite");
        {
            SQLite::Database db(database.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            makeLoggedDatabase(db);
            if (stopped) {
                LibraryFile::stopWriting(db);
                EXPECT_THROW(db.exec("INSERT INTO t VALUES (2)"), SQLite::Exception);
            }
            EXPECT_EQ(db.execAndGet("SELECT count(*) FROM t").getInt(), 1);
        }
        EXPECT_EQ(QFileInfo(database + "-wal").size() > 0, stopped);
        SQLite::Database reopened(database.toStdString(), SQLite::OPEN_READONLY);
        EXPECT_EQ(reopened.execAndGet("SELECT count(*) FROM t").getInt(), 1);
    }
}

TEST(LibraryFile, APrivateCopyHoldsTheFileAndItsLogUntilItGoes) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString database = folder.filePath("Library.sqlite");
    test::writeFile(database, "the file");
    // Without a log there is nothing the copy would show.
    EXPECT_EQ(LibraryFile::privateCopy(database), nullptr);

    test::writeFile(database + "-wal", "its log");
    // Files the user made read-only: the copy is the launch's own to open for reading and writing.
    for (const QString &file : {database, database + "-wal"})
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    std::unique_ptr<QTemporaryDir> copy = LibraryFile::privateCopy(database);
    ASSERT_NE(copy, nullptr);
    const QString copied = copy->filePath("Library.sqlite");
    EXPECT_NE(QFileInfo(copied).absolutePath(), folder.path());
    EXPECT_EQ(test::readFile(copied), "the file");
    EXPECT_EQ(test::readFile(copied + "-wal"), "its log");
    for (const QString &file : {copied, copied + "-wal"})
        EXPECT_EQ(QFile::permissions(file) & (QFile::ReadOwner | QFile::WriteOwner),
                  QFile::ReadOwner | QFile::WriteOwner)
            << file.toStdString();
    const QString copyFolder = copy->path();
    copy.reset();
    EXPECT_FALSE(QFileInfo::exists(copyFolder));
    EXPECT_EQ(test::readFile(database + "-wal"), "its log");
}

// A copy's folder names the launch that made it, so that a later launch removes the copies of
// launches that have ended however they ended (a kill leaves its copy), and only those: a running
// launch's copy stays, as does anything else in the temporary folder.
TEST(LibraryFile, CopiesOfEndedLaunchesAreRemovedAndARunningLaunchsStays) {
    test::TempHome home;
    const QString database = home.path() + "/Library.sqlite";
    test::writeFile(database, "the file");
    test::writeFile(database + "-wal", "its log");
    std::unique_ptr<QTemporaryDir> running = LibraryFile::privateCopy(database);
    ASSERT_NE(running, nullptr);
    // "velmora-library-<boot>-<pid>-<start>-<random>"
    const QString name = QFileInfo(running->path()).fileName();
    ASSERT_TRUE(name.startsWith("velmora-library-")) << name.toStdString();
    const QStringList own = name.mid(int(qstrlen("velmora-library-"))).split('-');
    ASSERT_EQ(own.size(), 4) << name.toStdString();
    const QString &boot = own[0];
    const QString &pid = own[1];
    const QString &started = own[2];

    QProcess ended;
    ended.start("true", {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());

    struct Case {
        const char *name;
        QString folder;
        bool stays;
    };
    const std::vector<Case> cases{
        {"a launch that has ended", QString("velmora-library-%1-%2-%3-aB3dE6").arg(boot).arg(endedPid).arg(started),
         false},
        {"its process id now another process's",
         QString("velmora-library-%1-%2-%3-aB3dE6").arg(boot, pid).arg(started.toULongLong() + 1), false},
        {"a launch of an earlier boot", QString("velmora-library-0123456789abcdef-%1-%2-aB3dE6").arg(pid, started),
         false},
        {"an earlier build's copy", "velmora-library-aB3dE6", false},
        {"another program's folder", "velmora-models-aB3dE6", true},
    };
    const QDir temp(QDir::tempPath());
    for (const Case &c : cases) {
        ASSERT_TRUE(temp.mkpath(c.folder + "/inner"));
        test::writeFile(temp.filePath(c.folder + "/Library.sqlite"), "a copy");
    }
    LibraryFile::removeCopiesOfEndedLaunches();
    EXPECT_TRUE(QFileInfo(running->filePath("Library.sqlite")).isFile());
    for (const Case &c : cases)
        EXPECT_EQ(temp.exists(c.folder), c.stays) << c.name;
}

// The copy is made only where the temporary folder has room for the file, its log and a margin
// besides (it is often in memory, which other programs need too); otherwise there is none.
TEST(LibraryFile, APrivateCopyNeedsRoomForTheFilesAndAMargin) {
    test::TempHome home;
    const QString database = home.path() + "/Library.sqlite";
    test::writeFile(database, QByteArray(2 << 20, 'f'));
    test::writeFile(database + "-wal", QByteArray(1 << 20, 'w'));
    const qint64 needed = (3 << 20) + LibraryFile::kCopyRoomMargin;
    for (const bool room : {true, false}) {
        SCOPED_TRACE(room ? "room" : "room for the copy, not for the margin");
        // tmpfs sizes go by whole pages.
        const test::SmallFileSystem temp(QDir::tempPath(), room ? needed + (1 << 20) : needed - (1 << 20));
        if (!temp.mounted())
            GTEST_SKIP() << "no small file system here: " << temp.error().toStdString();
        std::unique_ptr<QTemporaryDir> copy = LibraryFile::privateCopy(database);
        EXPECT_EQ(copy != nullptr, room);
        if (copy) {
            EXPECT_EQ(QFileInfo(copy->filePath("Library.sqlite-wal")).size(), 1 << 20);
        }
        EXPECT_EQ(QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), room ? 1 : 0);
    }
}
