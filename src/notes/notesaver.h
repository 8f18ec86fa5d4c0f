#pragma once

// Writes the notes store's edits to the Library: throttled (the first edit of a note starts the
// interval and the note's latest text is written when it ends), one write or deletion at a time
// in the order they were asked for, each failed write retried after 2, 6, 18, 54 and 162 s, or
// at once when another write is queued behind it.
// A write given up after its last retry is not forgotten: it is queued again after the next
// write that succeeds and once more at quit, and until it is written the saver keeps saying
// that writing fails. A newer write or the deletion of the same note takes its place, whenever
// it was queued: the older text stops retrying, is never kept as given up, and never lands
// after it.

#include "core/cancellationtoken.h"
#include "core/debouncer.h"
#include "core/serialqueue.h"
#include "library/records.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class Library;

class NoteSaver : public QObject {
    Q_OBJECT
public:
    // The waits between the attempts of one write.
    static constexpr std::array<std::chrono::milliseconds, 5> kRetryWaits{
        std::chrono::seconds(2), std::chrono::seconds(6), std::chrono::seconds(18), std::chrono::seconds(54),
        std::chrono::seconds(162)};

    // The two writes the saver makes; each throws when it fails.
    struct Writes {
        std::function<QCoro::Task<>(LibraryNote)> save;
        std::function<QCoro::Task<>(QUuid)> remove;
    };
    // Writes to the Library: a note's whole row (inserted when missing), or its deletion.
    static Writes libraryWrites(std::shared_ptr<Library> library);

    // A retry wait; it may end early (or throw) once the token is cancelled.
    using Sleep = std::function<QCoro::Task<>(std::chrono::milliseconds, CancellationToken)>;
    // Sleeps on the clock that keeps counting while the system sleeps.
    static Sleep continuousSleep();

    NoteSaver(Writes writes, std::chrono::milliseconds interval, Sleep sleep, QObject *parent = nullptr);
    ~NoteSaver() override;

    // Told after every write that succeeds (true unless a note's latest text is still unwritten)
    // and after the first failure of each write (false).
    std::function<void(bool)> onResult;
    // The same for the note the write was of: true once it is written, false at the first
    // failure of each write.
    std::function<void(const QUuid &id, bool written)> onNoteResult;

    // A note changed; its whole row is given. Another note's waiting edit is queued at once.
    void schedule(const LibraryNote &note);
    // Queues the waiting edit now instead of at the end of the interval.
    void saveNow();
    // The note is gone: its waiting edit is dropped, and its deletion queued behind every write
    // queued before.
    void remove(const QUuid &id);
    // At quit: cuts a retry wait short, queues the waiting edit and every write given up, and
    // returns once the queue has run, each write tried once more without further waits.
    QCoro::Task<> flush();

    std::optional<LibraryNote> pending() const { return m_pending; }
    bool timerRunning() const { return m_timer.isPending(); }
    // Whether some note's latest text (or deletion) has not reached the Library yet.
    bool hasUnwritten() const;

private:
    // One queued write: a note's row, or the deletion of the row with id when note is none.
    struct Job {
        QUuid id;
        std::optional<LibraryNote> note;
        // Counts the jobs as they are queued; the note's latest has the highest.
        quint64 serial = 0;
    };
    void perform(Job job);
    static QCoro::Task<> run(QPointer<NoteSaver> self, Job job, Writes writes, Sleep sleep);
    void succeeded(const Job &job);
    void failedFirst(const Job &job);
    void gaveUp(Job job, const std::exception_ptr &error);
    void requeueGivenUp();
    // A newer write or the deletion of the job's note has been queued since.
    bool superseded(const Job &job) const;

    Writes m_writes;
    Sleep m_sleep;
    std::optional<LibraryNote> m_pending;
    Debouncer m_timer;
    SerialQueue m_queue;
    std::optional<CancellationSource> m_retryWait;
    bool m_quitting = false;
    // Notes whose latest queued write failed and has not succeeded since.
    QSet<QUuid> m_failing;
    // The writes given up after their last retry, newest per note.
    QHash<QUuid, Job> m_givenUp;
    // The serial of each note's latest queued job, until it succeeds.
    QHash<QUuid, quint64> m_latest;
    quint64 m_serial = 0;
};

} // namespace velmora
