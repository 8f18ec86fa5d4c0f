/*
 * Brings a database from any earlier step of the Library's schema to the latest one. migrate()
 * compares the registered list with the identifiers already recorded and hands what is missing to
 * applyOne, which runs a step, checks it and records it in one transaction. Later steps use the
 * tables of earlier ones, so the order of the list matters: the search index is made as one table,
 * then split in shards, then given side tables for short terms. From the first of these on,
 * triggers on artifact and note maintain the index, so code that writes those tables does not
 * touch it. The two longest scripts are put together at run time because they repeat statements
 * for each shard.
 */
#include "library/migrations.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QSet>

namespace velmora::LibraryMigrations {

namespace {

// searchSource gives each text an integer id, which is also its rowid in searchText, since the
// owners' own ids are text and FTS5 rows are numbered. That fixes the order in the triggers: on
// insert the searchSource row comes first, because its id is then looked up, and on delete it goes
// last. An artifact's text may turn to or from NULL, so its update removes the entry and makes a
// new one only for a text; a note's text is never NULL, so its entry is changed in place and keeps
// its id.
const char *const kSearchScript = R"sql(CREATE VIRTUAL TABLE searchText USING fts5(text, tokenize = 'trigram');
CREATE TABLE searchSource (
    id INTEGER PRIMARY KEY,
    sourceId TEXT NOT NULL UNIQUE,
    taskId TEXT,
    noteId TEXT
);

CREATE TRIGGER artifact_search_insert AFTER INSERT ON artifact WHEN new.text IS NOT NULL BEGIN
    INSERT INTO searchSource (sourceId, taskId) VALUES (new.id, new.taskId);
    INSERT INTO searchText (rowid, text) SELECT id, new.text FROM searchSource WHERE sourceId = new.id;
END;
CREATE TRIGGER artifact_search_update AFTER UPDATE OF text ON artifact
WHEN old.text IS NOT new.text BEGIN
    DELETE FROM searchText WHERE rowid = (SELECT id FROM searchSource WHERE sourceId = old.id);
    DELETE FROM searchSource WHERE sourceId = old.id;
    INSERT INTO searchSource (sourceId, taskId) SELECT new.id, new.taskId WHERE new.text IS NOT NULL;
    INSERT INTO searchText (rowid, text)
        SELECT id, new.text FROM searchSource WHERE sourceId = new.id AND new.text IS NOT NULL;
END;
CREATE TRIGGER artifact_search_delete AFTER DELETE ON artifact WHEN old.text IS NOT NULL BEGIN
    DELETE FROM searchText WHERE rowid = (SELECT id FROM searchSource WHERE sourceId = old.id);
    DELETE FROM searchSource WHERE sourceId = old.id;
END;

CREATE TRIGGER note_search_insert AFTER INSERT ON note BEGIN
    INSERT INTO searchSource (sourceId, noteId) VALUES (new.id, new.id);
    INSERT INTO searchText (rowid, text) SELECT id, new.text FROM searchSource WHERE sourceId = new.id;
END;
CREATE TRIGGER note_search_update AFTER UPDATE OF text ON note WHEN old.text IS NOT new.text BEGIN
    UPDATE searchText SET text = new.text
        WHERE rowid = (SELECT id FROM searchSource WHERE sourceId = new.id);
END;
CREATE TRIGGER note_search_delete AFTER DELETE ON note BEGIN
    DELETE FROM searchText WHERE rowid = (SELECT id FROM searchSource WHERE sourceId = old.id);
    DELETE FROM searchSource WHERE sourceId = old.id;
END;

INSERT INTO searchSource (sourceId, taskId) SELECT id, taskId FROM artifact WHERE text IS NOT NULL;
INSERT INTO searchSource (sourceId, noteId) SELECT id, id FROM note;
INSERT INTO searchText (rowid, text)
    SELECT s.id, a.text FROM searchSource s JOIN artifact a ON a.id = s.sourceId;
INSERT INTO searchText (rowid, text)
    SELECT s.id, n.text FROM searchSource s JOIN note n ON n.id = s.sourceId;)sql";

// The CHECK lets an artifact hold either a text or a file path, never both and never neither. The
// partial unique index allows one 'attemptFinished' event per attempt; events without an attemptId
// do not clash, because SQLite treats NULLs in a unique index as distinct. The cascades from task
// work only on connections that have foreign keys on.
void v1(SQLite::Database &db) {
    db.exec(R"sql(CREATE TABLE "task" (
    "id" TEXT NOT NULL PRIMARY KEY,
    "tool" TEXT NOT NULL,
    "status" TEXT NOT NULL,
    "createdAt" DATETIME NOT NULL,
    "updatedAt" DATETIME NOT NULL
);
CREATE INDEX "task_on_tool_createdAt" ON "task"("tool", "createdAt");
CREATE TABLE "artifact" (
    "id" TEXT NOT NULL PRIMARY KEY,
    "taskId" TEXT NOT NULL REFERENCES "task"("id") ON DELETE CASCADE,
    "attemptId" TEXT,
    "role" TEXT NOT NULL,
    "kind" TEXT NOT NULL,
    "language" TEXT,
    "text" TEXT,
    "filePath" TEXT,
    "createdAt" DATETIME NOT NULL,
    CHECK ((text IS NULL) <> (filePath IS NULL))
);
CREATE INDEX "index_artifact_on_taskId" ON "artifact"("taskId");
CREATE TABLE "activityEvent" (
    "id" TEXT NOT NULL PRIMARY KEY,
    "taskId" TEXT NOT NULL REFERENCES "task"("id") ON DELETE CASCADE,
    "attemptId" TEXT,
    "tool" TEXT NOT NULL,
    "kind" TEXT NOT NULL,
    "version" INTEGER NOT NULL,
    "occurredAt" DATETIME NOT NULL,
    "timeZone" TEXT NOT NULL,
    "utcOffsetSeconds" INTEGER NOT NULL,
    "outcome" TEXT,
    "measurements" TEXT
);
CREATE INDEX "index_activityEvent_on_taskId" ON "activityEvent"("taskId");
CREATE INDEX "activityEvent_on_tool_occurredAt" ON "activityEvent"("tool", "occurredAt");
CREATE UNIQUE INDEX "activityEvent_one_attemptFinished" ON "activityEvent"("attemptId")
    WHERE kind = 'attemptFinished';)sql");
}

// The tool is the primary key, so a tool has at most one draft.
void v2(SQLite::Database &db) {
    db.exec(R"sql(CREATE TABLE "draft" (
    "tool" TEXT NOT NULL PRIMARY KEY,
    "version" INTEGER NOT NULL,
    "content" TEXT NOT NULL,
    "updatedAt" DATETIME NOT NULL
);)sql");
}

// The id is text, so SQLite keeps a separate rowid for the table, which LibraryNote::fetchReadable
// walks.
void v3(SQLite::Database &db) {
    db.exec(R"sql(CREATE TABLE "note" (
    "id" TEXT NOT NULL PRIMARY KEY,
    "text" TEXT NOT NULL,
    "createdAt" DATETIME NOT NULL,
    "updatedAt" DATETIME NOT NULL
);
CREATE INDEX "note_on_updatedAt" ON "note"("updatedAt");)sql");
}

// Needs artifact from v1 and note from v3: the script puts triggers on both and copies in the
// texts they already hold.
void v4(SQLite::Database &db) {
    db.exec(kSearchScript);
}

// The column is nullable and has no default, so tasks written before this step read as NULL there.
void v5(SQLite::Database &db) {
    db.exec(R"sql(ALTER TABLE "task" ADD COLUMN "contentDeletedAt" DATETIME)sql");
}

// History lists walk the runs newest first and stop at the page's end.
void v6(SQLite::Database &db) {
    // The index from v1 begins with the tool, so it gives createdAt order only within one tool;
    // this one gives it across all of them.
    db.exec(R"sql(CREATE INDEX "task_on_createdAt" ON "task"("createdAt"))sql");
}

// The search tables split in shards, filled from the one table they replace, with triggers that
// route each text to its owner's shard.
QString shardedSearchScript() {
    // The expression uses taskId and noteId by their bare names, so each statement it is put into
    // must have searchSource in its FROM.
    const QString of = QString::fromLatin1(searchShardOfSource());
    // A trigger cannot choose a table's name at run time, so it carries the statement once for
    // each shard, and a condition on the shard number lets the one for the owner's shard find a
    // row while the others find none.
    auto eachShard = [](const std::function<QString(const QString &, int)> &statement) {
        QString out;
        for (int k = 0; k < kSearchShards; ++k)
            out += QStringLiteral("    ") + statement(searchShard(k), k) + QStringLiteral(";\n");
        return out;
    };
    // For a shard other than the text's own this subquery yields NULL, and "rowid = NULL" matches
    // nothing, so the statement leaves that shard alone. The first arg call fills %1 and %2
    // together, which leaves %3 for the number.
    auto sourceId = [&](int k, const QString &id) {
        return QStringLiteral("(SELECT id FROM searchSource WHERE sourceId = %1 AND %2 = %3)").arg(id, of).arg(k);
    };
    // Must come after the insert into searchSource, which supplies both the rowid and the owner
    // that decides the shard. Without a source row, as when an artifact's text has become NULL,
    // nothing is inserted.
    auto insertNew = [&](const QString &id, const QString &text) {
        return eachShard([&](const QString &shard, int k) {
            return QStringLiteral("INSERT INTO %1 (rowid, text) SELECT id, %2 FROM searchSource WHERE sourceId = %3 "
                                  "AND %4 = %5")
                .arg(shard, text, id, of)
                .arg(k);
        });
    };
    // Must come before the delete from searchSource: the shard and the rowid are both read from
    // the row that goes.
    auto deleteOld = [&](const QString &id) {
        return eachShard([&](const QString &shard, int k) {
            return QStringLiteral("DELETE FROM %1 WHERE rowid = %2").arg(shard, sourceId(k, id));
        });
    };

    // The old triggers write to searchText, which is dropped below, and the new ones take the same
    // names, so they have to go first.
    QString script = QStringLiteral("DROP TRIGGER artifact_search_insert;\nDROP TRIGGER artifact_search_update;\n"
                                    "DROP TRIGGER artifact_search_delete;\nDROP TRIGGER note_search_insert;\n"
                                    "DROP TRIGGER note_search_update;\nDROP TRIGGER note_search_delete;\n");
    // Each shard takes the rows whose owner falls to it and keeps their rowids, so the ids in
    // searchSource stay valid and that table needs no rebuilding.
    for (int k = 0; k < kSearchShards; ++k)
        script +=
            QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(text, tokenize = 'trigram');\n"
                           "INSERT INTO %1 (rowid, text) SELECT searchText.rowid, searchText.text FROM searchText "
                           "JOIN searchSource ON searchSource.id = searchText.rowid WHERE %2 = %3;\n")
                .arg(searchShard(k), of)
                .arg(k);
    // Only now, with the shards filled, is the single table no longer needed as their source.
    script += QStringLiteral("DROP TABLE searchText;\n");

    script += QStringLiteral("CREATE TRIGGER artifact_search_insert AFTER INSERT ON artifact WHEN new.text IS NOT NULL "
                             "BEGIN\n    INSERT INTO searchSource (sourceId, taskId) VALUES (new.id, new.taskId);\n") +
              insertNew(QStringLiteral("new.id"), QStringLiteral("new.text")) + QStringLiteral("END;\n");
    // The entry is removed and made anew, as in v4, so an edited text gets a new searchSource row.
    // When the new text is NULL no such row is made, and the inserts after it find nothing to add.
    script += QStringLiteral("CREATE TRIGGER artifact_search_update AFTER UPDATE OF text ON artifact\n"
                             "WHEN old.text IS NOT new.text BEGIN\n") +
              deleteOld(QStringLiteral("old.id")) +
              QStringLiteral("    DELETE FROM searchSource WHERE sourceId = old.id;\n"
                             "    INSERT INTO searchSource (sourceId, taskId) SELECT new.id, new.taskId "
                             "WHERE new.text IS NOT NULL;\n") +
              insertNew(QStringLiteral("new.id"), QStringLiteral("new.text")) + QStringLiteral("END;\n");
    script += QStringLiteral("CREATE TRIGGER artifact_search_delete AFTER DELETE ON artifact WHEN old.text IS NOT NULL "
                             "BEGIN\n") +
              deleteOld(QStringLiteral("old.id")) +
              QStringLiteral("    DELETE FROM searchSource WHERE sourceId = old.id;\nEND;\n");
    script += QStringLiteral("CREATE TRIGGER note_search_insert AFTER INSERT ON note BEGIN\n"
                             "    INSERT INTO searchSource (sourceId, noteId) VALUES (new.id, new.id);\n") +
              insertNew(QStringLiteral("new.id"), QStringLiteral("new.text")) + QStringLiteral("END;\n");
    // An edited note keeps its searchSource row, so its id and shard stay the same and the text is
    // replaced in place.
    script += QStringLiteral("CREATE TRIGGER note_search_update AFTER UPDATE OF text ON note "
                             "WHEN old.text IS NOT new.text BEGIN\n") +
              eachShard([&](const QString &shard, int k) {
                  return QStringLiteral("UPDATE %1 SET text = new.text WHERE rowid = %2")
                      .arg(shard, sourceId(k, QStringLiteral("new.id")));
              }) +
              QStringLiteral("END;\n");
    script += QStringLiteral("CREATE TRIGGER note_search_delete AFTER DELETE ON note BEGIN\n") +
              deleteOld(QStringLiteral("old.id")) +
              QStringLiteral("    DELETE FROM searchSource WHERE sourceId = old.id;\nEND;\n");
    return script;
}

// The search index in shards (see kSearchShards).
void v7(SQLite::Database &db) {
    // The script reads searchText and searchSource, so it can run only after v4.
    db.exec(shardedSearchScript().toStdString());
}

// Terms of one or two characters, too short for a trigram, are looked up among the trigrams that
// start with them, in each shard's vocabulary. A text's last two characters start no trigram (and
// a shorter text has none), so they are kept beside, folded as LIKE folds (ASCII letters alone),
// for each searchSource row: the searchSource triggers follow every text's coming and going, and
// a note's edit keeps its row.
QString shortTermScript() {
    // The fts5vocab tables store nothing themselves: they show what the shard they name holds, so
    // they need no filling and no triggers.
    QString script;
    for (int k = 0; k < kSearchShards; ++k)
        script += QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5vocab(%2, 'instance');\n")
                      .arg(searchShardTerms(k), searchShard(k));
    // A start of -2 counts from the end of the text. "Ab" gives 'a' and 'b'; "X" gives an empty
    // penult and 'x', because the character before it does not exist; an empty text gives two
    // empty strings, which the NOT NULL columns accept.
    const QString penult = QStringLiteral("lower(substr(%1, -2, 1))");
    const QString last = QStringLiteral("lower(substr(%1, -1))");
    const auto ends = [&](const QString &text) { return penult.arg(text) + QStringLiteral(", ") + last.arg(text); };
    script += QStringLiteral("CREATE TABLE searchTail (\n"
                             "    id INTEGER PRIMARY KEY,\n"
                             "    penult TEXT NOT NULL,\n"
                             "    last TEXT NOT NULL\n"
                             ");\n");
    // Filled from the shards' own copies of the texts, read in their order: looking each text up
    // by its owner's id would read the Library's pages in no order at all.
    for (int k = 0; k < kSearchShards; ++k)
        script += QStringLiteral("INSERT INTO searchTail (id, penult, last) SELECT rowid, %1 FROM %2;\n")
                      .arg(ends(QStringLiteral("text")), searchShard(k));
    // The indexes are made after the filling, so they are built once over all rows. The insert
    // trigger looks the text up in its owner's table, which works because searchSource rows are
    // added by AFTER triggers, when the owner's row already holds the new text. Editing a note
    // neither adds nor removes a searchSource row, so note_tail_update covers that case by itself.
    script += QStringLiteral("CREATE INDEX searchTail_on_last ON searchTail(last);\n"
                             "CREATE INDEX searchTail_on_penult_last ON searchTail(penult, last);\n"
                             "CREATE TRIGGER searchSource_tail_insert AFTER INSERT ON searchSource BEGIN\n"
                             "    INSERT INTO searchTail (id, penult, last) SELECT new.id, ") +
              ends(QStringLiteral("text")) +
              QStringLiteral(" FROM (SELECT coalesce((SELECT text FROM artifact WHERE id = new.sourceId), "
                             "(SELECT text FROM note WHERE id = new.sourceId)) AS text) WHERE text IS NOT NULL;\n"
                             "END;\n"
                             "CREATE TRIGGER searchSource_tail_delete AFTER DELETE ON searchSource BEGIN\n"
                             "    DELETE FROM searchTail WHERE id = old.id;\n"
                             "END;\n"
                             "CREATE TRIGGER note_tail_update AFTER UPDATE OF text ON note "
                             "WHEN old.text IS NOT new.text BEGIN\n"
                             "    UPDATE searchTail SET (penult, last) = (SELECT ") +
              ends(QStringLiteral("new.text")) +
              QStringLiteral(") WHERE id = (SELECT id FROM searchSource WHERE sourceId = new.id);\n"
                             "END;\n");
    return script;
}

// The vocabularies of the shards and the texts' last characters, for terms of one or two characters.
void v8(SQLite::Database &db) {
    // Reads the shards that v7 creates, so it cannot run before that step.
    db.exec(shortTermScript().toStdString());
}

// A statement about the tracking table: `before`, the table's name, `after`. Appended in place
// rather than with a chain of std::string +, of which GCC 12 at -O2 falsely warns that it copies
// past the end of a temporary (-Warray-bounds).
std::string trackingTableSql(const char *before, const char *after) {
    // The callers' fragments bring the double quotes around the name with them.
    std::string sql(before);
    sql += kTrackingTable;
    sql += after;
    return sql;
}

// Lets appliedIdentifiers read a database that was never migrated, where preparing a SELECT on the
// missing table would throw.
bool trackingTableExists(SQLite::Database &db) {
    SQLite::Statement s(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    s.bind(1, kTrackingTable);
    return s.executeStep();
}

// Some SQLite errors end the transaction by themselves, and a ROLLBACK would then fail; autocommit
// is off only while one is open. The plain C call returns an error code, ignored here, instead of
// throwing, so the exception that led here is the one the caller sees.
void rollbackQuietly(SQLite::Database &db) {
    if (!sqlite3_get_autocommit(db.getHandle()))
        sqlite3_exec(db.getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void applyOne(SQLite::Database &db, const LibraryMigration &migration) {
    db.exec("PRAGMA foreign_keys = OFF");
    try {
        // Takes the write lock at once, so another writer makes this line fail rather than a
        // statement halfway through the step.
        db.exec("BEGIN IMMEDIATE");
        migration.apply(db);
        SQLite::Statement check(db, "PRAGMA foreign_key_check");
        if (check.executeStep())
            throw SQLite::Exception("foreign key violation after migration " + migration.identifier.toStdString(),
                                    SQLITE_CONSTRAINT_FOREIGNKEY);
        // Written in the step's own transaction, so a step is never recorded without its changes,
        // nor its changes kept without the record.
        SQLite::Statement record(db, trackingTableSql("INSERT INTO \"", "\" (identifier) VALUES (?)"));
        record.bind(1, migration.identifier.toStdString());
        record.exec();
        db.exec("COMMIT");
    } catch (...) {
        rollbackQuietly(db);
        db.exec("PRAGMA foreign_keys = ON");
        throw;
    }
    db.exec("PRAGMA foreign_keys = ON");
}

} // namespace

// The order here is the order of application. The identifiers are stored in databases, so renaming
// one would make its step run again where it has already been applied; a new step goes at the end
// under a new name.
const std::vector<LibraryMigration> &registered() {
    static const std::vector<LibraryMigration> list{
        {QStringLiteral("v1"), v1}, {QStringLiteral("v2"), v2}, {QStringLiteral("v3"), v3}, {QStringLiteral("v4"), v4},
        {QStringLiteral("v5"), v5}, {QStringLiteral("v6"), v6}, {QStringLiteral("v7"), v7}, {QStringLiteral("v8"), v8},
    };
    return list;
}

QStringList registeredIdentifiers() {
    QStringList out;
    for (const auto &m : registered())
        out.append(m.identifier);
    return out;
}

const char *searchScript() {
    return kSearchScript;
}

// The name is part of the stored schema, in tables and triggers alike, so databases past v7 depend
// on it staying as it is. k is not checked against the number of shards.
QString searchShard(int k) {
    return QStringLiteral("searchShard") + QString::number(k);
}

// Shard 3, for example, has the vocabulary table "searchShard3Terms".
QString searchShardTerms(int k) {
    return searchShard(k) + QStringLiteral("Terms");
}

// instr counts from 1 and gives 0 when the character is not found, so '0' is left out of the
// string on purpose: an owner id starting with '0' goes to shard 0, with '1' to shard 1, with 'A'
// to shard 10 and with 'F' to shard 15. An artifact's row has a taskId, so all texts of a task
// share a shard; a note's row has only its noteId.
const char *searchShardOfSource() {
    // Ids are upper-case UUID texts: their first character is one of 16 evenly spread digits.
    static_assert(kSearchShards == 16);
    return "instr('123456789ABCDEF', upper(substr(coalesce(taskId, noteId), 1, 1)))";
}

// The rows come in no promised order and may include identifiers that are not registered, so the
// callers here turn the list into a set.
QStringList appliedIdentifiers(SQLite::Database &db) {
    QStringList out;
    if (!trackingTableExists(db))
        return out;
    SQLite::Statement s(db, trackingTableSql("SELECT identifier FROM \"", "\""));
    while (s.executeStep())
        out.append(QString::fromStdString(s.getColumn(0).getString()));
    return out;
}

// Walks the registered list rather than the table's rows, which gives the order and drops
// identifiers it does not know.
QStringList appliedRegistered(SQLite::Database &db) {
    const QStringList applied = appliedIdentifiers(db);
    const QSet<QString> set(applied.begin(), applied.end());
    QStringList out;
    for (const auto &m : registered())
        if (set.contains(m.identifier))
            out.append(m.identifier);
    return out;
}

// A gap anywhere makes this false, even with later steps recorded; unknown identifiers in the
// table make no difference.
bool isComplete(SQLite::Database &db) {
    const QStringList applied = appliedIdentifiers(db);
    const QSet<QString> set(applied.begin(), applied.end());
    for (const auto &m : registered())
        if (!set.contains(m.identifier))
            return false;
    return true;
}

// A step that fails throws out of the loop. The steps before it stay committed and recorded, so
// the next call takes up at the one that failed. With nothing pending, only the tracking table is
// made sure of.
void migrate(SQLite::Database &db) {
    db.exec(trackingTableSql("CREATE TABLE IF NOT EXISTS \"", "\" (\"identifier\" TEXT NOT NULL PRIMARY KEY)"));
    const QStringList applied = appliedIdentifiers(db);
    const QSet<QString> set(applied.begin(), applied.end());
    for (const auto &m : registered())
        if (!set.contains(m.identifier))
            applyOne(db, m);
}

} // namespace velmora::LibraryMigrations
