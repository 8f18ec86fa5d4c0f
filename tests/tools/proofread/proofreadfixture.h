#pragma once

// The checking engine on the stand-in language-model server.

#include "core/log.h"
#include "llm/llmruntime.h"
#include "llm/llmserver.h"
#include "llm/standinserver.h"
#include "support/testsupport.h"

#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <memory>

namespace velmora::test {

// Hands every request on to a writing model, after letting the test change it.
class RewritingGenerator : public TextGenerator {
public:
    explicit RewritingGenerator(TextGenerator &inner) : m_inner(inner) {}
    void hold() override { m_inner.hold(); }
    void release() override { m_inner.release(); }
    // Goes through untouched: neither the callback nor the stream count applies here.
    QCoro::Task<LLMChatReply> complete(LLMChatRequest request, CancellationToken token = {}) override {
        return m_inner.complete(std::move(request), token);
    }
    LLMEventStream stream(LLMChatRequest request) override {
        // The callback gets the index before the increment, so the first stream is 0 and the
        // second is 1.
        if (rewrite)
            rewrite(streams, request);
        ++streams;
        return m_inner.stream(std::move(request));
    }

    std::function<void(int index, LLMChatRequest &request)> rewrite;
    int streams = 0;

private:
    TextGenerator &m_inner;
};

class ProofreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = standInServer(runTimings());
        runtime = standInRuntime(*server, writer, [] { return true; });
        model = std::make_unique<RewritingGenerator>(*runtime);
    }
    void TearDown() override {
        // The wrapper refers to the runtime, so it goes first; prepareToQuit() then runs to its
        // end before the members are destroyed.
        model.reset();
        run(runtime->prepareToQuit());
    }

    // The writing model's script (see helpers/llm-server); its requests are recorded.
    void write(QJsonObject script) { writer.setScript(std::move(script)); }
    QList<QJsonObject> requests() const { return writer.requestObjects(); }
    static QJsonArray messagesOf(const QJsonObject &request) { return request.value("messages").toArray(); }

    TempHome home;
    LogCapture log;
    StandIn writer;
    std::unique_ptr<LLMServer> server;
    std::unique_ptr<LLMRuntime> runtime;
    std::unique_ptr<RewritingGenerator> model;
};

} // namespace velmora::test
