/*
 * Connects sources, tokens and registrations through one shared CancellationState, whose mutex
 * guards the flag and the callback list. onCancelled() adds a callback under an id, and reset()
 * removes it by that id. cancel() sets the flag first and then drains the list, so work polling a
 * token sees the change before any callback runs. Callbacks are called with the mutex released.
 */
#include "core/cancellationtoken.h"

#include "core/error.h"
#include "core/promise.h"
#include "core/threadcallqueue.h"

#include <QCoreApplication>
#include <QThread>

namespace velmora {

CancellationRegistration::CancellationRegistration(CancellationRegistration &&other) noexcept
    : m_state(std::move(other.m_state)), m_id(other.m_id) {
    // With id 0 the moved-from registration no longer removes anything when it ends.
    other.m_id = 0;
}

CancellationRegistration &CancellationRegistration::operator=(CancellationRegistration &&other) noexcept {
    if (this != &other) {
        // The callback held so far is unregistered before the new one is taken over.
        reset();
        m_state = std::move(other.m_state);
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

CancellationRegistration::~CancellationRegistration() {
    reset();
}

void CancellationRegistration::reset() {
    if (m_state && m_id) {
        std::lock_guard lock(m_state->mutex);
        auto &cbs = m_state->callbacks;
        for (auto it = cbs.begin(); it != cbs.end(); ++it) {
            if (it->first == m_id) {
                cbs.erase(it);
                break;
            }
        }
    }
    // The lock has ended by now, which matters because this may free the state together with its
    // mutex.
    m_state.reset();
    m_id = 0;
}

bool CancellationToken::isCancelled() const {
    if (!m_state)
        return false;
    std::lock_guard lock(m_state->mutex);
    return m_state->cancelled;
}

void CancellationToken::throwIfCancelled() const {
    if (isCancelled())
        throw CancelledError();
}

CancellationRegistration CancellationToken::onCancelled(std::function<void()> callback) const {
    CancellationRegistration reg;
    if (!m_state)
        return reg;
    {
        // Checking the flag and adding the callback under one lock leaves no gap for cancel(): the
        // callback is either in the list to be drained or called below.
        std::lock_guard lock(m_state->mutex);
        if (!m_state->cancelled) {
            reg.m_state = m_state;
            reg.m_id = m_state->nextId++;
            m_state->callbacks.emplace_back(reg.m_id, std::move(callback));
            return reg;
        }
    }
    // Already cancelled: the callback runs on the calling thread, and the returned registration is
    // empty.
    callback();
    return reg;
}

CancellationSource::CancellationSource() : m_state(std::make_shared<CancellationState>()) {}

CancellationSource::CancellationSource(const CancellationToken &parent) : CancellationSource() {
    // Weak, so the parent's callback list does not keep this source's state alive.
    std::weak_ptr<CancellationState> weak = m_state;
    m_parentLink = std::make_shared<CancellationRegistration>(parent.onCancelled([weak] {
        if (auto state = weak.lock()) {
            // The relay is pointed at the child's state so that cancel() takes its usual path,
            // including the choice of thread.
            CancellationSource relay;
            relay.m_state = state;
            relay.cancel();
        }
    }));
}

bool CancellationSource::isCancelled() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->cancelled;
}

void CancellationSource::cancel() {
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->cancelled)
            return;
        m_state->cancelled = true;
    }
    // The work sees the flag at once; the callbacks touch the main thread's objects, so from any
    // other thread they are queued there.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && app->thread() != QThread::currentThread()) {
        // The lambda shares ownership of the state, so the source may be gone before the queue
        // runs it.
        ThreadCallQueue::mainThread()->post([state = m_state] { runCallbacks(*state); });
        return;
    }
    runCallbacks(*m_state);
}

void CancellationSource::runCallbacks(CancellationState &state) {
    // One at a time, so a callback whose registration ended meanwhile (its owner finished
    // because of an earlier callback) is never called.
    for (;;) {
        std::function<void()> callback;
        {
            std::lock_guard lock(state.mutex);
            if (state.callbacks.empty())
                break;
            // Taken out under the lock but called without it, so a callback can end other
            // registrations without deadlock.
            callback = std::move(state.callbacks.front().second);
            state.callbacks.erase(state.callbacks.begin());
        }
        callback();
    }
}

} // namespace velmora
