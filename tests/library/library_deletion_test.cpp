/*
 * Checks what removing content does to the Library's rows, its files and the raw bytes of its
 * database. The helpers write runs through the Library's own connection and count their rows by
 * tables found in the schema; the tests then delete a run or sweep, and look at the database, the
 * folders and the captured log. Deleting a run clears its rows first and its asset folder after,
 * and the deleted text leaves the database file and its log in a later purge. The sweep takes the
 * files no artifact refers to. Several tests put links, unremovable files or damaged pages in the
 * way.
 */
#include "libraryfixture.h"

#include "core/log.h"
#include "core/uuid.h"
#include "library/texttaskhistory.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>

#include <map>
#include <set>
#include <string>

#include <unistd.h>

using namespace velmora;
using velmora::test::LibraryTest;

namespace {

// A finished recording run whose artifacts refer to the given paths.
QUuid recordingWith(Library &library, const QStringList &paths) {
    // Only rows are written: no file is made at the paths, so a test that needs one writes it
    // itself. The run's id serves as its attempt's id too. With no paths the run still has a text
    // artifact and an event, so a run with one path has two artifacts.
    const QUuid id = QUuid::createUuid();
    test::run(library.write([id, paths](SQLite::Database &db) {
        const QDateTime now = libraryNow();
        LibraryTask{id, "dictation", LibraryTask::Status::Completed, now, now, std::nullopt}.insert(db);
        for (const QString &path : paths) {
            LibraryArtifact audio;
            audio.id = QUuid::createUuid();
            audio.taskId = id;
            audio.kind = LibraryArtifact::Kind::Audio;
            audio.filePath = path;
            audio.createdAt = now;
            audio.insert(db);
        }
        LibraryArtifact text;
        text.id = QUuid::createUuid();
        text.taskId = id;
        text.role = LibraryArtifact::Role::Output;
        text.attemptId = id;
        text.text = "spoken words here";
        text.createdAt = now;
        text.insert(db);
        ActivityEvent event;
        event.id = QUuid::createUuid();
        event.taskId = id;
        event.attemptId = id;
        event.tool = "dictation";
        event.occurredAt = now;
        event.timeZone = "UTC";
        event.outcome = ActivityEvent::Outcome::Completed;
        event.insert(db);
    }));
    return id;
}

// A run with rows in every table that holds any of a run's: its task, an input and an output text
// (with their rows in the search index), a recording and its finished attempt's event. A table
// added for runs gets its rows of the run here too, any text in them holding the words.
QUuid runInEveryTable(Library &library, const QString &words) {
    const QUuid id = QUuid::createUuid();
    test::run(library.write([id, words](SQLite::Database &db) {
        const QDateTime now = libraryNow();
        LibraryTask{id, "voiceCompose", LibraryTask::Status::Completed, now, now, std::nullopt}.insert(db);
        LibraryArtifact audio;
        audio.id = QUuid::createUuid();
        audio.taskId = id;
        audio.kind = LibraryArtifact::Kind::Audio;
        // The path is only a reference here; no file is written for it.
        audio.filePath = "Assets/" + uuidString(id) + "/a.m4a";
        audio.createdAt = now;
        audio.insert(db);
        LibraryArtifact input;
        input.id = QUuid::createUuid();
        input.taskId = id;
        input.text = "what was said: " + words;
        input.createdAt = now;
        input.insert(db);
        // The copy brings the task and the time along. Its id has to be replaced before the
        // insert, or two artifacts would share one.
        LibraryArtifact output = input;
        output.id = QUuid::createUuid();
        output.attemptId = id;
        output.role = LibraryArtifact::Role::Output;
        output.text = "what was written: " + words;
        output.insert(db);
        ActivityEvent event;
        event.id = QUuid::createUuid();
        event.taskId = id;
        event.attemptId = id;
        event.tool = "voiceCompose";
        event.occurredAt = now;
        event.timeZone = "UTC";
        event.outcome = ActivityEvent::Outcome::Completed;
        event.insert(db);
    }));
    return id;
}

// Every table that holds rows of runs, with the column naming the run: the task itself, each
// table whose foreign key refers to it, and the search index's sources (a "taskId" without one).
std::map<std::string, std::string> runTables(Library &library) {
    return test::run(library.read([](SQLite::Database &db) {
        // The task table is entered by hand: it names the run in its own "id", which neither query
        // below looks for.
        std::map<std::string, std::string> out{{"task", "id"}};
        // SQLite's own tables are left out by their reserved name prefix. The rest is read from
        // the schema instead of a fixed list, so a table added later is counted without a change
        // here.
        SQLite::Statement tables(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%'");
        while (tables.executeStep()) {
            const std::string table = tables.getColumn(0).getString();
            SQLite::Statement key(db, "SELECT \"from\" FROM pragma_foreign_key_list(?) WHERE \"table\" = 'task'");
            key.bind(1, table);
            SQLite::Statement column(db, "SELECT name FROM pragma_table_info(?) WHERE name = 'taskId'");
            column.bind(1, table);
            if (key.executeStep())
                out[table] = key.getColumn(0).getString();
            else if (column.executeStep())
                out[table] = column.getColumn(0).getString();
        }
        return out;
    }));
}

// How many rows of each of those tables belong to the run.
std::map<std::string, int> rowsOf(Library &library, const std::map<std::string, std::string> &tables,
                                  const QUuid &run) {
    return test::run(library.read([tables, run](SQLite::Database &db) {
        std::map<std::string, int> out;
        for (const auto &[table, column] : tables) {
            // Names of tables and columns can't be bound, so they are put into the text, quoted;
            // only the run's id is a parameter. A count gives one row even for an empty table, so
            // a table without rows of the run enters the map as 0 instead of being absent, and two
            // maps can be compared whole.
            SQLite::Statement count(db, "SELECT COUNT(*) FROM \"" + table + "\" WHERE \"" + column + "\" = ?");
            bind::uuid(count, 1, run);
            count.executeStep();
            out[table] = count.getColumn(0).getInt();
        }
        return out;
    }));
}

// Lists files and folders alike, by paths relative to the folder. Hidden entries and broken links
// are included, so nothing left behind escapes the comparison, while linked folders are listed but
// not entered. The iterator promises no order, so the result is sorted to compare with a fixed
// list. A folder that doesn't exist gives an empty list.
QStringList filesUnder(const QString &folder) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(folder).relativeFilePath(it.next()));
    out.sort();
    return out;
}

} // namespace

// Three deletions that should all succeed quietly: a run with a recording on disk, a run without a
// folder, and an id no run has. The first two lose their artifacts and index sources and are
// marked as deleted, but keep their task rows.
TEST_F(LibraryTest, DeletingContentKeepsTheBareRunAndItsEvents) {
    auto library = openReady();
    const QUuid id = QUuid::createUuid();
    const QString folder = "Assets/" + uuidString(id);
    test::writeFile(root + "/" + folder + "/a.m4a", "audio");
    const QUuid task = recordingWith(*library, {});
    // The run above has no folder; this one has a recording in its own.
    const QUuid withFolder = [&] {
        test::run(library->write([id, folder](SQLite::Database &db) {
            const QDateTime now = libraryNow();
            LibraryTask{id, "dictation", LibraryTask::Status::Completed, now, now, std::nullopt}.insert(db);
            LibraryArtifact audio;
            audio.id = QUuid::createUuid();
            audio.taskId = id;
            audio.kind = LibraryArtifact::Kind::Audio;
            audio.filePath = folder + "/a.m4a";
            audio.createdAt = now;
            audio.insert(db);
            LibraryArtifact text = audio;
            text.id = QUuid::createUuid();
            text.kind = LibraryArtifact::Kind::Text;
            // The copy carries the recording's path, which a text artifact must not keep.
            text.filePath.reset();
            text.text = "findable transcript";
            text.insert(db);
        }));
        return id;
    }();
    LogCapture capture;
    test::run(library->deleteContent(withFolder));
    test::run(library->deleteContent(task));
    test::run(library->deleteContent(QUuid::createUuid())); // unknown: nothing happens

    EXPECT_FALSE(QFileInfo::exists(root + "/" + folder));
    EXPECT_EQ(query("SELECT COUNT(*) FROM artifact"), QStringList{"0"});
    // Two, not three: the unknown id adds no task row.
    EXPECT_EQ(query("SELECT COUNT(*) FROM task WHERE contentDeletedAt IS NOT NULL"), QStringList{"2"});
    // One, since only the run from recordingWith was given an event; the run with the folder was
    // written without one.
    EXPECT_EQ(query("SELECT COUNT(*) FROM activityEvent"), QStringList{"1"});
    EXPECT_EQ(query("SELECT COUNT(*) FROM searchSource"), QStringList{"0"});
    EXPECT_EQ(query("SELECT status FROM task WHERE id = '" + uuidString(task).toStdString() + "'"),
              QStringList{"completed"});
    // Neither a missing asset folder nor an unknown run counts as a failure worth logging.
    EXPECT_TRUE(capture.messages("library").isEmpty());
}

// Deleting a run keeps only its bare task and its events, in whatever table holds its rows: a
// table added for runs whose rows deleteContent leaves keeps a deleted run's text.
TEST_F(LibraryTest, DeletingARunLeavesNoneOfItsRowsButItsTaskAndEvents) {
    const std::set<std::string> kept{"task", "activityEvent"};
    auto library = openReady();
    const QUuid deleted = runInEveryTable(*library, "zephyrine");
    // A different word for each run lets the searches at the end tell whose text is still in the
    // index.
    const QUuid other = runInEveryTable(*library, "quartzite");
    const std::map<std::string, std::string> tables = runTables(*library);
    const std::map<std::string, int> before = rowsOf(*library, tables, deleted);
    // A table with no rows of the run beforehand would show 0 afterwards whatever the deletion
    // did, so the test stops here and asks for rows.
    for (const auto &[table, rows] : before)
        ASSERT_GT(rows, 0) << "the run has no rows in " << table << ": give it some in runInEveryTable";
    const std::map<std::string, int> othersBefore = rowsOf(*library, tables, other);

    test::run(library->deleteContent(deleted));

    const std::map<std::string, int> after = rowsOf(*library, tables, deleted);
    // The kept tables must have exactly as many rows as before, the others none. A table the
    // deletion doesn't know of fails here under its own name.
    for (const auto &[table, rows] : after) {
        SCOPED_TRACE(table);
        EXPECT_EQ(rows, kept.contains(table) ? before.at(table) : 0);
    }
    EXPECT_EQ(rowsOf(*library, tables, other), othersBefore);
    EXPECT_EQ(query("SELECT COUNT(*) FROM task WHERE contentDeletedAt IS NOT NULL"), QStringList{"1"});
    // Nothing of the index outlives its source row, and the search finds only the other run.
    for (int k = 0; k < LibraryMigrations::kSearchShards; ++k)
        EXPECT_EQ(query("SELECT COUNT(*) FROM " + LibraryMigrations::searchShard(k).toStdString() +
                        " WHERE rowid NOT IN (SELECT id FROM searchSource)"),
                  QStringList{"0"});
    EXPECT_EQ(query("SELECT COUNT(*) FROM searchTail WHERE id NOT IN (SELECT id FROM searchSource)"), QStringList{"0"});
    EXPECT_EQ(indexed("zephyrine"), QStringList{});
    // Two, because the word stands in both the input and the output text of the run that stays.
    EXPECT_EQ(indexed("quartzite").size(), 2);
}

// The run's asset folder is replaced by a link to a folder outside the Library. The deletion has
// to remove the link itself and leave alone what it points to.
TEST_F(LibraryTest, DeletingContentNeverFollowsALinkOutOfTheLibrary) {
    auto library = openReady();
    const QUuid id = recordingWith(*library, {});
    const QString outside = home.path() + "/outside";
    test::writeFile(outside + "/precious.txt", "keep");
    ASSERT_EQ(symlink(QFile::encodeName(outside).constData(),
                      QFile::encodeName(root + "/Assets/" + uuidString(id)).constData()),
              0);
    test::run(library->deleteContent(id));
    // isSymLink looks at the entry itself. An existence check would follow the link and answer for
    // the outside folder, which is meant to stay.
    EXPECT_FALSE(QFileInfo(root + "/Assets/" + uuidString(id)).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + "/precious.txt"));
}

// The database comes first: when its change fails, the deletion throws, the rows are as they were
// and the run's folder hasn't been touched. In the other order a failure would leave artifacts
// that refer to files already gone.
TEST_F(LibraryTest, FailedDeletionTouchesNoFile) {
    auto library = openReady();
    const QUuid id = recordingWith(*library, {"Assets/" + uuidString(QUuid()) + "/x.m4a"});
    test::writeFile(root + "/Assets/" + uuidString(id) + "/a.m4a", "audio");
    test::run(library->write([](SQLite::Database &db) {
        // A TEMP trigger belongs to the connection that made it, so it refuses the deletion's
        // update of the task only because the deletion runs on this same connection. It isn't
        // stored in the database file.
        db.exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON task BEGIN SELECT RAISE(ABORT, 'no'); END");
    }));
    EXPECT_THROW(test::run(library->deleteContent(id)), DatabaseError);
    EXPECT_TRUE(QFileInfo::exists(root + "/Assets/" + uuidString(id) + "/a.m4a"));
    // The audio and the text artifact of the one run: the deletion's work on them was undone with
    // the refused update.
    EXPECT_EQ(query("SELECT COUNT(*) FROM artifact"), QStringList{"2"});
}

// Sets files that are referred to beside near misses and strays, and checks exactly which survive.
// In Staging a referenced recording also protects its ".save" and ".discard" companions; under
// Assets only a file directly in a run's folder is protected.
TEST_F(LibraryTest, SweepRemovesOnlyWhatNoArtifactRefersTo) {
    auto library = openReady();
    const QString used = "Assets/" + uuidString(QUuid::createUuid());
    const QString gone = "Assets/" + uuidString(QUuid::createUuid());
    recordingWith(*library, {"Staging/waiting.f32", used + "/kept.m4a", used + "/sub/deep.m4a"});
    const QUuid deleted = recordingWith(*library, {gone + "/old.m4a"});
    // The artifact rows are removed directly, without deleteContent, so the task stays unmarked.
    // The sweep must judge the file by the missing reference, not by the state of the run.
    test::run(library->write([deleted](SQLite::Database &db) {
        SQLite::Statement s(db, "DELETE FROM artifact WHERE taskId = ?");
        bind::uuid(s, 1, deleted);
        s.exec();
    }));
    // The near misses are there for the name matching: "waiting.save.tmp" and "waiting.f32.save"
    // only resemble companions, and ".save" has no name before its suffix. "KEPT.m4a" differs from
    // a kept file only in case; where the file system ignores case it is the same file, and the
    // expected list holds either way.
    for (const QString &path :
         {QString("Staging/waiting.f32"), QString("Staging/waiting.save"), QString("Staging/waiting.discard"),
          QString("Staging/waiting.save.tmp"), QString("Staging/waiting.f32.save"), QString("Staging/orphan.f32"),
          QString("Staging/orphan.save"), QString("Staging/orphan.discard"), QString("Staging/.save"),
          QString("Staging/.hidden"), QString("Staging/dir/x"), used + "/kept.m4a", used + "/stray.m4a",
          used + "/sub/deep.m4a", used + "/KEPT.m4a", gone + "/old.m4a", QString("Assets/loose.m4a")})
        test::writeFile(root + "/" + path, "x");
    // A reference naming a file directly under Assets does not protect it.
    recordingWith(*library, {"Assets/loose.m4a"});

    LogCapture capture;
    test::run(library->sweepOrphanedFiles());
    EXPECT_EQ(filesUnder(root + "/Staging"), (QStringList{"waiting.discard", "waiting.f32", "waiting.save"}));
    // mid(7) cuts off "Assets/", as filesUnder gives paths relative to that folder. "sub/deep.m4a"
    // is gone although an artifact names it, because it lies one level too deep.
    EXPECT_EQ(filesUnder(root + "/Assets"), (QStringList{used.mid(7), used.mid(7) + "/kept.m4a"}));
    EXPECT_TRUE(capture.messages("library").isEmpty());
}

// Links to one outside folder are placed where the sweep meets them: as a referenced asset folder,
// as an unreferenced one, in Staging, and last as Staging itself. The outside file has no
// reference, so a sweep that followed a link would delete it.
TEST_F(LibraryTest, SweepNeverLeavesTheLibraryFolder) {
    auto library = openReady();
    const QString outside = home.path() + "/outside";
    test::writeFile(outside + "/precious.txt", "keep");
    const QString linked = "Assets/" + uuidString(QUuid::createUuid());
    recordingWith(*library, {linked + "/a.m4a"});
    // ASSERT_EQ returns from the function it stands in without a value, so the lambda has to
    // return nothing; a failure ends the lambda, not the test.
    auto link = [&](const QString &at) {
        ASSERT_EQ(symlink(QFile::encodeName(outside).constData(), QFile::encodeName(root + "/" + at).constData()), 0);
    };
    link(linked);                // referenced below: not descended into
    link("Assets/unreferenced"); // removed as a link only
    link("Staging/link");
    test::run(library->sweepOrphanedFiles());
    EXPECT_EQ(filesUnder(outside), QStringList{"precious.txt"});
    EXPECT_FALSE(QFileInfo(root + "/Assets/unreferenced").isSymLink());
    EXPECT_FALSE(QFileInfo(root + "/Staging/link").isSymLink());

    // A linked Staging folder is not swept at all.
    QDir(root + "/Staging").removeRecursively();
    // The real folder was removed just before, since symlink fails on a name that is taken.
    link("Staging");
    test::run(library->sweepOrphanedFiles());
    EXPECT_EQ(filesUnder(outside), QStringList{"precious.txt"});
}

// Without a readable database nobody can tell which files are referred to, and every file would
// look like an orphan. The sweep then has to leave them all and finish without an error or a log
// line.
TEST_F(LibraryTest, SweepOnAnUnavailableLibraryDoesNothing) {
    // Bytes that don't begin with SQLite's header, so the file can't be opened as a database.
    test::writeFile(dbPath(), QByteArray(8192, 'x'));
    test::writeFile(root + "/Staging/orphan.f32", "x");
    auto library = Library::open(root);
    ASSERT_FALSE(library->status().isReady());
    LogCapture capture;
    test::run(library->sweepOrphanedFiles());
    EXPECT_TRUE(QFileInfo::exists(root + "/Staging/orphan.f32"));
    EXPECT_TRUE(capture.messages("library").isEmpty());
}

// Here the link is the Assets folder itself, and the folder outside holds one named after the run,
// so following the link would reach a real recording.
TEST_F(LibraryTest, DeletingContentThroughALinkedAssetsFolderKeepsTheFilesAndSaysSo) {
    auto library = openReady();
    const QUuid id = recordingWith(*library, {});
    const QString outside = home.path() + "/outside";
    test::writeFile(outside + "/" + uuidString(id) + "/a.m4a", "audio");
    QDir(root + "/Assets").removeRecursively();
    ASSERT_EQ(symlink(QFile::encodeName(outside).constData(), QFile::encodeName(root + "/Assets").constData()), 0);
    LogCapture capture;
    test::run(library->deleteContent(id));
    EXPECT_TRUE(QFileInfo::exists(outside + "/" + uuidString(id) + "/a.m4a"));
    // The failure is only logged: deleteContent doesn't throw, and the run is marked as deleted
    // all the same, as its rows were done before the files.
    EXPECT_EQ(capture.messages("library"), QStringList{"Task asset removal failed: NSPOSIXErrorDomain 40"});
    EXPECT_EQ(query("SELECT COUNT(*) FROM task WHERE contentDeletedAt IS NOT NULL"), QStringList{"1"});
}

// A file that can't be removed doesn't undo the deletion. No artifact refers to the folder any
// more, so the next sweep treats it as an orphan and finishes the work.
TEST_F(LibraryTest, AssetRemovalFailureIsLoggedAndTheNextSweepFinishesIt) {
    auto library = openReady();
    const QUuid id = recordingWith(*library, {});
    const QString folder = root + "/Assets/" + uuidString(id);
    test::writeFile(folder + "/a.m4a", "audio");
    LogCapture capture;
    {
        // The file can't be removed only while this object lives. The block ends before the second
        // sweep, which therefore succeeds.
        test::Unremovable stuck(folder + "/a.m4a");
        if (!stuck.ok())
            GTEST_SKIP() << "this file system can make no file unremovable";
        test::run(library->deleteContent(id));
        EXPECT_TRUE(QFileInfo::exists(folder + "/a.m4a"));
    }
    const QString code = geteuid() == 0 ? "1" : "13"; // EPERM on an immutable file, else EACCES
    EXPECT_EQ(capture.messages("library"), QStringList{"Task asset removal failed: NSPOSIXErrorDomain " + code});
    EXPECT_EQ(query("SELECT COUNT(*) FROM artifact"), QStringList{"0"});
    test::run(library->sweepOrphanedFiles());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// Makes one of three orphans unremovable and expects the other two to go, one in the same folder
// tree and one under Assets.
TEST_F(LibraryTest, SweepLogsEachEntryItCannotRemoveAndGoesOn) {
    auto library = openReady();
    const QStringList orphans{"Staging/stuck/a.f32", "Staging/orphan.f32",
                              "Assets/" + uuidString(QUuid::createUuid()) + "/b.m4a"};
    for (const QString &path : orphans)
        test::writeFile(root + "/" + path, "x");
    LogCapture capture;
    {
        test::Unremovable stuck(root + "/" + orphans[0]);
        if (!stuck.ok())
            GTEST_SKIP() << "this file system can make no file unremovable";
        test::run(library->sweepOrphanedFiles());
    }
    const QString code = geteuid() == 0 ? "1" : "13";
    // One line for the file that stuck, and none for its parent folder, which stays only because
    // it isn't empty.
    EXPECT_EQ(capture.messages("library"), QStringList{"Library cleanup failed: NSPOSIXErrorDomain " + code});
    EXPECT_EQ(filesUnder(root + "/Staging"), (QStringList{"stuck", "stuck/a.f32"}));
    EXPECT_TRUE(filesUnder(root + "/Assets").isEmpty());
}

// A file found damaged while the removal of a deletion's text is still queued takes nothing more:
// the removal's checkpoint doesn't copy the log into it, so it stays as it was found, and its
// damage mark still names it at the next launch.
TEST_F(LibraryTest, AFileFoundDamagedTakesNoCheckpointFromAQueuedPurge) {
    {
        auto library = openReady();
        test::run(library->write([](SQLite::Database &db) {
            const QDateTime base(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
            for (int i = 0; i < 60; ++i)
                LibraryNote{QUuid::createUuid(), QString("Note %1\n").arg(i) + QString(600, QChar(u'a' + i % 26)), base,
                            base.addSecs(i)}
                    .upsert(db);
        }));
    }
    // The Library was closed above, so the notes are in the file itself and not just in its log. A
    // count of 0 would mean no page was damaged and the rest of the test would prove nothing.
    ASSERT_GT(test::damagePagesHolding(dbPath(), "Note 30\n"), 0);
    auto library = Library::open(root);
    ASSERT_TRUE(library->status().isReady());
    // Pages in the log for a checkpoint to copy into the file.
    test::run(library->write([](SQLite::Database &db) {
        db.exec("CREATE TABLE filler (x)");
        db.exec("INSERT INTO filler VALUES (randomblob(20000))");
    }));
    // Taken while the new table's pages are still in the log: a later checkpoint would copy them
    // into the file and show up as a difference.
    const QByteArray found = test::readFile(dbPath());

    // The connection held while the deletion and a read that finds the damage queue up behind it:
    // the removal is queued after the damage is found.
    QSemaphore hold;
    // Lets the held read go if the test ends early; after a normal run the extra release has no
    // effect.
    const auto release = qScopeGuard([&] { hold.release(); });
    auto holding = library->read([&](SQLite::Database &) { hold.acquire(); });
    auto deleting = library->deleteContent(QUuid::createUuid());
    // Reads all the notes, so it is bound to meet the damaged page, which opening the Library
    // didn't.
    auto reading = library->read([](SQLite::Database &db) { return LibraryNote::fetchOrdered(db).size(); });
    hold.release();
    test::run(std::move(holding));
    test::run(std::move(deleting));
    EXPECT_THROW(test::run(std::move(reading)), DatabaseError);
    EXPECT_EQ(library->status(), Library::Status::unavailable(Library::UnavailableReason::Damaged));
    // Has to end without an error even though the purge must not write to the file now.
    test::run(library->finishPurge());
    EXPECT_EQ(test::readFile(dbPath()), found);
    library.reset();
    // Compared again because closing is another moment at which SQLite would copy the log into the
    // file.
    EXPECT_EQ(test::readFile(dbPath()), found);
    // The same bytes opened as ready earlier in the test, so this answer comes from what was
    // remembered about the file, not from reading it.
    EXPECT_EQ(Library::open(root)->status(), Library::Status::unavailable(Library::UnavailableReason::Damaged));
}

TEST_F(LibraryTest, DeletedTextIsGoneFromTheDatabaseAndItsLog) {
    // The removal finishes by itself after the deletion has returned, when asked to, or when the
    // Library closes right after the deletion.
    enum class Then { Wait, Finish, Close };
    for (const Then then : {Then::Wait, Then::Finish, Then::Close}) {
        SCOPED_TRACE(int(then));
        // A folder of its own for each round ("/library0" to "/library2"), so that no round can
        // find text an earlier one left.
        root = home.dataHome() + QString("/library%1").arg(int(then));
        auto library = openReady();
        // A recorder of its own per run: closing the Library below leaves no one holding it open.
        auto record = [&](const QString &input, const QString &output) {
            TextTaskHistory::Run run;
            run.input = input;
            run.output = output;
            return test::run(TextTaskHistory(library, "translate").record(run, std::nullopt));
        };
        // Runs before and after it, so the deleted text shares index segments and log pages.
        for (int i = 0; i < 12; ++i)
            record(QString("kept input number %1 about the weather").arg(i), QString("kept output %1").arg(i));
        // "ꙮꙮꙮ" is a trigram that no kept text shares a first byte with: the index stores it whole.
        const QUuid secret = record("the zephyrine quartzite plan ꙮꙮꙮ", "geheimnisvolle Antwort ꙮꙮꙮ");
        for (int i = 0; i < 12; ++i)
            record(QString("later input %1").arg(i), QString("later output %1").arg(i));
        const QList<QByteArray> deletedWords{"zephyrine", "quartzite", "geheimnisvolle", QString("ꙮꙮꙮ").toUtf8()};
        // Searches the raw bytes of the database and its log, since a query can't see text left in
        // freed pages or old log frames. A log that doesn't exist counts as empty.
        auto leftovers = [&] {
            QStringList found;
            for (const QString &file : {dbPath(), dbPath() + "-wal"}) {
                const QByteArray bytes = QFileInfo::exists(file) ? test::readFile(file) : QByteArray();
                for (const QByteArray &word : deletedWords)
                    if (bytes.contains(word))
                        found.append(QFileInfo(file).fileName() + ": " + QString::fromUtf8(word));
            }
            return found;
        };
        ASSERT_FALSE(leftovers().isEmpty()) << "the check must see the text before the deletion";

        LogCapture capture;
        test::run(library->deleteContent(secret));
        if (then == Then::Wait) {
            EXPECT_TRUE(test::waitUntil([&] { return leftovers().isEmpty(); })) << leftovers().join(", ").toStdString();
        }
        if (then == Then::Finish) {
            test::run(library->finishPurge());
            EXPECT_EQ(leftovers(), QStringList{}) << "while the Library is open";
        }
        // In the Close round nothing more is asked of the Library between the deletion and its
        // closing, so the close alone must finish the removal.
        if (then != Then::Close) {
            EXPECT_TRUE(capture.messages("library").isEmpty());
            const auto kept = test::run(library->historyEntries(Library::Tasks, std::nullopt, "weather", std::nullopt));
            // Twelve, one for each "kept input number ... about the weather"; the later runs don't
            // have the word.
            EXPECT_EQ(kept.size(), 12) << "the merged index still finds what was kept";
        }
        // Another owner would keep the Library open past the reset, and the check after it would
        // not be looking at a closed file.
        ASSERT_EQ(library.use_count(), 1);
        library.reset();
        EXPECT_EQ(leftovers(), QStringList{}) << "after closing";
        EXPECT_EQ(capture.messages("library").filter("purge failed"), QStringList{});
    }
}
