#include "library/writeretry.h"

#include "core/continuousclock.h"
#include "library/library.h"

#include <QPointer>

namespace velmora {

WriteRetry::Sleep WriteRetry::continuousSleep() {
    return [](std::chrono::milliseconds duration, CancellationToken token) { return sleepFor(duration, token); };
}

WriteRetry::WriteRetry(std::shared_ptr<Library> library, Sleep sleep, QObject *parent)
    : QObject(parent), m_library(library), m_sleep(std::move(sleep)) {
    // Queued: the write that succeeded is still ending when it says so.
    if (library)
        connect(
            &library->events(), &LibraryEvents::written, this,
            [this] {
                if (isArmed())
                    fire();
            },
            Qt::QueuedConnection);
}

WriteRetry::~WriteRetry() {
    disarm();
}

void WriteRetry::arm() {
    if (isArmed())
        return;
    m_wait.emplace();
    wait(QPointer<WriteRetry>(this), m_sleep, m_wait->token());
}

void WriteRetry::disarm() {
    if (!m_wait)
        return;
    m_wait->cancel();
    m_wait.reset();
}

QCoro::Task<> WriteRetry::wait(QPointer<WriteRetry> self, Sleep sleep, CancellationToken token) {
    try {
        auto sleeping = sleep(kInterval, token);
        co_await std::move(sleeping);
    } catch (...) {
        // Cut short: the token says whether it still counts.
    }
    if (self && !token.isCancelled())
        self->fire();
}

void WriteRetry::fire() {
    disarm();
    // Nothing more is written into a damaged file in this run: trying would only fail again.
    if (const std::shared_ptr<Library> library = m_library.lock(); library && !library->status().isReady())
        return;
    emit due();
}

} // namespace velmora
