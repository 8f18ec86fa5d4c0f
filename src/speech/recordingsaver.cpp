#include "speech/recordingsaver.h"

#include "library/libraryfile.h"

namespace velmora {

RecordingHistoryStore *RecordingSaver::Run::recording() const {
    return pending ? static_cast<RecordingHistoryStore *>(pending.get()) : store.get();
}

RecordingSaver::RecordingSaver(QString libraryRoot, QString tool)
    : m_pending(std::make_shared<PendingRecordingHistory>(std::move(libraryRoot), std::move(tool))) {}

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

SharedTask<RecordingSaver::Saved> RecordingSaver::save(const Run &run, QUuid id, RecordingEnding ending) {
    if (run.pending) {
        std::erase_if(m_pendingSaves, [](const SharedTask<Saved> &save) { return save.isDone(); });
        SharedTask<Saved> saving(written(run.pending->save(id, std::move(ending))));
        m_pendingSaves.push_back(saving);
        return saving;
    }
    return SharedTask<Saved>(written(run.store->finish(id, std::move(ending))));
}

QCoro::Task<bool> RecordingSaver::finish() {
    if (!m_attached)
        co_return true;
    bool kept = true;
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
