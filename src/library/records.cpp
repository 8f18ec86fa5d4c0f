/*
 * Turns the Library's records into table rows and back. On the way in, a record's bindFields puts
 * its values into statements that a RowTable has prepared as text, and small templates run the
 * insert, update, fetch or delete for any record type. On the way out, each fromRow reads its
 * columns by name through the column helpers, which throw LibraryDecodingError for a value that
 * does not fit instead of putting in a default. Dates and ids are stored as text in one fixed
 * form, and sorting and key lookups in SQL depend on that form. No function here opens a
 * transaction, so grouping several writes is up to the caller.
 */
#include "library/records.h"

#include "core/enumname.h"
#include "core/uuid.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QSet>

#include <algorithm>
#include <initializer_list>
#include <string>

namespace velmora {

namespace {

// A column holding one of an enumeration's raw strings; `what` names it in the decoding error.
template <typename E>
E enumColumn(const SQLite::Statement &row, const char *name, std::optional<E> (*fromString)(const QString &),
             const char *what) {
    // A NULL already throws in column::text. A string the enumeration does not know throws here,
    // with a message such as: unknown task status "abc".
    const QString raw = column::text(row, name);
    const std::optional<E> value = fromString(raw);
    if (!value)
        throw LibraryDecodingError(QStringLiteral("unknown %1 \"%2\"").arg(QLatin1String(what), raw));
    return *value;
}

// Reads count decimal digits starting at from: "037" goes through 0 and 3 to 37. ok is only ever
// cleared, never set, so one flag can gather the result of several calls. The caller must make
// sure that the range lies inside the text.
int digits(const QString &text, int from, int count, bool &ok) {
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9') {
            ok = false;
            return 0;
        }
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

// Whole milliseconds in UTC are just what the stored form can hold, so a time taken here compares
// equal after it is written and read back.
QDateTime libraryNow() {
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// The fields run from year to millisecond, zero-padded and in UTC, so for four-digit years
// comparing the texts is comparing the times. The ORDER BY clauses on date columns rely on this.
QString libraryDateString(const QDateTime &date) {
    const QDateTime utc = date.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    // A four-digit year gives 23 characters and the terminator; snprintf would cut anything too
    // long for the buffer.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year(), d.month(), d.day(), t.hour(),
                  t.minute(), t.second(), t.msec());
    return QString::fromLatin1(buffer);
}

QDateTime parseLibraryDate(const QString &text) {
    // Parsed by position: the stored form is fixed, and History lists read many of them.
    bool ok = text.size() == 23 && text.at(4) == u'-' && text.at(7) == u'-' && text.at(10) == u' ' &&
              text.at(13) == u':' && text.at(16) == u':' && text.at(19) == u'.';
    // The length test comes first in the condition above, so at() is never called past the end of
    // a short text.
    if (ok) {
        // The order in which the compiler evaluates these calls does not matter, since each can
        // only clear ok, and it is looked at after all of them.
        const QDate date(digits(text, 0, 4, ok), digits(text, 5, 2, ok), digits(text, 8, 2, ok));
        const QTime time(digits(text, 11, 2, ok), digits(text, 14, 2, ok), digits(text, 17, 2, ok),
                         digits(text, 20, 3, ok));
        // Digits alone are not enough: month 13 or hour 25 passes digits() and is turned down by
        // isValid().
        if (ok && date.isValid() && time.isValid())
            return QDateTime(date, time, Qt::UTC);
    }
    throw LibraryDecodingError(QStringLiteral("bad date \"%1\"").arg(text));
}

// ---------------------------------------------------------------------------------------------

namespace column {

namespace {
// An empty stored text reads as an empty (not null) string.
QString textOf(const SQLite::Column &c) {
    // SQLite hands out a null pointer for a value of length zero, and fromUtf8 would make a null
    // QString of it. Otherwise the length is passed along, so a NUL inside the text does not cut
    // it short.
    if (c.getBytes() == 0)
        return QStringLiteral("");
    return QString::fromUtf8(static_cast<const char *>(c.getBlob()), c.getBytes());
}

// A NULL column reads as none, any other through read.
template <typename Read>
auto unlessNull(const SQLite::Statement &row, const char *name, Read read) -> std::optional<decltype(read(row, name))> {
    // Only NULL becomes none. A value that is there but cannot be read still throws from read, so
    // damage is not taken for absence.
    if (row.getColumn(name).isNull())
        return std::nullopt;
    return read(row, name);
}
} // namespace

// For columns that must have a value: NULL throws, while an empty text is a valid result.
QString text(const SQLite::Statement &row, const char *name) {
    const SQLite::Column c = row.getColumn(name);
    if (c.isNull())
        throw LibraryDecodingError(QStringLiteral("missing %1").arg(QLatin1String(name)));
    return textOf(c);
}

std::optional<QString> optionalText(const SQLite::Statement &row, const char *name) {
    return unlessNull(row, name, text);
}

// A null QUuid from the parser may mean either bad text or the all-zero id itself. Comparing the
// raw text with that id's written form tells them apart, so only the bad text throws.
QUuid uuid(const SQLite::Statement &row, const char *name) {
    const QString raw = text(row, name);
    const QUuid id = parseUuid(raw);
    if (id.isNull() && raw != uuidString(QUuid()))
        throw LibraryDecodingError(QStringLiteral("bad id \"%1\"").arg(raw));
    return id;
}

std::optional<QUuid> optionalUuid(const SQLite::Statement &row, const char *name) {
    return unlessNull(row, name, uuid);
}

// Throws in two cases: for NULL in text(), and for a malformed date in parseLibraryDate.
QDateTime date(const SQLite::Statement &row, const char *name) {
    return parseLibraryDate(text(row, name));
}

std::optional<QDateTime> optionalDate(const SQLite::Statement &row, const char *name) {
    return unlessNull(row, name, date);
}

// The lambda gives enumColumn the two-parameter shape that unlessNull calls.
std::optional<ActivityEvent::Outcome> optionalOutcome(const SQLite::Statement &row, const char *name) {
    return unlessNull(row, name, [](const SQLite::Statement &r, const char *n) {
        return enumColumn(r, n, &ActivityEvent::outcomeFromString, "outcome");
    });
}

// SQLite reads NULL as the integer 0, so without this test a missing number would pass for a real
// zero.
qint64 integer(const SQLite::Statement &row, const char *name) {
    const SQLite::Column c = row.getColumn(name);
    if (c.isNull())
        throw LibraryDecodingError(QStringLiteral("missing %1").arg(QLatin1String(name)));
    return c.getInt64();
}

} // namespace column

namespace bind {

namespace {
// An absent value binds NULL, a present one through bindValue.
template <typename T, typename Bind>
void orNull(SQLite::Statement &statement, int index, const std::optional<T> &value, Bind bindValue) {
    // SQLiteCpp's bind with an index and no value binds NULL.
    if (value)
        bindValue(statement, index, *value);
    else
        statement.bind(index);
}
} // namespace

// Only an absent optional is stored as NULL; a null QString passed here becomes an empty text.
// SQLiteCpp copies the string while binding, so the temporary need not outlive the call.
void text(SQLite::Statement &statement, int index, const QString &value) {
    statement.bind(index, value.toStdString());
}

void optionalText(SQLite::Statement &statement, int index, const std::optional<QString> &value) {
    orNull(statement, index, value, text);
}

// Ids are compared as text in SQL, so writing and looking up must both go through uuidString.
void uuid(SQLite::Statement &statement, int index, const QUuid &value) {
    text(statement, index, uuidString(value));
}

void optionalUuid(SQLite::Statement &statement, int index, const std::optional<QUuid> &value) {
    orNull(statement, index, value, uuid);
}

// Converts to UTC through libraryDateString, so a date in another time zone is stored as the same
// moment.
void date(SQLite::Statement &statement, int index, const QDateTime &value) {
    text(statement, index, libraryDateString(value));
}

void optionalDate(SQLite::Statement &statement, int index, const std::optional<QDateTime> &value) {
    orNull(statement, index, value, date);
}

} // namespace bind

namespace {

// A table whose rows are written whole: the key column, then the others in the order a record's
// bindFields binds them.
struct RowTable {
    // For the table "note" with the key "id" and the fields text, createdAt and updatedAt, insert
    // becomes "INSERT INTO note (id, text, createdAt, updatedAt) VALUES (?,?,?,?)", update becomes
    // "UPDATE note SET text = ?, createdAt = ?, updatedAt = ? WHERE id = ?", and keyPlace is 4.
    // The names go into the SQL unquoted, so they must be plain identifiers.
    RowTable(const char *name, const char *key, std::initializer_list<const char *> fields)
        : keyPlace(int(fields.size()) + 1) {
        const std::string table(name);
        std::string columns(key);
        std::string places("?");
        std::string assignments;
        for (const char *field : fields) {
            columns.append(", ").append(field);
            places.append(",?");
            assignments.append(assignments.empty() ? "" : ", ").append(field).append(" = ?");
        }
        const std::string whereKey = std::string(" WHERE ") + key + " = ?";
        insert = "INSERT INTO " + table + " (" + columns + ") VALUES (" + places + ")";
        update = "UPDATE " + table + " SET " + assignments + whereKey;
        select = "SELECT * FROM " + table + whereKey;
        remove = "DELETE FROM " + table + whereKey;
    }

    // The key is parameter 1 and the fields follow from 2.
    std::string insert;
    std::string update; // the fields first, the key last, at keyPlace
    std::string select;
    std::string remove;
    int keyPlace;
};

// The two overloads let the row templates below take either kind of key, a UUID or a draft's tool.
void bindKey(SQLite::Statement &statement, int index, const QUuid &key) {
    bind::uuid(statement, index, key);
}
void bindKey(SQLite::Statement &statement, int index, const QString &key) {
    bind::text(statement, index, key);
}

// Returns a reference into the record, so it is valid only as long as the record is.
template <typename Record>
const QUuid &keyOf(const Record &record) {
    return record.id;
}
// Overload resolution prefers this plain function to the template, so drafts are keyed by their
// tool.
const QString &keyOf(const LibraryDraft &draft) {
    return draft.tool;
}

// i is the parameter number of the first field: 2 in an insert, after the key, and 1 in an update.
// The sequence must match the column list of kEvents exactly. Most of these columns hold text, so
// two swapped lines would store values in the wrong columns without an error from SQLite.
void bindFields(SQLite::Statement &s, int i, const ActivityEvent &e) {
    bind::uuid(s, i++, e.taskId);
    bind::optionalUuid(s, i++, e.attemptId);
    bind::text(s, i++, e.tool);
    bind::text(s, i++, ActivityEvent::toString(e.kind));
    // The cast selects SQLiteCpp's 64-bit overload by its exact type.
    s.bind(i++, int64_t(e.version));
    bind::date(s, i++, e.occurredAt);
    bind::text(s, i++, e.timeZone);
    s.bind(i++, int64_t(e.utcOffsetSeconds));
    // The explicit optional gives both arms of the conditional one type; an event without an
    // outcome stores NULL.
    bind::optionalText(s, i++, e.outcome ? std::optional<QString>(ActivityEvent::toString(*e.outcome)) : std::nullopt);
    bind::optionalText(s, i, e.measurements);
}

// Follows the column list of kTasks.
void bindFields(SQLite::Statement &s, int i, const LibraryTask &t) {
    bind::text(s, i++, t.tool);
    bind::text(s, i++, LibraryTask::toString(t.status));
    bind::date(s, i++, t.createdAt);
    bind::date(s, i++, t.updatedAt);
    bind::optionalDate(s, i, t.contentDeletedAt);
}

// Follows the column list of kArtifacts. The table's CHECK wants exactly one of text and filePath,
// so a record with both or neither makes the statement throw when it runs.
void bindFields(SQLite::Statement &s, int i, const LibraryArtifact &a) {
    bind::uuid(s, i++, a.taskId);
    bind::optionalUuid(s, i++, a.attemptId);
    bind::text(s, i++, LibraryArtifact::toString(a.role));
    bind::text(s, i++, LibraryArtifact::toString(a.kind));
    bind::optionalText(s, i++, a.language);
    bind::optionalText(s, i++, a.text);
    bind::optionalText(s, i++, a.filePath);
    bind::date(s, i, a.createdAt);
}

// Follows the column list of kNotes. createdAt is written on updates too, so a note saved again
// must carry its original value.
void bindFields(SQLite::Statement &s, int i, const LibraryNote &n) {
    bind::text(s, i++, n.text);
    bind::date(s, i++, n.createdAt);
    bind::date(s, i, n.updatedAt);
}

// Follows the column list of kDrafts. The tool is not bound here, because it is the key.
void bindFields(SQLite::Statement &s, int i, const LibraryDraft &d) {
    s.bind(i++, int64_t(d.version));
    bind::text(s, i++, d.content);
    bind::date(s, i, d.updatedAt);
}

// A new column has to be added here, in bindFields at the same position, and in fromRow; the
// placeholders and keyPlace follow from the list.
const RowTable kEvents("activityEvent", "id",
                       {"taskId", "attemptId", "tool", "kind", "version", "occurredAt", "timeZone", "utcOffsetSeconds",
                        "outcome", "measurements"});
// contentDeletedAt exists only from migration v5 on, so writing tasks needs a database migrated at
// least that far.
const RowTable kTasks("task", "id", {"tool", "status", "createdAt", "updatedAt", "contentDeletedAt"});
const RowTable kArtifacts("artifact", "id",
                          {"taskId", "attemptId", "role", "kind", "language", "text", "filePath", "createdAt"});
const RowTable kNotes("note", "id", {"text", "createdAt", "updatedAt"});
// The only one of these tables whose key is not "id".
const RowTable kDrafts("draft", "tool", {"version", "content", "updatedAt"});

// A key that is already taken breaks the primary key and throws SQLite::Exception; upsertRow is
// the way to write over a row.
template <typename Record>
void insertRow(SQLite::Database &db, const RowTable &table, const Record &record) {
    SQLite::Statement s(db, table.insert);
    bindKey(s, 1, keyOf(record));
    bindFields(s, 2, record);
    s.exec();
}

// True when a row had the record's key.
template <typename Record>
bool updateRow(SQLite::Database &db, const RowTable &table, const Record &record) {
    // Here the fields start at 1 and the key comes last, the reverse of an insert, because WHERE
    // follows SET in the statement.
    SQLite::Statement s(db, table.update);
    bindFields(s, 1, record);
    bindKey(s, table.keyPlace, keyOf(record));
    // SQLite counts a matched row as changed even when the new values equal the old, so false
    // really means that no row has the key. upsertRow depends on this.
    return s.exec() > 0;
}

// The update keeps an existing row in place, so the update triggers run and a note keeps its entry
// in the search index. INSERT OR REPLACE would delete the old row first, and by default SQLite
// fires no delete triggers for that.
template <typename Record>
void upsertRow(SQLite::Database &db, const RowTable &table, const Record &record) {
    if (!updateRow(db, table, record))
        insertRow(db, table, record);
}

template <typename Record, typename Key>
std::optional<Record> fetchRow(SQLite::Database &db, const RowTable &table, const Key &key) {
    SQLite::Statement s(db, table.select);
    bindKey(s, 1, key);
    return firstRow<Record>(s);
}

// True when a row was deleted.
template <typename Key>
bool deleteRow(SQLite::Database &db, const RowTable &table, const Key &key) {
    // The count leaves out rows removed by triggers or cascades, so it speaks only of the row with
    // this key.
    SQLite::Statement s(db, table.remove);
    bindKey(s, 1, key);
    return s.exec() > 0;
}

// The rows of a task in the table, oldest first by the column.
template <typename Record>
QList<Record> fetchOfTask(SQLite::Database &db, const char *table, const char *order, const QUuid &taskId) {
    // Table and column names cannot be bound as parameters, so they are joined into the SQL; the
    // callers pass literals. The task's id is bound. Rows with equal dates come in no fixed order.
    SQLite::Statement s(db, std::string("SELECT * FROM ") + table + " WHERE taskId = ? ORDER BY " + order);
    bind::uuid(s, 1, taskId);
    return allRows<Record>(s);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// ActivityEvent

QString ActivityEvent::toString(Kind kind) {
    // The strings of these toString functions are stored, and SQL elsewhere compares with them
    // literally: 'attemptFinished' in v1's unique index, 'output' and 'text' in fetchOutputText.
    // Changing one would leave existing rows unreadable or those conditions without a match.
    return enumName(kind);
}
// None for an unknown string, which enumColumn turns into a decoding error.
std::optional<ActivityEvent::Kind> ActivityEvent::kindFromString(const QString &raw) {
    return enumFromName<Kind>(raw);
}
QString ActivityEvent::toString(Outcome outcome) {
    return enumName(outcome);
}
std::optional<ActivityEvent::Outcome> ActivityEvent::outcomeFromString(const QString &raw) {
    return enumFromName<Outcome>(raw);
}

// Columns are found by name, so their order in the table does not matter, but the query must
// select all of them. The first value that cannot be read throws, and no half-filled event is
// returned.
ActivityEvent ActivityEvent::fromRow(const SQLite::Statement &row) {
    ActivityEvent e;
    e.id = column::uuid(row, "id");
    e.taskId = column::uuid(row, "taskId");
    e.attemptId = column::optionalUuid(row, "attemptId");
    e.tool = column::text(row, "tool");
    e.kind = enumColumn(row, "kind", &kindFromString, "event kind");
    e.version = column::integer(row, "version");
    e.occurredAt = column::date(row, "occurredAt");
    e.timeZone = column::text(row, "timeZone");
    e.utcOffsetSeconds = column::integer(row, "utcOffsetSeconds");
    e.outcome = column::optionalOutcome(row, "outcome");
    e.measurements = column::optionalText(row, "measurements");
    return e;
}

void ActivityEvent::insert(SQLite::Database &db) const {
    insertRow(db, kEvents, *this);
}

// In order of occurredAt, the time of the event, whatever the order of insertion.
QList<ActivityEvent> ActivityEvent::fetchAll(SQLite::Database &db, const QUuid &taskId) {
    return fetchOfTask<ActivityEvent>(db, "activityEvent", "occurredAt", taskId);
}

// ---------------------------------------------------------------------------------------------
// LibraryTask

QString LibraryTask::toString(Status status) {
    return enumName(status);
}
std::optional<LibraryTask::Status> LibraryTask::statusFromString(const QString &raw) {
    return enumFromName<Status>(raw);
}

// An interrupted attempt counts as failed, as a task has no separate status for it here. The
// switch has no default, so compilers can warn when an outcome is added and not handled; the
// return after it covers a value outside the enumeration.
LibraryTask::Status LibraryTask::statusAfter(ActivityEvent::Outcome outcome) {
    switch (outcome) {
    case ActivityEvent::Outcome::Completed: return Status::Completed;
    case ActivityEvent::Outcome::Partial: return Status::Partial;
    case ActivityEvent::Outcome::Failed:
    case ActivityEvent::Outcome::Interrupted: return Status::Failed;
    }
    return Status::Failed;
}

// contentDeletedAt is none for tasks that never had it set, including those older than the column.
LibraryTask LibraryTask::fromRow(const SQLite::Statement &row) {
    LibraryTask t;
    t.id = column::uuid(row, "id");
    t.tool = column::text(row, "tool");
    t.status = enumColumn(row, "status", &statusFromString, "task status");
    t.createdAt = column::date(row, "createdAt");
    t.updatedAt = column::date(row, "updatedAt");
    t.contentDeletedAt = column::optionalDate(row, "contentDeletedAt");
    return t;
}

std::optional<LibraryTask> LibraryTask::fetch(SQLite::Database &db, const QUuid &id) {
    return fetchRow<LibraryTask>(db, kTasks, id);
}

void LibraryTask::insert(SQLite::Database &db) const {
    insertRow(db, kTasks, *this);
}

// Writes all fields, not only changed ones. If no row has the id, nothing is written and the
// caller is not told.
void LibraryTask::update(SQLite::Database &db) const {
    updateRow(db, kTasks, *this);
}

// ---------------------------------------------------------------------------------------------
// LibraryArtifact

QString LibraryArtifact::toString(Role role) {
    return enumName(role);
}
std::optional<LibraryArtifact::Role> LibraryArtifact::roleFromString(const QString &raw) {
    return enumFromName<Role>(raw);
}
QString LibraryArtifact::toString(Kind kind) {
    return enumName(kind);
}
std::optional<LibraryArtifact::Kind> LibraryArtifact::kindFromString(const QString &raw) {
    return enumFromName<Kind>(raw);
}

// Given the table's CHECK, one of text and filePath is set and the other is none; an empty text
// still counts as set.
LibraryArtifact LibraryArtifact::fromRow(const SQLite::Statement &row) {
    LibraryArtifact a;
    a.id = column::uuid(row, "id");
    a.taskId = column::uuid(row, "taskId");
    a.attemptId = column::optionalUuid(row, "attemptId");
    a.role = enumColumn(row, "role", &roleFromString, "artifact role");
    a.kind = enumColumn(row, "kind", &kindFromString, "artifact kind");
    a.language = column::optionalText(row, "language");
    a.text = column::optionalText(row, "text");
    a.filePath = column::optionalText(row, "filePath");
    a.createdAt = column::date(row, "createdAt");
    return a;
}

// The conditions repeat the stored strings of the role and the kind. There is no ORDER BY, so if
// several rows match, SQLite decides which one is returned.
std::optional<LibraryArtifact> LibraryArtifact::fetchOutputText(SQLite::Database &db, const QUuid &taskId) {
    SQLite::Statement s(db, "SELECT * FROM artifact WHERE taskId = ? AND role = 'output' AND kind = 'text' LIMIT 1");
    bind::uuid(s, 1, taskId);
    return firstRow<LibraryArtifact>(s);
}

QList<LibraryArtifact> LibraryArtifact::fetchAll(SQLite::Database &db, const QUuid &taskId) {
    return fetchOfTask<LibraryArtifact>(db, "artifact", "createdAt", taskId);
}

void LibraryArtifact::insert(SQLite::Database &db) const {
    insertRow(db, kArtifacts, *this);
}

// The statement sets text every time, but the search trigger compares old and new, so an unchanged
// text is not indexed again.
void LibraryArtifact::update(SQLite::Database &db) const {
    updateRow(db, kArtifacts, *this);
}

// Deleting the row also takes its text out of the search index, through the delete trigger.
void LibraryArtifact::remove(SQLite::Database &db) const {
    deleteRow(db, kArtifacts, id);
}

// ---------------------------------------------------------------------------------------------
// LibraryNote

LibraryNote LibraryNote::fromRow(const SQLite::Statement &row) {
    LibraryNote n;
    n.id = column::uuid(row, "id");
    n.text = column::text(row, "text");
    n.createdAt = column::date(row, "createdAt");
    n.updatedAt = column::date(row, "updatedAt");
    return n;
}

// The id settles ties between equal dates, which keeps the order the same from one call to the
// next. fetchReadable sorts by the same rule.
QList<LibraryNote> LibraryNote::fetchOrdered(SQLite::Database &db) {
    SQLite::Statement s(db, "SELECT * FROM note ORDER BY updatedAt DESC, id ASC");
    return allRows<LibraryNote>(s);
}

// Saves what it can from a damaged table. NOT INDEXED with rowid order reads the table itself,
// without its indexes. If SQLite stops with an error, the second pass comes from the other end:
// with six rows and damage at the fourth, the first pass yields 1, 2 and 3, and the second 6 and 5
// before it fails too. If both passes fail, the notes gathered so far are still returned.
QList<LibraryNote> LibraryNote::fetchReadable(SQLite::Database &db) {
    QList<LibraryNote> out;
    QSet<QUuid> seen;
    // From the last row back only when the damage stopped the first way.
    for (const char *sql :
         {"SELECT * FROM note NOT INDEXED ORDER BY rowid", "SELECT * FROM note NOT INDEXED ORDER BY rowid DESC"}) {
        try {
            SQLite::Statement s(db, sql);
            while (s.executeStep()) {
                try {
                    LibraryNote note = fromRow(s);
                    // A note already collected means the backward pass has met what the forward
                    // one read, so this leaves the row loop.
                    if (seen.contains(note.id))
                        break;
                    seen.insert(note.id);
                    out.append(std::move(note));
                } catch (const LibraryDecodingError &) {
                    // A row the damage garbled.
                }
            }
            // Reached when the rows ran out or met known ones, so the other direction has nothing
            // to add.
            break;
        } catch (const SQLite::Exception &) {
            // The damage: what comes after it is read from the other end.
        }
    }
    // The rows were gathered in rowid order and from two ends, so the order of fetchOrdered is
    // restored here. The ids are compared as their text forms, as SQLite compares the column.
    std::sort(out.begin(), out.end(), [](const LibraryNote &a, const LibraryNote &b) {
        if (a.updatedAt != b.updatedAt)
            return a.updatedAt > b.updatedAt;
        return uuidString(a.id) < uuidString(b.id);
    });
    return out;
}

// Saving a note whose id exists overwrites it, and the triggers on note bring the search index
// into line in both cases.
void LibraryNote::upsert(SQLite::Database &db) const {
    upsertRow(db, kNotes, *this);
}

// False when there was no such note.
bool LibraryNote::remove(SQLite::Database &db, const QUuid &id) {
    return deleteRow(db, kNotes, id);
}

// ---------------------------------------------------------------------------------------------
// LibraryDraft

LibraryDraft LibraryDraft::fromRow(const SQLite::Statement &row) {
    // version is handed on as stored, and the content is not interpreted here.
    LibraryDraft d;
    d.tool = column::text(row, "tool");
    d.version = column::integer(row, "version");
    d.content = column::text(row, "content");
    d.updatedAt = column::date(row, "updatedAt");
    return d;
}

std::optional<LibraryDraft> LibraryDraft::fetch(SQLite::Database &db, const QString &tool) {
    return fetchRow<LibraryDraft>(db, kDrafts, tool);
}

// Replaces the tool's earlier draft, if there is one, since the tool is the key.
void LibraryDraft::save(SQLite::Database &db) const {
    upsertRow(db, kDrafts, *this);
}

// Removing a draft that does not exist does nothing, and the result is not reported.
void LibraryDraft::remove(SQLite::Database &db, const QString &tool) {
    deleteRow(db, kDrafts, tool);
}

} // namespace velmora
