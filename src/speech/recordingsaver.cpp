#include "speech/recordingsaver.h"

#include "library/libraryfile.h"

namespace velmora {

RecordingHistoryStore *RecordingSaver::Run::recording() const {
    return pending ? static_cast<RecordingHistoryStore *>(pending.get()) : store.get();
}

RecordingSaver::RecordingSaver(QString libraryRoot, QString tool, WriteRetry::Sleep retrySleep)
    : m_pending(std::make_shared<PendingRecordingHistory>(std::move(libraryRoot), std::move(tool))),
      m_retry(std::make_unique<WriteRetry>(nullptr, std::move(retrySleep))),
      m_alive(std::make_shared<RecordingSaver *>(this)) {
    QObject::connect(m_retry.get(), &WriteRetry::due, m_retry.get(), [this] { retryKept(); });
}

RecordingSaver::~RecordingSaver() = default;

void RecordingSaver::attach(std::shared_ptr<RecordingHistoryWriter> store) {
    m_attached = true;
    m_store = std::move(store);
    if (!m_pending->isResolved())
        m_pending->resolve(m_store);
}

RecordingSaver::Run RecordingSaver::nextRun() const {
    if (!m_attached)
        return {nullptr, m_pending};
    return {m_store, nullptr};
}

QCoro::Task<RecordingSaver::Saved> RecordingSaver::written(QCoro::Task<> writing) {
    try {
        co_await std::move(writing);
    } catch (...) {
        const LibraryUnavailableReason reason = LibraryFile::unavailableReason(std::current_exception());
        const bool storage =
            reason == LibraryUnavailableReason::DiskFull || reason == LibraryUnavailableReason::NotWritable;
        co_return Saved{false, storage ? std::optional(reason) : std::nullopt};
    }
    co_return Saved{true, std::nullopt};
}

SharedTask<RecordingSaver::Saved> RecordingSaver::save(const Run &run, QUuid id, RecordingEnding ending,
                                                       std::function<void()> savedLater) {
    if (run.pending) {
        std::erase_if(m_pendingSaves, [](const SharedTask<Saved> &save) { return save.isDone(); });
        SharedTask<Saved> saving(written(run.pending->save(id, std::move(ending))));
        m_pendingSaves.push_back(saving);
        return saving;
    }
    return SharedTask<Saved>(saveKept(m_alive, Kept{run.store, id, std::move(ending), std::move(savedLater)}, false));
}

QCoro::Task<RecordingSaver::Saved> RecordingSaver::saveKept(std::weak_ptr<RecordingSaver *> self, Kept kept,
                                                            bool retry) {
    auto writing = written(kept.store->finish(kept.id, kept.ending));
    const Saved saved = co_await std::move(writing);
    const std::shared_ptr<RecordingSaver *> alive = self.lock();
    if (!alive)
        co_return saved;
    RecordingSaver &saver = **alive;
    if (retry)
        --saver.m_retrying;
    if (saved.refusal) {
        // The storage may take it again: tried after the wait, for as long as the program runs.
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
    // Refused saves are tried once more; what still fails waits beside its samples for the next
    // launch.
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
