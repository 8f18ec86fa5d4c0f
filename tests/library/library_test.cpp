#include "libraryfixture.h"

#include "core/log.h"
#include "core/uuid.h"
#include "library/texttaskhistory.h"
#include "support/readonlyfolder.h"
#include "support/smallfilesystem.h"
#include "support/unwritablefile.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

using namespace velmora;
using velmora::test::LibraryTest;

namespace {

QByteArray fileHash(const QString &path) {
    return QCryptographicHash::hash(test::readFile(path), QCryptographicHash::Sha256);
}

const QStringList kAllMigrations{"v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8"};

// The search tables, "searchShard0" to "searchShard15".
QStringList searchShards() {
    QStringList out;
    for (int k = 0; k < LibraryMigrations::kSearchShards; ++k)
        out.append(LibraryMigrations::searchShard(k));
    return out;
}

} // namespace

TEST_F(LibraryTest, FirstOpeningCreatesFoldersAndFullSchema) {
    LogCapture capture;
    auto library = openReady();

    EXPECT_EQ(library->root(), root);
    EXPECT_TRUE(QFileInfo(root + "/Assets").isDir());
    EXPECT_TRUE(QFileInfo(root + "/Staging").isDir());
    EXPECT_TRUE(QFileInfo(dbPath()).isFile());
    EXPECT_FALSE(QFileInfo::exists(root + "/Backups"));
    EXPECT_TRUE(capture.contains("library", LogLevel::Default, "Library opened"));

    EXPECT_EQ(query("PRAGMA journal_mode"), QStringList{"wal"});
    QStringList applied = query(std::string("SELECT identifier FROM \"") + LibraryMigrations::kTrackingTable + "\"");
    applied.sort();
    EXPECT_EQ(applied, kAllMigrations);
    EXPECT_EQ(query(std::string("SELECT name FROM pragma_table_info('") + LibraryMigrations::kTrackingTable + "')"),
              QStringList{"identifier"});

    QStringList tables = query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'searchShard%' "
                               "ORDER BY name");
    QStringList expectedTables{"activityEvent", "artifact",     "draft",      LibraryMigrations::kTrackingTable,
                               "note",          "searchSource", "searchTail", "task"};
    expectedTables.sort();
    EXPECT_EQ(tables, expectedTables);
    QStringList shards = searchShards();
    for (int k = 0; k < LibraryMigrations::kSearchShards; ++k)
        shards.append(LibraryMigrations::searchShardTerms(k));
    shards.sort();
    EXPECT_EQ(query("SELECT name FROM sqlite_master WHERE sql LIKE 'CREATE VIRTUAL TABLE%' ORDER BY name"), shards);
    EXPECT_EQ(query("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"),
              (QStringList{"activityEvent_on_tool_occurredAt", "activityEvent_one_attemptFinished",
                           "index_activityEvent_on_taskId", "index_artifact_on_taskId", "note_on_updatedAt",
                           "searchTail_on_last", "searchTail_on_penult_last", "task_on_createdAt",
                           "task_on_tool_createdAt"}));
    EXPECT_EQ(query("SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name"),
              (QStringList{"artifact_search_delete", "artifact_search_insert", "artifact_search_update",
                           "note_search_delete", "note_search_insert", "note_search_update", "note_tail_update",
                           "searchSource_tail_delete", "searchSource_tail_insert"}));
    EXPECT_EQ(query("SELECT name FROM pragma_table_info('task')"),
              (QStringList{"id", "tool", "status", "createdAt", "updatedAt", "contentDeletedAt"}));
    for (const QString &shard : searchShards())
        EXPECT_EQ(query("SELECT sql FROM sqlite_master WHERE name = '" + shard.toStdString() + "'"),
                  QStringList{"CREATE VIRTUAL TABLE " + shard + " USING fts5(text, tokenize = 'trigram')"});
    EXPECT_EQ(qstrlen(LibraryMigrations::searchScript()), 2318u);
}

TEST_F(LibraryTest, ConnectionSettingsHoldOnTheLibrarysConnection) {
    auto library = openReady();
    auto settings = test::run(library->read([](SQLite::Database &db) {
        QStringList out;
        for (const char *pragma : {"PRAGMA foreign_keys", "PRAGMA busy_timeout", "PRAGMA secure_delete"})
            out.append(QString::fromStdString(db.execAndGet(pragma).getString()));
        return out;
    }));
    EXPECT_EQ(settings, (QStringList{"1", "5000", "1"}));
}

TEST_F(LibraryTest, DatabaseAtLatestMigrationOpensWithoutBackup) {
    makeDatabaseAt(8);
    LogCapture capture;
    openReady();
    EXPECT_FALSE(QFileInfo::exists(root + "/Backups"));
    EXPECT_FALSE(capture.contains("library", "Library backed up before migrating"));
}

TEST_F(LibraryTest, OlderDatabaseIsBackedUpThenMigrated) {
    makeDatabaseAt(3);
    test::writeFile(root + "/Backups/Library-v3.sqlite", "stale copy");
    LogCapture capture;
    openReady();

    const QString backup = root + "/Backups/Library-v3.sqlite";
    QStringList inBackup =
        query(std::string("SELECT identifier FROM \"") + LibraryMigrations::kTrackingTable + "\"", backup);
    inBackup.sort();
    EXPECT_EQ(inBackup, (QStringList{"v1", "v2", "v3"}));
    EXPECT_TRUE(capture.contains("library", LogLevel::Default, "Library backed up before migrating"));
    QStringList applied = query(std::string("SELECT identifier FROM \"") + LibraryMigrations::kTrackingTable + "\"");
    applied.sort();
    EXPECT_EQ(applied, kAllMigrations);
    // The backup was taken before the migrations ran.
    EXPECT_TRUE(query("SELECT name FROM sqlite_master WHERE name = 'searchText'", backup).isEmpty());
}

TEST_F(LibraryTest, DatabaseOfThePreviousBuildGainsTheListIndexAfterABackup) {
    makeDatabaseAt(5);
    openReady();
    QStringList inBackup = query(std::string("SELECT identifier FROM \"") + LibraryMigrations::kTrackingTable + "\"",
                                 root + "/Backups/Library-v5.sqlite");
    inBackup.sort();
    EXPECT_EQ(inBackup, (QStringList{"v1", "v2", "v3", "v4", "v5"}));
    EXPECT_EQ(query("SELECT sql FROM sqlite_master WHERE name = 'task_on_createdAt'"),
              QStringList{"CREATE INDEX \"task_on_createdAt\" ON \"task\"(\"createdAt\")"});
}

TEST_F(LibraryTest, SearchIndexOfThePreviousBuildMovesIntoShardsWithEveryTextInItsOwnersShard) {
    makeDatabaseAt(6);
    QStringList kept;
    {
        SQLite::Database db(dbPath().toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Statement task(db, "INSERT INTO task VALUES (?, 'translate', 'completed', ?, ?, NULL)");
        SQLite::Statement text(db, "INSERT INTO artifact VALUES (?, ?, NULL, 'input', 'text', 'en', ?, NULL, ?)");
        for (int i = 0; i < 48; ++i) {
            const QString id = uuidString(QUuid::createUuid());
            const std::string when = QString("2026-01-01 10:%1:00.000").arg(i, 2, 10, QChar('0')).toStdString();
            task.bind(1, id.toStdString());
            task.bind(2, when);
            task.bind(3, when);
            task.exec();
            task.reset();
            const QString artifact = uuidString(QUuid::createUuid());
            text.bind(1, artifact.toStdString());
            text.bind(2, id.toStdString());
            text.bind(3, QString("common text %1").arg(i).toStdString());
            text.bind(4, when);
            text.exec();
            text.reset();
            kept.append(artifact);
        }
        // A deleted text and an edited note leave their old entries in the previous index.
        db.exec("DELETE FROM artifact WHERE id = '" + kept.takeLast().toStdString() + "'");
        db.exec("INSERT INTO note VALUES ('" + uuidString(QUuid::createUuid()).toStdString() +
                "', 'note about pears', '2026-01-01 10:00:00.000', '2026-01-01 10:00:00.000')");
        db.exec("UPDATE note SET text = 'note about plums'");
    }
    auto library = openReady();
    QStringList inBackup = query(std::string("SELECT identifier FROM \"") + LibraryMigrations::kTrackingTable + "\"",
                                 root + "/Backups/Library-v6.sqlite");
    inBackup.sort();
    EXPECT_EQ(inBackup, (QStringList{"v1", "v2", "v3", "v4", "v5", "v6"}));
    EXPECT_TRUE(query("SELECT name FROM sqlite_master WHERE name LIKE 'searchText%'").isEmpty());

    kept.sort();
    EXPECT_EQ(indexed("common"), kept);
    EXPECT_EQ(indexed("plums"), query("SELECT id FROM note"));
    EXPECT_TRUE(indexed("pears").isEmpty());
    // Each text once, in the shard its owner's id names; the texts spread over several shards.
    int total = 0, used = 0;
    for (int k = 0; k < LibraryMigrations::kSearchShards; ++k) {
        const std::string shard = LibraryMigrations::searchShard(k).toStdString();
        const int rows = query("SELECT COUNT(*) FROM " + shard).value(0).toInt();
        total += rows;
        used += rows > 0;
        EXPECT_EQ(query("SELECT COUNT(*) FROM " + shard + " JOIN searchSource ON searchSource.id = " + shard +
                        ".rowid WHERE " + LibraryMigrations::searchShardOfSource() + " = " + std::to_string(k)),
                  QStringList{QString::number(rows)})
            << shard;
    }
    EXPECT_EQ(QStringList{QString::number(total)}, query("SELECT COUNT(*) FROM searchSource"));
    EXPECT_GT(used, 4);

    // New texts reach the shards through the new triggers.
    TextTaskHistory history(library, "translate");
    TextTaskHistory::Run run;
    run.input = "freshly written words";
    run.output = "common reply";
    const QUuid fresh = test::run(history.record(run, std::nullopt));
    EXPECT_EQ(test::run(library->historyEntries(Library::Tasks, std::nullopt, "freshly", std::nullopt)).value(0).id,
              fresh);
    EXPECT_EQ(indexed("common").size(), kept.size() + 1);
}

// A Library of the previous build gains every text's last characters; the runs and notes written,
// edited and deleted afterwards keep them right.
TEST_F(LibraryTest, TextsOfThePreviousBuildGainTheirLastCharactersAndKeepThemAfterward) {
    // The table's rows as "sourceId:penult:last", sorted.
    const auto tails = [&] {
        QStringList out = query("SELECT s.sourceId || ':' || t.penult || ':' || t.last FROM searchTail t "
                                "JOIN searchSource s ON s.id = t.id");
        out.sort();
        return out;
    };
    // What it must hold: each indexed text's last two characters, ASCII letters lower-cased (as
    // LIKE folds case), none where the text is shorter.
    const auto expectedTails = [&] {
        QStringList out;
        for (const QString &row : query("SELECT s.sourceId || char(31) || coalesce(a.text, n.text) FROM searchSource s "
                                        "LEFT JOIN artifact a ON a.id = s.sourceId "
                                        "LEFT JOIN note n ON n.id = s.sourceId")) {
            const QList<uint> text = row.section(QChar(31), 1).toUcs4();
            const auto folded = [&](qsizetype i) {
                if (i < 0)
                    return QString();
                const char32_t c = text.at(i);
                return c < 0x80 ? QString(QChar(c).toLower()) : QString::fromUcs4(&c, 1);
            };
            out.append(row.section(QChar(31), 0, 0) + ":" + folded(text.size() - 2) + ":" + folded(text.size() - 1));
        }
        out.sort();
        return out;
    };
    const QDateTime when(QDate(2026, 1, 2), QTime(10, 0), Qt::UTC);
    makeDatabaseAt(7);
    {
        SQLite::Database db(dbPath().toStdString(), SQLite::OPEN_READWRITE);
        db.exec("INSERT INTO task VALUES ('T1', 'translate', 'completed', '2026-01-01 10:00:00.000', "
                "'2026-01-01 10:00:00.000', NULL)");
        const QStringList texts{"hello WORLD", "Z", "ab", "", "café É", "会議", "smile 🙂", "x🙂"};
        for (int i = 0; i < texts.size(); ++i) {
            SQLite::Statement text(db, "INSERT INTO artifact VALUES (?, 'T1', NULL, 'input', 'text', 'en', ?, NULL, "
                                       "'2026-01-01 10:00:00.000')");
            text.bind(1, QString("A%1").arg(i).toStdString());
            text.bind(2, texts[i].toStdString());
            text.exec();
        }
        db.exec("INSERT INTO artifact VALUES ('R1', 'T1', NULL, 'input', 'audio', NULL, NULL, 'Staging/x.f32', "
                "'2026-01-01 10:00:00.000')");
        db.exec("INSERT INTO note VALUES ('N1', 'a note ending in Q', '2026-01-01 10:00:00.000', "
                "'2026-01-01 10:00:00.000')");
    }
    auto library = openReady();
    EXPECT_EQ(tails().size(), 9); // every text but the recording
    EXPECT_EQ(tails(), expectedTails());
    EXPECT_TRUE(tails().contains("A0:l:d"));
    EXPECT_TRUE(tails().contains("A1::z"));

    // A run added, its output edited, another run's content deleted; a note added, edited and
    // another deleted.
    TextTaskHistory history(library, "translate");
    TextTaskHistory::Run run;
    run.input = "freshly written words";
    run.output = "a reply";
    const QUuid fresh = test::run(history.record(run, std::nullopt));
    EXPECT_TRUE(tails().contains(QString("%1:l:y").arg(test::run(library->read([fresh](SQLite::Database &db) {
        SQLite::Statement s(db, "SELECT id FROM artifact WHERE taskId = ? AND role = 'output'");
        bind::uuid(s, 1, fresh);
        s.executeStep();
        return QString::fromStdString(s.getColumn(0).getString());
    })))));
    EXPECT_TRUE(test::run(library->updateOutput(fresh, "an edited reply ÉÀ")));
    const QUuid note = QUuid::createUuid();
    test::run(library->write([note, when](SQLite::Database &db) {
        LibraryNote{note, "new note", when, when}.upsert(db);
        LibraryNote{note, "new note, edited Xy", when, when.addSecs(1)}.upsert(db);
        db.exec("DELETE FROM note WHERE id = 'N1'");
    }));
    EXPECT_EQ(tails(), expectedTails());
    EXPECT_TRUE(tails().contains(uuidString(note) + ":x:y"));
    test::run(library->deleteContent(fresh));
    test::run(library->write([](SQLite::Database &db) { db.exec("DELETE FROM artifact WHERE id = 'A5'"); }));
    EXPECT_EQ(tails(), expectedTails());
    EXPECT_EQ(tails().size(), 8); // the old run's eight texts less one, and the new note
    EXPECT_EQ(query("SELECT count(*) FROM searchTail"), query("SELECT count(*) FROM searchSource"));
}

TEST_F(LibraryTest, SearchIndexIsFilledWithTextsThatExistedBefore) {
    makeDatabaseAt(3);
    {
        SQLite::Database db(dbPath().toStdString(), SQLite::OPEN_READWRITE);
        db.exec("INSERT INTO task VALUES ('T1', 'translate', 'completed', '2026-01-01 10:00:00.000', "
                "'2026-01-01 10:00:00.000')");
        db.exec("INSERT INTO artifact VALUES ('A1', 'T1', NULL, 'input', 'text', 'en', 'hello world', NULL, "
                "'2026-01-01 10:00:00.000')");
        db.exec("INSERT INTO artifact VALUES ('A2', 'T1', NULL, 'input', 'audio', NULL, NULL, 'Staging/x.f32', "
                "'2026-01-01 10:00:00.000')");
        db.exec("INSERT INTO note VALUES ('N1', 'a note about apples', '2026-01-01 10:00:00.000', "
                "'2026-01-01 10:00:00.000')");
    }
    openReady();
    EXPECT_EQ(query("SELECT sourceId || ':' || IFNULL(taskId, '-') || ':' || IFNULL(noteId, '-') FROM searchSource "
                    "ORDER BY sourceId"),
              (QStringList{"A1:T1:-", "N1:-:N1"}));
    EXPECT_EQ(indexed("apples"), QStringList{"N1"});
    EXPECT_EQ(indexed("hello world"), QStringList{"A1"});
    EXPECT_EQ(query("SELECT IFNULL(contentDeletedAt, 'null') FROM task"), QStringList{"null"});
}

TEST_F(LibraryTest, NewerDatabaseIsRefusedAndLeftAsItWas) {
    makeDatabaseAt(8);
    {
        SQLite::Database db(dbPath().toStdString(), SQLite::OPEN_READWRITE);
        db.exec(std::string("INSERT INTO \"") + LibraryMigrations::kTrackingTable + "\" VALUES ('v9')");
    }
    const QByteArray before = fileHash(dbPath());
    LogCapture capture;
    auto library = Library::open(root);

    EXPECT_EQ(library->status(), Library::Status::unavailable(Library::UnavailableReason::NewerVersion));
    EXPECT_TRUE(capture.contains("library", LogLevel::Error, "Library unavailable: newerVersion"));
    EXPECT_FALSE(capture.contains("library", "Library opened"));
    EXPECT_EQ(fileHash(dbPath()), before);
    EXPECT_EQ(query("PRAGMA journal_mode"), QStringList{"delete"});
    EXPECT_FALSE(QFileInfo::exists(root + "/Backups"));
}

TEST_F(LibraryTest, FailedOpeningsGiveTheirReason) {
    struct Case {
        const char *name;
        std::function<void(const QString &root)> prepare;
        Library::UnavailableReason reason;
    };
    const std::vector<Case> cases{
        {"not a database", [](const QString &r) { test::writeFile(r + "/Library.sqlite", QByteArray(8192, 'x')); },
         Library::UnavailableReason::Damaged},
        {"root is a file", [](const QString &r) { test::writeFile(r, "plain file"); },
         Library::UnavailableReason::Other},
        {"Assets is a file", [](const QString &r) { test::writeFile(r + "/Assets", "plain file"); },
         Library::UnavailableReason::Other},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString caseRoot = home.path() + "/" + c.name;
        c.prepare(caseRoot);
        const QByteArray before = QFileInfo(caseRoot).isFile() ? fileHash(caseRoot) : QByteArray();
        LogCapture capture;
        auto library = Library::open(caseRoot);
        EXPECT_EQ(library->status(), Library::Status::unavailable(c.reason));
        EXPECT_EQ(capture.messages("library").count(QStringLiteral("Library unavailable: ") + toString(c.reason)), 1);
        if (!before.isEmpty()) {
            EXPECT_EQ(fileHash(caseRoot), before);
        }
    }
}

// A Library folder that refuses new files is named as the cause, whichever step meets it first:
// making the inner folders, or SQLite creating or writing its files.
TEST_F(LibraryTest, AFolderThatCantBeWrittenIsNotWritableAndNamedInTheLog) {
    struct Case {
        const char *name;
        std::function<void(const QString &root)> prepare;
    };
    const std::vector<Case> cases{
        {"empty folder", [](const QString &r) { QDir().mkpath(r); }},
        {"folders made",
         [](const QString &r) {
             QDir().mkpath(r + "/Assets");
             QDir().mkpath(r + "/Staging");
         }},
        {"database at an older migration",
         [](const QString &r) {
             QDir().mkpath(r + "/Assets");
             QDir().mkpath(r + "/Staging");
             SQLite::Database db((r + "/Library.sqlite").toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
             db.exec("CREATE TABLE t (x)");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString caseRoot = home.path() + "/" + c.name;
        c.prepare(caseRoot);
        test::ReadOnlyFolder locked(caseRoot);
        if (!locked.ok())
            GTEST_SKIP() << "the file system can't make a folder read-only";
        LogCapture capture;
        auto library = Library::open(caseRoot);
        EXPECT_EQ(library->status(), Library::Status::unavailable(Library::UnavailableReason::NotWritable));
        EXPECT_EQ(capture.messages("library"),
                  (QStringList{"Library unavailable: notWritable", "Library folder not writable: " + caseRoot}));
    }
}

TEST_F(LibraryTest, ReadAndWriteOnUnavailableLibraryFailWithItsReason) {
    test::writeFile(dbPath(), QByteArray(8192, 'x'));
    auto library = Library::open(root);
    ASSERT_FALSE(library->status().isReady());
    bool called = false;
    auto expectReason = [&](auto task) {
        try {
            test::run(std::move(task));
            ADD_FAILURE() << "no failure";
        } catch (const Library::UnavailableError &e) {
            EXPECT_EQ(e.kind(), Library::UnavailableReason::Damaged);
        }
    };
    expectReason(library->read([&](SQLite::Database &) { called = true; }));
    expectReason(library->write([&](SQLite::Database &) { called = true; }));
    expectReason(library->updateOutput(QUuid::createUuid(), "x"));
    EXPECT_FALSE(called);
}

TEST_F(LibraryTest, FailedWriteRollsBackWhole) {
    auto library = openReady();
    EXPECT_THROW(test::run(library->write([](SQLite::Database &db) {
                     db.exec("INSERT INTO note VALUES ('N1', 'first', '2026-01-01 10:00:00.000', "
                             "'2026-01-01 10:00:00.000')");
                     db.exec("INSERT INTO note VALUES ('N1', 'same id', '2026-01-01 10:00:00.000', "
                             "'2026-01-01 10:00:00.000')");
                 })),
                 DatabaseError);
    EXPECT_THROW(test::run(library->write([](SQLite::Database &db) {
                     db.exec("INSERT INTO note VALUES ('N2', 'second', '2026-01-01 10:00:00.000', "
                             "'2026-01-01 10:00:00.000')");
                     throw std::runtime_error("the caller's own failure");
                 })),
                 std::runtime_error);
    EXPECT_EQ(test::run(library->read(
                  [](SQLite::Database &db) { return db.execAndGet("SELECT COUNT(*) FROM note").getInt(); })),
              0);
    EXPECT_EQ(test::run(library->read(
                  [](SQLite::Database &db) { return db.execAndGet("SELECT COUNT(*) FROM searchSource").getInt(); })),
              0);
}

TEST_F(LibraryTest, DatabaseErrorsCarryTheExtendedCode) {
    auto library = openReady();
    try {
        test::run(library->write([](SQLite::Database &db) {
            db.exec("INSERT INTO artifact VALUES ('A', 'no such task', NULL, 'input', 'text', NULL, 'x', NULL, "
                    "'2026-01-01 10:00:00.000')");
        }));
        ADD_FAILURE() << "foreign key not enforced";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.extendedCode(), 787); // SQLITE_CONSTRAINT_FOREIGNKEY
        EXPECT_EQ(Log::errorCode(e), "Velmora.DatabaseError 787");
    }
}

TEST_F(LibraryTest, ReadsAndWritesRunInCallOrderAndResumeOnTheCallingThread) {
    auto library = openReady();
    std::vector<int> order;
    std::vector<std::thread::id> resumedOn;
    auto step = [&](int n) -> QCoro::Task<> {
        co_await library->write([n](SQLite::Database &db) {
            SQLite::Statement s(db, "INSERT INTO draft VALUES (?, 1, '{}', '2026-01-01 10:00:00.000')");
            s.bind(1, std::to_string(n));
            s.exec();
        });
        order.push_back(n);
        resumedOn.push_back(std::this_thread::get_id());
    };
    auto a = step(1), b = step(2), c = step(3);
    ASSERT_TRUE(test::waitUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    for (auto id : resumedOn)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(LibraryTest, OpenAsyncOpensOffTheCallingThread) {
    auto library = test::run(Library::openAsync(root));
    ASSERT_TRUE(library->status().isReady());
    const auto worker = test::run(library->read([](SQLite::Database &) { return std::this_thread::get_id(); }));
    EXPECT_NE(worker, std::this_thread::get_id());
}

TEST_F(LibraryTest, ALibraryOpenedOnABackgroundThreadServesTheMainThread) {
    std::shared_ptr<Library> library;
    std::thread opener([&] { library = Library::open(root); });
    opener.join();
    ASSERT_TRUE(library->status().isReady());
    std::optional<std::thread::id> resumedOn;
    auto reading = [](Library &lib, std::optional<std::thread::id> &thread) -> QCoro::Task<qint64> {
        auto counting =
            lib.read([](SQLite::Database &db) { return db.execAndGet("SELECT count(*) FROM draft").getInt64(); });
        const qint64 drafts = co_await std::move(counting);
        thread = std::this_thread::get_id();
        co_return drafts;
    };
    EXPECT_EQ(test::run(reading(*library, resumedOn)), 0);
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
}

TEST_F(LibraryTest, BackupPruningKeepsTheTwoNewestSqliteFiles) {
    makeDatabaseAt(2);
    const QString folder = root + "/Backups";
    QDir().mkpath(folder);
    const QStringList olders{"a.sqlite", "b.sqlite", "c.sqlite", "d.sqlite"};
    for (int i = 0; i < olders.size(); ++i) {
        test::writeFile(folder + "/" + olders[i], "old");
        QFile f(folder + "/" + olders[i]);
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-1000 + i * 10), QFileDevice::FileModificationTime);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    test::writeFile(folder + "/notes.txt", "keep");
    test::writeFile(folder + "/old.SQLITE", "keep");
    openReady();
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{"Library-v2.sqlite", "d.sqlite", "notes.txt", "old.SQLITE"}));
}

// The default file layer, except that every write to a backup file finds the disk full.
class FullBackupDisk {
public:
    FullBackupDisk() {
        s_base = sqlite3_vfs_find(nullptr);
        m_vfs = *s_base;
        m_vfs.zName = "fullBackupDisk";
        m_vfs.szOsFile = int(sizeof(Wrapped)) + s_base->szOsFile;
        m_vfs.xOpen = open;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~FullBackupDisk() {
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(s_base, 1);
    }

private:
    struct Wrapped {
        sqlite3_file file;
        sqlite3_file *real;
    };
    static sqlite3_file *real(sqlite3_file *f) { return reinterpret_cast<Wrapped *>(f)->real; }

    static int open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags) {
        if (!name || !std::strstr(name, "/Backups/"))
            return s_base->xOpen(s_base, name, file, flags, outFlags);
        auto *w = reinterpret_cast<Wrapped *>(file);
        w->real = reinterpret_cast<sqlite3_file *>(w + 1);
        w->file.pMethods = nullptr;
        const int rc = s_base->xOpen(s_base, name, w->real, flags, outFlags);
        if (rc == SQLITE_OK)
            w->file.pMethods = &s_methods;
        return rc;
    }

    static sqlite3_vfs *s_base;
    static const sqlite3_io_methods s_methods;
    sqlite3_vfs m_vfs{};
};

sqlite3_vfs *FullBackupDisk::s_base = nullptr;
const sqlite3_io_methods FullBackupDisk::s_methods = {
    1,
    [](sqlite3_file *f) { return real(f)->pMethods->xClose(real(f)); },
    [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); },
    [](sqlite3_file *, const void *, int, sqlite3_int64) { return SQLITE_FULL; },
    [](sqlite3_file *f, sqlite3_int64 n) { return real(f)->pMethods->xTruncate(real(f), n); },
    [](sqlite3_file *f, int flags) { return real(f)->pMethods->xSync(real(f), flags); },
    [](sqlite3_file *f, sqlite3_int64 *n) { return real(f)->pMethods->xFileSize(real(f), n); },
    [](sqlite3_file *f, int l) { return real(f)->pMethods->xLock(real(f), l); },
    [](sqlite3_file *f, int l) { return real(f)->pMethods->xUnlock(real(f), l); },
    [](sqlite3_file *f, int *r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); },
    [](sqlite3_file *f, int op, void *a) { return real(f)->pMethods->xFileControl(real(f), op, a); },
    [](sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); },
    [](sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr};

TEST_F(LibraryTest, DiskFillingDuringBackupGivesDiskFull) {
    makeDatabaseAt(3);
    LogCapture capture;
    std::shared_ptr<Library> library;
    {
        FullBackupDisk full;
        library = Library::open(root);
    }
    EXPECT_EQ(library->status(), Library::Status::unavailable(Library::UnavailableReason::DiskFull));
    EXPECT_TRUE(capture.contains("library", LogLevel::Error, "Library unavailable: diskFull"));
    EXPECT_FALSE(capture.contains("library", "Library backed up before migrating"));
    QStringList applied = query(std::string("SELECT identifier FROM \"") + LibraryMigrations::kTrackingTable + "\"");
    applied.sort();
    EXPECT_EQ(applied, (QStringList{"v1", "v2", "v3"}));
}

TEST(LibraryErrorMap, MapsFailuresToReasons) {
    struct Case {
        std::exception_ptr error;
        Library::UnavailableReason reason;
    };
    const std::vector<Case> cases{
        {std::make_exception_ptr(Library::UnavailableError(Library::UnavailableReason::NewerVersion)),
         Library::UnavailableReason::NewerVersion},
        {std::make_exception_ptr(DatabaseError(11, {})), Library::UnavailableReason::Damaged},
        {std::make_exception_ptr(DatabaseError(267, {})), Library::UnavailableReason::Damaged}, // CORRUPT_VTAB
        {std::make_exception_ptr(DatabaseError(26, {})), Library::UnavailableReason::Damaged},
        {std::make_exception_ptr(DatabaseError(13, {})), Library::UnavailableReason::DiskFull},
        {std::make_exception_ptr(DatabaseError(5, {})), Library::UnavailableReason::InUse},
        {std::make_exception_ptr(DatabaseError(261, {})), Library::UnavailableReason::InUse}, // BUSY_RECOVERY
        {std::make_exception_ptr(DatabaseError(778, {})), Library::UnavailableReason::Other}, // IOERR_WRITE
        {std::make_exception_ptr(PosixError(ENOSPC)), Library::UnavailableReason::DiskFull},
        {std::make_exception_ptr(PosixError(EACCES)), Library::UnavailableReason::NotWritable},
        {std::make_exception_ptr(PosixError(EPERM)), Library::UnavailableReason::NotWritable},
        {std::make_exception_ptr(PosixError(EROFS)), Library::UnavailableReason::NotWritable},
        {std::make_exception_ptr(
             std::filesystem::filesystem_error("x", std::error_code(EACCES, std::generic_category()))),
         Library::UnavailableReason::NotWritable},
        {std::make_exception_ptr(DatabaseError(8, {})), Library::UnavailableReason::NotWritable},    // READONLY
        {std::make_exception_ptr(DatabaseError(1032, {})), Library::UnavailableReason::NotWritable}, // READONLY_DBMOVED
        {std::make_exception_ptr(DatabaseError(14, {})), Library::UnavailableReason::Other},         // CANTOPEN
        {std::make_exception_ptr(PosixError(ENOTDIR)), Library::UnavailableReason::Other},
        {std::make_exception_ptr(std::runtime_error("x")), Library::UnavailableReason::Other},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Library::unavailableReason(c.error), c.reason) << Log::errorCode(c.error).toStdString();
}

TEST(LibraryErrorMap, ReasonsKeepTheirRawStrings) {
    const std::vector<std::pair<QString, std::optional<Library::UnavailableReason>>> cases{
        {"newerVersion", Library::UnavailableReason::NewerVersion},
        {"damaged", Library::UnavailableReason::Damaged},
        {"diskFull", Library::UnavailableReason::DiskFull},
        {"notWritable", Library::UnavailableReason::NotWritable},
        {"inUse", Library::UnavailableReason::InUse},
        {"other", Library::UnavailableReason::Other},
        {"DiskFull", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[raw, reason] : cases) {
        EXPECT_EQ(libraryUnavailableReasonFromString(raw), reason) << raw.toStdString();
        if (reason) {
            EXPECT_EQ(toString(*reason), raw);
        }
    }
}

TEST_F(LibraryTest, LinkedBackupsFolderIsNeverWrittenThrough) {
    makeDatabaseAt(3);
    const QString outside = home.path() + "/outside";
    const QStringList precious{"Library-v3.sqlite", "a.sqlite", "b.sqlite", "c.sqlite"};
    for (const QString &name : precious)
        test::writeFile(outside + "/" + name, name.toUtf8());
    ASSERT_EQ(symlink(QFile::encodeName(outside).constData(), QFile::encodeName(root + "/Backups").constData()), 0);
    LogCapture capture;
    auto library = Library::open(root);
    EXPECT_EQ(library->status(), Library::Status::unavailable(Library::UnavailableReason::Other));
    for (const QString &name : precious)
        EXPECT_EQ(test::readFile(outside + "/" + name), name.toUtf8()) << name.toStdString();
    EXPECT_EQ(QDir(outside).entryList(QDir::Files).size(), precious.size());
    EXPECT_TRUE(capture.contains("library", LogLevel::Error, "Library unavailable: other"));
}

TEST_F(LibraryTest, ReadGivesUpWhenItsTokenIsCancelled) {
    auto library = openReady();

    // Cancelled while waiting for its turn: the function never runs.
    std::promise<void> release;
    auto busy = library->read([gate = release.get_future().share()](SQLite::Database &) { gate.wait(); });
    CancellationSource early;
    bool called = false;
    auto waiting = library->read([&called](SQLite::Database &) { called = true; }, early.token());
    early.cancel();
    release.set_value();
    test::run(std::move(busy));
    EXPECT_THROW(test::run(std::move(waiting)), CancelledError);
    EXPECT_FALSE(called);

    // Cancelled while its statement runs: the statement is interrupted (it would take hours).
    CancellationSource late;
    std::atomic<bool> started = false;
    auto counting = library->read(
        [&started](SQLite::Database &db) {
            started = true;
            return db
                .execAndGet("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1e12) "
                            "SELECT count(*) FROM c")
                .getInt64();
        },
        late.token());
    ASSERT_TRUE(test::waitUntil([&] { return started.load(); }));
    late.cancel();
    EXPECT_THROW(test::run(std::move(counting)), CancelledError);

    // The connection goes on as before.
    EXPECT_EQ(test::run(library->read([](SQLite::Database &db) { return db.execAndGet("SELECT 7").getInt(); })), 7);
}

namespace {

// Notes long enough to fill many pages of the file, numbered in their text.
QList<LibraryNote> writeNotes(Library &library, int count) {
    QList<LibraryNote> notes;
    const QDateTime base(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < count; ++i)
        notes.append({QUuid::createUuid(), QStringLiteral("Note %1\n").arg(i) + QString(600, QChar(u'a' + i % 26)),
                      base, base.addSecs(i)});
    test::run(library.write([notes](SQLite::Database &db) {
        for (const LibraryNote &note : notes)
            note.upsert(db);
    }));
    return notes;
}

QList<LibraryNote> readNotes(Library &library) {
    return test::run(library.read([](SQLite::Database &db) { return LibraryNote::fetchOrdered(db); }));
}

} // namespace

// A file found damaged by a read takes no more writes, whatever asks; what can still be read of
// it is read, and the file is left exactly as it was.
TEST_F(LibraryTest, AFileFoundDamagedTakesNoMoreWritesAndGivesWhatCanBeRead) {
    const QList<LibraryNote> notes = writeNotes(*openReady(), 60);
    ASSERT_GT(test::damagePagesHolding(dbPath(), "Note 30\n"), 0);
    const QByteArray damaged = fileHash(dbPath());
    {
        LogCapture capture;
        auto library = Library::open(root);
        int damagedSignals = 0;
        QObject receiver;
        QObject::connect(&library->events(), &LibraryEvents::damaged, &receiver, [&] { ++damagedSignals; });
        EXPECT_THROW(readNotes(*library), DatabaseError);
        EXPECT_EQ(library->status(), Library::Status::unavailable(Library::UnavailableReason::Damaged));
        EXPECT_THROW(readNotes(*library), DatabaseError);
        EXPECT_TRUE(test::waitUntil([&] { return damagedSignals > 0; }));
        test::drainPostedEvents();
        EXPECT_EQ(damagedSignals, 1);
        EXPECT_TRUE(library->isReadable());
        const QStringList lines = capture.messages("library");
        EXPECT_EQ(std::count_if(lines.cbegin(), lines.cend(),
                                [](const QString &line) { return line.startsWith("Library damaged: "); }),
                  1);
        try {
            test::run(library->write([](SQLite::Database &db) { db.exec("DELETE FROM draft"); }));
            ADD_FAILURE() << "written";
        } catch (const Library::UnavailableError &e) {
            EXPECT_EQ(e.kind(), Library::UnavailableReason::Damaged);
        }
        const QList<LibraryNote> readable =
            test::run(library->read([](SQLite::Database &db) { return LibraryNote::fetchReadable(db); }));
        EXPECT_GT(readable.size(), notes.size() / 2);
        EXPECT_LT(readable.size(), notes.size());
        for (qsizetype i = 1; i < readable.size(); ++i)
            EXPECT_GE(readable[i - 1].updatedAt, readable[i].updatedAt);
        EXPECT_TRUE(
            std::all_of(readable.cbegin(), readable.cend(), [&](const LibraryNote &n) { return notes.contains(n); }));
    }
    EXPECT_EQ(fileHash(dbPath()), damaged);
    // The next launch knows it before any read, and writes nothing into it either.
    {
        auto library = Library::open(root);
        EXPECT_EQ(library->status(), Library::Status::unavailable(Library::UnavailableReason::Damaged));
        EXPECT_TRUE(library->isReadable());
        EXPECT_THROW(test::run(library->write([](SQLite::Database &db) { db.exec("DELETE FROM draft"); })),
                     Library::UnavailableError);
    }
    EXPECT_EQ(fileHash(dbPath()), damaged);
    // The file moved out of the folder: a new Library starts there, without the damaged file's log.
    ASSERT_TRUE(QFile::rename(dbPath(), home.path() + "/kept.sqlite"));
    test::writeFile(dbPath() + "-wal", QByteArray(4096, 'w'));
    EXPECT_TRUE(Library::open(root)->status().isReady());
    EXPECT_FALSE(QFile::exists(dbPath() + "-damaged"));
    EXPECT_EQ(test::readFile(dbPath() + "-wal.damaged"), QByteArray(4096, 'w'));
}

// Damage the opening itself finds (in the table of applied migrations, which it reads first, while
// the log beside the file holds later notes): nothing is written into the file, nor its log at the
// close, which stays beside it as it was; and the file is marked, so that once a good copy is put
// in its place the log is set aside rather than read into the copy.
TEST_F(LibraryTest, DamageTheOpeningFindsLeavesTheFileAndItsLogAsTheyWere) {
    writeNotes(*openReady(), 20);
    const QByteArray good = test::readFile(dbPath());
    QByteArray log;
    {
        auto library = Library::open(root);
        writeNotes(*library, 5);
        // The log as a launch that ends here leaves it.
        log = test::readFile(dbPath() + "-wal");
    }
    ASSERT_FALSE(log.isEmpty());
    test::writeFile(dbPath(), good);
    test::writeFile(dbPath() + "-wal", log);
    ASSERT_GT(test::damageTable(dbPath(), LibraryMigrations::kTrackingTable), 0);
    const QByteArray damaged = fileHash(dbPath());
    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch == 0 ? "the launch that finds it" : "the next launch");
        auto library = Library::open(root);
        EXPECT_EQ(library->status(), Library::Status::unavailable(Library::UnavailableReason::Damaged));
        EXPECT_TRUE(library->hasLog());
        library.reset();
        EXPECT_EQ(fileHash(dbPath()), damaged);
        EXPECT_EQ(test::readFile(dbPath() + "-wal"), log);
        EXPECT_TRUE(QFile::exists(dbPath() + "-damaged"));
    }

    test::writeFile(dbPath(), good);
    auto library = Library::open(root);
    EXPECT_TRUE(library->status().isReady());
    EXPECT_EQ(readNotes(*library).size(), 20);
    EXPECT_EQ(test::readFile(dbPath() + "-wal.damaged"), log);
}

// A Library whose folder or database file refuses writes is opened for reading: its notes are
// read, every write fails with the reason at once, and the file stays as it was.
TEST_F(LibraryTest, ALibraryThatCantBeWrittenIsOpenedForReading) {
    const QList<LibraryNote> notes = writeNotes(*openReady(), 3);
    const QByteArray before = fileHash(dbPath());
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "folder" : "database file");
        std::optional<test::ReadOnlyFolder> lockedFolder;
        std::optional<test::UnwritableFile> lockedFile;
        if (folder)
            lockedFolder.emplace(root);
        else
            lockedFile.emplace(dbPath());
        if (folder ? !lockedFolder->ok() : !lockedFile->ok())
            GTEST_SKIP() << "the file system can't refuse writes here";
        {
            auto library = Library::open(root);
            EXPECT_EQ(library->status(), Library::Status::unavailable(Library::UnavailableReason::NotWritable));
            ASSERT_TRUE(library->isReadable());
            EXPECT_EQ(readNotes(*library).size(), notes.size());
            EXPECT_THROW(test::run(library->write([](SQLite::Database &db) { db.exec("DELETE FROM note"); })),
                         Library::UnavailableError);
        }
    }
    EXPECT_EQ(fileHash(dbPath()), before);
}

// The database and its log made immutable while the Library is open: the next write fails with
// the storage's reason, as any failed write does, instead of ending the process; once the files
// take writes again, so does the Library.
TEST_F(LibraryTest, FilesMadeUnwritableWhileOpenFailTheWriteAndRecover) {
    auto library = openReady();
    writeNotes(*library, 3);
    QStringList files;
    for (const QString &file : {dbPath(), dbPath() + "-wal", dbPath() + "-shm"}) {
        if (!QFile::exists(file))
            continue;
        if (!test::setImmutable(file, true))
            GTEST_SKIP() << "only root may make a file that is open for writing refuse writes (the immutable flag)";
        files.append(file);
    }
    EXPECT_THROW(writeNotes(*library, 1), DatabaseError);
    EXPECT_EQ(library->writeFailure(), Library::UnavailableReason::NotWritable);
    EXPECT_TRUE(library->status().isReady());
    EXPECT_EQ(readNotes(*library).size(), 3);
    for (const QString &file : files)
        test::setImmutable(file, false);
    writeNotes(*library, 1);
    EXPECT_FALSE(library->writeFailure());
    EXPECT_EQ(readNotes(*library).size(), 4);
}

namespace {

// How the storage under an open Library refuses writes.
enum class Refusal { FullDisk, ImmutableFiles };

class LibraryRefusalTest : public LibraryTest, public ::testing::WithParamInterface<Refusal> {};

} // namespace

// While the storage refuses writes, a write that changes nothing stored (a deletion of no row, the
// notes' texts written again as they are) still commits, as it puts nothing on the disk: it says nothing of
// the storage, so the Library neither logs it as written again nor tells the owners of refused
// writes (whose retries would only be refused again), and keeps the refusal. The first write that
// lands once the storage takes writes again ends it, logged and told once.
TEST_P(LibraryRefusalTest, OnlyAWriteThatLandsEndsTheRefusal) {
    const bool full = GetParam() == Refusal::FullDisk;
    std::optional<test::SmallFileSystem> disk;
    if (full) {
        disk.emplace(root, 16 * 1024 * 1024);
        if (!disk->mounted())
            GTEST_SKIP() << "no file system can be mounted here";
    }
    auto library = openReady();
    const QList<LibraryNote> notes = writeNotes(*library, 3);
    QStringList immutable;
    const auto makeWritable = qScopeGuard([&immutable] {
        for (const QString &file : std::as_const(immutable))
            test::setImmutable(file, false);
    });
    int told = 0;
    QObject::connect(&library->events(), &LibraryEvents::written, [&told] { ++told; });
    LogCapture capture;
    if (full) {
        ASSERT_GT(disk->fill(), 0);
    } else {
        for (const QString &file : {dbPath(), dbPath() + "-wal", dbPath() + "-shm"}) {
            if (!QFile::exists(file))
                continue;
            if (!test::setImmutable(file, true))
                GTEST_SKIP() << "only root may make a file that is open for writing refuse writes (the immutable flag)";
            immutable.append(file);
        }
    }
    const Library::UnavailableReason reason =
        full ? Library::UnavailableReason::DiskFull : Library::UnavailableReason::NotWritable;
    const QString refused = QStringLiteral("Library write refused: ") + toString(reason);

    EXPECT_THROW(writeNotes(*library, 200), DatabaseError);
    ASSERT_EQ(library->writeFailure(), reason);
    test::run(library->write([](SQLite::Database &db) { db.exec("DELETE FROM note WHERE text = 'none'"); }));
    test::run(library->write([](SQLite::Database &db) { db.exec("UPDATE note SET text = text"); }));
    EXPECT_EQ(library->writeFailure(), reason);
    EXPECT_THROW(writeNotes(*library, 200), DatabaseError);
    EXPECT_EQ(capture.messages(QStringLiteral("library")), QStringList{refused});
    EXPECT_EQ(told, 0);

    if (full) {
        ASSERT_TRUE(QFile::remove(root + QStringLiteral("/filler")));
    }
    for (const QString &file : std::as_const(immutable))
        test::setImmutable(file, false);
    writeNotes(*library, 1);
    EXPECT_EQ(library->writeFailure(), std::nullopt);
    EXPECT_EQ(capture.messages(QStringLiteral("library")),
              QStringList({refused, QStringLiteral("Library written again")}));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(readNotes(*library).size(), 4);
}

INSTANTIATE_TEST_SUITE_P(Refusals, LibraryRefusalTest, ::testing::Values(Refusal::FullDisk, Refusal::ImmutableFiles),
                         [](const ::testing::TestParamInfo<Refusal> &info) {
                             return std::string(info.param == Refusal::FullDisk ? "FullDisk" : "ImmutableFiles");
                         });

// The damage mark names the damaged content: a file with the same bytes put back in its place is
// still damaged; a good copy written over the same file is not, nor is a file repaired since. A
// mark of an earlier build, which named the file by device and inode, stands while the file was
// not written after it (and is then written by content), and goes once something was.
TEST_F(LibraryTest, TheDamageMarkNamesTheDamagedContent) {
    writeNotes(*openReady(), 60);
    const QByteArray good = test::readFile(dbPath());
    const QString mark = dbPath() + "-damaged";
    struct Case {
        const char *name;
        bool earlierBuildsMark;
        // Runs after the launch that found the damage.
        std::function<void(const QString &database, const QByteArray &good)> then;
        bool damaged;
    };
    const auto setModified = [](const QString &file, const QDateTime &when) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    const std::vector<Case> cases{
        {"untouched", false, [](const QString &, const QByteArray &) {}, true},
        {"the same bytes put back as another file", false,
         [this](const QString &database, const QByteArray &) {
             const QString aside = home.path() + "/aside.sqlite";
             ASSERT_TRUE(QFile::rename(database, aside));
             ASSERT_TRUE(QFile::copy(aside, database));
             QFile::remove(aside);
         },
         true},
        {"a good copy written over it", false,
         [](const QString &database, const QByteArray &good) { test::writeFile(database, good); }, false},
        {"repaired in place", false,
         [](const QString &database, const QByteArray &good) {
             QFile file(database);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             const QByteArray now = file.readAll();
             for (qsizetype at = 0; at < now.size(); at += 4096) {
                 if (now.mid(at, 4096) != good.mid(at, 4096)) {
                     file.seek(at);
                     file.write(good.mid(at, 4096));
                 }
             }
         },
         false},
        {"an earlier build's mark, the file untouched since", true, [](const QString &, const QByteArray &) {}, true},
        {"an earlier build's mark, a good copy written over it since", true,
         [&setModified](const QString &database, const QByteArray &good) {
             test::writeFile(database, good);
             setModified(database, QFileInfo(database + "-damaged").lastModified().addSecs(60));
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(dbPath(), good);
        QFile::remove(mark);
        ASSERT_GT(test::damagePagesHolding(dbPath(), "Note 30\n"), 0);
        {
            auto library = Library::open(root);
            EXPECT_THROW(readNotes(*library), DatabaseError);
        }
        ASSERT_TRUE(QFile::exists(mark));
        if (c.earlierBuildsMark) {
            struct stat info {};
            ASSERT_EQ(::stat(QFile::encodeName(dbPath()).constData(), &info), 0);
            test::writeFile(mark,
                            QByteArray::number(quint64(info.st_dev)) + ' ' + QByteArray::number(quint64(info.st_ino)));
            setModified(mark, QFileInfo(dbPath()).lastModified().addSecs(60));
        }
        c.then(dbPath(), good);
        auto library = Library::open(root);
        if (c.damaged) {
            EXPECT_EQ(library->status(), Library::Status::unavailable(Library::UnavailableReason::Damaged));
            EXPECT_TRUE(test::readFile(mark).startsWith("size "));
        } else {
            EXPECT_TRUE(library->status().isReady());
            EXPECT_EQ(readNotes(*library).size(), 60);
            EXPECT_FALSE(QFile::exists(mark));
        }
    }
}

// The damage mark's hash reads the whole file on a thread of its own: whatever found the damage,
// reads of what is still readable go on while it runs (here held until the test lets it go), the
// file is marked at once all the same, closing the Library waits for the mark to name the content,
// and the next launch finds the file damaged.
TEST_F(LibraryTest, ReadsGoOnWhileTheDamageMarkHashesTheFile) {
    const QList<LibraryNote> notes = writeNotes(*openReady(), 60);
    const QByteArray good = test::readFile(dbPath());
    const QString mark = dbPath() + "-damaged";
    struct Case {
        const char *finder;
        std::function<void(Library &)> find;
    };
    const std::vector<Case> cases{
        {"a read", [](Library &library) { EXPECT_THROW(readNotes(library), DatabaseError); }},
        {"a write",
         [](Library &library) {
             EXPECT_THROW(
                 test::run(library.write([](SQLite::Database &db) { db.exec("UPDATE note SET text = text"); })),
                 DatabaseError);
         }},
        {"the check",
         [](Library &library) {
             QList<bool> checked;
             QObject receiver;
             QObject::connect(&library.events(), &LibraryEvents::checked, &receiver,
                              [&](bool intact) { checked.append(intact); });
             library.checkInBackground();
             ASSERT_TRUE(test::waitUntil([&] { return !checked.isEmpty(); }));
             EXPECT_EQ(checked, QList<bool>{false});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.finder);
        test::writeFile(dbPath(), good);
        QFile::remove(mark);
        ASSERT_GT(test::damagePagesHolding(dbPath(), "Note 30\n"), 0);
        QSemaphore hashing, letGo;
        // However the case ends, the hash goes on, so that closing the Library doesn't wait for ever.
        const auto release = qScopeGuard([&] { letGo.release(1000); });
        {
            auto library = Library::open(root, [&](const QString &file) {
                hashing.release();
                letGo.acquire();
                return LibraryDamageMark::sha256(file);
            });
            ASSERT_TRUE(library->status().isReady());
            c.find(*library);
            ASSERT_TRUE(hashing.tryAcquire(1, test::kPatienceMs));
            EXPECT_EQ(library->status(), Library::Status::unavailable(Library::UnavailableReason::Damaged));
            EXPECT_TRUE(QFile::exists(mark));
            const QList<LibraryNote> readable =
                test::run(library->read([](SQLite::Database &db) { return LibraryNote::fetchReadable(db); }));
            EXPECT_GT(readable.size(), notes.size() / 2);
            letGo.release();
        }
        EXPECT_TRUE(test::readFile(mark).startsWith("size ")) << test::readFile(mark).toStdString();
        EXPECT_EQ(Library::open(root)->status(), Library::Status::unavailable(Library::UnavailableReason::Damaged));
    }
}

// A run that ends before the mark's hash does (here a hash that can't read the file) leaves the
// file marked by its identity: the next launch finds it damaged and marks it by content.
TEST_F(LibraryTest, AFileFoundDamagedIsMarkedBeforeItsHashEnds) {
    writeNotes(*openReady(), 60);
    ASSERT_GT(test::damagePagesHolding(dbPath(), "Note 30\n"), 0);
    const QByteArray damaged = fileHash(dbPath());
    {
        auto library = Library::open(root, [](const QString &) { return QByteArray(); });
        EXPECT_THROW(readNotes(*library), DatabaseError);
    }
    const QString mark = dbPath() + "-damaged";
    ASSERT_TRUE(QFile::exists(mark));
    EXPECT_EQ(Library::open(root)->status(), Library::Status::unavailable(Library::UnavailableReason::Damaged));
    EXPECT_EQ(test::readFile(mark),
              "size " + QByteArray::number(QFileInfo(dbPath()).size()) + "\nsha256 " + damaged.toHex() + "\n");
}

// Damage the opening finds is marked at once, by the file's identity, and the content's hash runs on
// a thread of its own (here held until the test lets it go): the opening doesn't wait for it, the
// file stays as it was, and closing the Library waits for the mark to name the content.
TEST_F(LibraryTest, TheOpeningDoesntWaitForTheDamageMarksHash) {
    writeNotes(*openReady(), 20);
    ASSERT_GT(test::damageTable(dbPath(), LibraryMigrations::kTrackingTable), 0);
    const QByteArray damaged = fileHash(dbPath());
    const QString mark = dbPath() + "-damaged";
    QSemaphore hashing, letGo;
    auto opening = std::async(std::launch::async, [&] {
        return Library::open(root, [&](const QString &file) {
            hashing.release();
            letGo.acquire();
            return LibraryDamageMark::sha256(file);
        });
    });
    // However the test ends, the hash goes on, so that the opening and the close end.
    const auto release = qScopeGuard([&] { letGo.release(1000); });
    ASSERT_TRUE(hashing.tryAcquire(1, test::kPatienceMs));
    ASSERT_TRUE(
        test::waitUntil([&] { return opening.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    {
        const std::shared_ptr<Library> library = opening.get();
        EXPECT_EQ(library->status(), Library::Status::unavailable(Library::UnavailableReason::Damaged));
        EXPECT_TRUE(QFile::exists(mark));
        EXPECT_EQ(fileHash(dbPath()), damaged);
        letGo.release();
    }
    EXPECT_EQ(test::readFile(mark),
              "size " + QByteArray::number(QFileInfo(dbPath()).size()) + "\nsha256 " + damaged.toHex() + "\n");
    EXPECT_EQ(Library::open(root)->status(), Library::Status::unavailable(Library::UnavailableReason::Damaged));
}

// What another program's read of the database says (here the sqlite3 shell, reading only, with no
// busy wait): "database is locked" while this process holds the file.
QString anotherProgramsRead(const QString &database) {
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), QStringLiteral("-batch"), database,
                                            QStringLiteral("SELECT 'read ' || count(*) FROM sqlite_schema;")});
    if (!shell.waitForStarted())
        return QStringLiteral("sqlite3 is not installed");
    if (!shell.waitForFinished(test::kPatienceMs))
        return QStringLiteral("sqlite3 didn't end");
    return QString::fromUtf8(shell.readAllStandardOutput() + shell.readAllStandardError());
}

// Once the damage mark has hashed the file, the process still holds it alone: whatever found the
// damage (a read, a write, the check), another program's read is refused. A descriptor of the
// hash's own, closed after reading, would drop every lock the process has on the file.
TEST_F(LibraryTest, TheFileStaysHeldAgainstOtherProgramsOnceItsDamageIsHashed) {
    writeNotes(*openReady(), 60);
    const QByteArray good = test::readFile(dbPath());
    const QString mark = dbPath() + "-damaged";
    struct Case {
        const char *finder;
        // Makes the file damaged where the finder looks.
        std::function<void()> damage;
        std::function<void(Library &)> find;
    };
    const auto damageANote = [this] { ASSERT_GT(test::damagePagesHolding(dbPath(), "Note 30\n"), 0); };
    const std::vector<Case> cases{
        {"a read", damageANote, [](Library &library) { EXPECT_THROW(readNotes(library), DatabaseError); }},
        {"a write", damageANote,
         [](Library &library) {
             EXPECT_THROW(
                 test::run(library.write([](SQLite::Database &db) { db.exec("UPDATE note SET text = text"); })),
                 DatabaseError);
         }},
        {"the check", damageANote,
         [](Library &library) {
             QList<bool> checked;
             QObject receiver;
             QObject::connect(&library.events(), &LibraryEvents::checked, &receiver,
                              [&](bool intact) { checked.append(intact); });
             library.checkInBackground();
             ASSERT_TRUE(test::waitUntil([&] { return !checked.isEmpty(); }));
             EXPECT_EQ(checked, QList<bool>{false});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.finder);
        test::writeFile(dbPath(), good);
        QFile::remove(mark);
        QFile::remove(dbPath() + "-wal");
        c.damage();
        const QString before = anotherProgramsRead(dbPath());
        ASSERT_TRUE(before.startsWith(QStringLiteral("read "))) << before.toStdString();
        QSemaphore hashed, letGo;
        // However the case ends, the hash goes on, so that closing the Library doesn't wait for ever.
        const auto release = qScopeGuard([&] { letGo.release(1000); });
        auto library = Library::open(root, [&](const QString &file) {
            // Once the finder has ended: the connection holds the file by then.
            letGo.acquire();
            const QByteArray hash = LibraryDamageMark::sha256(file);
            hashed.release();
            return hash;
        });
        c.find(*library);
        letGo.release();
        ASSERT_TRUE(hashed.tryAcquire(1, test::kPatienceMs));
        EXPECT_EQ(library->status(), Library::Status::unavailable(Library::UnavailableReason::Damaged));
        const QString read = anotherProgramsRead(dbPath());
        EXPECT_TRUE(read.contains(QStringLiteral("database is locked"))) << read.toStdString();
        library.reset();
        EXPECT_TRUE(test::readFile(mark).startsWith("size ")) << test::readFile(mark).toStdString();
    }
}

// The check of the whole file finds damage where no read went (the search index): the file takes
// no more writes, is marked, and the program is told, once; an intact file passes.
TEST_F(LibraryTest, TheCheckFindsDamageNoReadTouched) {
    writeNotes(*openReady(), 60);
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged index" : "intact");
        if (damaged) {
            ASSERT_GT(test::damageSearchShard(dbPath()), 0);
        }
        LogCapture capture;
        auto library = Library::open(root);
        ASSERT_TRUE(library->status().isReady());
        QList<bool> checked;
        int damagedSignals = 0;
        QObject receiver;
        QObject::connect(&library->events(), &LibraryEvents::checked, &receiver,
                         [&](bool intact) { checked.append(intact); });
        QObject::connect(&library->events(), &LibraryEvents::damaged, &receiver, [&] { ++damagedSignals; });
        library->checkInBackground();
        library->checkInBackground();
        ASSERT_TRUE(test::waitUntil([&] { return !checked.isEmpty(); }));
        test::drainPostedEvents();
        EXPECT_EQ(checked, QList<bool>{!damaged});
        EXPECT_EQ(damagedSignals, damaged ? 1 : 0);
        EXPECT_EQ(QFile::exists(dbPath() + "-damaged"), damaged);
        if (damaged) {
            EXPECT_EQ(library->status(), Library::Status::unavailable(Library::UnavailableReason::Damaged));
            EXPECT_THROW(test::run(library->write([](SQLite::Database &db) { db.exec("DELETE FROM draft"); })),
                         Library::UnavailableError);
        } else {
            EXPECT_TRUE(library->status().isReady());
            const QStringList lines = capture.messages("library");
            EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) {
                return line.startsWith("Library checked: ");
            })) << lines.join('\n').toStdString();
        }
    }
}
