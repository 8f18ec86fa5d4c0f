#include "core/log.h"
#include "llm/llmserver.h"
#include "standinserver.h"
#include "support/mainthreadprobe.h"

#include <QJsonArray>
#include <QMap>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

LLMChatRequest ask(const QString &text, bool stream = false) {
    LLMChatRequest r;
    r.messages = {{QStringLiteral("user"), text}};
    r.temperature = 0;
    r.maxTokens = 100;
    r.stream = stream;
    return r;
}

struct Collected {
    QStringList texts;
    std::optional<LLMChatReply> finished;
    int eventsAfterFinished = 0;
    std::exception_ptr error;
};

QCoro::Task<Collected> collect(LLMEventStream stream) {
    Collected c;
    try {
        while (auto event = co_await stream.next()) {
            if (c.finished)
                ++c.eventsAfterFinished;
            if (event->kind == LLMStreamEvent::Kind::Text)
                c.texts.append(event->text);
            else
                c.finished = event->reply;
        }
    } catch (...) {
        c.error = std::current_exception();
    }
    co_return c;
}

// Collects Qt's own warnings while it lives (its network code warns when an error is raised twice
// on one reply), and passes them on.
class QtWarnings {
public:
    QtWarnings() {
        current() = this;
        m_previous = qInstallMessageHandler(&QtWarnings::collect);
    }
    ~QtWarnings() {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    QtWarnings(const QtWarnings &) = delete;
    QtWarnings &operator=(const QtWarnings &) = delete;

    QStringList containing(const QString &part) const {
        std::lock_guard lock(m_mutex);
        return m_lines.filter(part);
    }

private:
    static QtWarnings *&current() {
        static QtWarnings *warnings = nullptr;
        return warnings;
    }
    static void collect(QtMsgType type, const QMessageLogContext &context, const QString &message) {
        QtWarnings *self = current();
        if (!self)
            return;
        if (type == QtWarningMsg) {
            std::lock_guard lock(self->m_mutex);
            self->m_lines.append(message);
        }
        if (self->m_previous)
            self->m_previous(type, context, message);
    }

    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

const QString kRaisedTwice = QStringLiteral("this method must only be called once");

class TransportTest : public ::testing::Test {
protected:
    TempHome home;
    LogCapture log;
    std::unique_ptr<StandIn> standIn;
    std::unique_ptr<LLMServer> server;
    qint64 pid = 0;

    void startWith(QJsonObject script, LLMServerTimings timings = fastTimings()) {
        standIn = std::make_unique<StandIn>(std::move(script));
        server = std::make_unique<LLMServer>(helperProgram(), timings);
        run(server->start(standIn->model(), standIn->draft()));
        ASSERT_TRUE(server->isReady());
        pid = server->processId();
    }

    void TearDown() override {
        if (server) {
            run(server->terminate());
            EXPECT_TRUE(pid == 0 || processGone(pid));
        }
    }
};

} // namespace

TEST_F(TransportTest, PlainRequestCarriesTheBodyInKeyOrderAndReturnsTheReply) {
    startWith({{"reply", "Bonjour le monde"}});
    const LLMChatRequest request = ask(QStringLiteral("Translate: hello world"));
    const LLMChatReply reply = run(server->complete(request));
    EXPECT_EQ(reply.content, QStringLiteral("Bonjour le monde"));
    EXPECT_EQ(reply.finishReason, QStringLiteral("stop"));
    EXPECT_EQ(reply.promptTokens, 3);
    EXPECT_EQ(reply.completionTokens, 3);
    ASSERT_EQ(standIn->requests().size(), 1);
    EXPECT_EQ(standIn->requests().at(0), request.encode());
}

TEST_F(TransportTest, StreamYieldsTextThenOneFinishedReply) {
    startWith({{"tokens", QJsonArray{"Hel", "lo", " there"}}, {"finishReason", "length"}});
    const Collected c = run(collect(server->stream(ask(QStringLiteral("one two")))));
    EXPECT_FALSE(c.error);
    EXPECT_EQ(c.texts, (QStringList{QStringLiteral("Hel"), QStringLiteral("lo"), QStringLiteral(" there")}));
    ASSERT_TRUE(c.finished);
    EXPECT_EQ(*c.finished, (LLMChatReply{QStringLiteral("Hello there"), QStringLiteral("length"), 2, 3}));
    EXPECT_EQ(c.eventsAfterFinished, 0);
    // The streamed form forces stream on and asks for usage.
    ASSERT_EQ(standIn->requests().size(), 1);
    EXPECT_EQ(standIn->requests().at(0), ask(QStringLiteral("one two"), true).encode());
}

TEST_F(TransportTest, StreamEndings) {
    struct Case {
        const char *name;
        QJsonObject script;
        QStringList texts;
        bool finished;
        std::optional<LLMServerError::Kind> error;
    };
    const QJsonArray tokens{"a", "b", "c"};
    const std::vector<Case> cases = {
        {"finish reason without the end marker", {{"tokens", tokens}, {"omitDone", true}}, {"a", "b", "c"}, true, {}},
        {"body cut before any finish reason",
         {{"tokens", tokens}, {"cutAfter", 2}},
         {"a", "b"},
         false,
         LLMServerError::Kind::Exited},
        {"connection dropped in the middle of a line",
         {{"tokens", tokens}, {"dropMidLineAfter", 2}},
         {"a", "b"},
         false,
         LLMServerError::Kind::Exited},
        {"end marker without finish reason",
         {{"tokens", tokens}, {"finishReason", ""}},
         {"a", "b", "c"},
         false,
         LLMServerError::Kind::ProtocolViolation},
        {"malformed line",
         {{"tokens", tokens}, {"injectAfter", 1}},
         {"a"},
         false,
         LLMServerError::Kind::ProtocolViolation},
        {"error line",
         {{"tokens", tokens}, {"injectAfter", 2}, {"injectLine", "error: {\"message\":\"boom\"}"}},
         {"a", "b"},
         false,
         LLMServerError::Kind::ProtocolViolation},
        {"the server's error chunk",
         {{"tokens", tokens}, {"errorAfter", 2}},
         {"a", "b"},
         false,
         LLMServerError::Kind::Http},
        {"status 500", {{"httpStatus", 500}}, {}, false, LLMServerError::Kind::Http},
        {"wrong key gets 401", {{"apiKey", "not-the-key"}}, {}, false, LLMServerError::Kind::Http},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startWith(c.script);
        const Collected got = run(collect(server->stream(ask(QStringLiteral("x y")))));
        EXPECT_EQ(got.texts, c.texts);
        EXPECT_EQ(got.finished.has_value(), c.finished);
        const auto error = serverError(got.error);
        EXPECT_EQ(error.has_value(), c.error.has_value());
        if (error && c.error) {
            EXPECT_EQ(error->kind(), *c.error);
        }
        // The server stays usable after a broken reply.
        EXPECT_TRUE(server->isReady());
        TearDown();
        server.reset();
    }
}

// A failed answer carries its status and the server's words, and its body is read to its end:
// a stream that dropped it at its head made Qt raise the answer's error a second time.
TEST_F(TransportTest, HttpStatusesForBothForms) {
    QtWarnings warnings;
    for (const auto &[script, status, says] : std::vector<std::tuple<QJsonObject, int, QString>>{
             {{{"httpStatus", 500}}, 500, QStringLiteral("scripted failure")},
             {{{"httpStatus", 503}}, 503, QStringLiteral("scripted failure")},
             {{{"apiKey", "other"}}, 401, QStringLiteral("Invalid API Key")}}) {
        SCOPED_TRACE(status);
        startWith(script);
        const auto plain = serverError(failureOf(server->complete(ask(QStringLiteral("x")))));
        ASSERT_TRUE(plain);
        EXPECT_EQ(*plain, LLMServerError::http(status));
        EXPECT_EQ(plain->serverMessage(), says);
        // A few times over: how Qt's signals of one answer interleave varies from run to run.
        for (int round = 0; round < 4; ++round) {
            const auto streamed = serverError(run(collect(server->stream(ask(QStringLiteral("x"))))).error);
            ASSERT_TRUE(streamed);
            EXPECT_EQ(*streamed, LLMServerError::http(status));
            EXPECT_EQ(streamed->serverMessage(), says);
        }
        TearDown();
        server.reset();
    }
    EXPECT_EQ(warnings.containing(kRaisedTwice), QStringList());
}

// llama-server refuses a text longer than the model's context with status 400 and an
// "exceed_context_size_error": a failure of its own kind, which trying again cannot mend, with
// the server's words. Shorter texts still get their replies.
TEST_F(TransportTest, ATextTooLongForTheModelIsAFailureOfItsOwn) {
    startWith({{"contextTokens", 1000}, {"reply", "short"}});
    QtWarnings warnings;
    const QString text(1200, u'~');
    std::vector<std::pair<const char *, std::optional<LLMServerError>>> errors;
    errors.emplace_back("plain", serverError(failureOf(server->complete(ask(text)))));
    for (int round = 0; round < 4; ++round)
        errors.emplace_back("streamed", serverError(run(collect(server->stream(ask(text, true)))).error));
    for (const auto &[form, error] : errors) {
        SCOPED_TRACE(form);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), LLMServerError::Kind::ContextExceeded);
        EXPECT_EQ(error->status(), 400);
        EXPECT_TRUE(error->serverMessage().contains(QStringLiteral("exceeds the available context size (1000 tokens)")))
            << error->serverMessage().toStdString();
    }
    EXPECT_EQ(Log::errorCode(std::make_exception_ptr(*errors.front().second)),
              LLMServerError::codeText(LLMServerError::Kind::ContextExceeded));
    EXPECT_EQ(run(server->complete(ask(QStringLiteral("fits")))).content, QStringLiteral("short"));
    EXPECT_EQ(run(collect(server->stream(ask(QStringLiteral("fits"), true)))).texts, QStringList{"short"});
    EXPECT_EQ(warnings.containing(kRaisedTwice), QStringList());
}

TEST_F(TransportTest, PlainBodiesThatAreNoReplyAreProtocolViolations) {
    for (const char *body : {"{\"choices\":[]}", "not json", "{\"choices\":[{\"message\":{}}]}"}) {
        startWith({{"plainBody", body}});
        const auto error = serverError(failureOf(server->complete(ask(QStringLiteral("x")))));
        ASSERT_TRUE(error) << body;
        EXPECT_EQ(error->kind(), LLMServerError::Kind::ProtocolViolation) << body;
        TearDown();
        server.reset();
    }
}

TEST_F(TransportTest, RequestsToAServerThatIsNotReadyAreUnavailableAndSendNothing) {
    // Never started, then started and loading: the stand-in runs and would record a request.
    standIn = std::make_unique<StandIn>(QJsonObject{{"readyDelayMs", -1}});
    server = std::make_unique<LLMServer>(helperProgram(), fastTimings());
    for (const bool launched : {false, true}) {
        SCOPED_TRACE(launched ? "loading" : "never started");
        std::optional<QCoro::Task<>> starting;
        if (launched) {
            starting.emplace(server->start(standIn->model(), standIn->draft()));
            ASSERT_TRUE(waitUntil([&] { return server->processId() != 0 && standIn->launches().size() == 1; }));
        }
        const auto plain = serverError(failureOf(server->complete(ask(QStringLiteral("x")))));
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->kind(), LLMServerError::Kind::Unavailable);
        const auto streamed = serverError(run(collect(server->stream(ask(QStringLiteral("x"))))).error);
        ASSERT_TRUE(streamed);
        EXPECT_EQ(streamed->kind(), LLMServerError::Kind::Unavailable);
        if (launched) {
            pid = server->processId();
            run(server->terminate());
            EXPECT_TRUE(isCancellation(failureOf(std::move(*starting))));
        }
    }
    EXPECT_TRUE(standIn->requests().isEmpty());
}

TEST_F(TransportTest, APlainReplyCutShortIsAServerThatWentAway) {
    // Qt sometimes finishes such a reply without an error (more often for a longer body and on
    // a busy machine), so a few rounds of a long reply show both ways.
    startWith({{"reply", QStringLiteral("word ").repeated(40000)}, {"plainDropAfter", 100000}});
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const auto error = serverError(failureOf(server->complete(ask(QStringLiteral("x")))));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), LLMServerError::Kind::Exited);
    }
}

TEST_F(TransportTest, AnEndlessLineFailsAsAProtocolViolation) {
    startWith({{"endlessLine", true}});
    std::optional<Collected> got;
    auto reading = [](LLMEventStream stream, std::optional<Collected> *out) -> QCoro::Task<> {
        out->emplace(co_await collect(std::move(stream)));
    }(server->stream(ask(QStringLiteral("x"))), &got);
    // Without a bound the line would grow for as long as the server sends.
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }, 60s));
    EXPECT_TRUE(got->texts.isEmpty());
    const auto error = serverError(got->error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), LLMServerError::Kind::ProtocolViolation);
    // The reply was dropped, so the server stops sending.
    ASSERT_TRUE(waitUntil([&] { return standIn->abortedStreams() == 1; }));
    EXPECT_TRUE(server->isReady());
}

// A server that floods a stream with lines that carry nothing never ends it by itself. The reader
// that gives up on it (a run whose budget ran out) drops the connection at once, and the next
// request goes out at once: Qt's HTTP thread, reading for as long as the socket has bytes, would
// otherwise neither let go of the flood nor send anything else, and buffer what it read for us.
TEST_F(TransportTest, AFloodedStreamThatIsGivenUpLetsTheNextRequestOutAtOnce) {
    LLMServerTimings timings = fastTimings();
    // Far more than an answer takes, far less than a flood lasts.
    timings.requestTimeout = 5s;
    startWith({{"endlessLines", true}}, timings);
    // No token limit: the stream's own bound is far past what a run reads in its budget.
    LLMChatRequest request = ask(QStringLiteral("x"));
    request.maxTokens.reset();
    auto stream = server->stream(request);
    // The run's budget.
    QTimer::singleShot(300ms, [&stream] { stream.cancel(); });
    EXPECT_TRUE(isCancellation(failureOf(stream.next())));
    ASSERT_TRUE(waitUntil([&] { return standIn->abortedStreams() == 1; }));
    const auto reply = failureOf(server->complete(ask(QStringLiteral("again"))));
    EXPECT_FALSE(reply) << "the next request was not answered";
    EXPECT_EQ(standIn->requests().size(), 2);
    EXPECT_TRUE(server->isReady());
}

// A flood that arrives while the main thread is busy (a loaded machine, a long layout) waits in
// the connection: Qt's HTTP thread reads ahead of us only as far as the line bound, so what the
// program holds doesn't grow with what the server sends.
TEST_F(TransportTest, AFloodArrivingWhileWeAreBusyIsReadOnlyAsFarAsTheLineBound) {
    startWith({{"endlessLines", true}});
    const qint64 atStart = bytesReadByNetworkThreads();
    // No token limit: the stream's own bound is far past what is read here.
    LLMChatRequest request = ask(QStringLiteral("x"));
    request.maxTokens.reset();
    auto stream = server->stream(request);
    // The flood has reached us.
    ASSERT_TRUE(waitUntil([&] { return bytesReadByNetworkThreads() - atStart > (4 << 20); }));
    const qint64 before = bytesReadByNetworkThreads();
    // The main thread is busy for a while and takes no events (held here on purpose, not waiting
    // for anything): without the bound, Qt's HTTP thread reads some 40 megabytes a second of
    // the flood meanwhile and queues them for us.
    std::this_thread::sleep_for(2s);
    const qint64 readMeanwhile = bytesReadByNetworkThreads() - before;
    EXPECT_LT(readMeanwhile, 8 << 20) << "bytes read while the main thread was busy";
    stream.cancel();
    EXPECT_TRUE(isCancellation(failureOf(stream.next())));
}

// A model caught in a loop streams one word a piece as fast as the connection takes them: its
// lines are decoded a slice at a time between the event loop's other work, no more than 64 KiB
// of them a turn however fast the machine. (How long a turn takes is the benchmarks' to measure;
// where such a stream is dropped, the test below.)
TEST_F(TransportTest, AnEndlessStreamOfWordsIsDecodedASliceATurn) {
    // The transfer's time limit of the program's own: a loaded machine may keep its first bytes.
    startWith({{"tokens", QJsonArray{"word "}}, {"endlessPieces", true}}, runTimings());
    MainThreadProbe probe;
    // The turns of the event loop: a zero timer times out once a turn.
    qint64 turn = 0;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, &turns, [&turn] { ++turn; });
    turns.start(0);
    struct Words {
        QMap<qint64, qint64> perTurn;
        qint64 count = 0;
        qint64 others = 0;
        std::exception_ptr error;
        bool ended = false;
    };
    auto got = std::make_shared<Words>();
    LLMEventStream stream = server->stream(ask(QStringLiteral("x")));
    auto collecting = [](LLMEventStream *stream, std::shared_ptr<Words> out, const qint64 *turn) -> QCoro::Task<> {
        try {
            while (auto event = co_await stream->next()) {
                if (event->kind == LLMStreamEvent::Kind::Text && event->text == QStringLiteral("word ")) {
                    ++out->perTurn[*turn];
                    ++out->count;
                } else {
                    ++out->others;
                }
            }
        } catch (...) {
            out->error = std::current_exception();
        }
        out->ended = true;
    }(&stream, got, &turn);
    // Twenty thousand words: some two megabytes of lines.
    ASSERT_TRUE(waitUntil([&] { return got->count >= 20000 || got->ended; }, 120s));
    stream.cancel();
    ASSERT_TRUE(waitUntil([&] { return got->ended; }));
    ASSERT_FALSE(got->perTurn.isEmpty()) << "no words";
    const qint64 mostInATurn = std::ranges::max(got->perTurn.values());
    std::printf("%lld words, at most %lld in a turn, most main-thread work between two turns %lld ms\n", got->count,
                mostInATurn, qint64(probe.longestWork().count()));
    // A turn's bytes: 64 KiB and the slice that passed them, each word a line of its own.
    const qint64 lineBytes = QByteArrayLiteral("data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"word "
                                               "\"},\"finish_reason\":null}]}\n\n")
                                 .size();
    EXPECT_LE(mostInATurn, ((64 << 10) + (4 << 10)) / lineBytes + 1);
    EXPECT_GT(got->perTurn.size(), 1);
    EXPECT_GE(got->count, 20000);
    EXPECT_EQ(got->others, 0);
    EXPECT_TRUE(isCancellation(got->error));
}

// What a plain reply may hold, and how far Qt's HTTP thread reads ahead of us.
constexpr qint64 kPlainReplyBound = 4 << 20;
constexpr qint64 kReadAhead = 1 << 20;
// What the HTTP thread may take off the connection past its read-ahead: once we read again it
// drains what the connection holds in one go (a megabyte or two on a loaded machine).
constexpr qint64 kConnectionSlack = 3 << 20;

// A plain reply that never ends, arriving while the main thread is busy, is read only up to its
// bound and dropped there, again on the same client after the first was cut: the program takes
// no more off the connection than the bound and Qt's read-ahead. The stand-in compresses what it
// sends when asked to, as any server may, and its flood a thousandfold: Qt, which asks for that
// unless told otherwise, inflated it on our thread past both bounds (its read-ahead counting
// compressed bytes), until its guard against such bodies failed the reply without finishing it,
// and the request ran on until its caller gave up.
TEST_F(TransportTest, APlainFloodArrivingWhileWeAreBusyIsDroppedAtTheBoundEveryTime) {
    startWith({{"plainFlood", true}});
    QtWarnings warnings;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const qint64 before = bytesReadByNetworkThreads();
        // Shared: a request that never ends outlives a failed round.
        auto failure = std::make_shared<std::optional<std::exception_ptr>>();
        auto asking = [](QCoro::Task<LLMChatReply> task,
                         std::shared_ptr<std::optional<std::exception_ptr>> out) -> QCoro::Task<> {
            try {
                co_await std::move(task);
                out->emplace(nullptr);
            } catch (...) {
                out->emplace(std::current_exception());
            }
        }(server->complete(ask(QStringLiteral("x"))), failure);
        // The request has reached the server, which floods its answer from now on. The main
        // thread is then busy for a while and takes no events (held here on purpose).
        ASSERT_TRUE(waitUntil([&] { return standIn->requests().size() == round; }));
        std::this_thread::sleep_for(2s);
        ASSERT_TRUE(waitUntil([&] { return failure->has_value(); }));
        const auto error = serverError(**failure);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), LLMServerError::Kind::ProtocolViolation);
        const qint64 read = bytesReadByNetworkThreads() - before;
        EXPECT_GT(read, kPlainReplyBound);
        EXPECT_LE(read, kPlainReplyBound + kReadAhead + kConnectionSlack);
    }
    EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM reply dropped after %1 bytes").arg(kPlainReplyBound + 1)), 2);
    EXPECT_EQ(warnings.containing(kRaisedTwice), QStringList());
    EXPECT_TRUE(server->isReady());
}

// A stream of valid chunks that never ends, arriving while the main thread is busy, is read up to
// a bound far above any reply of the request's most tokens (never less than a plain reply may
// hold) and dropped there: the text before the bound has been handed on, and the stream fails.
TEST_F(TransportTest, AStreamThatNeverEndsIsDroppedAtItsBound) {
    struct Case {
        qint64 maxTokens;
        qint64 bound;
    };
    // What a chunk line adds to its piece's text, at most.
    constexpr qint64 kLineOverhead = 200;
    const QString piece(16 << 10, u'a');
    for (const Case c : {Case{100, kPlainReplyBound}, Case{2000, 2000 * 4096}}) {
        SCOPED_TRACE(c.maxTokens);
        startWith({{"tokens", QJsonArray{piece}}, {"endlessPieces", true}});
        LLMChatRequest request = ask(QStringLiteral("x"));
        request.maxTokens = c.maxTokens;
        const qint64 before = bytesReadByNetworkThreads();
        // Shared: a stream that never ends outlives a failed case.
        auto got = std::make_shared<std::optional<Collected>>();
        auto collecting = [](LLMEventStream stream, std::shared_ptr<std::optional<Collected>> out) -> QCoro::Task<> {
            out->emplace(co_await collect(std::move(stream)));
        }(server->stream(request), got);
        // The request has reached the server, which streams from now on. The main thread is then
        // busy for a while and takes no events (held here on purpose).
        ASSERT_TRUE(waitUntil([&] { return standIn->requests().size() == 1; }));
        std::this_thread::sleep_for(2s);
        ASSERT_TRUE(waitUntil([&] { return got->has_value(); }));
        const Collected &stream = **got;
        const auto error = serverError(stream.error);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), LLMServerError::Kind::ProtocolViolation);
        EXPECT_FALSE(stream.finished);
        // Every line before the bound, and nothing past it.
        EXPECT_EQ(stream.texts.count(piece), stream.texts.size());
        EXPECT_LE(stream.texts.size() * piece.size(), c.bound);
        EXPECT_GE((stream.texts.size() + 1) * (piece.size() + kLineOverhead), c.bound);
        const qint64 read = bytesReadByNetworkThreads() - before;
        EXPECT_GT(read, c.bound);
        EXPECT_LE(read, c.bound + kReadAhead + kConnectionSlack);
        EXPECT_EQ(countLlmLines(log, QStringLiteral("LLM reply dropped after %1 bytes").arg(c.bound + 1)), 1);
        EXPECT_TRUE(server->isReady());
    }
}

TEST_F(TransportTest, ServerExitMidStreamEndsWithExited) {
    startWith({{"tokens", QJsonArray{"a", "b", "c"}}, {"exitAfter", 2}, {"tokenDelayMs", 20}});
    const Collected c = run(collect(server->stream(ask(QStringLiteral("x")))));
    EXPECT_EQ(c.texts, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    const auto error = serverError(c.error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), LLMServerError::Kind::Exited);
    ASSERT_TRUE(waitUntil([&] { return !server->isReady(); }));
    EXPECT_TRUE(processGone(pid));
    EXPECT_TRUE(log.contains(QStringLiteral("llm"), LogLevel::Error,
                             QStringLiteral("LLM helper exited unexpectedly with status 7")));
}

TEST_F(TransportTest, StoppingTheIterationCancelsTheRequestAndDeliversNothingMore) {
    // Twenty seconds of pieces: a busy machine may keep the test from cancelling for a while,
    // but never until the stand-in has sent them all.
    QJsonArray many;
    for (int i = 0; i < 2000; ++i)
        many.append(QStringLiteral("w%1 ").arg(i));
    startWith({{"tokens", many}, {"tokenDelayMs", 10}});
    auto stream = server->stream(ask(QStringLiteral("x")));
    const auto first = run(stream.next());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, QStringLiteral("w0 "));
    // More pieces arrive while the consumer looks away; none of them is delivered.
    ASSERT_TRUE(waitUntil([&] { return standIn->piecesSent() >= 5; }));
    stream.cancel();
    EXPECT_TRUE(isCancellation(failureOf(stream.next())));
    // The stand-in sees its connection go before it has sent the whole reply.
    ASSERT_TRUE(waitUntil([&] { return standIn->abortedStreams() == 1; }));
    EXPECT_LT(standIn->piecesSent(), many.size());
    // The connection was dropped, not the server: the next request is served, and it is the
    // only one sent after the stream's.
    QString whole;
    for (const auto &piece : many)
        whole += piece.toString();
    EXPECT_EQ(run(server->complete(ask(QStringLiteral("again")))).content, whole);
    EXPECT_EQ(standIn->requests().size(), 2);
}

TEST_F(TransportTest, CancelledAndUnansweredPlainRequests) {
    LLMServerTimings timings = fastTimings();
    timings.requestTimeout = 300ms;
    startWith({{"stallMs", 3000}}, timings);
    // Never answered within the request's timeout: the server is taken as gone.
    const auto late = serverError(failureOf(server->complete(ask(QStringLiteral("x")))));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->kind(), LLMServerError::Kind::Exited);
    // The caller gives up first: a cancellation, not a failure.
    CancellationSource source;
    QTimer::singleShot(50ms, [&] { source.cancel(); });
    EXPECT_TRUE(isCancellation(failureOf(server->complete(ask(QStringLiteral("x")), source.token()))));
}
