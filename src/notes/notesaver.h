#pragma once

// Writes the notes store's edits to the Library: throttled (the first edit of a note starts the
// interval and the note's latest text is written when it ends), one write or deletion at a time
// in the order they were asked for. A write that fails does not hold up the ones behind it: it is
// tried again (WriteRetry: a few seconds later, or as soon as the Library's next write succeeds)
// until it is written, for as long as the program runs, and until then the saver keeps saying that
// writing fails. Only a note's newest text is ever written: a write whose note has a newer write
// or its deletion queued since is skipped when its turn comes, so the older text never lands
// after it, nor takes the room on a nearly full disk that the newer one needs.

#include "core/debouncer.h"
#include "core/serialqueue.h"
#include "library/records.h"
#include "library/writeretry.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class Library;

class NoteSaver : public QObject {
    Q_OBJECT
public:
    // The two writes the saver makes; each throws when it fails.
    struct Writes {
        std::function<QCoro::Task<>(LibraryNote)> save;
        std::function<QCoro::Task<>(QUuid)> remove;
        // Where they go, when it is a Library: its next successful write cuts a retry's wait short.
        std::shared_ptr<Library> library;
    };
    // Writes to the Library: a note's whole row (inserted when missing), or its deletion.
    static Writes libraryWrites(std::shared_ptr<Library> library);

    // The wait before a retry.
    using Sleep = WriteRetry::Sleep;
    // Sleeps on the clock that keeps counting while the system sleeps.
    static Sleep continuousSleep() { return WriteRetry::continuousSleep(); }

    NoteSaver(Writes writes, std::chrono::milliseconds interval, Sleep sleep, QObject *parent = nullptr);
    ~NoteSaver() override;

    // Told after every write that succeeds (true unless a note's latest text is still unwritten)
    // and after the first failure of each write (false); not after a retry that fails again.
    std::function<void(bool)> onResult;
    // The note a write was of, after each of its attempts: none once written, else why it failed.
    std::function<void(const QUuid &id, const std::exception_ptr &error)> onNoteResult;

    // A note changed; its whole row is given. Another note's waiting edit is queued at once.
    void schedule(const LibraryNote &note);
    // Queues the waiting edit now instead of at the end of the interval.
    void saveNow();
    // The note is gone: its waiting edit is dropped, and its deletion queued behind every write
    // queued before.
    void remove(const QUuid &id);
    // The note never reached the Library and its owner takes it back: nothing more of it is
    // written, and no deletion is needed.
    void drop(const QUuid &id);
    // Queues the waiting edit and every write that failed, each tried once more at once, and
    // returns once the queue has run (at quit, and before the quit asks about unwritten notes).
    QCoro::Task<> flush();

    std::optional<LibraryNote> pending() const { return m_pending; }
    bool timerRunning() const { return m_timer.isPending(); }
    // Whether some note's latest text (or deletion) has not reached the Library yet.
    bool hasUnwritten() const;
    // The notes whose newest write failed and has not been written since.
    QList<QUuid> failing() const { return m_failing.values(); }

private:
    // One queued write: a note's row, or the deletion of the row with id when note is none.
    struct Job {
        QUuid id;
        std::optional<LibraryNote> note;
        // Counts the jobs as they are queued; the note's latest has the highest.
        quint64 serial = 0;
        // A try of a write that failed before.
        bool retry = false;
    };
    void perform(Job job);
    static QCoro::Task<> run(QPointer<NoteSaver> self, Job job, Writes writes);
    void succeeded(const Job &job);
    void failed(Job job, const std::exception_ptr &error);
    void retryUnwritten();
    // A newer write or the deletion of the job's note has been queued since.
    bool superseded(const Job &job) const;

    Writes m_writes;
    std::optional<LibraryNote> m_pending;
    Debouncer m_timer;
    SerialQueue m_queue;
    WriteRetry *m_retry;
    // Notes whose latest queued write failed and has not succeeded since.
    QSet<QUuid> m_failing;
    // The failed writes waiting for their next try, newest per note (not queued meanwhile).
    QHash<QUuid, Job> m_unwritten;
    // The serial of each note's latest queued job, until it succeeds.
    QHash<QUuid, quint64> m_latest;
    quint64 m_serial = 0;
};

} // namespace velmora
