/*
 * Builds the rows that a finished run leaves in the Library and writes them in one pass over an
 * open connection. The coroutine record() hands its arguments to Library::write, whose callback
 * runs the static record(); that one either continues an existing task or starts a new one, then
 * adds the output and the closing event. The small builder functions only fill in values, so
 * nothing is stored until insert, update or remove is called on their result.
 */
#include "library/texttaskhistory.h"

#include "core/measurementscodec.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QTimeZone>

namespace velmora {

EventTimeZone EventTimeZone::current(const QDateTime &at) {
    // The offset is taken at the given time, not at the moment of the call, so daylight saving
    // counts: in a zone like Europe/Berlin a January date gives 3600 and a July date 7200.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    return {QString::fromUtf8(QTimeZone::systemTimeZoneId()), zone.offsetFromUtc(at)};
}

LibraryTask newTask(const QUuid &id, const QString &tool, LibraryTask::Status status, const QDateTime &at) {
    LibraryTask task;
    task.id = id;
    task.tool = tool;
    task.status = status;
    task.createdAt = at;
    task.updatedAt = at;
    return task;
}

namespace {
// Leaves attemptId, text and filePath absent for the callers to fill in; an input keeps no
// attemptId, as it belongs to the task as a whole.
LibraryArtifact newArtifact(const QUuid &taskId, LibraryArtifact::Role role, LibraryArtifact::Kind kind,
                            std::optional<QString> language, const QDateTime &at) {
    LibraryArtifact artifact;
    artifact.id = QUuid::createUuid();
    artifact.taskId = taskId;
    artifact.role = role;
    artifact.kind = kind;
    artifact.language = std::move(language);
    artifact.createdAt = at;
    return artifact;
}
} // namespace

LibraryArtifact inputArtifact(const QUuid &taskId, LibraryArtifact::Kind kind, std::optional<QString> language,
                              const QDateTime &at) {
    return newArtifact(taskId, LibraryArtifact::Role::Input, kind, std::move(language), at);
}

LibraryArtifact outputTextArtifact(const QUuid &taskId, const QUuid &attemptId, std::optional<QString> language,
                                   std::optional<QString> text, const QDateTime &at) {
    LibraryArtifact output =
        newArtifact(taskId, LibraryArtifact::Role::Output, LibraryArtifact::Kind::Text, std::move(language), at);
    output.attemptId = attemptId;
    output.text = std::move(text);
    return output;
}

ActivityEvent attemptFinishedEvent(const QUuid &taskId, const QUuid &attemptId, const QString &tool, qint64 version,
                                   ActivityEvent::Outcome outcome, QString measurements, const QDateTime &at) {
    const EventTimeZone zone = EventTimeZone::current(at);
    ActivityEvent event;
    event.id = QUuid::createUuid();
    event.taskId = taskId;
    event.attemptId = attemptId;
    event.tool = tool;
    event.kind = ActivityEvent::Kind::AttemptFinished;
    event.version = version;
    event.occurredAt = at;
    event.timeZone = zone.identifier;
    event.utcOffsetSeconds = zone.utcOffsetSeconds;
    event.outcome = outcome;
    event.measurements = std::move(measurements);
    return event;
}

TextTaskHistory::TextTaskHistory(std::shared_ptr<Library> library, QString tool)
    : m_library(std::move(library)), m_tool(std::move(tool)) {}

QUuid TextTaskHistory::record(SQLite::Database &db, const QString &tool, const Run &run,
                              const std::optional<QUuid> &taskId) {
    // Read once, so that the task, its artifacts and the event of one run carry the same time.
    const QDateTime now = libraryNow();
    const LibraryTask::Status status = LibraryTask::statusAfter(run.outcome);

    std::optional<LibraryTask> reused;
    if (taskId) {
        // An id without a row, or a task whose content was deleted, falls through to a new task,
        // so the returned id can differ from the one passed in.
        reused = LibraryTask::fetch(db, *taskId);
        if (reused && reused->contentDeletedAt)
            reused.reset();
    }

    QUuid result;
    QUuid attemptId;
    bool keepsOutput = false;
    if (reused) {
        attemptId = QUuid::createUuid();
        result = *taskId;
        std::optional<LibraryArtifact> previous = LibraryArtifact::fetchOutputText(db, result);
        // Only a complete text replaces the entry's output: a re-run stopped, cut short or failed
        // is kept as an attempt, and the entry goes on showing the text it had, with its status.
        keepsOutput = previous && run.outcome != ActivityEvent::Outcome::Completed;
        // A task without an output text takes even a Partial run's status and text, since there is
        // nothing earlier to keep.
        if (!keepsOutput)
            reused->status = status;
        reused->updatedAt = now;
        reused->update(db);
        // The old output goes before the new one is inserted below, so the task doesn't end up
        // with both.
        if (previous && !keepsOutput)
            previous->remove(db);
    } else {
        result = QUuid::createUuid();
        // The first attempt shares its id with the task; later attempts get ids of their own.
        attemptId = result;
        newTask(result, tool, status, now).insert(db);
        LibraryArtifact input = inputArtifact(result, LibraryArtifact::Kind::Text, run.inputLanguage, now);
        input.text = run.input;
        input.insert(db);
    }

    if (!keepsOutput)
        outputTextArtifact(result, attemptId, run.outputLanguage, run.output, now).insert(db);
    // Written in either case: when the earlier output is kept, this event is the only new row for
    // the attempt.
    attemptFinishedEvent(result, attemptId, tool, run.measurementsVersion, run.outcome,
                         encodeMeasurements(run.measurements), now)
        .insert(db);
    return result;
}

QCoro::Task<QUuid> TextTaskHistory::record(Run run, std::optional<QUuid> taskId) const {
    // The coroutine works on its own copies from here on, and the callback captures no this, so
    // the write doesn't depend on this object outliving it.
    std::shared_ptr<Library> library = m_library;
    QString tool = m_tool;
    auto writing = library->write(
        [tool, run = std::move(run), taskId](SQLite::Database &db) { return record(db, tool, run, taskId); });
    const QUuid result = co_await std::move(writing);
    co_return result;
}

QCoro::Task<bool> TextTaskHistory::updateOutput(QUuid taskId, QString text) const {
    std::shared_ptr<Library> library = m_library;
    auto updating = library->updateOutput(taskId, std::move(text));
    const bool written = co_await std::move(updating);
    co_return written;
}

} // namespace velmora
