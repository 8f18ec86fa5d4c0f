/*
 * Keeps recordings that start before their store exists, each as a samples file and a JSON note
 * with the same base name, in one folder per launch. begin writes the note, save adds the ending
 * and waits on m_store, and resolve ends that wait: handOver then moves the samples into the
 * store's staging and opens the record, which finish closes. A run that could not be handed over
 * stays on disk, where recover finds it by its note in a later launch. m_runs holds the runs begun
 * but neither saved, discarded nor handed over.
 */
#include "speech/pendingrecordinghistory.h"

#include "core/atomicfile.h"
#include "core/error.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/runinbackground.h"
#include "core/uuid.h"
#include "library/library.h"
#include "speech/speechlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cerrno>
#include <cstdio>

namespace velmora {

namespace {

const QString kNote = QStringLiteral(".json");
const QString kSamples = QStringLiteral(".f32");

// Why a run begun before the hand-off was not saved, for the log.
QString lossCause(const std::exception_ptr &error) {
    if (isCancellation(error))
        return QStringLiteral("the program went before its Library");
    try {
        std::rethrow_exception(error);
    } catch (const Library::UnavailableError &e) {
        return QStringLiteral("the Library is unavailable (") + e.message() + QLatin1Char(')');
    } catch (...) {
        return Log::errorCode(error);
    }
}

// Moves a sample file into the Library's staging; the same file system, so never a copy.
void moveSamples(const QString &from, const QString &to) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw PosixError(errno);
}

struct Note {
    QString tool;
    std::optional<QString> language;
    QDateTime startedAt;
    std::optional<RecordingEnding> ending;
};

// None for a file that cannot be opened, does not hold a JSON object or names no tool; recover
// then leaves the run where it is.
std::optional<Note> readNote(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    if (!object.value(QStringLiteral("tool")).isString())
        return std::nullopt;
    Note note;
    note.tool = object.value(QStringLiteral("tool")).toString();
    if (object.value(QStringLiteral("language")).isString())
        note.language = object.value(QStringLiteral("language")).toString();
    note.startedAt = QDateTime::fromMSecsSinceEpoch(object.value(QStringLiteral("startedAt")).toInteger(), Qt::UTC);
    if (object.value(QStringLiteral("ending")).isObject())
        note.ending = RecordingEnding::fromJson(object.value(QStringLiteral("ending")).toObject());
    return note;
}

} // namespace

// m_folder is declared before m_tool and so is initialised first, while tool still has its text.
// Swapping the two members would build the folder from a moved-from string.
PendingRecordingHistory::PendingRecordingHistory(QString libraryRoot, QString tool)
    : m_folder(toolFolder(libraryRoot, tool) + QLatin1Char('/') + newUuidString()), m_tool(std::move(tool)) {}

QString PendingRecordingHistory::toolFolder(const QString &libraryRoot, const QString &tool) {
    return libraryRoot + QStringLiteral("/Pending/") + tool;
}

// A null store also ends the wait: the saves then fail with UnavailableError and leave their files
// for a later launch.
void PendingRecordingHistory::resolve(std::shared_ptr<RecordingHistoryWriter> store) {
    m_store.resolve(std::move(store));
}

QString PendingRecordingHistory::stagedURL(const QUuid &taskId) const {
    return m_folder + QLatin1Char('/') + uuidString(taskId) + kSamples;
}

QString PendingRecordingHistory::notePath(const QUuid &taskId) const {
    return m_folder + QLatin1Char('/') + uuidString(taskId) + kNote;
}

// The file is replaced whole: begin writes it without an ending, save writes it again with one, so
// both calls must pass the run's start and language.
void PendingRecordingHistory::writeNote(const QUuid &taskId, const Run &run,
                                        const std::optional<RecordingEnding> &ending) const {
    QJsonObject object{{QStringLiteral("tool"), m_tool},
                       {QStringLiteral("startedAt"), run.startedAt.toMSecsSinceEpoch()}};
    if (run.language)
        object.insert(QStringLiteral("language"), *run.language);
    if (ending)
        object.insert(QStringLiteral("ending"), ending->toJson());
    Paths::ensureFolder(m_folder, Paths::FolderAccess::OwnerOnly);
    AtomicFile::write(notePath(taskId), QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QCoro::Task<> PendingRecordingHistory::begin(QUuid taskId, std::optional<QString> language, QDateTime startedAt) {
    const Run run{std::move(language), std::move(startedAt)};
    try {
        writeNote(taskId, run, std::nullopt);
    } catch (...) {
        Log::speech().error("Recording begun before the Library opened has no note: %{public}s",
                            {Log::errorCode(std::current_exception())});
        throw;
    }
    // Listed only once its note is on disk, so keepLeftRuns never meets a run whose note failed
    // here.
    m_runs.insert(taskId, run);
    co_return;
}

QCoro::Task<> PendingRecordingHistory::discard(QUuid taskId) {
    m_runs.remove(taskId);
    QFile::remove(stagedURL(taskId));
    QFile::remove(notePath(taskId));
    co_return;
}

QCoro::Task<> PendingRecordingHistory::save(QUuid taskId, RecordingEnding ending) {
    // Taken out of the list at once, so keepLeftRuns cannot hand the same run over a second time.
    // This is a plain function, not a coroutine: the note has been written, or its failure logged,
    // before the caller gets the task to await.
    const Run run = m_runs.take(taskId);
    try {
        writeNote(taskId, run, ending);
    } catch (...) {
        // The save still follows the hand-off; only a crash before it would lose the ending.
        Log::speech().error("Recording begun before the Library opened: its ending could not be noted: %{public}s",
                            {Log::errorCode(std::current_exception())});
    }
    // Awaits without holding the store's producer: a pending History dropped unresolved (the
    // program going before its Library) cancels the wait instead of keeping it forever.
    return saveWhenHanded(m_store.waiter(), m_folder, taskId, run, std::move(ending));
}

QCoro::Task<> PendingRecordingHistory::keepLeftRuns() {
    if (!isResolved())
        co_return; // their notes wait for the next launch
    std::exception_ptr lost;
    // Each hand-over takes its run out of the list.
    while (!m_runs.isEmpty()) {
        // The key is copied because take() destroys the entry it lives in. The loop asks for the
        // first entry afresh each round, as the list may change during the await and an iterator
        // would not survive that.
        const QUuid taskId = m_runs.constBegin().key();
        QCoro::Task<> keeping = saveWhenHanded(m_store.waiter(), m_folder, taskId, m_runs.take(taskId), std::nullopt);
        try {
            co_await std::move(keeping);
        } catch (...) {
            lost = std::current_exception();
        }
    }
    if (lost)
        std::rethrow_exception(lost);
}

QCoro::Task<bool> PendingRecordingHistory::handOver(std::shared_ptr<RecordingHistoryWriter> store, QString samples,
                                                    QUuid taskId, Run run) {
    // The samples first: a record opened without them would be closed as a run without audio.
    const QString staged = store->stagedURL(taskId);
    const bool hasSamples = QFileInfo::exists(samples);
    if (hasSamples) {
        Promise<void> moving = runInBackground([samples, staged] { moveSamples(samples, staged); });
        co_await moving;
    }
    std::exception_ptr error;
    try {
        QCoro::Task<> opening = store->begin(taskId, run.language, run.startedAt);
        co_await std::move(opening);
    } catch (...) {
        error = std::current_exception();
    }
    // Without an open record the staged samples would be parted from their note, so they go back
    // beside it for a later launch. The error passed on is the one from begin, whether or not the
    // move back works.
    if (error) {
        if (hasSamples)
            std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(samples).constData());
        std::rethrow_exception(error);
    }
    co_return true;
}

QCoro::Task<> PendingRecordingHistory::saveWhenHanded(Handed::Awaiter handed, QString folder, QUuid taskId, Run run,
                                                      std::optional<RecordingEnding> ending) {
    const QString base = folder + QLatin1Char('/') + uuidString(taskId);
    std::shared_ptr<RecordingHistoryWriter> store;
    try {
        store = co_await handed;
        if (!store)
            throw Library::UnavailableError(Library::UnavailableReason::Other);
        QCoro::Task<bool> handing = handOver(store, base + kSamples, taskId, run);
        co_await std::move(handing);
    } catch (...) {
        // The note and the samples stay: a launch that opens the Library takes the run over.
        Log::speech().error("Recording begun before the Library opened is kept for the next launch: %{public}s",
                            {lossCause(std::current_exception())});
        throw;
    }
    // Without an ending the run stays an active record with staged samples, which the next
    // launch's recovery closes. Its note has to go, or recover would take the same run over again.
    if (!ending) {
        QFile::remove(base + kNote);
        co_return;
    }
    // A refused save keeps the ending beside the staged samples itself; the note goes once the
    // run is in History or its ending is kept there.
    std::exception_ptr failed;
    try {
        QCoro::Task<> saving = store->finish(taskId, *ending);
        co_await std::move(saving);
    } catch (...) {
        failed = std::current_exception();
    }
    QFile::remove(base + kNote);
    // rmdir removes nothing but an empty folder, so the notes and samples of this launch's other
    // runs keep it in place.
    QDir().rmdir(folder);
    if (failed)
        std::rethrow_exception(failed);
}

QCoro::Task<> PendingRecordingHistory::recover(RecordingHistoryCore &core, QString ownFolder) {
    const QDir tool(toolFolder(core.library()->root(), core.tool()));
    // Both sides are compared as absolute paths, so a relative ownFolder still matches and this
    // launch's own runs are left alone.
    const QString own = QFileInfo(ownFolder).absoluteFilePath();
    std::exception_ptr failed;
    for (const QFileInfo &launch : tool.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (launch.absoluteFilePath() == own)
            continue;
        QDir folder(launch.absoluteFilePath());
        for (const QString &name : folder.entryList({QStringLiteral("*") + kNote}, QDir::Files)) {
            const QUuid taskId = parseUuid(name.chopped(kNote.size()));
            const std::optional<Note> note = readNote(folder.filePath(name));
            // A file with no UUID for a name, an unreadable note or one of another tool is passed
            // over but not deleted. Because the note still exists, the sweep below spares its
            // samples too.
            if (taskId.isNull() || !note || note->tool != core.tool())
                continue;
            const QString samples = folder.filePath(uuidString(taskId) + kSamples);
            const QString staged = core.stagedPath(taskId);
            try {
                // Missing samples are no error: an earlier take-over may have moved them and
                // stopped before its note was removed. The run is then adopted again with the file
                // that is already staged.
                if (QFileInfo::exists(samples))
                    moveSamples(samples, staged);
                QCoro::Task<bool> adopting = core.adopt(taskId, note->language, note->startedAt);
                const bool active = co_await std::move(adopting);
                // adopt returns false for a run that needs no recovery, so its staged copy would
                // be left over.
                if (!active)
                    QFile::remove(staged); // saved already; the samples are archived
                else if (note->ending)
                    core.keepEnding(taskId, *note->ending);
            } catch (...) {
                failed = std::current_exception();
                // If the move itself failed, the samples are still in their old place and nothing
                // is undone. Otherwise they are in staging and go back, so that note and samples
                // wait together for the next launch.
                if (!QFileInfo::exists(samples))
                    std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(samples).constData());
                Log::speech().error("Recording begun before the Library opened could not be taken over: %{public}s",
                                    {Log::errorCode(std::current_exception())});
                continue;
            }
            // The note goes last: a crash anywhere before this line leaves it in place, and the
            // next launch repeats the take-over.
            QFile::remove(folder.filePath(name));
        }
        // Samples without a note were left by a crash before their run began; nothing refers to them.
        for (const QString &name : folder.entryList({QStringLiteral("*") + kSamples}, QDir::Files))
            if (!folder.exists(name.chopped(kSamples.size()) + kNote))
                folder.remove(name);
        QDir().rmdir(launch.absoluteFilePath());
    }
    // Thrown after the last folder, so one bad run does not hold up the others; of several
    // failures the last is reported.
    if (failed)
        std::rethrow_exception(failed);
}

} // namespace velmora
