// The language-model server and transport held to a real llama-server with a tiny model whose
// greedy reply is fixed. Not part of the regular run: scripts/test-llm-server.sh builds the
// server (many minutes), writes the model and runs these with their paths in
// VELMORA_LLM_SERVER and VELMORA_TINY_MODEL.

#include "../standinserver.h"
#include "core/childprocess.h"
#include "llm/llmruntime.h"
#include "llm/llmserver.h"

#include "support/testsupport.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QThread>

#include <cstdio>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

// The model's reply to every chat: four tokens, and the end token the server counts too.
const QString kTinyReply = QStringLiteral("Tiny model reply.");
constexpr qint64 kTinyReplyTokens = 5;

QString fromEnvironment(const char *name) {
    return QString::fromLocal8Bit(qgetenv(name));
}

// Timings under which a stop that needs SIGKILL never ends within a test's patience: a server
// that leaves by itself when its input closes is what lets a stop return.
LLMServerTimings realTimings() {
    LLMServerTimings t;
    t.loadTimeout = 60s;
    t.killGrace = std::chrono::hours(1);
    return t;
}

struct Collected {
    QStringList texts;
    std::optional<LLMChatReply> finished;
    std::exception_ptr error;
    qint64 firstTextMs = -1; // from the request to its first text
};

QCoro::Task<Collected> collect(LLMEventStream stream) {
    Collected c;
    const auto began = std::chrono::steady_clock::now();
    try {
        while (auto event = co_await stream.next()) {
            if (event->kind == LLMStreamEvent::Kind::Text) {
                if (c.texts.isEmpty())
                    c.firstTextMs =
                        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began)
                            .count();
                c.texts.append(event->text);
            } else {
                c.finished = event->reply;
            }
        }
    } catch (...) {
        c.error = std::current_exception();
    }
    co_return c;
}

template <typename F>
qint64 millisecondsOf(F &&work) {
    const auto began = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
}

class RealServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = fromEnvironment("VELMORA_LLM_SERVER");
        model = fromEnvironment("VELMORA_TINY_MODEL");
        if (program.isEmpty() || model.isEmpty())
            GTEST_FAIL() << "VELMORA_LLM_SERVER and VELMORA_TINY_MODEL name the server and the tiny model";
    }

    TempHome home;
    LogCapture log;
    QString program, model;
};

} // namespace

// The model alone (no draft): plain and streamed replies carry the fixed text, a finish reason
// and the usage counts.
TEST_F(RealServerTest, AModelWithoutADraftAnswersPlainAndStreamed) {
    LLMServer server(program, realTimings());
    run(server.start(model, QString()), 90s);
    ASSERT_TRUE(server.isReady());

    const LLMChatReply plain = run(server.complete(userRequest(QStringLiteral("Say something."))));
    EXPECT_EQ(plain.content, kTinyReply);
    EXPECT_EQ(plain.finishReason, QStringLiteral("stop"));
    EXPECT_GT(plain.promptTokens.value_or(0), 0);
    EXPECT_EQ(plain.completionTokens, kTinyReplyTokens);

    const Collected streamed = run(collect(server.stream(userRequest(QStringLiteral("日本語も。")))));
    EXPECT_FALSE(streamed.error);
    EXPECT_EQ(streamed.texts.join(QString()), kTinyReply);
    EXPECT_GT(streamed.texts.size(), 1) << "streamed piece by piece";
    ASSERT_TRUE(streamed.finished);
    EXPECT_EQ(streamed.finished->content, kTinyReply);
    EXPECT_EQ(streamed.finished->finishReason, QStringLiteral("stop"));
    EXPECT_EQ(streamed.finished->completionTokens, kTinyReplyTokens);

    run(server.terminate());
    EXPECT_EQ(server.processId(), 0);
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM helper exited unexpectedly")), 0);
}

// The draft options with a model that has no MTP layers make the server exit at load, on both
// launches: why a set without a draft leaves them out.
TEST_F(RealServerTest, TheDraftOptionsFailAModelWithoutMtpLayers) {
    LLMServer server(program, realTimings());
    const auto error = serverError(failureOf(server.start(model, model)));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), LLMServerError::Kind::Exited);
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM exited while loading; retrying on a new port")), 1);
}

// Loaded, the server runs as a router's child: SIGTERM alone does not end it, the end of its
// input does (status 1). The supervisor's stop closes the input first.
TEST_F(RealServerTest, ALoadedServerLeavesWhenItsInputCloses) {
    ChildProcess::Options options;
    options.program = program;
    options.arguments = LLMServer::arguments(model, QString(), LLMServer::freePort());
    options.environment = QStringList{QStringLiteral("LLAMA_API_KEY=k"), QStringLiteral("LLAMA_SERVER_ROUTER_PORT=0")};
    options.input = ChildProcess::Stream::Pipe;
    ChildProcess process(options);
    QSignalSpy exited(&process, &ChildProcess::exited);
    LLMServer probe(program);
    const QUrl base(QStringLiteral("http://127.0.0.1:") +
                    options.arguments.at(options.arguments.indexOf("--port") + 1));
    ASSERT_TRUE(waitUntil([&] { return run(probe.isHealthy(base)); }, 60s));
    process.terminate(std::chrono::hours(1));
    ASSERT_TRUE(exited.wait(kPatienceMs));
    EXPECT_EQ(exited.at(0).at(0).toInt(), 1);
}

// Failures the server reports: a wrong key gets 401; a prompt longer than the context 400 with
// its "exceed_context_size_error", a failure of its own kind with the server's words, in both
// forms.
TEST_F(RealServerTest, AWrongKeyAndAnOverlongPromptAreHttpFailures) {
    LLMServer server(program, realTimings());
    run(server.start(model, QString()), 90s);
    LLMServer::PreparedRequest prepared = server.chatRequest(userRequest(QStringLiteral("x")));
    prepared.request.setRawHeader("Authorization", "Bearer wrong");
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    std::unique_ptr<QNetworkReply> reply(network.post(prepared.request, prepared.body));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    ASSERT_TRUE(finished.wait(kPatienceMs));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);

    // Every character of this text is one byte token: more than the 16384 of the context.
    const LLMChatRequest overlong = userRequest(QString(20000, QLatin1Char('~')));
    for (const auto &error : {serverError(failureOf(server.complete(overlong))),
                              serverError(run(collect(server.stream(overlong))).error)}) {
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, LLMServerError::contextExceeded());
        EXPECT_TRUE(
            error->serverMessage().contains(QStringLiteral("exceeds the available context size (16384 tokens)")))
            << error->serverMessage().toStdString();
    }
    EXPECT_TRUE(server.isReady());
    run(server.terminate());
}

// The runtime over the real server: a stream, an unload and the quit, with the figures beside
// the stand-in's in the same run (printed, not asserted).
TEST_F(RealServerTest, TheRuntimeStreamsUnloadsAndQuitsBesideTheStandIn) {
    StandIn standIn({{"reply", kTinyReply}});
    struct Figures {
        qint64 load = 0, firstText = 0, unload = 0, quit = 0;
    };
    auto exercise = [&](const QString &serverProgram, QStringList files, Figures &figures) {
        LLMServer server(serverProgram, realTimings());
        LLMRuntime runtime(
            server, [files] { return std::optional(files); }, [] { return std::optional<double>(); });
        figures.load = millisecondsOf([&] {
            runtime.hold();
            ASSERT_TRUE(waitUntil([&] { return server.isReady() && !runtime.isLoading(); }, 90s));
            runtime.release();
        });
        const Collected streamed = run(collect(runtime.stream(userRequest(QStringLiteral("Hello.")))));
        EXPECT_FALSE(streamed.error);
        EXPECT_EQ(streamed.texts.join(QString()), kTinyReply);
        figures.firstText = streamed.firstTextMs;
        figures.unload = millisecondsOf([&] { EXPECT_TRUE(run(runtime.unloadNow())); });
        EXPECT_EQ(run(runtime.complete(userRequest(QStringLiteral("Again.")))).content, kTinyReply);
        figures.quit = millisecondsOf([&] { run(runtime.prepareToQuit()); });
        EXPECT_EQ(server.processId(), 0);
    };
    Figures real, standing;
    exercise(program, {model}, real);
    exercise(helperProgram(), standIn.files(), standing);
    // The machine's load beside them: the server's threads compete with everything else.
    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    const QByteArray load = loadAverage.open(QIODevice::ReadOnly) ? loadAverage.readLine().trimmed() : QByteArray();
    std::printf("load average %s on %d cores\n", load.constData(), QThread::idealThreadCount());
    std::printf("figures (ms)       load  first text  unload  quit\n"
                "  llama-server   %6lld  %10lld  %6lld  %4lld\n"
                "  stand-in       %6lld  %10lld  %6lld  %4lld\n",
                static_cast<long long>(real.load), static_cast<long long>(real.firstText),
                static_cast<long long>(real.unload), static_cast<long long>(real.quit),
                static_cast<long long>(standing.load), static_cast<long long>(standing.firstText),
                static_cast<long long>(standing.unload), static_cast<long long>(standing.quit));
}

// A file of random bytes named like a model: the server says why it cannot load it, that reason
// reaches the log, and the server reports the file, so the program can name it to the user.
TEST_F(RealServerTest, AFileThatIsNoModelIsReportedWithTheServersReason) {
    const QString garbage = home.path() + QStringLiteral("/x.gguf");
    QByteArray bytes(4096, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919 + 13) % 251);
    writeFile(garbage, bytes);
    LLMServer server(program, realTimings());
    QSignalSpy unloadable(&server, &LLMServer::modelUnloadable);
    const auto error = serverError(failureOf(server.start(garbage, QString())));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), LLMServerError::Kind::Exited);
    ASSERT_EQ(unloadable.size(), 1);
    EXPECT_EQ(unloadable.at(0).at(0).toString(), garbage);
    bool reason = false;
    for (const auto &line : log.lines())
        reason = reason ||
                 (line.category == QStringLiteral("llm") && line.message.startsWith(QStringLiteral("LLM helper: ")) &&
                  line.message.contains(QStringLiteral("invalid magic characters")));
    EXPECT_TRUE(reason);
}
