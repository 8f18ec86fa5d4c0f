#include "core/childprocess.h"
#include "core/defaults.h"
#include "core/log.h"
#include "llm/llmserver.h"
#include "llm/llmsettings.h"
#include "standinserver.h"

#include "support/testsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>

#include <csignal>
#include <sys/resource.h>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

class LLMServerTest : public ::testing::Test {
protected:
    TempHome home;
    LogCapture log;

    std::unique_ptr<LLMServer> makeServer(std::chrono::milliseconds loadTimeout = 30s) {
        LLMServerTimings timings = fastTimings();
        timings.loadTimeout = loadTimeout;
        return std::make_unique<LLMServer>(helperProgram(), timings);
    }
};

} // namespace

TEST_F(LLMServerTest, LaunchesWithTheFixedCommandLineAndOnlyTwoVariables) {
    StandIn standIn({{"readyDelayMs", 150}});
    auto server = makeServer();
    run(server->start(standIn.model(), standIn.draft()));
    ASSERT_TRUE(server->isReady());
    const qint64 pid = server->processId();

    const auto launches = standIn.launches();
    ASSERT_EQ(launches.size(), 1);
    const QJsonArray args = launches[0].value(QStringLiteral("arguments")).toArray();
    ASSERT_EQ(args.size(), 30);
    QStringList argList;
    for (const auto &a : args)
        argList.append(a.toString());
    const quint16 port = quint16(server->baseUrl().port());
    EXPECT_EQ(argList, LLMServer::arguments(standIn.model(), standIn.draft(), port));
    EXPECT_EQ(argList.at(26), QString::number(port));
    EXPECT_EQ(server->baseUrl().toString(), QStringLiteral("http://127.0.0.1:%1").arg(port));

    const QString key = server->apiKey();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{4,64}$")).match(key).hasMatch()) << key.toStdString();
    QStringList environment;
    for (const auto &e : launches[0].value(QStringLiteral("environment")).toArray())
        environment.append(e.toString());
    environment.sort();
    EXPECT_EQ(environment,
              (QStringList{QStringLiteral("LLAMA_API_KEY=") + key, QStringLiteral("LLAMA_SERVER_ROUTER_PORT=0")}));
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM ready in ")), 1);

    run(server->terminate());
    EXPECT_FALSE(server->isReady());
    EXPECT_TRUE(processGone(pid));
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM helper exited unexpectedly")), 0);
}

// A loaded server runs as a router's child: it ignores SIGTERM and leaves when its input closes.
// A stop closes the input first, so the server leaves by itself rather than by SIGKILL.
TEST_F(LLMServerTest, AStopClosesTheInputSoALoadedServerLeavesWithoutSIGKILL) {
    StandIn standIn;
    auto server = makeServer();
    for (int round = 1; round <= 2; ++round) {
        run(server->start(standIn.model(), standIn.draft()));
        const qint64 pid = server->processId();
        run(server->terminate());
        EXPECT_TRUE(processGone(pid));
        EXPECT_EQ(standIn.endsByInput(), round);
    }
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM helper exited unexpectedly")), 0);
}

// A model set without a draft runs the model alone, without the draft-model options: with them,
// a model that has no MTP layers makes the server exit at load.
TEST_F(LLMServerTest, AModelWithoutADraftRunsWithoutTheDraftOptions) {
    const QStringList alone = LLMServer::arguments(QStringLiteral("/m/a.gguf"), QString(), 40123);
    EXPECT_EQ(alone.size(), 24);
    for (const QString &argument : alone)
        EXPECT_FALSE(argument.startsWith(QLatin1String("--spec-"))) << argument.toStdString();
    EXPECT_EQ(alone.mid(0, 2), (QStringList{QStringLiteral("--model"), QStringLiteral("/m/a.gguf")}));
    EXPECT_EQ(alone.at(alone.indexOf(QStringLiteral("--port")) + 1), QStringLiteral("40123"));

    StandIn standIn({{"noMtp", true}});
    auto server = makeServer();
    const auto error = serverError(failureOf(server->start(standIn.model(), standIn.draft())));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), LLMServerError::Kind::Exited);
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM helper exited unexpectedly with status 1")), 2);

    standIn.dropDraft();
    run(server->start(standIn.model(), QString()));
    EXPECT_TRUE(server->isReady());
    const auto launches = standIn.launches();
    ASSERT_EQ(launches.size(), 3);
    const quint16 port = quint16(server->baseUrl().port());
    QStringList arguments;
    for (const auto &a : launches.last().value(QStringLiteral("arguments")).toArray())
        arguments.append(a.toString());
    EXPECT_EQ(arguments, LLMServer::arguments(standIn.model(), QString(), port));
    terminateAndExpectGone(*server);
}

TEST_F(LLMServerTest, CommandLineCarriesBothModelsThePortAndTheFixedSettings) {
    const QStringList args = LLMServer::arguments(QStringLiteral("/m/a.gguf"), QStringLiteral("/m/b.gguf"), 40123);
    ASSERT_EQ(args.size(), 30);
    const auto valueOf = [&](const char *flag) {
        const qsizetype at = args.indexOf(QLatin1String(flag));
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QStringLiteral("<missing>");
    };
    EXPECT_EQ(args.mid(0, 4), (QStringList{QStringLiteral("--model"), QStringLiteral("/m/a.gguf"),
                                           QStringLiteral("--spec-draft-model"), QStringLiteral("/m/b.gguf")}));
    // The port in decimal is the 27th argument.
    EXPECT_EQ(args.at(25), QStringLiteral("--port"));
    EXPECT_EQ(args.at(26), QStringLiteral("40123"));
    EXPECT_EQ(valueOf("--host"), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(valueOf("--spec-type"), QStringLiteral("draft-mtp"));
    EXPECT_EQ(valueOf("--ctx-size"), QStringLiteral("16384"));
    EXPECT_EQ(valueOf("--parallel"), QStringLiteral("1"));
    EXPECT_EQ(valueOf("--reasoning"), QStringLiteral("off"));
    // The metrics say when a stop may close the input: once no chat is in progress.
    for (const char *flag : {"--jinja", "--no-webui", "--no-slots", "--metrics"})
        EXPECT_TRUE(args.contains(QLatin1String(flag))) << flag;
}

TEST(LLMServerTimings, TheProgramRunsWithTheProductionTimings) {
    // Every other test shortens them.
    const LLMServer server(helperProgram());
    EXPECT_EQ(server.timings().loadTimeout, 60s);
    EXPECT_EQ(server.timings().pollInterval, 100ms);
    EXPECT_EQ(server.timings().healthTimeout, 1s);
    EXPECT_EQ(server.timings().killGrace, 500ms);
    EXPECT_EQ(server.timings().requestTimeout, 60s);
}

TEST_F(LLMServerTest, ConcurrentStartsShareOneLaunchAndStartWhileReadyReturnsAtOnce) {
    StandIn standIn({{"readyDelayMs", 200}});
    auto server = makeServer();
    auto first = server->start(standIn.model(), standIn.draft());
    auto second = server->start(QStringLiteral("/nonexistent"), QStringLiteral("/nonexistent"));
    run(std::move(first));
    run(std::move(second));
    EXPECT_TRUE(server->isReady());
    const qint64 pid = server->processId();
    run(server->start(standIn.model(), standIn.draft()));
    EXPECT_EQ(server->processId(), pid);
    EXPECT_EQ(standIn.launches().size(), 1);
    run(server->terminate());
    EXPECT_TRUE(processGone(pid));
}

TEST_F(LLMServerTest, ExitWhileLoadingIsRetriedOnceOnANewPortWithANewKey) {
    StandIn standIn({{"exitWhileLoading", 1}});
    auto server = makeServer();
    run(server->start(standIn.model(), standIn.draft()));
    EXPECT_TRUE(server->isReady());
    const auto launches = standIn.launches();
    ASSERT_EQ(launches.size(), 2);
    const auto env = [&](int i) { return launches[i].value(QStringLiteral("environment")).toArray(); };
    EXPECT_NE(env(0), env(1)); // a fresh key
    EXPECT_EQ(launches[1].value(QStringLiteral("arguments")).toArray().at(26).toString(),
              QString::number(server->baseUrl().port()));
    EXPECT_TRUE(log.contains(QStringLiteral("llm"), LogLevel::Error,
                             QStringLiteral("LLM helper exited unexpectedly with status 7")));
    EXPECT_TRUE(log.contains(QStringLiteral("llm"), LogLevel::Default,
                             QStringLiteral("LLM exited while loading; retrying on a new port")));
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM ready in ")), 1);
    terminateAndExpectGone(*server);
}

TEST_F(LLMServerTest, SecondExitWhileLoadingFailsWithExited) {
    StandIn standIn({{"exitWhileLoading", 5}, {"exitStatus", 3}});
    auto server = makeServer();
    const auto error = serverError(failureOf(server->start(standIn.model(), standIn.draft())));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), LLMServerError::Kind::Exited);
    EXPECT_FALSE(server->isReady());
    EXPECT_EQ(server->processId(), 0);
    EXPECT_EQ(standIn.launches().size(), 2);
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM exited while loading; retrying on a new port")), 1);
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM helper exited unexpectedly with status 3")), 2);
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM ready in ")), 0);
}

TEST_F(LLMServerTest, NeverHealthyIsStoppedAtTheLoadTimeout) {
    StandIn standIn({{"readyDelayMs", -1}});
    auto server = makeServer(1000ms);
    auto task = server->start(standIn.model(), standIn.draft());
    ASSERT_TRUE(waitUntil([&] { return server->processId() != 0; }));
    const qint64 pid = server->processId();
    const auto error = serverError(failureOf(std::move(task)));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), LLMServerError::Kind::Timeout);
    EXPECT_TRUE(processGone(pid));
    EXPECT_EQ(server->processId(), 0);
    // A time-out is not retried, and the stop it makes is no unexpected exit.
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM exited while loading; retrying on a new port")), 0);
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM helper exited unexpectedly")), 0);
}

TEST_F(LLMServerTest, TerminateWhileLoadingCancelsTheStartWithoutRelaunch) {
    for (const bool hung : {false, true}) {
        SCOPED_TRACE(hung ? "hung: ignores SIGTERM and its input's end" : "stops on SIGTERM while loading");
        StandIn standIn({{"readyDelayMs", -1}, {"ignoreStop", hung}});
        auto server = makeServer();
        auto start = server->start(standIn.model(), standIn.draft());
        ASSERT_TRUE(waitUntil([&] { return standIn.launches().size() == 1; }));
        const qint64 pid = server->processId();
        // Two stops at once: both return after the one exit (SIGKILL after the grace when the
        // server is hung).
        auto stop1 = server->terminate();
        auto stop2 = server->terminate();
        run(std::move(stop1));
        run(std::move(stop2));
        EXPECT_TRUE(processGone(pid));
        EXPECT_TRUE(isCancellation(failureOf(std::move(start))));
        EXPECT_EQ(standIn.launches().size(), 1);
    }
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM exited while loading; retrying on a new port")), 0);
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM helper exited unexpectedly")), 0);
}

TEST_F(LLMServerTest, StartDuringAStopWaitsThenLaunchesAfresh) {
    StandIn standIn({{"ignoreStop", true}});
    auto server = makeServer();
    run(server->start(standIn.model(), standIn.draft()));
    const qint64 oldPid = server->processId();
    const QString oldKey = server->apiKey();
    const int oldPort = server->baseUrl().port();
    auto stop = server->terminate(); // needs SIGKILL after the grace
    run(server->start(standIn.model(), standIn.draft()));
    EXPECT_TRUE(processGone(oldPid));
    EXPECT_TRUE(server->isReady());
    EXPECT_NE(server->apiKey(), oldKey);
    EXPECT_NE(server->baseUrl().port(), oldPort);
    run(std::move(stop));
    terminateAndExpectGone(*server);
}

TEST_F(LLMServerTest, TerminateWithoutAProcessReturnsAtOnceAndAStartStillLaunches) {
    StandIn standIn;
    auto server = makeServer();
    run(server->terminate());
    EXPECT_FALSE(server->isReady());
    EXPECT_TRUE(standIn.launches().isEmpty());
    run(server->start(standIn.model(), standIn.draft()));
    EXPECT_TRUE(server->isReady());
    terminateAndExpectGone(*server);
}

TEST_F(LLMServerTest, MissingProgramIsUnavailable) {
    StandIn standIn;
    LLMServer server(home.path() + QStringLiteral("/no-such-server"), fastTimings());
    const auto error = serverError(failureOf(server.start(standIn.model(), standIn.draft())));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), LLMServerError::Kind::Unavailable);
    EXPECT_FALSE(server.isReady());
}

TEST_F(LLMServerTest, ExitWhileReadyIsLoggedAndClearsReadiness) {
    StandIn standIn;
    auto server = makeServer();
    run(server->start(standIn.model(), standIn.draft()));
    const qint64 pid = server->processId();
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return !server->isReady(); }));
    EXPECT_TRUE(processGone(pid));
    EXPECT_TRUE(log.contains(QStringLiteral("llm"), LogLevel::Error,
                             QStringLiteral("LLM helper exited unexpectedly with status 9")));
    EXPECT_TRUE(server->baseUrl().isEmpty());
    // Nothing restarts it by itself; the next start does.
    run(server->start(standIn.model(), standIn.draft()));
    EXPECT_TRUE(server->isReady());
    terminateAndExpectGone(*server);
}

TEST_F(LLMServerTest, ProgramPathComesFromDefaultsOrLaunchArgumentOrBesideVelmora) {
    Defaults defaults(QString{});
    EXPECT_EQ(LLMServer::executablePath(defaults), LLMServer::defaultExecutablePath());
    EXPECT_TRUE(LLMServer::defaultExecutablePath().endsWith(QStringLiteral("/llm-helper")));
    defaults.set(kLLMServerPath, QStringLiteral("/opt/a/server"));
    EXPECT_EQ(LLMServer::executablePath(defaults), QStringLiteral("/opt/a/server"));
    defaults.setArguments(
        {QStringLiteral("velmora"), QStringLiteral("-llmServerPath"), QStringLiteral("/opt/b/server")});
    EXPECT_EQ(LLMServer::executablePath(defaults), QStringLiteral("/opt/b/server"));
}

TEST_F(LLMServerTest, StandInEndsWhenItsParentsPipeCloses) {
    StandIn standIn;
    ChildProcess::Options options;
    options.program = helperProgram();
    options.arguments = LLMServer::arguments(standIn.model(), standIn.draft(), LLMServer::freePort());
    options.environment = QStringList{QStringLiteral("LLAMA_API_KEY=k"), QStringLiteral("LLAMA_SERVER_ROUTER_PORT=0")};
    options.input = ChildProcess::Stream::Pipe;
    ChildProcess process(options);
    QSignalSpy exited(&process, &ChildProcess::exited);
    ASSERT_TRUE(waitUntil([&] { return standIn.launches().size() == 1; }));
    EXPECT_TRUE(process.isRunning());
    process.closeInput();
    ASSERT_TRUE(exited.wait(test::kPatienceMs));
    // As the real server's child mode does when its input ends.
    EXPECT_EQ(exited.at(0).at(0).toInt(), 1);
}

namespace {

// Many pieces a token apart: a stream still running when the test stops the server.
QJsonObject slowStream(int tokenDelayMs) {
    QJsonArray pieces;
    for (int i = 0; i < 200; ++i)
        pieces.append(QStringLiteral("w%1 ").arg(i));
    return {{"tokens", pieces}, {"tokenDelayMs", tokenDelayMs}, {"crashIfStoppedBusy", true}};
}

} // namespace

// llama-server dies of SIGSEGV when its input closes while it decodes. A stop during a stream
// cancels the chat and closes the input only once the server reports no chat in progress, which
// it does at its next token: the server leaves by itself, and the stream ends as cut off.
TEST_F(LLMServerTest, AStopDuringAStreamWaitsUntilTheServerHasLetGoOfTheChat) {
    StandIn standIn(slowStream(300));
    auto server = makeServer();
    for (int round = 1; round <= 2; ++round) {
        run(server->start(standIn.model(), standIn.draft()));
        auto stream = server->stream(userRequest(QStringLiteral("x")));
        const auto first = run(stream.next());
        ASSERT_TRUE(first);
        // Just after a piece: the stand-in is as far from its next token as it gets.
        run(server->terminate());
        EXPECT_EQ(standIn.crashes(), 0);
        EXPECT_EQ(standIn.endsByInput(), round);
        EXPECT_EQ(standIn.abortedStreams(), round);
        const auto error = serverError(failureOf(stream.next()));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), LLMServerError::Kind::Exited);
    }
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM helper exited unexpectedly")), 0);
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM stopped in ")), 2);
}

// A server that holds on to a chat past the wait (a prompt it is still reading, a machine too
// busy for its next token) is ended with SIGKILL, which never crashes it, and the log says so.
// An idle server, never sent a chat, is stopped at once as before.
TEST_F(LLMServerTest, AServerStillBusyAfterTheWaitIsKilledWithoutACrash) {
    QJsonObject script = slowStream(0);
    script.insert(QStringLiteral("stallMs"), 20000);
    StandIn standIn(script);
    LLMServerTimings timings = fastTimings();
    timings.idleWait = 400ms;
    timings.requestTimeout = 60s;
    LLMServer server(helperProgram(), timings);
    run(server.start(standIn.model(), standIn.draft()));
    std::exception_ptr failure;
    bool answered = false;
    auto asking = [](LLMServer &server, std::exception_ptr *failure, bool *answered) -> QCoro::Task<> {
        try {
            co_await server.complete(userRequest(QStringLiteral("x")));
        } catch (...) {
            *failure = std::current_exception();
        }
        *answered = true;
    }(server, &failure, &answered);
    ASSERT_TRUE(waitUntil([&] { return standIn.requests().size() == 1; }));
    run(server.terminate());
    EXPECT_EQ(standIn.crashes(), 0);
    EXPECT_EQ(standIn.endsByInput(), 0);
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM still busy after ")), 1);
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM stopped by SIGKILL after ")), 1);
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    const auto error = serverError(failure);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), LLMServerError::Kind::Exited);

    run(server.start(standIn.model(), standIn.draft()));
    run(server.terminate());
    EXPECT_EQ(standIn.endsByInput(), 1);
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM stopped in ")), 1);
}

// A crash of the server never leaves a core file (its whole memory, the model with it) in the
// working folder: the server runs with a core size limit of 0, whatever ours is.
TEST_F(LLMServerTest, TheServerRunsWithoutCoreFiles) {
    rlimit ours{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &ours), 0);
    if (ours.rlim_max == 0)
        GTEST_SKIP() << "core files are off for this test already";
    // As on a desktop that keeps cores; put back when the test ends.
    const rlimit saved = ours;
    rlimit keeps = ours;
    keeps.rlim_cur = ours.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &keeps), 0);
    struct Restore {
        rlimit limit;
        ~Restore() { ::setrlimit(RLIMIT_CORE, &limit); }
    } restore{saved};

    // The stand-in's sanitiser turns core files off by itself: the limit it starts with is read
    // by a shell in its place, which then becomes the stand-in.
    const QString limitsCopy = home.path() + QStringLiteral("/limits");
    const QString wrapper = home.path() + QStringLiteral("/llm-helper");
    writeFile(wrapper,
              QStringLiteral("#!/bin/sh\ncat /proc/$$/limits > '%1'\nexec env -i LLAMA_API_KEY=\"$LLAMA_API_KEY\" "
                             "LLAMA_SERVER_ROUTER_PORT=0 '%2' \"$@\"\n")
                  .arg(limitsCopy, helperProgram())
                  .toUtf8());
    ASSERT_TRUE(QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    StandIn standIn;
    LLMServer server(wrapper, fastTimings());
    run(server.start(standIn.model(), standIn.draft()));
    QFile limits(limitsCopy);
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(limits.readAll());
    const QRegularExpressionMatch core = QRegularExpression(QStringLiteral("^Max core file size\\s+(\\S+)\\s+(\\S+)"),
                                                            QRegularExpression::MultilineOption)
                                             .match(text);
    ASSERT_TRUE(core.hasMatch()) << text.toStdString();
    EXPECT_EQ(core.captured(1), QStringLiteral("0"));
    // Ours is as it was: only the child's is 0.
    rlimit now{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &now), 0);
    EXPECT_EQ(now.rlim_cur, keeps.rlim_cur);
    terminateAndExpectGone(server);
}

// The port found free can be taken by another program before the server binds it. A server there
// that answers its health but not this launch's key is not ours: the program never counts it as
// ready (nor sends it a chat with the key), and the start fails when the load time runs out.
TEST_F(LLMServerTest, AServerOnThePortThatDoesntKnowTheKeyIsNeverTakenForOurs) {
    const QString wrapper = home.path() + QStringLiteral("/llm-helper");
    writeFile(
        wrapper,
        QStringLiteral("#!/bin/sh\nexec env -i LLAMA_API_KEY=someone-elses LLAMA_SERVER_ROUTER_PORT=0 '%1' \"$@\"\n")
            .arg(helperProgram())
            .toUtf8());
    ASSERT_TRUE(QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    StandIn standIn;
    LLMServerTimings timings = fastTimings();
    timings.loadTimeout = 3s;
    LLMServer server(wrapper, timings);
    QSignalSpy ready(&server, &LLMServer::readyChanged);
    const auto error = serverError(failureOf(server.start(standIn.model(), standIn.draft())));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), LLMServerError::Kind::Timeout);
    EXPECT_FALSE(server.isReady());
    EXPECT_TRUE(ready.isEmpty());
}

// A model file the server cannot load: it says why on its error output and exits while loading,
// on both launches. Its last lines reach the log, and the server reports the file it could not
// load (once), so the program can say so instead of "try again".
TEST_F(LLMServerTest, AModelTheServerCannotLoadIsReportedWithTheServersOwnReason) {
    StandIn standIn({{"unloadable", true}});
    auto server = makeServer();
    QSignalSpy unloadable(server.get(), &LLMServer::modelUnloadable);
    const auto error = serverError(failureOf(server->start(standIn.model(), QString())));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), LLMServerError::Kind::Exited);
    ASSERT_EQ(unloadable.size(), 1);
    EXPECT_EQ(unloadable.at(0).at(0).toString(), standIn.model());
    EXPECT_TRUE(log.contains(
        QStringLiteral("llm"), LogLevel::Error,
        QStringLiteral("LLM helper: gguf_init_from_file_impl: invalid magic characters: 'x', expected 'GGUF'")));
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM helper: main: exiting due to model loading error")), 2);

    // A server that exits for another reason names no model.
    StandIn other({{"exitWhileLoading", 2}});
    QSignalSpy otherUnloadable(server.get(), &LLMServer::modelUnloadable);
    EXPECT_TRUE(failureOf(server->start(other.model(), other.draft())));
    EXPECT_TRUE(otherUnloadable.isEmpty());
}
