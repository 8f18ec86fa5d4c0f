#include "library/draftstore.h"

#include "core/log.h"
#include "library/librarylog.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace velmora {

struct DraftStoreBase::Newest {
    std::mutex mutex;
    // Counts the states the page was given; the one the store was built with is 0.
    quint64 serial = 0;
    // What state `serial` stores; none deletes the row.
    std::function<QString()> encode;
    // The newest state a write that succeeded put into the row.
    quint64 stored = 0;
    // The state the last write tried, and the last one whose write failed.
    quint64 attempted = 0;
    quint64 failed = 0;

    bool unwritten() {
        const std::lock_guard lock(mutex);
        return serial != stored;
    }
};

DraftStoreBase::DraftStoreBase(std::shared_ptr<Library> library, QString tool, QObject *parent)
    : DraftStoreBase(std::move(library), std::move(tool), WriteRetry::continuousSleep(), parent) {}

DraftStoreBase::DraftStoreBase(std::shared_ptr<Library> library, QString tool, WriteRetry::Sleep retrySleep,
                               QObject *parent)
    : QObject(parent), m_library(std::move(library)), m_tool(std::move(tool)), m_newest(std::make_shared<Newest>()),
      m_retry(new WriteRetry(m_library, std::move(retrySleep), this)) {
    // A throttle: the first change starts the interval, later ones join it, and the newest
    // value is written when it ends.
    connect(&m_throttle, &Debouncer::fired, this, &DraftStoreBase::saveLatest);
    connect(m_retry, &WriteRetry::due, this, &DraftStoreBase::retryUnwritten);
}

DraftStoreBase::~DraftStoreBase() = default;

void DraftStoreBase::setSaveFailed(bool failed) {
    if (m_saveFailed == failed)
        return;
    m_saveFailed = failed;
    emit saveFailedChanged(failed);
}

void DraftStoreBase::setRefusal(std::optional<Library::UnavailableReason> refusal) {
    if (m_refusal == refusal)
        return;
    m_refusal = refusal;
    emit refusalChanged();
}

bool DraftStoreBase::hasUnwritten() const {
    return m_newest->unwritten();
}

QCoro::Task<std::optional<QString>> DraftStoreBase::loadContent() {
    const QString tool = m_tool;
    std::optional<LibraryDraft> row;
    try {
        auto reading = m_library->read([tool](SQLite::Database &db) { return LibraryDraft::fetch(db, tool); });
        row = co_await std::move(reading);
    } catch (...) {
        Log::library().error("Draft load failed (%{public}s): %{public}s",
                             {tool, Log::errorCode(std::current_exception())});
        co_return std::nullopt;
    }
    if (!row || row->version != kVersion)
        co_return std::nullopt;
    co_return row->content;
}

void DraftStoreBase::logLoadFailure(const std::exception_ptr &error) const {
    Log::library().error("Draft load failed (%{public}s): %{public}s", {m_tool, Log::errorCode(error)});
}

void DraftStoreBase::keep(std::function<QString()> encode) {
    {
        const std::lock_guard lock(m_newest->mutex);
        ++m_newest->serial;
        m_newest->encode = std::move(encode);
    }
    m_throttle.trigger();
}

void DraftStoreBase::saveLatest() {
    if (m_newest->unwritten())
        enqueue();
}

void DraftStoreBase::enqueue() {
    QPointer<DraftStoreBase> self(this);
    m_operations.post([self, newest = m_newest, library = m_library, tool = m_tool] {
        return runQueued(self, newest, library, tool);
    });
}

QCoro::Task<> DraftStoreBase::runQueued(QPointer<DraftStoreBase> store, std::shared_ptr<Newest> newest,
                                        std::shared_ptr<Library> library, QString tool) {
    {
        // An earlier write already took the newest state.
        const std::lock_guard lock(newest->mutex);
        if (newest->serial == newest->stored)
            co_return;
        newest->attempted = newest->serial;
    }
    quint64 wrote = 0;
    std::exception_ptr error;
    try {
        // The state is read when the connection runs the write, after whatever waited before it.
        auto writing = library->write([newest, tool](SQLite::Database &db) {
            std::function<QString()> encode;
            quint64 serial = 0;
            {
                const std::lock_guard lock(newest->mutex);
                serial = newest->serial;
                encode = newest->encode;
                newest->attempted = serial;
            }
            // The time is taken when the write runs.
            if (encode)
                LibraryDraft{tool, kVersion, encode(), libraryNow()}.save(db);
            else
                LibraryDraft::remove(db, tool);
            return serial;
        });
        wrote = co_await std::move(writing);
    } catch (...) {
        error = std::current_exception();
    }
    bool firstFailure = false;
    {
        const std::lock_guard lock(newest->mutex);
        if (!error)
            newest->stored = std::max(newest->stored, wrote);
        else
            firstFailure = std::exchange(newest->failed, newest->attempted) != newest->attempted;
    }
    // Logged once per state: its retries fail the same way until the disk takes writes.
    if (firstFailure)
        Log::library().error("Draft save failed (%{public}s): %{public}s", {tool, Log::errorCode(error)});
    if (!store)
        co_return;
    if (error) {
        // The cause of this try; a failure the storage did not explain keeps the last one.
        if (const std::optional<Library::UnavailableReason> refused = library->refusalOf(error))
            store->setRefusal(refused);
        store->m_retry->arm();
    } else {
        store->setRefusal(std::nullopt);
    }
    store->setSaveFailed(error != nullptr);
}

void DraftStoreBase::retryUnwritten() {
    if (!m_saveFailed || !m_newest->unwritten() || isWriting())
        return;
    enqueue();
}

void DraftStoreBase::clear() {
    {
        const std::lock_guard lock(m_newest->mutex);
        ++m_newest->serial;
        m_newest->encode = nullptr;
    }
    m_throttle.cancel();
    enqueue();
}

QCoro::Task<> DraftStoreBase::flush() {
    m_throttle.cancel();
    // Tried now: the next wait starts at the next failure.
    m_retry->disarm();
    if (m_newest->unwritten())
        enqueue();
    auto draining = m_operations.drain();
    co_await std::move(draining);
}

} // namespace velmora
