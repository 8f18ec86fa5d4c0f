#pragma once

#include "llm/llmeventstream.h"
#include "llm/llmruntime.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <utility>

namespace velmora::bench {

// Stands between a tool's session and the writing model, and calls back at the moment the first
// text of a reply is handed to the session, so a benchmark's clock starts where the session's
// own work does.
class FirstTextClock : public TextGenerator {
public:
    FirstTextClock(TextGenerator &inner, std::function<void()> firstText)
        : m_inner(inner), m_firstText(std::move(firstText)) {}

    void hold() override { m_inner.hold(); }
    void release() override { m_inner.release(); }
    QCoro::Task<LLMChatReply> complete(LLMChatRequest request, CancellationToken token = {}) override {
        return m_inner.complete(std::move(request), std::move(token));
    }
    LLMEventStream stream(LLMChatRequest request) override {
        auto [stream, producer] = LLMEventStream::make();
        forward(m_inner.stream(std::move(request)), producer, m_firstText);
        return std::move(stream);
    }

private:
    static QCoro::Task<> forward(LLMEventStream from, LLMEventStream::Producer to, std::function<void()> firstText) {
        try {
            co_await from.whenReady(to.token());
            to.markReady();
            bool first = true;
            while (auto event = co_await from.next(to.token())) {
                if (first && event->kind == LLMStreamEvent::Kind::Text) {
                    first = false;
                    firstText();
                }
                to.yield(std::move(*event));
            }
            to.finish();
        } catch (...) {
            to.fail(std::current_exception());
        }
    }

    TextGenerator &m_inner;
    std::function<void()> m_firstText;
};

} // namespace velmora::bench
