#include "notes/notesaver.h"

#include "core/error.h"
#include "core/log.h"
#include "library/library.h"
#include "notes/noteslog.h"

#include <QPointer>

#include <utility>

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
    writes.library = std::move(library);
    return writes;
}

NoteSaver::NoteSaver(Writes writes, std::chrono::milliseconds interval, Sleep sleep, QObject *parent)
    : QObject(parent), m_writes(std::move(writes)), m_timer(Debouncer::Mode::Throttling, interval),
      m_retry(new WriteRetry(m_writes.library, std::move(sleep), this)) {
    connect(&m_timer, &Debouncer::fired, this, &NoteSaver::saveNow);
    connect(m_retry, &WriteRetry::due, this, &NoteSaver::retryUnwritten);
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
    saveNow();
    perform(Job{id, std::nullopt});
}

void NoteSaver::drop(const QUuid &id) {
    if (m_pending && m_pending->id == id) {
        m_timer.cancel();
        m_pending.reset();
    }
    m_unwritten.remove(id);
    m_failing.remove(id);
    // A write of it still queued finds itself overtaken and is skipped.
    m_latest.insert(id, ++m_serial);
}

bool NoteSaver::hasUnwritten() const {
    return m_pending || m_queue.pending() > 0 || !m_failing.isEmpty();
}

void NoteSaver::perform(Job job) {
    // The newer write (or the deletion) takes the place of a failed one waiting for its try.
    m_unwritten.remove(job.id);
    job.serial = ++m_serial;
    m_latest.insert(job.id, job.serial);
    const QPointer<NoteSaver> self(this);
    m_queue.post([self, job = std::move(job), writes = m_writes] { return run(self, job, writes); });
}

QCoro::Task<> NoteSaver::run(QPointer<NoteSaver> self, Job job, Writes writes) {
    // Overtaken while it waited: the newer write holds what must be on disk.
    if (!self || self->superseded(job))
        co_return;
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
    if (error)
        self->failed(std::move(job), error);
    else
        self->succeeded(job);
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
        onNoteResult(job.id, nullptr);
    // Writing works again: what failed gets its turn behind what is queued.
    retryUnwritten();
}

void NoteSaver::failed(Job job, const std::exception_ptr &error) {
    const QUuid id = job.id;
    const bool first = !job.retry;
    if (first) {
        if (m_failing.isEmpty())
            Log::notes().error("Save failed: %{public}s", {Log::errorCode(error)});
        m_failing.insert(id);
    }
    // Tried again unless a newer write or the deletion of the note was queued meanwhile.
    if (!superseded(job)) {
        job.retry = true;
        m_unwritten.insert(id, job);
        m_retry->arm();
    }
    if (first && onResult)
        onResult(false);
    if (onNoteResult)
        onNoteResult(id, error);
}

void NoteSaver::retryUnwritten() {
    // Tried now: the next wait starts at the next failure.
    m_retry->disarm();
    const QHash<QUuid, Job> unwritten = std::exchange(m_unwritten, {});
    for (const Job &job : unwritten)
        perform(job);
}

QCoro::Task<> NoteSaver::flush() {
    saveNow();
    retryUnwritten();
    auto draining = m_queue.drain();
    co_await std::move(draining);
}

} // namespace velmora
