#include "notes/notesaver.h"

#include "core/continuousclock.h"
#include "core/error.h"
#include "core/log.h"
#include "library/library.h"
#include "notes/noteslog.h"

#include <QPointer>

namespace velmora {

NoteSaver::Writes NoteSaver::libraryWrites(std::shared_ptr<Library> library) {
    Writes writes;
    writes.save = [library](LibraryNote note) -> QCoro::Task<> {
        auto writing = library->write([note](SQLite::Database &db) { note.upsert(db); });
        co_await std::move(writing);
    };
    writes.remove = [library](QUuid id) -> QCoro::Task<> {
        auto writing = library->write([id](SQLite::Database &db) { LibraryNote::remove(db, id); });
        co_await std::move(writing);
    };
    return writes;
}

NoteSaver::Sleep NoteSaver::continuousSleep() {
    return [](std::chrono::milliseconds duration, CancellationToken token) { return sleepFor(duration, token); };
}

NoteSaver::NoteSaver(Writes writes, std::chrono::milliseconds interval, Sleep sleep, QObject *parent)
    : QObject(parent), m_writes(std::move(writes)), m_sleep(std::move(sleep)),
      m_timer(Debouncer::Mode::Throttling, interval) {
    connect(&m_timer, &Debouncer::fired, this, &NoteSaver::saveNow);
}

NoteSaver::~NoteSaver() = default;

void NoteSaver::schedule(const LibraryNote &note) {
    if (m_pending && m_pending->id != note.id)
        saveNow();
    m_pending = note;
    // A throttle: later edits join the running interval instead of restarting it.
    m_timer.trigger();
}

void NoteSaver::saveNow() {
    m_timer.cancel();
    if (!m_pending)
        return;
    LibraryNote note = std::move(*m_pending);
    m_pending.reset();
    perform(Job{note.id, std::move(note)});
}

void NoteSaver::remove(const QUuid &id) {
    if (m_pending && m_pending->id == id)
        m_pending.reset();
    // A deleted note is never brought back by an older write given up.
    m_givenUp.remove(id);
    saveNow();
    perform(Job{id, std::nullopt});
}

bool NoteSaver::hasUnwritten() const {
    return m_pending || m_queue.pending() > 0 || !m_failing.isEmpty();
}

void NoteSaver::perform(Job job) {
    // A newer row of the note replaces its given-up one, which must never land after it.
    if (job.note)
        m_givenUp.remove(job.id);
    job.serial = ++m_serial;
    m_latest.insert(job.id, job.serial);
    // A write waiting for its next attempt is tried again now rather than hold this one back
    // for minutes: the queue follows the disk as it is now (and an older write of the same
    // note is done with).
    if (m_retryWait)
        m_retryWait->cancel();
    const QPointer<NoteSaver> self(this);
    m_queue.post(
        [self, job = std::move(job), writes = m_writes, sleep = m_sleep] { return run(self, job, writes, sleep); });
}

QCoro::Task<> NoteSaver::run(QPointer<NoteSaver> self, Job job, Writes writes, Sleep sleep) {
    for (size_t attempt = 0;; ++attempt) {
        std::exception_ptr error;
        try {
            if (job.note) {
                auto saving = writes.save(*job.note);
                co_await std::move(saving);
            } else {
                auto removing = writes.remove(job.id);
                co_await std::move(removing);
            }
        } catch (...) {
            error = std::current_exception();
        }
        if (!self)
            co_return;
        if (!error) {
            self->succeeded(job);
            co_return;
        }
        if (attempt == 0)
            self->failedFirst(job);
        // The newer write (or the deletion) queued behind holds what must be on disk: trying
        // this older one again could only land it after that.
        if (self->superseded(job))
            co_return;
        if (attempt == kRetryWaits.size() || self->m_quitting) {
            self->gaveUp(std::move(job), error);
            co_return;
        }
        CancellationSource wait;
        self->m_retryWait = wait;
        try {
            auto sleeping = sleep(kRetryWaits[attempt], wait.token());
            co_await std::move(sleeping);
        } catch (...) {
            // A wait cut short by quit, or one that failed, ends the same way: try again now.
        }
        if (!self)
            co_return;
        self->m_retryWait.reset();
        if (self->superseded(job))
            co_return;
    }
}

bool NoteSaver::superseded(const Job &job) const {
    const auto latest = m_latest.constFind(job.id);
    return latest != m_latest.cend() && *latest != job.serial;
}

void NoteSaver::succeeded(const Job &job) {
    m_failing.remove(job.id);
    if (!superseded(job))
        m_latest.remove(job.id);
    if (onResult)
        onResult(m_failing.isEmpty());
    if (onNoteResult)
        onNoteResult(job.id, true);
    // Writing works again: what was given up gets its turn behind what is queued.
    if (!m_quitting)
        requeueGivenUp();
}

void NoteSaver::failedFirst(const Job &job) {
    m_failing.insert(job.id);
    if (onResult)
        onResult(false);
    if (onNoteResult)
        onNoteResult(job.id, false);
}

void NoteSaver::gaveUp(Job job, const std::exception_ptr &error) {
    Log::notes().error("Save failed: %{public}s", {Log::errorCode(error)});
    const QUuid id = job.id;
    m_givenUp.emplace(id, std::move(job));
}

void NoteSaver::requeueGivenUp() {
    const QHash<QUuid, Job> givenUp = std::exchange(m_givenUp, {});
    for (const Job &job : givenUp)
        perform(job);
}

QCoro::Task<> NoteSaver::flush() {
    const QPointer<NoteSaver> self(this);
    m_quitting = true;
    if (m_retryWait)
        m_retryWait->cancel();
    saveNow();
    requeueGivenUp();
    auto draining = m_queue.drain();
    co_await std::move(draining);
    if (self)
        m_quitting = false;
}

} // namespace velmora
