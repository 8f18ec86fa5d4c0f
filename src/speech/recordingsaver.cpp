#include "speech/recordingsaver.h"

#include "library/libraryfile.h"
#include "speech/speecherror.h"

namespace velmora {

RecordingHistoryStore *RecordingSaver::Run::recording() const {
    return pending ? static_cast<RecordingHistoryStore *>(pending.get()) : store.get();
}

RecordingSaver::RecordingSaver(QString libraryRoot, QString tool, WriteRetry::Sleep retrySleep)
    : m_database(libraryRoot + QStringLiteral("/Library.sqlite")), m_retrySleep(std::move(retrySleep)),
      m_pending(std::make_shared<PendingRecordingHistory>(std::move(libraryRoot), std::move(tool))),
      m_alive(std::make_shared<RecordingSaver *>(this)) {
    makeRetry(nullptr);
}

RecordingSaver::~RecordingSaver() = default;

void RecordingSaver::makeRetry(std::shared_ptr<Library> library) {
    m_retry = std::make_unique<WriteRetry>(std::move(library), m_retrySleep);
    QObject::connect(m_retry.get(), &WriteRetry::due, m_retry.get(), [this] { retryKept(); });
}

void RecordingSaver::attach(std::shared_ptr<RecordingHistoryWriter> store, std::shared_ptr<Library> library) {
    m_attached = true;
    m_store = std::move(store);
    // Nothing is kept before the hand-off: only the store's saves are tried again.
    m_library = library;
    makeRetry(std::move(library));
    if (!m_pending->isResolved())
        m_pending->resolve(m_store);
}

RecordingSaver::Run RecordingSaver::nextRun() const {
    if (!m_attached)
        return {nullptr, m_pending};
    return {m_store, nullptr};
}

std::optional<LibraryUnavailableReason> RecordingSaver::refusalOf(const QString &database,
                                                                  const std::exception_ptr &error) {
    // The database's own error is read as the Library reads it: a write into a file that can't be
    // written fails with an I/O error, not a read-only one.
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseError &e) {
        if (const std::optional<LibraryUnavailableReason> refused = LibraryFile::storageRefusal(database, e))
            return refused;
    } catch (...) {
    }
    const LibraryUnavailableReason reason = LibraryFile::unavailableReason(error);
    const bool storage =
        reason == LibraryUnavailableReason::DiskFull || reason == LibraryUnavailableReason::NotWritable;
    return storage ? std::optional(reason) : std::nullopt;
}

QCoro::Task<RecordingSaver::Saved> RecordingSaver::written(QCoro::Task<> writing, QString database, bool *recordGone) {
    try {
        co_await std::move(writing);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (recordGone) {
            try {
                std::rethrow_exception(error);
            } catch (const RecordingHistoryError &) {
                *recordGone = true;
            } catch (...) {
            }
        }
        co_return Saved{false, refusalOf(database, error)};
    }
    co_return Saved{true, std::nullopt};
}

SharedTask<RecordingSaver::Saved> RecordingSaver::save(const Run &run, QUuid id, RecordingEnding ending,
                                                       std::function<void()> savedLater) {
    if (run.pending) {
        std::erase_if(m_pendingSaves, [](const SharedTask<Saved> &save) { return save.isDone(); });
        SharedTask<Saved> saving(written(run.pending->save(id, std::move(ending)), m_database));
        m_pendingSaves.push_back(saving);
        return saving;
    }
    return SharedTask<Saved>(
        saveKept(m_alive, Kept{run.store, id, std::move(ending), std::move(savedLater), std::nullopt}, false));
}

SharedTask<RecordingSaver::Saved> RecordingSaver::saveUnstaged(QUuid id, std::optional<QString> language,
                                                               QDateTime startedAt, RecordingEnding ending,
                                                               std::function<void()> savedLater) {
    Kept kept{m_store, id, std::move(ending), std::move(savedLater),
              Kept::Unstaged{std::move(language), std::move(startedAt)}};
    return SharedTask<Saved>(saveKept(m_alive, std::move(kept), false));
}

QCoro::Task<RecordingSaver::Saved> RecordingSaver::saveKept(std::weak_ptr<RecordingSaver *> self, Kept kept,
                                                            bool retry) {
    // Started by the saver itself, which lives until the first await.
    const QString database = (*self.lock())->m_database;
    QCoro::Task<> finishing;
    if (kept.unstaged)
        finishing = kept.store->finishUnstaged(kept.id, kept.unstaged->language, kept.unstaged->startedAt, kept.ending);
    else
        finishing = kept.store->finish(kept.id, kept.ending);
    bool recordGone = false;
    auto writing = written(std::move(finishing), database, &recordGone);
    Saved saved = co_await std::move(writing);
    const std::shared_ptr<RecordingSaver *> alive = self.lock();
    if (!alive)
        co_return saved;
    RecordingSaver &saver = **alive;
    if (retry)
        --saver.m_retrying;
    // Whatever failed may go through on a later try (a lock let go, room made, a file made
    // writable again): tried after the wait, for as long as the program runs. Not into a Library
    // that takes nothing more in this run, nor for a run whose record is no longer there.
    const std::shared_ptr<Library> library = saver.m_library.lock();
    const bool writable = !library || library->status().isReady();
    if (!saved.kept && writable && !recordGone) {
        saved.retried = true;
        saver.m_kept.push_back(std::move(kept));
        saver.m_retry->arm();
    } else if (saved.kept && retry && kept.savedLater) {
        kept.savedLater();
    }
    co_return saved;
}

QCoro::Task<bool> RecordingSaver::writeKept() {
    // Tried now: the next wait starts at the next failure.
    m_retry->disarm();
    const std::vector<Kept> refused = std::exchange(m_kept, {});
    m_retrying += int(refused.size());
    bool kept = true;
    for (const Kept &save : refused) {
        auto saving = saveKept(m_alive, save, true);
        if (!(co_await std::move(saving)).kept)
            kept = false;
    }
    co_return kept;
}

void RecordingSaver::retryKept() {
    const std::vector<Kept> kept = std::exchange(m_kept, {});
    m_retrying += int(kept.size());
    for (const Kept &save : kept)
        saveKept(m_alive, save, true);
}

QCoro::Task<bool> RecordingSaver::finish() {
    if (!m_attached)
        co_return true;
    // Kept saves are tried once more; what still fails of a staged run waits beside its samples
    // for the next launch.
    auto writing = writeKept();
    bool kept = co_await std::move(writing);
    const std::vector<SharedTask<Saved>> saves = m_pendingSaves;
    for (const SharedTask<Saved> &save : saves) {
        if (!(co_await save).kept)
            kept = false;
    }
    QCoro::Task<> keeping = m_pending->keepLeftRuns();
    try {
        co_await std::move(keeping);
    } catch (...) {
        kept = false;
    }
    co_return kept;
}

} // namespace velmora
