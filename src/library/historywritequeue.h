#pragma once

// One per tool session: runs the session's History writes one after another in call order,
// keeps saveFailed while anything the user made is not in History, and writes edits of a shown
// result's text one edit delay after the last edit of that run. A write that failed (an edit, a
// finished run, a run written again) is kept and tried again by the one retry rule every owner of
// unwritten text follows (WriteRetry: a few seconds after each failure, or as soon as the
// Library's next write succeeds), before the next write and at the flush of the quit, until it is
// stored; a kept edit until a newer edit of its run replaces it. Kept writes are tried again in the
// order they were asked for, and the writes of one run land in that order: a write that sets a
// run's output waits behind an earlier one of that run still kept, and an edit overtaken by a
// newer output of its run is dropped, never written after it.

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
    bool hasKept() const { return !m_kept.isEmpty() || !m_retrying.isEmpty(); }

    // Queues a write behind every earlier one; the handle yields its value, or none when it failed
    // (or waits behind a kept write of its run). A failed write is kept and tried again until it
    // is stored; `writtenLater` gets the value of the try that stored it. `output`: the run whose
    // output text the write sets (a run written again into it), so that it lands after the
    // earlier writes of that run and no earlier edit of it is written after it.
    SharedTask<std::optional<bool>> enqueue(std::function<QCoro::Task<bool>()> operation,
                                            std::function<void(bool)> writtenLater = {},
                                            std::optional<QUuid> output = std::nullopt);
    SharedTask<std::optional<QUuid>> record(std::function<QCoro::Task<QUuid>()> operation,
                                            std::function<void(QUuid)> writtenLater = {},
                                            std::optional<QUuid> output = std::nullopt);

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
    // One write as asked: its place among every write asked, the run whose output it sets, and
    // whether it is an edit of that output.
    struct Ask {
        quint64 serial = 0;
        std::optional<QUuid> output;
        bool edit = false;
        bool retry = false;
    };
    // A write that failed, or waited behind one of its run, kept to be queued again as asked.
    struct Kept {
        Ask ask;
        std::function<void(Ask)> requeue;
    };
    // An edit's text as queued; a later serial is a newer text.
    struct Edit {
        quint64 serial = 0;
        QString text;
    };

    Ask newAsk(std::optional<QUuid> output, bool edit);
    template <typename T>
    SharedTask<std::optional<T>> queue(std::function<QCoro::Task<T>()> operation, std::function<void(T)> writtenLater,
                                       Ask ask);
    template <typename T>
    static QCoro::Task<std::optional<T>> runWrite(QPointer<HistoryWriteQueue> queue,
                                                  std::function<QCoro::Task<T>()> operation,
                                                  std::function<void(T)> writtenLater, Ask ask);
    static QCoro::Task<> reportMissing(QPointer<HistoryWriteQueue> queue, SharedTask<std::optional<bool>> write,
                                       QUuid taskId);
    static QCoro::Task<bool> writeEdit(QPointer<HistoryWriteQueue> queue, UpdateOutput update, QUuid taskId, Edit edit,
                                       bool retry);
    void queueEdit(QUuid taskId, Edit edit, Ask ask);
    // Whether a newer output of the edit's run was asked for: the edit is not written any more.
    bool overtaken(const Ask &ask) const;
    // Whether an earlier write of the run the write sets the output of is kept or queued again
    // behind it: it must land first.
    bool waitsBehindKept(const Ask &ask) const;
    void keep(Kept kept);
    void dropEditsOf(const QUuid &taskId);
    // Queues every kept failed write again in the order asked, ahead of whatever is queued next.
    void retryFailed();
    void writeEnded(const std::exception_ptr &error, bool tried = true);
    void setSaveFailed(bool failed);
    void setRefusal(std::optional<Library::UnavailableReason> refusal);

    bool m_saveFailed = false;
    std::optional<Library::UnavailableReason> m_refusal;
    // Writes that failed or waited, in the order they were asked for.
    QList<Kept> m_kept;
    // Kept writes queued again and not ended yet.
    QList<Ask> m_retrying;
    // Whether a kept write waited behind another without being tried: it goes once that one lands.
    bool m_keptWaiting = false;
    quint64 m_serial = 0;
    // By run, the serial of the newest write asked that sets its output.
    QHash<QUuid, quint64> m_newestOutput;
    UpdateOutput m_updateOutput;
    std::weak_ptr<Library> m_library;
    std::optional<std::pair<QUuid, QString>> m_pendingEdit;
    Debouncer m_editDelay;
    SerialQueue m_writes;
    WriteRetry *m_retry;
};

} // namespace velmora
