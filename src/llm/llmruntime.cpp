/*
 * Keeps the model server loaded while it is needed and passes chat requests to it. A request takes
 * a hold, joins or starts a load, waits for a ready server, runs, and gives the hold back; when
 * the last hold goes, a delayed unload is planned, which the next hold cancels. complete() returns
 * a single reply, while stream() leaves a background coroutine relaying events. Coroutines that
 * can outlast the runtime keep a QPointer to it and test that after waiting.
 */
#include "llm/llmruntime.h"

#include "core/guarded.h"
#include "core/log.h"
#include "llm/llmlog.h"
#include "llm/llmserver.h"
#include "llm/llmservererror.h"

#include <QtGlobal>

namespace velmora {

namespace {

constexpr auto kReadyPoll = std::chrono::milliseconds(50);

void checkedAdd(qint64 &counter, qint64 delta) {
    if (__builtin_add_overflow(counter, delta, &counter))
        qFatal("LLM runtime counter overflow");
}

// The failure's code, and for a failure the server answered, its status and what it said.
void logRequestFailure(const std::exception_ptr &failure) {
    Log::llm().error("LLM request failed: %{public}s", {Log::errorCode(failure)});
    try {
        std::rethrow_exception(failure);
    } catch (const LLMServerError &e) {
        if (e.status() != 0 || !e.serverMessage().isEmpty())
            Log::llm().error(
                "LLM server error: status %d, %{public}s",
                {e.status(), e.serverMessage().isEmpty() ? QStringLiteral("no message") : e.serverMessage()});
    } catch (...) {
    }
}

} // namespace

LLMRuntime::LLMRuntime(LLMServer &server, ModelFiles modelFiles, UnloadSeconds unloadSeconds, QObject *parent)
    : QObject(parent), m_server(server), m_modelFiles(std::move(modelFiles)),
      m_unloadSeconds(std::move(unloadSeconds)) {}

LLMRuntime::~LLMRuntime() {
    cancelPlannedUnload();
}

void LLMRuntime::hold() {
    // Counted before the load starts, so a load that ends quickly already sees the hold and plans
    // no unload.
    checkedAdd(m_holds, 1);
    cancelPlannedUnload();
    if (!m_server.isReady())
        startLoading();
}

void LLMRuntime::release() {
    // A surplus release stays at 0 instead of going to -1, which would swallow the next hold.
    m_holds = std::max<qint64>(m_holds - 1, 0);
    scheduleIdleUnload();
}

void LLMRuntime::cancelPlannedUnload() {
    // The cancelled source stays in place; hasPlannedUnload() tells the two states apart.
    if (m_unload)
        m_unload->cancel();
}

// Joins the running load if there is one. Gives nothing when quitting or when the file list is
// missing or has the wrong size.
std::optional<LLMRuntime::Load> LLMRuntime::startLoading() {
    if (m_loading)
        return Load{*m_loading, m_loadingId};
    if (m_quitting)
        return std::nullopt;
    const auto files = m_modelFiles ? m_modelFiles() : std::nullopt;
    // The writing model and its draft, or a model alone.
    if (!files || files->isEmpty() || files->size() > 2)
        return std::nullopt;
    // Lets a waiter tell its own load from a later one.
    const quint64 id = ++m_loads;
    // With a single file, value(1) gives an empty string, which the server takes as "no draft".
    SharedTask<void> task(m_server.start(files->at(0), files->value(1)));
    // Recorded before watchLoad() starts: a task that is already done lets the watcher run
    // straight through, and it must find the load here to clear it.
    m_loading = task;
    m_loadingId = id;
    watchLoad(QPointer<LLMRuntime>(this), task, id);
    return Load{task, id};
}

QCoro::Task<> LLMRuntime::watchLoad(QPointer<LLMRuntime> self, SharedTask<void> task, quint64 id) {
    std::exception_ptr failure;
    try {
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && !isCancellation(failure))
        Log::llm().error("LLM load failed: %{public}s", {Log::errorCode(failure)});
    // Cleared before the unload is planned, so a failed load counts as nothing to unload.
    if (self->m_loading && self->m_loadingId == id)
        self->m_loading.reset();
    self->scheduleIdleUnload();
}

void LLMRuntime::scheduleIdleUnload() {
    // Each call restarts the full delay.
    cancelPlannedUnload();
    if (m_holds > 0 || m_quitting)
        return;
    if (!m_server.isReady() && !m_loading)
        return;
    const auto seconds = m_unloadSeconds ? m_unloadSeconds() : std::nullopt;
    if (!seconds)
        return;
    m_unload.emplace();
    idleUnload(QPointer<LLMRuntime>(this), *seconds, m_unload->token());
}

QCoro::Task<> LLMRuntime::idleUnload(QPointer<LLMRuntime> self, double seconds, CancellationToken token) {
    try {
        // Fractions of a second are kept: 0.5 becomes 500,000,000 ns.
        co_await sleepFor(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)),
                          token);
    } catch (...) {
        co_return;
    }
    // Holds and quitting are checked again because they may have changed during the sleep.
    if (!self || self->m_holds > 0 || self->m_quitting)
        co_return;
    Log::llm().notice("LLM unloaded after idle");
    co_await self->m_server.terminate();
}

QCoro::Task<> LLMRuntime::waitUntilReady(CancellationToken token) {
    if (m_server.isReady())
        co_return;
    auto load = startLoading();
    if (!load)
        throw LLMServerError::unavailable();
    QPointer<LLMRuntime> self(this);
    bool reloaded = false;
    for (;;) {
        if (m_server.isReady())
            co_return;
        co_await guarded(self, sleepFor(kReadyPoll, token));
        // Our load is still running, so keep polling.
        if (m_loading && m_loadingId == load->id)
            continue;
        // The load has ended: its failure is ours; a success without a ready server (it
        // exited in between) is retried once.
        co_await guarded(self, load->task);
        if (m_server.isReady())
            co_return;
        // Two loads at most: if the second also succeeds but leaves no ready server, the request
        // fails.
        if (reloaded)
            throw LLMServerError::exited();
        load = startLoading();
        if (!load)
            throw LLMServerError::exited();
        reloaded = true;
    }
}

void LLMRuntime::finishRequest() {
    // Undoes the count and the hold taken at the start of complete() or stream(); it must run once
    // per request, on failure too.
    checkedAdd(m_requests, -1);
    release();
}

QCoro::Task<LLMChatReply> LLMRuntime::complete(LLMChatRequest request, CancellationToken token) {
    hold();
    checkedAdd(m_requests, 1);
    QPointer<LLMRuntime> self(this);
    std::exception_ptr failure;
    try {
        co_await waitUntilReady(token);
    } catch (...) {
        // Kept rather than thrown on, so the request is closed before the caller sees the error.
        failure = std::current_exception();
    }
    if (failure || !self) {
        if (self)
            finishRequest();
        // Without a failure, the runtime itself is gone, which the caller sees as a cancellation.
        std::rethrow_exception(failure ? failure : std::make_exception_ptr(CancelledError()));
    }
    std::optional<LLMChatReply> reply;
    try {
        reply = co_await m_server.complete(std::move(request), token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !isCancellation(failure))
        logRequestFailure(failure);
    if (self)
        finishRequest();
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*reply);
}

LLMEventStream LLMRuntime::stream(LLMChatRequest request) {
    hold();
    checkedAdd(m_requests, 1);
    auto [events, producer] = LLMEventStream::make();
    // Runs on by itself after this returns; events that come before the caller reads wait in the
    // buffer.
    produce(QPointer<LLMRuntime>(this), std::move(request), producer);
    return std::move(events);
}

QCoro::Task<> LLMRuntime::produce(QPointer<LLMRuntime> self, LLMChatRequest request,
                                  LLMEventStream::Producer producer) {
    // Cancelled when the caller drops or cancels the stream, which ends the wait for the server as
    // well as the reading below.
    const CancellationToken token = producer.token();
    std::exception_ptr failure;
    try {
        co_await self->waitUntilReady(token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure || !self) {
        producer.fail(failure ? failure : std::make_exception_ptr(CancelledError()));
        if (self)
            self->finishRequest();
        co_return;
    }
    // From here the server has the request: this is where a caller's time budget starts.
    producer.markReady();
    {
        // Lives only in this block: leaving it destroys the inner stream, which cancels its
        // producer before the outcome is passed on.
        LLMEventStream inner = self->m_server.stream(std::move(request));
        try {
            while (auto event = co_await inner.next(token))
                producer.yield(std::move(*event));
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Once the reader has left, a failure is only a result of stopping and is not logged.
    if (failure && !isCancellation(failure) && !token.isCancelled())
        logRequestFailure(failure);
    if (failure)
        producer.fail(failure);
    else
        producer.finish();
    if (self)
        self->finishRequest();
}

QCoro::Task<bool> LLMRuntime::unloadNow() {
    // Holds do not prevent this, only requests do: with two holds and no request the server is
    // stopped, and the next request loads it again.
    if (m_requests == 0 && !m_quitting && m_server.isReady() && !m_loading) {
        cancelPlannedUnload();
        Log::llm().notice("LLM unloaded to free memory");
        co_await m_server.terminate();
        co_return true;
    }
    co_return false;
}

QCoro::Task<> LLMRuntime::prepareToQuit() {
    // Set before the wait below, so a request arriving meanwhile cannot start a new load and fails
    // as unavailable.
    m_quitting = true;
    cancelPlannedUnload();
    if (m_server.processId() != 0)
        Log::llm().notice("LLM stopping at quit");
    // Called even without a process, since a load may still be under way.
    co_await m_server.terminate();
}

} // namespace velmora
