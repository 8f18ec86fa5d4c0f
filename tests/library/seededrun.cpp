/*
 * Builds the rows of a run from the set fields and inserts them through the records themselves.
 * The task goes first, then the input and, when set, the recording, the output and the event.
 * insert works within a write that is already open, while seedRun opens one and waits for it.
 */
#include "seededrun.h"

#include "support/testsupport.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace velmora::test {

QUuid SeededRun::insert(SQLite::Database &db) const {
    const QUuid id = QUuid::createUuid();
    LibraryTask{id, tool, status, at, at, deletedAt}.insert(db);
    LibraryArtifact in;
    in.id = QUuid::createUuid();
    in.taskId = id;
    in.text = input;
    in.createdAt = at;
    in.insert(db);
    if (audio) {
        // The copy keeps the input's task, role and time. It needs its own id, and its text
        // cleared because a row holds text or a path, not both.
        LibraryArtifact recording = in;
        recording.id = QUuid::createUuid();
        recording.kind = LibraryArtifact::Kind::Audio;
        recording.text.reset();
        recording.filePath = audio;
        recording.insert(db);
    }
    const QDateTime attemptAt = at.addMSecs(1);
    if (output) {
        LibraryArtifact out = in;
        out.id = QUuid::createUuid();
        out.role = LibraryArtifact::Role::Output;
        // The first attempt carries the task's own id, as in runs recorded by TextTaskHistory.
        out.attemptId = id;
        out.text = output;
        out.createdAt = attemptAt;
        out.insert(db);
    }
    if (outcome) {
        ActivityEvent event;
        event.id = QUuid::createUuid();
        event.taskId = id;
        event.attemptId = id;
        event.tool = tool;
        event.occurredAt = attemptAt;
        event.timeZone = QStringLiteral("UTC");
        event.outcome = outcome;
        event.measurements = measurements.value_or(QStringLiteral("{}"));
        event.insert(db);
    }
    return id;
}

QUuid seedRun(Library &library, const SeededRun &run) {
    return test::run(library.write([run](SQLite::Database &db) { return run.insert(db); }));
}

} // namespace velmora::test
