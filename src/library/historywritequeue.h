#pragma once

// One per tool session: runs the session's History writes one after another in call order,
// keeps saveFailed while anything the user made is not in History, and writes edits of a shown
// result's text one edit delay after the last edit of that run. A write that failed (an edit, a
// finished run, a run written again) is kept and tried again by the one retry rule every owner of
// unwritten text follows (WriteRetry: a few seconds after each failure, or as soon as the
// Library's next write succeeds), before the next write and at the flush of the quit, until it is
// stored; a kept edit until a newer edit of its run replaces it.

#include "core/cancellationtoken.h"
#include "core/continuousclock.h"
#include "core/debouncer.h"
#include "core/serialqueue.h"
#include "core/sharedtask.h"
#include "library/library.h"
#include "library/writeretry.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class HistoryWriteQueue : public QObject {
    Q_OBJECT
public:
    // Writes a run's new output text; false when the run has nothing to update any more.
    using UpdateOutput = std::function<QCoro::Task<bool>(QUuid taskId, QString text)>;

    // library: whose refusals name the cause of a failure and whose next successful write brings
    // the retry early (none: only the retry's sleep does).
    HistoryWriteQueue(UpdateOutput updateOutput, std::chrono::milliseconds editDelay,
                      std::shared_ptr<Library> library = nullptr,
                      WriteRetry::Sleep retrySleep = WriteRetry::continuousSleep(), QObject *parent = nullptr);
    ~HistoryWriteQueue() override;

    bool saveFailed() const { return m_saveFailed; }
    // Why the storage refused the last failed write, while something waits for its next try.
    std::optional<Library::UnavailableReason> refusal() const { return m_refusal; }
    // Whether a write that failed waits for its next try.
    bool hasKept() const { return !m_failedEdits.isEmpty() || !m_failedWrites.isEmpty() || m_retrying > 0; }

    // Queues a write behind every earlier one; the handle yields its value, or none when it failed.
    // A failed write is kept and tried again until it is stored; `writtenLater` gets the value of
    // the try that stored it.
    SharedTask<std::optional<bool>> enqueue(std::function<QCoro::Task<bool>()> operation,
                                            std::function<void(bool)> writtenLater = {});
    SharedTask<std::optional<QUuid>> record(std::function<QCoro::Task<QUuid>()> operation,
                                            std::function<void(QUuid)> writtenLater = {});

    void scheduleEdit(QUuid taskId, QString text);
    // Queues a pending edit at once, and every kept write; does not wait.
    void flush();
    // flush(), then waits for every write queued so far.
    QCoro::Task<> flushAndWait();

signals:
    void saveFailedChanged(bool saveFailed);
    void refusalChanged();
    // After every write that succeeded.
    void changed();
    // A delayed edit found its run gone: missing, its content deleted, or without an output text.
    void missing(QUuid taskId);

private:
    template <typename T>
    SharedTask<std::optional<T>> queue(std::function<QCoro::Task<T>()> operation, std::function<void(T)> writtenLater,
                                       bool retry);
    template <typename T>
    static QCoro::Task<std::optional<T>> runWrite(QPointer<HistoryWriteQueue> queue,
                                                  std::function<QCoro::Task<T>()> operation,
                                                  std::function<void(T)> writtenLater, bool retry);
    static QCoro::Task<> reportMissing(QPointer<HistoryWriteQueue> queue, SharedTask<std::optional<bool>> write,
                                       QUuid taskId);
    // An edit's text as queued; a later serial is a newer text.
    struct Edit {
        quint64 serial = 0;
        QString text;
    };
    static QCoro::Task<bool> writeEdit(QPointer<HistoryWriteQueue> queue, UpdateOutput update, QUuid taskId, Edit edit,
                                       bool retry);
    void queueEdit(QUuid taskId, Edit edit, bool retry);
    void editWritten(QUuid taskId, const Edit &edit, bool failed);
    // Queues every kept failed write again, ahead of whatever is queued next.
    void retryFailed();
    void writeEnded(const std::exception_ptr &error);
    void setSaveFailed(bool failed);
    void setRefusal(std::optional<Library::UnavailableReason> refusal);

    bool m_saveFailed = false;
    std::optional<Library::UnavailableReason> m_refusal;
    // Edits whose write failed, by run: the text History still lacks.
    QHash<QUuid, Edit> m_failedEdits;
    // Other writes that failed, in the order they were asked for: each queues itself again.
    QList<std::function<void()>> m_failedWrites;
    // Kept writes queued again and not ended yet.
    int m_retrying = 0;
    quint64 m_editSerial = 0;
    UpdateOutput m_updateOutput;
    std::weak_ptr<Library> m_library;
    std::optional<std::pair<QUuid, QString>> m_pendingEdit;
    Debouncer m_editDelay;
    SerialQueue m_writes;
    WriteRetry *m_retry;
};

} // namespace velmora
