#include "core/log.h"
#include "llm/llmruntime.h"
#include "llm/llmserver.h"
#include "standinserver.h"

#include <QJsonArray>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

// A null error means the stream ended normally. The exception travels as a plain value, so running
// the task returns it instead of throwing it.
struct Failure {
    std::exception_ptr error;
};

// Reads the stream to its end; the failure it ended with, if any.
QCoro::Task<Failure> drainStream(LLMEventStream stream, QStringList *texts) {
    try {
        // An empty event is the normal end of the stream. The stream is a by-value parameter, so
        // the coroutine keeps it alive across each wait, while texts is a bare pointer that must
        // outlive the task.
        while (auto event = co_await stream.next()) {
            // Events of another kind are read and passed over. Pieces appended before a failure
            // stay in the list.
            if (event->kind == LLMStreamEvent::Kind::Text)
                texts->append(event->text);
        }
    } catch (...) {
        co_return Failure{std::current_exception()};
    }
    co_return Failure{};
}

// Runs the task to its end before returning, which keeps the caller's list valid throughout. The
// result is null on success, so callers expect it to be false for a good stream.
std::exception_ptr drain(LLMEventStream stream, QStringList *texts) {
    return run(drainStream(std::move(stream), texts)).error;
}

using LLMRuntimeTest = RuntimeTest;

} // namespace

TEST_F(LLMRuntimeTest, HoldLoadsAndTheLastReleaseUnloadsAfterTheIdleInterval) {
    make();
    unloadSeconds = 0.2;
    runtime->hold();
    EXPECT_TRUE(runtime->isLoading());
    ASSERT_TRUE(waitUntil([&] { return server->isReady(); }));
    // The load's own continuation, queued after the server reports ready, ends the loading.
    EXPECT_TRUE(waitUntil([&] { return !runtime->isLoading(); }));
    // Holds are counted: this makes two, the first release leaves one and plans nothing, and the
    // second reaches zero and plans the unload.
    runtime->hold();
    runtime->release();
    EXPECT_FALSE(runtime->hasPlannedUnload()) << "still held once";
    runtime->release();
    EXPECT_TRUE(runtime->hasPlannedUnload());
    // Both conditions are needed, since a server that is no longer ready may still have a process
    // that is ending.
    ASSERT_TRUE(waitUntil([&] { return !server->isReady() && server->processId() == 0; }));
    EXPECT_TRUE(allGone());
    EXPECT_TRUE(log.contains(QStringLiteral("llm"), LogLevel::Default, QStringLiteral("LLM unloaded after idle")));
    EXPECT_EQ(runtime->holds(), 0);
}

TEST_F(LLMRuntimeTest, AHoldCancelsAPlannedUnloadAndExtraReleasesStayAtZero) {
    make();
    unloadSeconds = 0.2;
    runtime->hold();
    ASSERT_TRUE(waitUntil([&] { return server->isReady(); }));
    runtime->release();
    EXPECT_TRUE(runtime->hasPlannedUnload());
    // The count stays at 0 rather than going to -1. A negative count would make the next hold
    // bring it to 0, and the model would then count as unheld while in use.
    runtime->release();
    EXPECT_EQ(runtime->holds(), 0);
    EXPECT_TRUE(runtime->hasPlannedUnload()) << "a release without a hold still plans it";
    runtime->hold(); // before the delay runs out
    EXPECT_FALSE(runtime->hasPlannedUnload());
    EXPECT_TRUE(server->isReady());
    // The next release plans it afresh, and that one runs.
    runtime->release();
    ASSERT_TRUE(waitUntil([&] { return !server->isReady(); }));
    // One line and one process id together show that the cancelled unload never ran: the model was
    // not stopped and loaded again in between.
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM unloaded after idle")), 1);
    EXPECT_EQ(pids.size(), 1);
}

TEST_F(LLMRuntimeTest, PlainAndStreamedRequestsRestoreTheCounters) {
    make({{"reply", "Clean text."}});
    const LLMChatReply reply = run(runtime->complete(userRequest(QStringLiteral("dirty text"))));
    EXPECT_EQ(reply.content, QStringLiteral("Clean text."));
    // A request that left either counter above zero would make the runtime look busy or held for
    // good, and the idle unload would no longer be planned.
    EXPECT_EQ(runtime->requests(), 0);
    EXPECT_EQ(runtime->holds(), 0);

    QStringList texts;
    EXPECT_FALSE((drain(runtime->stream(userRequest(QStringLiteral("x"))), &texts)));
    EXPECT_EQ(texts.join(QString()), QStringLiteral("Clean text."));
    EXPECT_EQ(runtime->requests(), 0);
    EXPECT_EQ(runtime->holds(), 0);
    EXPECT_EQ(pids.size(), 1) << "one load serves both";
    // Never unloads by itself with the interval set to never.
    EXPECT_TRUE(server->isReady());
}

// A text store that holds a model without its draft (a user's own single model, a test model)
// loads it alone; the stand-in, like the real server, fails to load such a model with the draft
// options.
TEST_F(LLMRuntimeTest, AModelWithoutADraftIsLoadedAlone) {
    make({{"reply", "Alone."}, {"noMtp", true}});
    // Must come before the first request, because that request starts the load and fixes the
    // command line.
    standIn->dropDraft();
    QStringList texts;
    EXPECT_FALSE((drain(runtime->stream(userRequest(QStringLiteral("x"))), &texts)));
    EXPECT_EQ(texts.join(QString()), QStringLiteral("Alone."));
    ASSERT_EQ(standIn->launches().size(), 1);
    const QJsonArray arguments = standIn->launches().at(0).value(QStringLiteral("arguments")).toArray();
    // The draft options take up six arguments: a launch with a draft has 30, one without has 24.
    EXPECT_EQ(arguments.size(), 24);
    EXPECT_FALSE(arguments.contains(QStringLiteral("--spec-type")));
}

// An unload and the quit close the server's input first: a loaded server ignores SIGTERM and
// leaves by itself when its input ends, so no stop waits for SIGKILL.
TEST_F(LLMRuntimeTest, UnloadAndQuitLetTheServerLeaveByItself) {
    make({{"reply", "ok"}});
    EXPECT_EQ(run(runtime->complete(userRequest(QStringLiteral("x")))).content, QStringLiteral("ok"));
    EXPECT_TRUE(run(runtime->unloadNow()));
    EXPECT_EQ(standIn->endsByInput(), 1);
    EXPECT_EQ(run(runtime->complete(userRequest(QStringLiteral("x")))).content, QStringLiteral("ok"));
    run(runtime->prepareToQuit());
    EXPECT_TRUE(allGone());
    // The count runs over both launches: one end from the unload, a second from the quit after the
    // model was loaded again.
    EXPECT_EQ(standIn->endsByInput(), 2);
}

TEST_F(LLMRuntimeTest, NoModelFilesMeansUnavailableWithoutALoad) {
    make();
    // Set after make(), so the runtime has to look at this when a load is wanted, not just when it
    // is built.
    filesReady = false;
    runtime->hold();
    EXPECT_FALSE(runtime->isLoading());
    runtime->release();
    const auto plain = serverError(failureOf(runtime->complete(userRequest(QStringLiteral("x")))));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->kind(), LLMServerError::Kind::Unavailable);
    QStringList texts;
    // For a stream the error arrives while reading it. An exception thrown by stream() itself
    // would bypass the catch in drainStream and fail the test.
    const auto streamed = serverError((drain(runtime->stream(userRequest(QStringLiteral("x"))), &texts)));
    ASSERT_TRUE(streamed);
    EXPECT_EQ(streamed->kind(), LLMServerError::Kind::Unavailable);
    EXPECT_EQ(runtime->requests(), 0);
    EXPECT_EQ(runtime->holds(), 0);
    EXPECT_TRUE(standIn->launches().isEmpty());
    EXPECT_TRUE(log.messages(QStringLiteral("llm")).isEmpty());
}

TEST_F(LLMRuntimeTest, ALoadTimeoutIsLoggedOnceAndFailsTheWaitingRequest) {
    LLMServerTimings timings = fastTimings();
    timings.loadTimeout = 1000ms;
    make({{"readyDelayMs", -1}}, timings);
    const auto error = serverError(failureOf(runtime->complete(userRequest(QStringLiteral("x")))));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), LLMServerError::Kind::Timeout);
    ASSERT_TRUE(waitUntil([&] { return !runtime->isLoading(); }));
    // The server stopped at the timeout, then the one failure line.
    const QStringList lines = log.messages(QStringLiteral("llm"));
    // Exactly two lines also means that the waiting request adds no "LLM request failed" line of
    // its own: the load failure is reported once.
    ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("LLM stopped in "))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("LLM load failed: Velmora.LLMServerError 3"));
    EXPECT_EQ(runtime->requests(), 0);
    EXPECT_EQ(server->processId(), 0);
}

TEST_F(LLMRuntimeTest, FailuresAfterReadinessAreLoggedAndPassedOn) {
    struct Case {
        QJsonObject script;
        LLMServerError error;
        bool serverExits;
        QString serverSays; // the server's own words, logged after the failure
    };
    // Each row pairs a script with the error the consumer must get. An empty last field means that
    // no "LLM server error" line may appear at all.
    const std::vector<Case> cases = {
        {{{"httpStatus", 500}},
         LLMServerError::http(500),
         false,
         QStringLiteral("LLM server error: status 500, scripted failure")},
        {{{"apiKey", "wrong"}},
         LLMServerError::http(401),
         false,
         QStringLiteral("LLM server error: status 401, Invalid API Key")},
        {{{"tokens", QJsonArray{"a", "b"}}, {"exitAfter", 1}}, LLMServerError::exited(), true, {}},
        {{{"tokens", QJsonArray{"a", "b"}}, {"injectAfter", 1}}, LLMServerError::protocolViolation(), false, {}},
        // The server failing in the middle of a reply says so in an error chunk.
        {{{"tokens", QJsonArray{"a", "b"}}, {"errorAfter", 1}, {"errorMessage", "the context is full"}},
         LLMServerError::http(500),
         false,
         QStringLiteral("LLM server error: status 500, the context is full")},
        // A text longer than the model's context.
        {{{"contextTokens", 1}},
         LLMServerError::contextExceeded(),
         false,
         QStringLiteral("LLM server error: status 400, request (1 tokens) exceeds the available context size (1 "
                        "tokens), try increasing it")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Log::errorCode(c.error).toStdString());
        make(c.script);
        // The log is shared by all the cases, so lines from the previous one would spoil the
        // counts below.
        log.clear();
        QStringList texts;
        const auto error = serverError((drain(runtime->stream(userRequest(QStringLiteral("x"))), &texts)));
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, c.error);
        EXPECT_TRUE(log.contains(QStringLiteral("llm"), LogLevel::Error,
                                 QStringLiteral("LLM request failed: ") + Log::errorCode(c.error)));
        EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM server error: ")), c.serverSays.isEmpty() ? 0 : 1);
        if (!c.serverSays.isEmpty()) {
            EXPECT_TRUE(log.contains(QStringLiteral("llm"), LogLevel::Error, c.serverSays));
        }
        if (c.serverExits) {
            // The process may be gone before the runtime has read its end on a later turn.
            EXPECT_TRUE(waitUntil([&] {
                return log.contains(QStringLiteral("llm"), LogLevel::Error,
                                    QStringLiteral("LLM helper exited unexpectedly with status 7"));
            }));
            EXPECT_TRUE(allGone());
        }
        EXPECT_EQ(runtime->requests(), 0);
        EXPECT_EQ(runtime->holds(), 0);
        // Called by hand to end this case's server before the next make(). GoogleTest calls it
        // once more after the body, when runtime and server are already null, so it has to cope
        // with that.
        TearDown();
        // The runtime goes before the server it works with.
        runtime.reset();
        server.reset();
        pids.clear();
    }
}

TEST_F(LLMRuntimeTest, AConsumerThatStopsEarlyIsNotAFailure) {
    QJsonArray many;
    for (int i = 0; i < 100; ++i)
        many.append(QStringLiteral("t "));
    // 100 pieces 10 ms apart take about a second, so the reply is still running when the stream is
    // dropped after its first piece.
    make({{"tokens", many}, {"tokenDelayMs", 10}});
    {
        auto stream = runtime->stream(userRequest(QStringLiteral("x")));
        ASSERT_TRUE(run(stream.next()));
    } // dropped
    // Dropping the stream does not have to bring the counter down at once, so this waits for it.
    ASSERT_TRUE(waitUntil([&] { return runtime->requests() == 0; }));
    EXPECT_EQ(runtime->holds(), 0);
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM request failed")), 0);
    EXPECT_TRUE(server->isReady());
}

TEST_F(LLMRuntimeTest, UnloadNowOnlyWhenIdleAndReady) {
    QJsonArray many;
    for (int i = 0; i < 50; ++i)
        many.append(QStringLiteral("t "));
    // The 200 ms before readiness leave time to call unloadNow during the load, and 50 pieces 10
    // ms apart leave about half a second to call it during a request.
    make({{"tokens", many}, {"tokenDelayMs", 10}, {"readyDelayMs", 200}});
    runtime->hold();
    EXPECT_FALSE(run(runtime->unloadNow())) << "while loading";
    ASSERT_TRUE(waitUntil([&] { return server->isReady() && !runtime->isLoading(); }));
    {
        auto stream = runtime->stream(userRequest(QStringLiteral("x")));
        ASSERT_TRUE(run(stream.next()));
        EXPECT_FALSE(run(runtime->unloadNow())) << "during a request";
    }
    ASSERT_TRUE(waitUntil([&] { return runtime->requests() == 0; }));
    // Held but idle: unloaded, and the next request loads it again.
    EXPECT_TRUE(run(runtime->unloadNow()));
    EXPECT_FALSE(server->isReady());
    EXPECT_TRUE(allGone());
    // The script's 50 pieces of two characters each make 100.
    EXPECT_EQ(run(runtime->complete(userRequest(QStringLiteral("x")))).content.size(), 100);
    EXPECT_EQ(pids.size(), 2);
    // Balances the hold at the start, which outlived the explicit unload.
    runtime->release();
}

TEST_F(LLMRuntimeTest, AnIdleUnloadThatOvertakesTheLoadStopsItQuietly) {
    make({{"readyDelayMs", 5000}});
    // Far shorter than the 5 seconds the load takes, so the unload comes due while the model is
    // still loading.
    unloadSeconds = 0.1;
    runtime->hold();
    ASSERT_TRUE(waitUntil([&] { return server->processId() != 0; }));
    // Kept now because the server reports 0 once its process has ended.
    const qint64 pid = server->processId();
    runtime->release(); // plans the unload while the model is still loading
    ASSERT_TRUE(waitUntil([&] { return !runtime->isLoading(); }));
    EXPECT_TRUE(waitUntil([&] { return processGone(pid); }));
    EXPECT_TRUE(log.contains(QStringLiteral("llm"), LogLevel::Default, QStringLiteral("LLM unloaded after idle")));
    // A load ended by the runtime's own unload must not be logged as a failed one.
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM load failed")), 0);
    EXPECT_FALSE(server->isReady());
}

TEST_F(LLMRuntimeTest, QuitStopsTheServerAndNothingLoadsAfterwards) {
    make();
    unloadSeconds = 0.1;
    runtime->hold();
    // Until the load's continuation has run, a hold still finds that load.
    ASSERT_TRUE(waitUntil([&] { return server->isReady() && !runtime->isLoading(); }));
    run(runtime->prepareToQuit());
    EXPECT_TRUE(runtime->isQuitting());
    EXPECT_TRUE(allGone());
    // After the quit, a release, a hold, an unload and a request must all leave the server
    // stopped. The single launch counted below is the one from before the quit.
    runtime->release();
    runtime->hold();
    EXPECT_FALSE(runtime->isLoading());
    runtime->release();
    EXPECT_FALSE(run(runtime->unloadNow()));
    const auto error = serverError(failureOf(runtime->complete(userRequest(QStringLiteral("x")))));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), LLMServerError::Kind::Unavailable);
    EXPECT_EQ(standIn->launches().size(), 1);
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM unloaded after idle")), 0);
}

TEST_F(LLMRuntimeTest, ARequestAfterTheServerDiedLoadsItAgain) {
    make({{"reply", "ok"}});
    EXPECT_EQ(run(runtime->complete(userRequest(QStringLiteral("x")))).content, QStringLiteral("ok"));
    ::kill(pid_t(pids.at(0)), SIGKILL);
    // Killing the process does not clear readiness at once. A request sent before the server
    // object notices the exit could go to the dead process instead of starting a new load.
    ASSERT_TRUE(waitUntil([&] { return !server->isReady(); }));
    EXPECT_EQ(run(runtime->complete(userRequest(QStringLiteral("x")))).content, QStringLiteral("ok"));
    EXPECT_EQ(pids.size(), 2);
}
