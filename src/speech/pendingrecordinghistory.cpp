#include "speech/pendingrecordinghistory.h"

#include "core/error.h"
#include "core/log.h"
#include "core/runinbackground.h"
#include "core/uuid.h"
#include "library/library.h"
#include "speech/speechcapture.h"
#include "speech/speechlog.h"

#include <QDir>
#include <QFile>

namespace velmora {

namespace {

// Why a run begun before the hand-off could not be kept, for the log.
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

} // namespace

PendingRecordingHistory::PendingRecordingHistory(QString folder)
    : m_folder(folder.isEmpty() ? SpeechCapture::defaultDirectory() : std::move(folder)) {}

void PendingRecordingHistory::resolve(std::shared_ptr<RecordingHistoryStore> store) {
    m_store.resolve(std::move(store));
}

QString PendingRecordingHistory::stagedURL(const QUuid &taskId) const {
    return QDir(m_folder).filePath(uuidString(taskId) + QStringLiteral(".f32"));
}

QCoro::Task<> PendingRecordingHistory::begin(QUuid taskId, std::optional<QString> language, QDateTime startedAt) {
    m_runs.insert(taskId, Run{std::move(language), std::move(startedAt)});
    co_return;
}

QCoro::Task<> PendingRecordingHistory::discard(QUuid taskId) {
    m_runs.remove(taskId);
    QFile::remove(stagedURL(taskId));
    co_return;
}

QCoro::Task<> PendingRecordingHistory::handOver(QUuid taskId) {
    const Run run = m_runs.take(taskId);
    // Awaits without holding the store's producer: a pending History dropped unresolved (the
    // program going before its Library) cancels the wait instead of keeping it forever.
    return stage(m_store.waiter(), stagedURL(taskId), taskId, run);
}

QCoro::Task<> PendingRecordingHistory::keepLeftRuns() {
    std::exception_ptr lost;
    // Each hand-over takes its run out of the list.
    while (!m_runs.isEmpty()) {
        QCoro::Task<> staging = handOver(m_runs.constBegin().key());
        try {
            co_await std::move(staging);
        } catch (...) {
            lost = std::current_exception();
            Log::speech().error("Recording begun before the Library opened was not kept at quit: %{public}s",
                                {lossCause(lost)});
        }
    }
    if (lost)
        std::rethrow_exception(lost);
}

QCoro::Task<> PendingRecordingHistory::stage(Handed::Awaiter handed, QString samples, QUuid taskId, Run run) {
    std::shared_ptr<RecordingHistoryStore> store;
    try {
        store = co_await handed;
        if (!store)
            throw Library::UnavailableError(Library::UnavailableReason::Other);
        QCoro::Task<> opening = store->begin(taskId, run.language, run.startedAt);
        co_await std::move(opening);
    } catch (...) {
        QFile::remove(samples);
        throw;
    }
    // Another file system is a copy: off the main thread.
    const QString staged = store->stagedURL(taskId);
    Promise<bool> moving = runInBackground([samples, staged] { return QFile::rename(samples, staged); });
    if (!co_await moving)
        // The record stays, without its audio.
        Log::speech().error("Recording could not be moved to staging");
}

} // namespace velmora
