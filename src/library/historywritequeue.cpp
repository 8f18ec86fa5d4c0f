#include "library/historywritequeue.h"

#include "library/librarylog.h"

namespace velmora {

HistoryWriteQueue::HistoryWriteQueue(UpdateOutput updateOutput, std::chrono::milliseconds editDelay, QObject *parent)
    : QObject(parent), m_updateOutput(std::move(updateOutput)), m_editDelay(Debouncer::Mode::Sliding, editDelay) {
    // Each edit restarts the delay: a run's text is written once its edits pause.
    connect(&m_editDelay, &Debouncer::fired, this, &HistoryWriteQueue::flush);
}

HistoryWriteQueue::~HistoryWriteQueue() = default;

void HistoryWriteQueue::setSaveFailed(bool failed) {
    if (m_saveFailed == failed)
        return;
    m_saveFailed = failed;
    emit saveFailedChanged(failed);
}

template <typename T>
QCoro::Task<std::optional<T>> HistoryWriteQueue::runWrite(QPointer<HistoryWriteQueue> queue,
                                                          std::function<QCoro::Task<T>()> operation) {
    std::optional<T> result;
    bool failed = false;
    try {
        auto running = operation();
        result = co_await std::move(running);
    } catch (...) {
        // The owner shows saveFailed; the error itself goes no further.
        failed = true;
    }
    if (queue) {
        queue->setSaveFailed(failed || !queue->m_failedEdits.isEmpty());
        if (!failed)
            emit queue->changed();
    }
    co_return result;
}

template <typename T>
SharedTask<std::optional<T>> HistoryWriteQueue::queue(std::function<QCoro::Task<T>()> operation) {
    retryFailedEdits();
    QPointer<HistoryWriteQueue> self(this);
    return SharedTask<std::optional<T>>(
        m_writes.run<std::optional<T>>([self, operation] { return runWrite<T>(self, operation); }));
}

SharedTask<std::optional<bool>> HistoryWriteQueue::enqueue(std::function<QCoro::Task<bool>()> operation) {
    return queue<bool>(std::move(operation));
}

SharedTask<std::optional<QUuid>> HistoryWriteQueue::record(std::function<QCoro::Task<QUuid>()> operation) {
    return queue<QUuid>(std::move(operation));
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
    auto write =
        queue<bool>([self, update, taskId, edit, retry]() { return writeEdit(self, update, taskId, edit, retry); });
    reportMissing(self, write, taskId);
}

void HistoryWriteQueue::retryFailedEdits() {
    if (m_failedEdits.isEmpty())
        return;
    const QHash<QUuid, Edit> failed = std::exchange(m_failedEdits, {});
    for (auto it = failed.begin(); it != failed.end(); ++it)
        queueEdit(it.key(), it.value(), true);
}

void HistoryWriteQueue::flush() {
    m_editDelay.cancel();
    retryFailedEdits();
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
