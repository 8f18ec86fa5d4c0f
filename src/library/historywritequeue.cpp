#include "library/historywritequeue.h"

#include "library/librarylog.h"

namespace velmora {

HistoryWriteQueue::HistoryWriteQueue(UpdateOutput updateOutput, std::chrono::milliseconds editDelay,
                                     std::shared_ptr<Library> library, WriteRetry::Sleep retrySleep, QObject *parent)
    : QObject(parent), m_updateOutput(std::move(updateOutput)), m_library(library),
      m_editDelay(Debouncer::Mode::Sliding, editDelay), m_retry(new WriteRetry(library, std::move(retrySleep), this)) {
    // Each edit restarts the delay: a run's text is written once its edits pause.
    connect(&m_editDelay, &Debouncer::fired, this, &HistoryWriteQueue::flush);
    connect(m_retry, &WriteRetry::due, this, &HistoryWriteQueue::retryFailed);
}

HistoryWriteQueue::~HistoryWriteQueue() = default;

void HistoryWriteQueue::setSaveFailed(bool failed) {
    if (m_saveFailed == failed)
        return;
    m_saveFailed = failed;
    emit saveFailedChanged(failed);
}

void HistoryWriteQueue::setRefusal(std::optional<Library::UnavailableReason> refusal) {
    if (m_refusal == refusal)
        return;
    m_refusal = refusal;
    emit refusalChanged();
}

void HistoryWriteQueue::writeEnded(const std::exception_ptr &error) {
    if (error) {
        // The cause of this try; a failure the storage did not explain keeps the last one.
        if (const std::shared_ptr<Library> library = m_library.lock())
            if (const std::optional<Library::UnavailableReason> refused = library->refusalOf(error))
                setRefusal(refused);
    } else if (!hasKept()) {
        setRefusal(std::nullopt);
    }
    if (!m_failedEdits.isEmpty() || !m_failedWrites.isEmpty())
        m_retry->arm();
    setSaveFailed(error != nullptr || hasKept());
    if (!error)
        emit changed();
}

template <typename T>
QCoro::Task<std::optional<T>> HistoryWriteQueue::runWrite(QPointer<HistoryWriteQueue> queue,
                                                          std::function<QCoro::Task<T>()> operation,
                                                          std::function<void(T)> writtenLater, bool retry) {
    std::optional<T> result;
    std::exception_ptr error;
    try {
        auto running = operation();
        result = co_await std::move(running);
    } catch (...) {
        // The owner shows saveFailed; the error itself goes no further.
        error = std::current_exception();
    }
    if (queue) {
        if (retry)
            --queue->m_retrying;
        // Kept to be tried again: the owner hears of it when a try stores it.
        if (error && writtenLater) {
            queue->m_failedWrites.append([self = queue, operation, writtenLater] {
                if (self)
                    self->queue<T>(operation, writtenLater, true);
            });
        }
        queue->writeEnded(error);
        if (!error && retry && writtenLater)
            writtenLater(*result);
    }
    co_return result;
}

template <typename T>
SharedTask<std::optional<T>> HistoryWriteQueue::queue(std::function<QCoro::Task<T>()> operation,
                                                      std::function<void(T)> writtenLater, bool retry) {
    retryFailed();
    QPointer<HistoryWriteQueue> self(this);
    return SharedTask<std::optional<T>>(m_writes.run<std::optional<T>>(
        [self, operation, writtenLater, retry] { return runWrite<T>(self, operation, writtenLater, retry); }));
}

SharedTask<std::optional<bool>> HistoryWriteQueue::enqueue(std::function<QCoro::Task<bool>()> operation,
                                                           std::function<void(bool)> writtenLater) {
    return queue<bool>(std::move(operation), std::move(writtenLater), false);
}

SharedTask<std::optional<QUuid>> HistoryWriteQueue::record(std::function<QCoro::Task<QUuid>()> operation,
                                                           std::function<void(QUuid)> writtenLater) {
    return queue<QUuid>(std::move(operation), std::move(writtenLater), false);
}

void HistoryWriteQueue::scheduleEdit(QUuid taskId, QString text) {
    if (m_pendingEdit && m_pendingEdit->first != taskId)
        flush();
    // The newer text replaces the one that failed.
    m_failedEdits.remove(taskId);
    m_pendingEdit = std::make_pair(taskId, std::move(text));
    m_editDelay.trigger();
}

QCoro::Task<> HistoryWriteQueue::reportMissing(QPointer<HistoryWriteQueue> queue, SharedTask<std::optional<bool>> write,
                                               QUuid taskId) {
    const std::optional<bool> written = co_await write;
    if (written == false && queue)
        emit queue->missing(taskId);
}

QCoro::Task<bool> HistoryWriteQueue::writeEdit(QPointer<HistoryWriteQueue> queue, UpdateOutput update, QUuid taskId,
                                               Edit edit, bool retry) {
    try {
        auto writing = update(taskId, edit.text);
        const bool written = co_await std::move(writing);
        if (queue)
            queue->editWritten(taskId, edit, false);
        co_return written;
    } catch (...) {
        // A retry that fails again was logged the first time.
        if (!retry)
            Log::library().error("History edit failed: %{public}s", {Log::errorCode(std::current_exception())});
        if (queue)
            queue->editWritten(taskId, edit, true);
        throw;
    }
}

void HistoryWriteQueue::editWritten(QUuid taskId, const Edit &edit, bool failed) {
    const auto kept = m_failedEdits.constFind(taskId);
    const bool newerKept = kept != m_failedEdits.cend() && kept->serial > edit.serial;
    if (!failed) {
        if (kept != m_failedEdits.cend() && !newerKept)
            m_failedEdits.erase(kept);
        return;
    }
    // A newer edit of the run, waiting or kept, is the text to write.
    if (newerKept || (m_pendingEdit && m_pendingEdit->first == taskId))
        return;
    m_failedEdits.insert(taskId, edit);
}

void HistoryWriteQueue::queueEdit(QUuid taskId, Edit edit, bool retry) {
    UpdateOutput update = m_updateOutput;
    QPointer<HistoryWriteQueue> self(this);
    auto write = queue<bool>(
        [self, update, taskId, edit, retry]() { return writeEdit(self, update, taskId, edit, retry); }, {}, retry);
    reportMissing(self, write, taskId);
}

void HistoryWriteQueue::retryFailed() {
    if (m_failedEdits.isEmpty() && m_failedWrites.isEmpty())
        return;
    // Tried now: the next wait starts at the next failure.
    m_retry->disarm();
    const QList<std::function<void()>> writes = std::exchange(m_failedWrites, {});
    const QHash<QUuid, Edit> edits = std::exchange(m_failedEdits, {});
    m_retrying += int(writes.size() + edits.size());
    // In the order they were first asked for: a run before the edits made after it.
    for (const std::function<void()> &write : writes)
        write();
    for (auto it = edits.begin(); it != edits.end(); ++it)
        queueEdit(it.key(), it.value(), true);
}

void HistoryWriteQueue::flush() {
    m_editDelay.cancel();
    retryFailed();
    if (!m_pendingEdit)
        return;
    const QUuid taskId = m_pendingEdit->first;
    QString text = std::move(m_pendingEdit->second);
    m_pendingEdit.reset();
    queueEdit(taskId, Edit{++m_editSerial, std::move(text)}, false);
}

QCoro::Task<> HistoryWriteQueue::flushAndWait() {
    flush();
    auto draining = m_writes.drain();
    co_await std::move(draining);
}

} // namespace velmora
