#pragma once

// The writing model of tests: complete() answers from the test (a fixed reply, a failure, or
// nothing until the test releases it or the request is cancelled), and every stream plays the
// test's script of steps.

#include "core/cancellationtoken.h"
#include "core/error.h"
#include "core/promise.h"
#include "llm/llmruntime.h"
#include "llm/llmservererror.h"

#include <QList>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::test {

class FakeTextGenerator : public TextGenerator {
public:
    // One step of a stream's script: after a pause, the server turns ready, sends an event, or
    // fails the stream.
    struct Step {
        std::chrono::milliseconds after{0};
        std::optional<LLMStreamEvent> event;
        std::exception_ptr error;
        bool ready = false;
    };
    static Step ready(std::chrono::milliseconds after = std::chrono::milliseconds(0));
    static Step text(const char *text, std::chrono::milliseconds after = std::chrono::milliseconds(0));
    static Step finished(const char *reason, std::optional<qint64> prompt = 5, std::optional<qint64> completion = 7);
    static Step fail(LLMServerError error, std::chrono::milliseconds after = std::chrono::milliseconds(0));

    ~FakeTextGenerator() override { release(); }

    void hold() override { ++holds; }
    void release() override { ++releases; }
    QCoro::Task<LLMChatReply> complete(LLMChatRequest request, CancellationToken token = {}) override;
    // Plays steps (none: the stream just finishes).
    LLMEventStream stream(LLMChatRequest request) override;

    // Lets a held request answer.
    void answerHeld();

    LLMChatReply reply{QStringLiteral("Cleaned."), QStringLiteral("stop"), 100, 3};
    std::exception_ptr error;
    bool holdRequests = false;
    QList<LLMChatRequest> requests;
    int cancelled = 0;
    int holds = 0;
    int releases = 0;

    std::vector<Step> steps;
    int streams = 0;
    // Streams whose script has not stopped playing yet.
    std::shared_ptr<int> playing = std::make_shared<int>(0);

private:
    std::optional<Promise<bool>> m_held;
};

} // namespace velmora::test
