/*
 * Keeps each recording run's database record and its files under the Library root in step. A run
 * is opened as an active task whose audio artifact points at the staged samples; saving archives
 * those samples first, then closes the task in one write, and removes the staged files only once
 * that write has gone through. When a write is refused, small files beside the samples carry the
 * run's ending, or the wish to discard it, over to the recovery. The recovery takes every active
 * task of the tool as an unclosed run, so it has to finish before a new recording begins.
 */
#include "speech/recordinghistory.h"

#include "core/atomicfile.h"
#include "core/error.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/promise.h"
#include "core/runinbackground.h"
#include "core/uuid.h"
#include "library/librarylog.h"
#include "library/texttaskhistory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <SQLiteCpp/Statement.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

constexpr double kSampleRate = 16000.0;

// None when stat() fails for whatever reason, which callers can tell apart from an existing file
// of size 0.
std::optional<qint64> fileSize(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return qint64(info.st_size);
}

// rename() moves the file without copying it and replaces an existing target, but works only
// within one file system and never creates the target's folder.
void moveFile(const QString &from, const QString &to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw PosixError(errno);
}

// Tells a run that was no longer active from a write that really failed. Rethrowing is how the
// type inside an exception_ptr is examined; every RecordingHistoryError counts, whatever its kind.
bool isNotActive(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const RecordingHistoryError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

RecordingHistoryCore::RecordingHistoryCore(QString tool, std::shared_ptr<Library> library, RecordingEncoder encode)
    : m_tool(std::move(tool)), m_library(std::move(library)), m_encode(std::move(encode)) {}

// This exact string is stored as the audio artifact's filePath and is what saveTransaction()
// searches for. With another format, runs still active from an earlier launch would no longer
// match their artifact or their sample file.
QString RecordingHistoryCore::stagedRelativePath(const QUuid &taskId) {
    return QStringLiteral("Staging/") + uuidString(taskId) + QStringLiteral(".f32");
}

QString RecordingHistoryCore::stagedPath(const QUuid &taskId) const {
    return absolutePath(stagedRelativePath(taskId));
}

QString RecordingHistoryCore::absolutePath(const QString &relative) const {
    return m_library->root() + QLatin1Char('/') + relative;
}

// A discard that could not be written leaves this mark beside the staged file, so the next
// launch drops the run the user cancelled instead of closing it as interrupted.
QString RecordingHistoryCore::discardMarkerPath(const QUuid &taskId) const {
    return absolutePath(QStringLiteral("Staging/") + uuidString(taskId) + QStringLiteral(".discard"));
}

// Written by keepEnding() when a save's write is refused, read by the recovery, and removed once
// the run is closed or discarded.
QString RecordingHistoryCore::pendingSavePath(const QUuid &taskId) const {
    return absolutePath(QStringLiteral("Staging/") + uuidString(taskId) + QStringLiteral(".save"));
}

// An unset optional leaves no key at all, while an empty text is written as "". fromJson() can
// therefore give back the same difference.
QJsonObject RecordingEnding::toJson() const {
    QJsonObject object{{QStringLiteral("outcome"), ActivityEvent::toString(outcome)},
                       {QStringLiteral("version"), version},
                       {QStringLiteral("measurements"), measurements}};
    if (text)
        object.insert(QStringLiteral("text"), *text);
    if (language)
        object.insert(QStringLiteral("language"), *language);
    if (transcript)
        object.insert(QStringLiteral("transcript"), *transcript);
    return object;
}

std::optional<RecordingEnding> RecordingEnding::fromJson(const QJsonObject &object) {
    // The outcome is the one required key. Without a recognised one the whole ending is rejected,
    // and the recovery then closes the run as interrupted.
    const std::optional<ActivityEvent::Outcome> outcome =
        ActivityEvent::outcomeFromString(object.value(QStringLiteral("outcome")).toString());
    if (!outcome)
        return std::nullopt;
    RecordingEnding ending;
    ending.outcome = *outcome;
    // The type is tested first because toString() turns a missing key into an empty string, which
    // would set the optional. A null or a number leaves it unset too.
    if (object.value(QStringLiteral("text")).isString())
        ending.text = object.value(QStringLiteral("text")).toString();
    if (object.value(QStringLiteral("language")).isString())
        ending.language = object.value(QStringLiteral("language")).toString();
    if (object.value(QStringLiteral("transcript")).isString())
        ending.transcript = object.value(QStringLiteral("transcript")).toString();
    // Lenient, unlike the outcome: a missing version reads as 0 and missing measurements as an
    // empty object.
    ending.version = object.value(QStringLiteral("version")).toInteger();
    ending.measurements = object.value(QStringLiteral("measurements")).toObject();
    return ending;
}

void RecordingHistoryCore::keepEnding(const QUuid &taskId, const RecordingEnding &ending) const {
    // Whole or absent: an empty file would read as a run that ended without its transcript.
    AtomicFile::write(pendingSavePath(taskId), QJsonDocument(ending.toJson()).toJson(QJsonDocument::Compact));
}

// A file that is absent, unreadable or not valid JSON gives none in each case: bad bytes parse to
// a null document, whose object is empty and so holds no outcome.
std::optional<RecordingEnding> RecordingHistoryCore::readPendingSave(const QUuid &taskId) const {
    QFile file(pendingSavePath(taskId));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return RecordingEnding::fromJson(QJsonDocument::fromJson(file.readAll()).object());
}

RecordingHistoryCore::MeasurementsJson RecordingHistoryCore::measurementsOf(const QJsonObject &kept) {
    // The closure owns a copy of the kept object, so it can run later inside a database job, and
    // every call completes a new copy of it.
    return [kept](std::optional<double> archivedSeconds) {
        QJsonObject object = kept;
        // A length the caller measured wins over the archive's: with 4.0 kept and an archive of
        // 5.0 seconds, 4.0 is stored. With none kept, 5.0 is.
        if (archivedSeconds && !object.contains(QStringLiteral("audioSeconds")))
            object.insert(QStringLiteral("audioSeconds"), *archivedSeconds);
        return encodeMeasurements(object);
    };
}

// The operations call this before their try blocks, so an unavailable Library reaches the caller
// as an exception without being logged as a failed operation.
void RecordingHistoryCore::ensureReady() const {
    const Library::Status status = m_library->status();
    if (!status.isReady())
        throw Library::UnavailableError(status.reason().value_or(Library::UnavailableReason::Other));
}

// Only the log entry is skipped for a cancellation; callers that rethrow still pass it on.
void RecordingHistoryCore::logFailure(const char *operation, const std::exception_ptr &error) const {
    if (isCancellation(error))
        return;
    Log::library().error("%{public}s history %{public}s failed: %{public}s",
                         {m_tool, operation, Log::errorCode(error)});
}

QCoro::Task<> RecordingHistoryCore::begin(QUuid taskId, std::optional<QString> language, QDateTime startedAt) {
    ensureReady();
    const QString staged = stagedRelativePath(taskId);
    const QString tool = m_tool;
    try {
        // Task and audio artifact go into the same write, so an active run has its staged path on
        // record from the start. Everything is captured by value because the job may outlive the
        // statement that made it.
        auto job = [=](SQLite::Database &db) {
            newTask(taskId, tool, LibraryTask::Status::Active, startedAt).insert(db);
            LibraryArtifact audio = inputArtifact(taskId, LibraryArtifact::Kind::Audio, language, startedAt);
            audio.filePath = staged;
            audio.insert(db);
        };
        co_await m_library->write(std::move(job));
    } catch (...) {
        logFailure("begin", std::current_exception());
        throw;
    }
}

// Closes an active run inside the caller's write: settles the audio artifact, adds the input
// transcript and the output text, sets the final status and records the finished attempt. The file
// work must be done beforehand, since only its result is passed in.
void RecordingHistoryCore::saveTransaction(SQLite::Database &db, const QString &tool, const QUuid &taskId,
                                           ActivityEvent::Outcome outcome, const std::optional<QString> &text,
                                           const std::optional<QString> &language, qint64 version,
                                           const MeasurementsJson &measurements, std::optional<double> archivedSeconds,
                                           const std::optional<QString> &archivePath,
                                           const std::optional<QString> &transcript) {
    std::optional<LibraryTask> task = LibraryTask::fetch(db, taskId);
    // Keeps a run from being closed twice: a second save finds the status changed and throws
    // before a text or an event is added. A run discarded in the meantime ends here as well,
    // because its task is gone.
    if (!task || task->status != LibraryTask::Status::Active)
        throw RecordingHistoryError(RecordingHistoryError::Kind::NotActive);
    const QDateTime now = libraryNow();

    std::optional<LibraryArtifact> audio;
    {
        SQLite::Statement query(db, "SELECT * FROM artifact WHERE taskId = ? AND filePath = ? LIMIT 1");
        bind::uuid(query, 1, taskId);
        bind::text(query, 2, stagedRelativePath(taskId));
        audio = firstRow<LibraryArtifact>(query);
    }
    // The row must stop pointing into the staging, whose file save() and the recovery delete
    // afterwards. It moves to the archive, or goes away when there was nothing to archive.
    if (audio) {
        if (archivePath) {
            audio->filePath = archivePath;
            audio->update(db);
        } else {
            audio->remove(db);
        }
    }

    // Taken from the fetched artifact, so the language given at the start still counts when its
    // row was removed just above. With no language passed and "de" on the audio, both transcript
    // and output are stored as "de".
    const std::optional<QString> spoken = audio ? audio->language : std::nullopt;
    if (transcript && !transcript->isEmpty()) {
        LibraryArtifact source = inputArtifact(taskId, LibraryArtifact::Kind::Text, spoken, now);
        source.text = transcript;
        source.insert(db);
    }
    // An empty text adds no artifact, so such a run has a status and an event but no output.
    if (text && !text->isEmpty())
        outputTextArtifact(taskId, taskId, language ? language : spoken, text, now).insert(db);

    task->status = LibraryTask::statusAfter(outcome);
    task->updatedAt = now;
    task->update(db);

    // The task's own id serves as the id of its first attempt; rerun() creates a new one for each
    // later attempt. The measurements are encoded here because the archive's length is known only
    // by now.
    attemptFinishedEvent(taskId, taskId, tool, version, outcome, measurements(archivedSeconds), now).insert(db);
}

// Order matters: archive, write, then delete the staged files. Until the write succeeds, the run
// can still be recovered from what lies in the staging.
QCoro::Task<> RecordingHistoryCore::save(QUuid taskId, RecordingEnding ending) {
    ensureReady();
    const QString staged = stagedPath(taskId);
    const QString tool = m_tool;
    const MeasurementsJson measurements = measurementsOf(ending.measurements);
    try {
        // A conversion failure keeps the raw samples instead of failing the save: failing it
        // would leave the run to the next launch's recovery, which stores no transcript.
        const std::optional<Archive> archive = co_await archiveStagedAudio(taskId, true);
        const std::optional<double> seconds =
            archive ? std::optional<double>(double(archive->samples) / kSampleRate) : std::nullopt;
        const std::optional<QString> archivePath = archive ? std::optional<QString>(archive->path) : std::nullopt;
        std::exception_ptr writeError;
        try {
            auto job = [=](SQLite::Database &db) {
                saveTransaction(db, tool, taskId, ending.outcome, ending.text, ending.language, ending.version,
                                measurements, seconds, archivePath, ending.transcript);
            };
            co_await m_library->write(std::move(job));
        } catch (...) {
            writeError = std::current_exception();
        }
        // The samples go back to their staged path before anything else, because the recovery
        // looks for them there. The new archive has no row pointing at it, as the write was
        // refused.
        if (writeError) {
            if (archive)
                undoArchive(archive->path, staged);
            // The run stays active for the next launch's recovery; what it ended with waits
            // beside its samples, so the transcript is not lost with the write.
            if (!isNotActive(writeError)) {
                // A failure to keep the ending is only logged, so the caller still gets the write
                // error. For a run that is no longer active nothing is kept, since the recovery
                // visits active tasks alone and would never read it.
                try {
                    keepEnding(taskId, ending);
                } catch (...) {
                    logFailure("keep", std::current_exception());
                }
            }
            std::rethrow_exception(writeError);
        }
    } catch (...) {
        logFailure("save", std::current_exception());
        throw;
    }
    // Reached only after a successful write. If the raw samples were moved into the assets, the
    // staged file is already gone and remove() simply returns false.
    QFile::remove(staged);
    QFile::remove(pendingSavePath(taskId));
}

QCoro::Task<> RecordingHistoryCore::saveUnstaged(QUuid taskId, std::optional<QString> language, QDateTime startedAt,
                                                 RecordingEnding ending) {
    ensureReady();
    const QString tool = m_tool;
    const MeasurementsJson measurements = measurementsOf(ending.measurements);
    try {
        auto job = [=](SQLite::Database &db) {
            // Opened and closed in one write, so a refused try leaves no active record behind. A
            // record of it already there (opened before its samples had to leave the staging) is
            // closed as it is.
            if (!LibraryTask::fetch(db, taskId))
                newTask(taskId, tool, LibraryTask::Status::Active, startedAt).insert(db);
            // A task inserted just above has no audio artifact to take a language from, so the
            // argument stands in when the ending names none. An existing task that is not active
            // makes this throw, as in save().
            saveTransaction(db, tool, taskId, ending.outcome, ending.text, ending.language ? ending.language : language,
                            ending.version, measurements, std::nullopt, std::nullopt, ending.transcript);
        };
        co_await m_library->write(std::move(job));
    } catch (...) {
        logFailure("save", std::current_exception());
        throw;
    }
}

QCoro::Task<bool> RecordingHistoryCore::adopt(QUuid taskId, std::optional<QString> language, QDateTime startedAt) {
    ensureReady();
    const QString staged = stagedRelativePath(taskId);
    const QString tool = m_tool;
    try {
        auto job = [=](SQLite::Database &db) {
            // An existing record is left as it is, including its start time and language, so
            // calling this again is harmless. False means the run was already closed and no save
            // should follow.
            if (std::optional<LibraryTask> task = LibraryTask::fetch(db, taskId))
                return task->status == LibraryTask::Status::Active;
            newTask(taskId, tool, LibraryTask::Status::Active, startedAt).insert(db);
            LibraryArtifact audio = inputArtifact(taskId, LibraryArtifact::Kind::Audio, language, startedAt);
            audio.filePath = staged;
            audio.insert(db);
            return true;
        };
        co_return co_await m_library->write(std::move(job));
    } catch (...) {
        logFailure("begin", std::current_exception());
        throw;
    }
}

// Deletes the task whatever its status. No matching row is not an error, so a discard can be
// repeated.
void RecordingHistoryCore::discardTransaction(SQLite::Database &db, const QUuid &taskId) {
    SQLite::Statement statement(db, "DELETE FROM task WHERE id = ?");
    bind::uuid(statement, 1, taskId);
    statement.exec();
}

QCoro::Task<> RecordingHistoryCore::discard(QUuid taskId) {
    ensureReady();
    try {
        auto job = [taskId](SQLite::Database &db) { discardTransaction(db, taskId); };
        co_await m_library->write(std::move(job));
    } catch (...) {
        logFailure("discard", std::current_exception());
        // Only the existence of the marker counts, so it stays empty. The database error is what
        // the caller gets, whether or not the marker could be made.
        QFile marker(discardMarkerPath(taskId));
        if (marker.open(QIODevice::WriteOnly))
            marker.close();
        throw;
    }
    // The samples go only after the task is deleted; otherwise a refused delete would leave an
    // active task without its recording. The marker may remain from an earlier try that failed.
    QFile::remove(stagedPath(taskId));
    QFile::remove(discardMarkerPath(taskId));
    QFile::remove(pendingSavePath(taskId));
}

QCoro::Task<bool> RecordingHistoryCore::rerun(QUuid taskId, ActivityEvent::Outcome outcome, QString text,
                                              std::optional<QString> language, qint64 version,
                                              MeasurementsJson measurements) {
    ensureReady();
    const QString tool = m_tool;
    try {
        auto job = [=](SQLite::Database &db) {
            std::optional<LibraryTask> task = LibraryTask::fetch(db, taskId);
            // Refused before anything is changed. An active task is left out because its first
            // save is still to come and would find the status already changed.
            if (!task || task->contentDeletedAt || task->status == LibraryTask::Status::Active)
                return false;
            const QDateTime now = libraryNow();
            const QUuid attempt = QUuid::createUuid();
            // Only a complete text replaces the run's output: one stopped, cut short or failed
            // is kept as an attempt, and the entry goes on showing the last whole text.
            if (outcome == ActivityEvent::Outcome::Completed) {
                // The old output is removed before the new one is inserted, so the entry keeps a
                // single output text.
                if (std::optional<LibraryArtifact> previous = LibraryArtifact::fetchOutputText(db, taskId))
                    previous->remove(db);
                outputTextArtifact(taskId, attempt, language, text, now).insert(db);
                // Inside the completed branch on purpose: a failed run becomes completed by a good
                // re-run, while a failed re-run leaves a completed entry as it was.
                task->status = LibraryTask::statusAfter(outcome);
            }
            task->updatedAt = now;
            task->update(db);

            // Recorded for every outcome. No audio is archived in a re-run, so the measurements
            // get no archive length.
            attemptFinishedEvent(taskId, attempt, tool, version, outcome, measurements(std::nullopt), now).insert(db);
            return true;
        };
        co_return co_await m_library->write(std::move(job));
    } catch (...) {
        logFailure("rerun", std::current_exception());
        throw;
    }
}

QCoro::Task<bool> RecordingHistoryCore::edit(QUuid taskId, QString text) {
    ensureReady();
    try {
        auto job = [taskId, text](SQLite::Database &db) { return Library::updateOutput(db, taskId, text); };
        co_return co_await m_library->write(std::move(job));
    } catch (...) {
        logFailure("edit", std::current_exception());
        throw;
    }
}

QCoro::Task<std::optional<RecordingHistoryCore::Archive>>
RecordingHistoryCore::archiveStagedAudio(QUuid taskId, bool keepRawOnFailure) {
    const QString staged = stagedPath(taskId);
    const std::optional<qint64> size = fileSize(staged);
    // A sample takes 4 bytes, so 3 bytes or fewer hold none, while 4 bytes are archived as one
    // sample. A missing file also counts as nothing to archive.
    if (!size || *size <= 3)
        co_return std::nullopt;

    // A new name on each call, so archiving the same run again after a refused write cannot
    // collide with a file from the earlier try.
    const QString name = QStringLiteral("Assets/") + uuidString(taskId) + QLatin1Char('/') + newUuidString();
    const QString destination = absolutePath(name + QStringLiteral(".m4a"));
    std::exception_ptr conversionError;
    // Made first and awaited as a local (the coroutine rule in core/promise.h).
    RecordingEncoder encode = m_encode;
    // The blocking conversion runs on a background thread. The job holds its own copies of the
    // encoder and both paths, so it does not depend on this object.
    Promise<qint64> converting =
        runInBackground([encode, staged, destination] { return encode(staged, destination); }, QThread::LowPriority);
    try {
        const qint64 samples = co_await converting;
        co_return Archive{name + QStringLiteral(".m4a"), samples};
    } catch (...) {
        conversionError = std::current_exception();
    }
    // Without the flag the staged file stays where it is and the caller gets the conversion error.
    if (!keepRawOnFailure)
        std::rethrow_exception(conversionError);

    // Logged here because the caller receives an ordinary archive and cannot see that the
    // conversion failed.
    Log::library().error("Recording audio conversion failed: %{public}s", {Log::errorCode(conversionError)});
    const QString raw = absolutePath(name + QStringLiteral(".f32"));
    Paths::ensureFolder(QFileInfo(raw).absolutePath());
    // From here on the staged file no longer exists, so a refused write has to bring it back
    // through undoArchive(). If the move itself fails, the exception leaves the samples in the
    // staging.
    moveFile(staged, raw);
    // Integer division drops an incomplete last sample: 10 bytes count as 2 samples, 64000 bytes
    // as 16000, which is one second.
    co_return Archive{name + QStringLiteral(".f32"), *size / 4};
}

// The suffix tells the two cases apart. A ".f32" file is the only copy of the samples and is moved
// back; for an ".m4a" the staged source is still there, so deleting the archive is enough. Results
// are ignored because callers are already reporting another error.
void RecordingHistoryCore::undoArchive(const QString &path, const QString &stagedPath) const {
    const QString file = absolutePath(path);
    if (path.endsWith(QStringLiteral(".f32")))
        ::rename(QFile::encodeName(file).constData(), QFile::encodeName(stagedPath).constData());
    else
        QFile::remove(file);
}

QCoro::Task<> RecordingHistoryCore::recoverStagedRecordings(qint64 version, MeasurementsJson freshMeasurements) {
    ensureReady();
    const QString tool = m_tool;
    QList<QUuid> ids;
    try {
        // The ids are collected first, so the loop can convert and write without a query left
        // open. Filtering by tool keeps one tool's recovery from closing the other's runs.
        auto job = [tool](SQLite::Database &db) {
            QList<QUuid> found;
            SQLite::Statement query(db, "SELECT id FROM task WHERE tool = ? AND status = ?");
            bind::text(query, 1, tool);
            bind::text(query, 2, LibraryTask::toString(LibraryTask::Status::Active));
            while (query.executeStep())
                found.append(column::uuid(query, "id"));
            return found;
        };
        ids = co_await m_library->read(std::move(job));
    } catch (...) {
        // Without the list nothing can be recovered, so this error is thrown. A failure in a
        // single run below is only logged, and the remaining runs are still handled.
        logFailure("recover", std::current_exception());
        throw;
    }

    for (const QUuid &id : ids) {
        const QString staged = stagedPath(id);

        // Checked before a kept ending is read, so a run with both files is dropped and not saved.
        if (QFileInfo::exists(discardMarkerPath(id))) {
            // The user cancelled this run but its discard could not be written then.
            try {
                auto job = [id](SQLite::Database &db) { discardTransaction(db, id); };
                co_await m_library->write(std::move(job));
            } catch (...) {
                logFailure("discard", std::current_exception());
                // Marker and samples stay in place, so the next recovery tries the discard again.
                continue;
            }
            QFile::remove(staged);
            QFile::remove(discardMarkerPath(id));
            QFile::remove(pendingSavePath(id));
            continue;
        }

        // A run whose save the database refused is recorded as it ended; any other as
        // interrupted, without text.
        const std::optional<RecordingEnding> pending = readPendingSave(id);
        const ActivityEvent::Outcome outcome = pending ? pending->outcome : ActivityEvent::Outcome::Interrupted;
        const std::optional<QString> text = pending ? pending->text : std::nullopt;
        const std::optional<QString> language = pending ? pending->language : std::nullopt;
        // Version and measurements come from the same source: kept measurements are stored under
        // the version they were written with, which may differ from the current one.
        const qint64 runVersion = pending ? pending->version : version;
        const MeasurementsJson runMeasurements = pending ? measurementsOf(pending->measurements) : freshMeasurements;
        const std::optional<QString> transcript = pending ? pending->transcript : std::nullopt;

        std::exception_ptr failure;
        std::optional<Archive> archive;
        try {
            // A failed conversion alone does not end up in the handler, since the raw samples are
            // then archived. What does is a failure to make the folder or to move the file.
            archive = co_await archiveStagedAudio(id, true);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            const std::optional<double> seconds =
                archive ? std::optional<double>(double(archive->samples) / kSampleRate) : std::nullopt;
            const std::optional<QString> archivePath = archive ? std::optional<QString>(archive->path) : std::nullopt;
            try {
                auto job = [=](SQLite::Database &db) {
                    saveTransaction(db, tool, id, outcome, text, language, runVersion, runMeasurements, seconds,
                                    archivePath, transcript);
                };
                co_await m_library->write(std::move(job));
            } catch (...) {
                failure = std::current_exception();
            }
            // Puts the samples back for the next recovery, which archives them again under a new
            // name.
            if (failure && archive)
                undoArchive(archive->path, staged);
        }
        if (failure) {
            logFailure("save", failure);
            // The task stays active and its staged samples and kept ending remain, which is all
            // the next launch needs to try again.
            continue;
        }
        // Only now is the run closed in the database, so the staged samples and the kept ending
        // are no longer needed.
        QFile::remove(staged);
        QFile::remove(pendingSavePath(id));
    }
}

} // namespace velmora
