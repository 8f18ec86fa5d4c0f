/*
 * Answers from values the test sets: complete() records the request, optionally waits to be
 * released, then throws the set error or returns the set reply, while stream() starts a coroutine
 * that pushes the scripted steps into the stream's producer. The script is copied when stream() is
 * called, so steps must be filled in before that.
 */
#include "llm/faketextgenerator.h"

#include "core/continuousclock.h"

namespace velmora::test {

namespace {
using namespace std::chrono_literals;

QCoro::Task<> play(std::vector<FakeTextGenerator::Step> steps, LLMEventStream::Producer producer,
                   std::shared_ptr<int> playing) {
    ++*playing;
    // Lowers the count however the coroutine ends, and shares ownership of the counter so that it
    // outlives the generator if needed.
    struct Done {
        std::shared_ptr<int> playing;
        ~Done() { --*playing; }
    } done{playing};
    for (const auto &step : steps) {
        // Steps without a pause go out in the same turn, as a server's buffered lines do.
        if (step.after > 0ms) {
            try {
                co_await delay(step.after, producer.token());
            } catch (...) {
                // A pause that throws ends the script quietly, with neither finish() nor fail().
                co_return;
            }
        }
        if (step.ready)
            producer.markReady();
        if (step.event)
            producer.yield(*step.event);
        if (step.error) {
            producer.fail(step.error);
            co_return;
        }
    }
    producer.finish();
}
} // namespace

FakeTextGenerator::Step FakeTextGenerator::ready(std::chrono::milliseconds after) {
    return {after, {}, nullptr, true};
}

FakeTextGenerator::Step FakeTextGenerator::text(const char *text, std::chrono::milliseconds after) {
    return {after, LLMStreamEvent::makeText(QString::fromUtf8(text)), nullptr, false};
}

FakeTextGenerator::Step FakeTextGenerator::finished(const char *reason, std::optional<qint64> prompt,
                                                    std::optional<qint64> completion) {
    return {0ms, LLMStreamEvent::makeFinished({QString(), QString::fromUtf8(reason), prompt, completion}), nullptr,
            false};
}

FakeTextGenerator::Step FakeTextGenerator::fail(LLMServerError error, std::chrono::milliseconds after) {
    return {after, {}, std::make_exception_ptr(error), false};
}

QCoro::Task<LLMChatReply> FakeTextGenerator::complete(LLMChatRequest request, CancellationToken token) {
    requests.append(request);
    if (holdRequests) {
        Promise<bool> held;
        m_held = held;
        // Cancellation resolves the promise with false and answerHeld() with true, so the awaited
        // value tells which of them released the request.
        auto registration = token.onCancelled([held]() mutable { held.resolve(false); });
        const bool answered = co_await held;
        registration.reset();
        m_held.reset();
        if (!answered) {
            ++cancelled;
            throw CancelledError();
        }
    }
    if (error)
        std::rethrow_exception(error);
    co_return reply;
}

LLMEventStream FakeTextGenerator::stream(LLMChatRequest) {
    ++streams;
    auto [events, producer] = LLMEventStream::make();
    // QCoro tasks start eagerly, so steps before the first pause are already in the stream when it
    // is returned.
    play(steps, producer, playing);
    return std::move(events);
}

void FakeTextGenerator::answerHeld() {
    if (m_held)
        m_held->resolve(true);
}

} // namespace velmora::test
