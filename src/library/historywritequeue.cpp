#include "library/historywritequeue.h"

#include "library/librarylog.h"

#include <algorithm>
#include <stdexcept>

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

void HistoryWriteQueue::writeEnded(const std::exception_ptr &error, bool tried) {
    if (error && tried) {
        // The cause of this try; a failure the storage did not explain keeps the last one.
        if (const std::shared_ptr<Library> library = m_library.lock())
            if (const std::optional<Library::UnavailableReason> refused = library->refusalOf(error))
                setRefusal(refused);
    } else if (!error && !hasKept()) {
        setRefusal(std::nullopt);
    }
    // A write that only waited behind one that has now landed goes at once.
    if (!error && std::exchange(m_keptWaiting, false))
        retryFailed();
    if (!m_kept.isEmpty())
        m_retry->arm();
    setSaveFailed(error != nullptr || hasKept());
    if (!error)
        emit changed();
}

HistoryWriteQueue::Ask HistoryWriteQueue::newAsk(std::optional<QUuid> output, bool edit) {
    Ask asked{++m_serial, output, edit, false};
    if (output) {
        m_newestOutput.insert(*output, asked.serial);
        // An earlier edit of the run kept for its next try is overtaken.
        dropEditsOf(*output);
    }
    return asked;
}

bool HistoryWriteQueue::overtaken(const Ask &ask) const {
    return ask.edit && ask.output && m_newestOutput.value(*ask.output) > ask.serial;
}

bool HistoryWriteQueue::waitsBehindKept(const Ask &ask) const {
    if (!ask.output)
        return false;
    // An earlier edit never holds a newer write back: the newer one overtakes it.
    const auto earlier = [&ask](const Ask &other) {
        return !other.edit && other.output == ask.output && other.serial < ask.serial;
    };
    return std::any_of(m_kept.cbegin(), m_kept.cend(), [&](const Kept &kept) { return earlier(kept.ask); }) ||
           std::any_of(m_retrying.cbegin(), m_retrying.cend(), earlier);
}

void HistoryWriteQueue::keep(Kept kept) {
    // A newer text of the edit's run, asked for or waiting for its delay, is the one to write.
    if (overtaken(kept.ask) || (kept.ask.edit && m_pendingEdit && m_pendingEdit->first == kept.ask.output))
        return;
    if (kept.ask.edit)
        dropEditsOf(*kept.ask.output);
    const auto at = std::find_if(m_kept.cbegin(), m_kept.cend(),
                                 [&kept](const Kept &other) { return other.ask.serial > kept.ask.serial; });
    m_kept.insert(at, std::move(kept));
}

void HistoryWriteQueue::dropEditsOf(const QUuid &taskId) {
    m_kept.removeIf([&taskId](const Kept &kept) { return kept.ask.edit && kept.ask.output == taskId; });
}

template <typename T>
QCoro::Task<std::optional<T>> HistoryWriteQueue::runWrite(QPointer<HistoryWriteQueue> queue,
                                                          std::function<QCoro::Task<T>()> operation,
                                                          std::function<void(T)> writtenLater, Ask ask) {
    const auto retried = [&queue, &ask] {
        if (queue && ask.retry)
            queue->m_retrying.removeIf([&ask](const Ask &other) { return other.serial == ask.serial; });
    };
    const auto requeue = [queue, operation, writtenLater](Ask again) {
        if (queue)
            queue->queue<T>(operation, writtenLater, again);
    };
    // An earlier write of its run waits for its next try: this one lands after it, never before.
    if (queue && queue->waitsBehindKept(ask)) {
        retried();
        queue->keep({ask, requeue});
        queue->m_keptWaiting = true;
        queue->writeEnded(std::make_exception_ptr(std::runtime_error("waits behind an earlier write")), false);
        co_return std::nullopt;
    }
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
        retried();
        // Kept to be tried again: the owner hears of it when a try stores it. An edit is kept
        // unless a newer text of its run is on its way.
        if (error && (writtenLater || ask.edit))
            queue->keep({ask, requeue});
        queue->writeEnded(error);
        if (!error && ask.retry && writtenLater)
            writtenLater(*result);
    }
    co_return result;
}

template <typename T>
SharedTask<std::optional<T>> HistoryWriteQueue::queue(std::function<QCoro::Task<T>()> operation,
                                                      std::function<void(T)> writtenLater, Ask ask) {
    retryFailed();
    QPointer<HistoryWriteQueue> self(this);
    return SharedTask<std::optional<T>>(m_writes.run<std::optional<T>>(
        [self, operation, writtenLater, ask] { return runWrite<T>(self, operation, writtenLater, ask); }));
}

SharedTask<std::optional<bool>> HistoryWriteQueue::enqueue(std::function<QCoro::Task<bool>()> operation,
                                                           std::function<void(bool)> writtenLater,
                                                           std::optional<QUuid> output) {
    return queue<bool>(std::move(operation), std::move(writtenLater), newAsk(output, false));
}

SharedTask<std::optional<QUuid>> HistoryWriteQueue::record(std::function<QCoro::Task<QUuid>()> operation,
                                                           std::function<void(QUuid)> writtenLater,
                                                           std::optional<QUuid> output) {
    return queue<QUuid>(std::move(operation), std::move(writtenLater), newAsk(output, false));
}

void HistoryWriteQueue::scheduleEdit(QUuid taskId, QString text) {
    if (m_pendingEdit && m_pendingEdit->first != taskId)
        flush();
    // The newer text replaces the one that failed.
    dropEditsOf(taskId);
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
    // A newer output of the run was asked for since: written after it, this text would replace it.
    if (queue && queue->overtaken(Ask{edit.serial, taskId, true, retry}))
        co_return true;
    try {
        auto writing = update(taskId, edit.text);
        const bool written = co_await std::move(writing);
        co_return written;
    } catch (...) {
        // A retry that fails again was logged the first time.
        if (!retry)
            Log::library().error("History edit failed: %{public}s", {Log::errorCode(std::current_exception())});
        throw;
    }
}

void HistoryWriteQueue::queueEdit(QUuid taskId, Edit edit, Ask asked) {
    UpdateOutput update = m_updateOutput;
    QPointer<HistoryWriteQueue> self(this);
    // Each try after the first is a retry, whichever queueing runs it.
    auto tries = std::make_shared<int>(0);
    auto write = queue<bool>(
        [self, update, taskId, edit, tries]() { return writeEdit(self, update, taskId, edit, (*tries)++ > 0); }, {},
        asked);
    reportMissing(self, write, taskId);
}

void HistoryWriteQueue::retryFailed() {
    if (m_kept.isEmpty())
        return;
    // Tried now: the next wait starts at the next failure.
    m_retry->disarm();
    const QList<Kept> kept = std::exchange(m_kept, {});
    // In the order they were first asked for: a run before the edits made after it.
    for (const Kept &write : kept) {
        Ask again = write.ask;
        again.retry = true;
        m_retrying.append(again);
        write.requeue(again);
    }
}

void HistoryWriteQueue::flush() {
    m_editDelay.cancel();
    retryFailed();
    if (!m_pendingEdit)
        return;
    const QUuid taskId = m_pendingEdit->first;
    QString text = std::move(m_pendingEdit->second);
    m_pendingEdit.reset();
    const Ask asked = newAsk(taskId, true);
    queueEdit(taskId, Edit{asked.serial, std::move(text)}, asked);
}

QCoro::Task<> HistoryWriteQueue::flushAndWait() {
    flush();
    auto draining = m_writes.drain();
    co_await std::move(draining);
}

} // namespace velmora
