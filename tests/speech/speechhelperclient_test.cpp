/*
 * Runs a SpeechHelperClient against a real child process whose behaviour is scripted in JSON, and
 * checks what callers, the failed signal and the log get to see. A script travels as the model
 * file named in load(), so it takes effect once the helper reads that request; actions before
 * "ready" have to come through an environment variable instead. The fixture supplies the audio,
 * the model files, the log of requests the helper received and a count of failed signals shared by
 * its clients. Tests usually load first, provoke one behaviour, then compare the error kind, the
 * signal count, the logged lines and whether the process is gone.
 */
#include "speech/speechhelperclient.h"

#include "core/defaults.h"
#include "core/log.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>

using namespace velmora;
using namespace std::chrono_literals;
using Kind = SpeechHelperError::Kind;

namespace {

const QUuid kLoadId = QUuid::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
const QUuid kChunkId = QUuid::fromString(QStringLiteral("{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}"));
// The upper-case spelling in which the client writes kChunkId. Replies are matched against it by
// letter case too, so QUuid::toString(), which gives lower case, would not do here.
const QString kChunkIdText = QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");

// Sets an environment variable for one test.
class EnvGuard {
public:
    // Tests must not rely on an earlier value of the variable coming back: the destructor unsets
    // it instead of restoring it.
    EnvGuard(const char *name, const QByteArray &value) : m_name(name) { qputenv(name, value); }
    ~EnvGuard() { qunsetenv(m_name); }

private:
    // Kept as a pointer, not a copy, so the name must outlive the guard. The tests pass string
    // literals.
    const char *m_name;
};

// The helper puts the id of the request it is answering in place of "$id". A reply meant to carry
// a wrong id, or none, has to be spelled out in full.
QJsonObject reply(const QString &type) {
    return QJsonObject{{"v", 1}, {"type", type}, {"id", "$id"}};
}
// One step of a script. Steps run in array order, and a step that needs a second member, such as
// "everyMs" beside "working", is written as a full object.
QJsonObject act(const char *key, const QJsonValue &value) {
    return QJsonObject{{key, value}};
}

// Gives each test a fresh home directory and a one-second recording. Clients made by client()
// report into the same failures counter, so a test that goes through several of them sets it back
// to 0 in between.
class SpeechHelperClientTest : public ::testing::Test {
protected:
    // Must stay the first member: the two paths below are built from it during construction.
    test::TempHome home;
    QString requestLog = home.path() + QStringLiteral("/requests.log");
    QString audio = home.path() + QStringLiteral("/audio.f32");
    // Counts failed signals, not failed operations. Many errors reach the caller as an exception
    // without raising the signal, and the tests check both sides.
    int failures = 0;

    void SetUp() override {
        // Two words: "w20" at 0.1 s and "w45" at 0.5 s, in one second of audio.
        std::vector<float> samples(16000, 0.0f);
        // At 16000 samples a second, 1600 to 3200 is 0.1 s to 0.2 s. The level 0.020 times 1000
        // gives the 20 in "w20".
        std::fill(samples.begin() + 1600, samples.begin() + 3200, 0.020f);
        // Samples 8000 to 9600 are 0.5 s to 0.6 s. The level is negative yet still comes back as
        // "w45", so the sign does not count.
        std::fill(samples.begin() + 8000, samples.begin() + 9600, -0.045f);
        // The file is bare 32-bit floats in the machine's own byte order with no header: 16000
        // samples take 64000 bytes.
        test::writeFile(audio,
                        QByteArray(reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size() * 4)));
    }

    // A model file holding the script; every request is logged.
    QString model(QJsonObject script = {}) {
        // The script is taken by value, so adding the log path leaves the caller's object as it
        // was.
        script.insert(QStringLiteral("requestLog"), requestLog);
        // The counter goes up before use, giving model-1.json, model-2.json and so on. A second
        // model in the same test therefore cannot overwrite a script that a running helper was
        // given.
        const QString path = home.path() + QStringLiteral("/model-%1.json").arg(++m_models);
        test::writeFile(path, QJsonDocument(script).toJson());
        return path;
    }

    // The timeout is long by default so that ordinary tests do not run into it; the deadline tests
    // shorten it themselves.
    std::unique_ptr<SpeechHelperClient> client(std::chrono::nanoseconds timeout = 20s) {
        auto c =
            std::make_unique<SpeechHelperClient>(test::helperPath(SpeechHelperClient::kStandInExecutableName), timeout);
        // The lambda holds the fixture and has no context object, so the connection lasts as long
        // as the client. The client must therefore be gone before the fixture is.
        QObject::connect(c.get(), &SpeechHelper::failed, [this] { ++failures; });
        return c;
    }

    // Gives one entry per request, in the order received. Skipping empty parts drops the piece
    // after the last line feed, which would otherwise add one to the counts.
    QStringList requests() const {
        return QString::fromUtf8(test::readFile(requestLog)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Runs the task to its end on the event loop and turns a thrown SpeechHelperError into a
    // value. Success gives nullopt, and an exception of another type passes through to the test.
    template <typename T>
    static std::optional<SpeechHelperError> errorOf(QCoro::Task<T> &&task) {
        try {
            test::run(std::move(task));
        } catch (const SpeechHelperError &e) {
            return e;
        }
        return std::nullopt;
    }

    // The counterpart of errorOf() for operations ended by a stop. A normal result gives false,
    // while a SpeechHelperError is not caught and so fails the test.
    static bool cancelled(QCoro::Task<SpeechTranscription> &&task) {
        try {
            test::run(std::move(task));
        } catch (const CancelledError &) {
            return true;
        }
        return false;
    }

    // For tests in which the load is mere preparation. An error from load() is thrown through
    // here, so the test body does not go on with an unloaded helper.
    void loadOrFail(SpeechHelperClient &c, const QString &modelPath) {
        test::run(c.load(modelPath, kLoadId));
        ASSERT_TRUE(c.isLoaded());
    }

private:
    // The number of model files written so far in this test.
    int m_models = 0;
};

// Signal 0 sends nothing and just looks the process up. A child that has exited but was not reaped
// is still found, so true also shows that its exit status was collected. The check for pid > 0
// matters because 0, which processId() gives when nothing runs, would address the caller's own
// process group.
bool processGone(qint64 pid) {
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

// Follows one helper through its whole life: no process before the load, the same helper for both
// transcriptions, and nothing left after terminate().
TEST_F(SpeechHelperClientTest, LoadsOnceAndTranscribesTheAudio) {
    LogCapture capture;
    auto c = client();
    EXPECT_EQ(c->processId(), 0);
    const QString path = model();
    loadOrFail(*c, path);
    EXPECT_GT(c->processId(), 0);
    EXPECT_FALSE(c->isBusy());

    const auto lines = capture.messages(QStringLiteral("speech"));
    ASSERT_EQ(lines.size(), 1);
    // The time in the middle differs from run to run, so just the two ends of the line are
    // compared.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Speech model loaded in ")) && lines[0].endsWith(" ms"));

    // A second load writes nothing.
    test::run(c->load(path, kLoadId));
    // The log is written by the helper, so a count still at 1 shows that the repeated load, with
    // the same path and id, was answered by the client itself.
    ASSERT_EQ(requests().size(), 1);
    // The client writes slashes escaped, so "/tmp/m" appears as "\/tmp\/m" in the request.
    QString escaped = path;
    escaped.replace(QLatin1Char('/'), QStringLiteral("\\/"));
    // The request is compared as text, not parsed, which also fixes the order of its members.
    // QJsonObject would sort them by name, so building the expected line with it would not match.
    EXPECT_EQ(requests()[0],
              QStringLiteral(R"({"v":1,"type":"load","id":"11111111-2222-3333-4444-555555555555","path":"%1"})")
                  .arg(escaped));

    const auto all = test::run(c->transcribe(audio, 0, 16000, QStringLiteral("en"), kChunkId));
    EXPECT_EQ(all, (SpeechTranscription{QStringLiteral("w20 w45"), true, 0}));
    // Samples 4000 to 16000 begin after the first word, which ends at 3200, and still hold the
    // second at 8000 to 9600. Hence "w45" alone.
    const auto tail = test::run(c->transcribe(audio, 4000, 12000, QStringLiteral("en"), kChunkId));
    EXPECT_EQ(tail.text, QStringLiteral("w45"));
    EXPECT_EQ(requests().last(),
              QStringLiteral(R"({"v":1,"type":"transcribe","id":"%1","path":"%2","offset":4000,"samples":12000,)"
                             R"("language":"en"})")
                  .arg(kChunkIdText, QString(audio).replace(QLatin1Char('/'), QStringLiteral("\\/"))));
    EXPECT_TRUE(c->isLoaded());
    EXPECT_EQ(failures, 0);

    // Read before stopping, because processId() is 0 afterwards and the old process could no
    // longer be looked up.
    const qint64 pid = c->processId();
    test::run(c->terminate());
    EXPECT_EQ(c->processId(), 0);
    EXPECT_TRUE(processGone(pid));
    EXPECT_FALSE(c->isLoaded());
}

TEST_F(SpeechHelperClientTest, RefusesBadRangesBeforeWritingAnything) {
    auto c = client();
    EXPECT_EQ(errorOf(c->transcribe(audio, 0, 100, "en", kChunkId))->kind(), Kind::Unavailable); // no model
    loadOrFail(*c, model());
    LogCapture capture;
    // In turn: no samples, one more than the largest signed 32-bit number (2147483647), a negative
    // offset, and a negative count.
    const std::vector<std::pair<qint64, qint64>> bad = {{0, 0}, {0, 2147483648LL}, {-1, 100}, {0, -5}};
    for (const auto &[offset, samples] : bad) {
        const auto error = errorOf(c->transcribe(audio, offset, samples, "en", kChunkId));
        ASSERT_TRUE(error) << offset << " " << samples;
        EXPECT_EQ(error->kind(), Kind::Unavailable);
    }
    // Refusing a range must not disturb the helper: it received no further request, stays loaded,
    // and nothing is logged.
    EXPECT_EQ(requests().size(), 1); // only the load
    EXPECT_TRUE(c->isLoaded());
    EXPECT_TRUE(capture.messages("speech").isEmpty());
    test::run(c->terminate());
}

// Whatever goes wrong during a load, the client ends up with no process, not loaded and not busy.
// The table varies the cause, and with it the error kind, the failed signal and the log lines.
TEST_F(SpeechHelperClientTest, FailedLoadsLeaveNoHelperBehind) {
    struct Case {
        const char *name;
        QByteArray startup; // start-up actions, empty for the ordinary "ready"
        QJsonObject script;
        Kind kind;
        // Compared for Kind::Engine alone; the 0 in the other rows is a filler. An error reply
        // without a status counts as -1.
        qint64 engineStatus;
        // True where the helper exits or sends a line that breaks the protocol. An error reply, or
        // a "loaded" with the wrong backend, fails just the load and raises no signal, even though
        // the backend rows are also protocol violations.
        bool failureCallback;
        QStringList extraLog; // lines logged before the load failure line
    };
    const QJsonObject loaded = reply("loaded");
    const std::vector<Case> cases = {
        {"error instead of ready", R"([{"reply":{"v":1,"type":"error","status":7}}])", {}, Kind::Engine, 7, false, {}},
        {"error to load", {}, {{"load", QJsonArray{act("reply", reply("error"))}}}, Kind::Engine, -1, false, {}},
        {"error to load with status",
         {},
         {{"load", QJsonArray{QJsonObject{
                       {"reply", QJsonObject{{"v", 1}, {"type", "error"}, {"id", "$id"}, {"status", 12}}}}}}},
         Kind::Engine,
         12,
         false,
         {}},
        {"wrong backend", {}, {{"backend", "CPU0"}}, Kind::ProtocolViolation, 0, false, {}},
        {"no backend", {}, {{"backend", QJsonValue::Null}}, Kind::ProtocolViolation, 0, false, {}},
        {"ready with an id",
         R"([{"reply":{"v":1,"type":"ready","id":"X"}}])",
         {},
         Kind::ProtocolViolation,
         0,
         true,
         {}},
        {"working before ready",
         R"([{"reply":{"v":1,"type":"working"}},{"reply":{"v":1,"type":"ready"}}])",
         {},
         Kind::ProtocolViolation,
         0,
         true,
         {}},
        {"wrong version", R"([{"reply":{"v":2,"type":"ready"}}])", {}, Kind::ProtocolViolation, 0, true, {}},
        {"not json", R"([{"raw":"hello\n"}])", {}, Kind::ProtocolViolation, 0, true, {}},
        {"empty line", R"([{"raw":"\n"}])", {}, Kind::ProtocolViolation, 0, true, {}},
        {"unknown type", {}, {{"load", QJsonArray{act("reply", reply("done"))}}}, Kind::ProtocolViolation, 0, true, {}},
        {"id of another request",
         {},
         {{"load",
           QJsonArray{act("reply", QJsonObject{{"v", 1}, {"type", "loaded"}, {"id", "OTHER"}, {"backend", "MTL0"}})}}},
         Kind::ProtocolViolation,
         0,
         true,
         {}},
        {"exit during load",
         {},
         {{"load", QJsonArray{act("exit", 3)}}},
         Kind::Exited,
         0,
         true,
         {QStringLiteral("Speech helper exited unexpectedly with status 3")}},
        {"exit before ready",
         R"([{"exit":9}])",
         {},
         Kind::Exited,
         0,
         true,
         {QStringLiteral("Speech helper exited unexpectedly with status 9")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The counter belongs to the fixture, so without this a signal from one case would be
        // counted in the next.
        failures = 0;
        // Lives for one round of the loop, so a case without start-up actions gets the ordinary
        // "ready" again instead of the previous case's actions.
        std::optional<EnvGuard> env;
        if (!c.startup.isEmpty())
            env.emplace("VELMORA_SPEECH_HELPER_STARTUP", c.startup);
        LogCapture capture;
        auto helper = client();
        const auto error = errorOf(helper->load(model(c.script), kLoadId));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.kind);
        if (c.kind == Kind::Engine) {
            EXPECT_EQ(error->engineStatus(), c.engineStatus);
        }
        EXPECT_EQ(failures, c.failureCallback ? 1 : 0);
        EXPECT_FALSE(helper->isLoaded());
        EXPECT_FALSE(helper->isBusy());
        EXPECT_EQ(helper->processId(), 0);
        QStringList expected = c.extraLog;
        // The number is the error kind, not the exit status. For "exit before ready" the log holds
        // "status 9" first and then "Velmora.SpeechHelperError 3", as Kind::Exited is 3.
        expected << QStringLiteral("Speech model load failed: Velmora.SpeechHelperError %1").arg(int(c.kind));
        // Comparing the whole list fixes the order, cause before consequence, and rules out
        // additional lines.
        EXPECT_EQ(capture.messages("speech"), expected);
        for (const QString &line : expected)
            EXPECT_TRUE(capture.contains("speech", LogLevel::Error, line));
    }
}

TEST_F(SpeechHelperClientTest, AHelperThatCannotStartIsUnavailable) {
    LogCapture capture;
    // Built directly because client() would use the helper that exists; the failed signal is
    // therefore connected by hand below.
    SpeechHelperClient c(home.path() + QStringLiteral("/missing-helper"), 5s);
    QObject::connect(&c, &SpeechHelper::failed, [this] { ++failures; });
    const auto error = errorOf(c.load(model(), kLoadId));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::Unavailable);
    EXPECT_EQ(c.processId(), 0);
    // No helper ever ran, so there is nothing to report by signal. The caller learns of it from
    // the exception alone.
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(capture.messages("speech"), QStringList{"Speech model load failed: Velmora.SpeechHelperError 1"});
}

TEST_F(SpeechHelperClientTest, ALoadRequestOverTheLimitIsNeverWritten) {
    auto c = client();
    // The 70000 characters of the name put the request over the limit by themselves. No such file
    // is needed, because the request fails before a helper could open it.
    const QString longPath = home.path() + QLatin1Char('/') + QString(70000, QLatin1Char('m'));
    const auto error = errorOf(c->load(longPath, kLoadId));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::ProtocolViolation);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(c->processId(), 0);
}

// Sorts replies into results and protocol violations. A violation stops the helper, while a
// result, even an incomplete one, leaves it loaded for the next request.
TEST_F(SpeechHelperClientTest, TranscriptionReplies) {
    struct Case {
        const char *name;
        QJsonArray actions;
        std::optional<SpeechTranscription> result; // none: a protocol violation
        // False when the line itself is in order, with the right id and a type that fits, but its
        // members contradict each other. True when the line does not belong to the request at all:
        // a foreign or missing id, or the wrong type.
        bool failureCallback;
    };
    // Adds the version and the matching id, so that a row shows just the members it is about. Rows
    // about the id itself cannot use it.
    auto custom = [](QJsonObject members) {
        members.insert("v", 1);
        members.insert("id", "$id");
        return QJsonArray{act("reply", members)};
    };
    // A full result needs both status 0 and "complete" true spelled out; leaving out either is a
    // violation. A missing text is allowed and becomes empty, and unknown members are ignored.
    const std::vector<Case> cases = {
        {"result", {act("result", true)}, SpeechTranscription{"w20 w45", true, 0}, false},
        {"working first",
         {QJsonObject{{"working", 3}}, act("result", true)},
         SpeechTranscription{"w20 w45", true, 0},
         false},
        {"partial", {act("partial", 3)}, SpeechTranscription{"w20", false, 3}, false},
        {"result without text", custom({{"type", "result"}, {"status", 0}, {"complete", true}}),
         SpeechTranscription{"", true, 0}, false},
        {"extra members",
         custom({{"type", "result"}, {"status", 0}, {"complete", true}, {"text", "hi"}, {"confidence", 0.5}}),
         SpeechTranscription{"hi", true, 0}, false},
        {"error that claims completeness", custom({{"type", "error"}, {"status", 3}, {"complete", true}}), std::nullopt,
         false},
        {"error with status 0", custom({{"type", "error"}, {"status", 0}, {"complete", false}}), std::nullopt, false},
        {"result that is incomplete", custom({{"type", "result"}, {"status", 0}, {"complete", false}}), std::nullopt,
         false},
        {"result without complete", custom({{"type", "result"}, {"status", 0}}), std::nullopt, false},
        {"result without status", custom({{"type", "result"}, {"complete", true}}), std::nullopt, false},
        {"id in other letter case",
         {act("reply",
              QJsonObject{
                  {"v", 1}, {"type", "result"}, {"id", kChunkIdText.toLower()}, {"status", 0}, {"complete", true}})},
         std::nullopt,
         true},
        {"working without id", {act("reply", QJsonObject{{"v", 1}, {"type", "working"}})}, std::nullopt, true},
        {"loaded in place of a result", custom({{"type", "loaded"}, {"backend", "MTL0"}}), std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        failures = 0;
        LogCapture capture;
        auto helper = client();
        loadOrFail(*helper, model({{"transcribeDefault", c.actions}}));
        // Drops the line about the load, so the lists below hold what the transcription logged.
        capture.clear();
        if (c.result) {
            EXPECT_EQ(test::run(helper->transcribe(audio, 0, 16000, "en", kChunkId)), *c.result);
            EXPECT_TRUE(helper->isLoaded());
            // An incomplete transcription is returned, not thrown, but leaves a trace: the
            // "partial" case expects "Transcription incomplete: engine status 3".
            const QStringList expected =
                c.result->complete
                    ? QStringList{}
                    : QStringList{QStringLiteral("Transcription incomplete: engine status %1").arg(c.result->status)};
            EXPECT_EQ(capture.messages("speech"), expected);
            // Needed in this branch alone, since a violation has already stopped the helper by the
            // time the error arrives.
            test::run(helper->terminate());
        } else {
            const auto error = errorOf(helper->transcribe(audio, 0, 16000, "en", kChunkId));
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), Kind::ProtocolViolation);
            EXPECT_EQ(helper->processId(), 0);
            EXPECT_FALSE(helper->isLoaded());
            EXPECT_TRUE(capture.contains("speech", LogLevel::Error,
                                         QStringLiteral("Transcription failed: Velmora.SpeechHelperError 2")));
        }
        EXPECT_EQ(failures, c.failureCallback ? 1 : 0);
    }
}

// A stray line cannot undo an answer already given. The caller keeps the result, and the violation
// shows up as a failed signal and a stopped helper.
TEST_F(SpeechHelperClientTest, LinesAfterTheFinalReplyAreViolations) {
    // The "$ID" here is filled in by the test before the script is written, because the text is
    // sent as a raw action and not as a reply.
    const QByteArray result = R"({"v":1,"type":"result","id":"$ID","status":0,"complete":true,"text":"one"})";
    const std::vector<QJsonArray> scripts = {
        // Two final replies in one write.
        {act("raw", QString::fromUtf8(result + "\n" + result + "\n").replace("$ID", kChunkIdText))},
        // "working" after the final reply.
        {act("result", true), act("sleepMs", 100), act("reply", reply("working"))},
    };
    for (const auto &actions : scripts) {
        failures = 0;
        auto helper = client();
        loadOrFail(*helper, model({{"transcribeDefault", actions}}));
        // Taken while the helper still runs; once the client has stopped it, processId() no longer
        // tells which process to look for.
        const qint64 pid = helper->processId();
        const auto result = test::run(helper->transcribe(audio, 0, 16000, "en", kChunkId));
        EXPECT_TRUE(result.complete);
        // The caller has its result, but the helper is stopped for the stray line.
        EXPECT_TRUE(test::waitUntil([&] { return helper->processId() == 0; }));
        EXPECT_TRUE(processGone(pid));
        EXPECT_EQ(failures, 1);
    }
}

TEST_F(SpeechHelperClientTest, RepliesSplitOverSeveralWritesAreAssembled) {
    auto helper = client();
    // The second write holds the end of the "working" line and the start of the result line. The
    // client must therefore join pieces across reads and also keep what follows a line feed. The
    // pauses make it likely that the pieces are read separately.
    loadOrFail(*helper,
               model({{"transcribeDefault",
                       QJsonArray{act("raw", QStringLiteral(R"({"v":1,"type":"wor)")), act("sleepMs", 50),
                                  act("raw", QStringLiteral("king\",\"id\":\"%1\"}\n{\"v\":1,").arg(kChunkIdText)),
                                  act("sleepMs", 50),
                                  act("raw", QStringLiteral("\"type\":\"result\",\"id\":\"%1\",\"status\":0,"
                                                            "\"complete\":true,\"text\":\"split\"}\n")
                                                 .arg(kChunkIdText))}}}));
    EXPECT_EQ(test::run(helper->transcribe(audio, 0, 16000, "en", kChunkId)), (SpeechTranscription{"split", true, 0}));
    EXPECT_EQ(failures, 0);
    test::run(helper->terminate());
}

// The limit is 1048576 bytes for a line: exactly that many are accepted, one more is a violation.
TEST_F(SpeechHelperClientTest, ReplyLinesUpToTheLimitAreAccepted) {
    const QJsonObject result{{"v", 1}, {"type", "result"}, {"id", "$id"}, {"status", 0}, {"complete", true}};
    struct Case {
        QJsonArray actions;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {{QJsonObject{{"paddedReply", result}, {"length", 1048576}}}, true},
        {{QJsonObject{{"paddedReply", result}, {"length", 1048577}}}, false},
        // 1,048,577 bytes without a line feed are a violation before any line feed comes.
        {{act("fill", 1048577), act("sleepMs", 60000)}, false},
    };
    for (const Case &c : cases) {
        failures = 0;
        // In the last case the helper sleeps for 60 s after its bytes, longer than this deadline.
        // Getting ProtocolViolation and not TimedOut shows that the client acted on the length
        // alone.
        auto helper = client(30s);
        loadOrFail(*helper, model({{"transcribeDefault", c.actions}}));
        if (c.accepted) {
            EXPECT_TRUE(test::run(helper->transcribe(audio, 0, 16000, "en", kChunkId)).complete);
            test::run(helper->terminate());
        } else {
            const auto error = errorOf(helper->transcribe(audio, 0, 16000, "en", kChunkId));
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), Kind::ProtocolViolation);
            EXPECT_EQ(failures, 1);
            EXPECT_EQ(helper->processId(), 0);
        }
    }
}

TEST_F(SpeechHelperClientTest, AnUnterminatedLineAtTheLimitKeepsWaiting) {
    // The bytes of a reply of exactly the limit arrive, then its line feed after a pause.
    const QJsonObject result{{"v", 1}, {"type", "result"}, {"id", kChunkIdText}, {"status", 0}, {"complete", true}};
    QJsonObject padded = result;
    padded.insert("pad", QString());
    // The size with an empty "pad", so the member's name, quotes and comma are already counted.
    // Each "x" then adds one byte, and 1048576 - base of them reach the limit exactly.
    const qsizetype base = QJsonDocument(padded).toJson(QJsonDocument::Compact).size();
    padded.insert("pad", QString(1048576 - base, QLatin1Char('x')));
    const QString line = QString::fromUtf8(QJsonDocument(padded).toJson(QJsonDocument::Compact));
    // Counts characters, which equals bytes here because the line is plain ASCII.
    ASSERT_EQ(line.size(), 1048576);
    auto helper = client();
    loadOrFail(*helper,
               model({{"transcribeDefault", QJsonArray{act("raw", line), act("sleepMs", 300), act("raw", "\n")}}}));
    EXPECT_TRUE(test::run(helper->transcribe(audio, 0, 16000, "en", kChunkId)).complete);
    EXPECT_EQ(failures, 0);
    test::run(helper->terminate());
}

TEST_F(SpeechHelperClientTest, DeadlinesStopSilentAndMerelyWorkingHelpers) {
    // The second script would send "working" for 1000 times 20 ms, about 20 s. It must still time
    // out, so such replies do not extend the deadline.
    const std::vector<QJsonArray> scripts = {
        {act("sleepMs", 60000)},
        {QJsonObject{{"working", 1000}, {"everyMs", 20}}, act("result", true)},
        {act("working", 1000000000)}, // as fast as it can write: the client must stay responsive
    };
    for (const auto &actions : scripts) {
        failures = 0;
        LogCapture capture;
        auto helper = client();
        loadOrFail(*helper, model({{"transcribeDefault", actions}}));
        // Shortened after the load, so that starting the helper still has the long default and
        // just the transcription is hurried.
        helper->setTimeout(400ms);
        const auto error = errorOf(helper->transcribe(audio, 0, 16000, "en", kChunkId));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), Kind::TimedOut);
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(helper->processId(), 0);
        const QStringList expected = {"Speech helper timed out", "Transcription failed: Velmora.SpeechHelperError 5"};
        EXPECT_EQ(capture.messages("speech").mid(1), expected); // after the load line
    }
    // A helper that never becomes ready.
    EnvGuard env("VELMORA_SPEECH_HELPER_STARTUP", R"([{"sleepMs":60000}])");
    LogCapture capture;
    // Here the short deadline is given from the start, because it has to cover the wait for
    // "ready". The load request is not written before that.
    auto helper = client(300ms);
    EXPECT_EQ(errorOf(helper->load(model(), kLoadId))->kind(), Kind::TimedOut);
    EXPECT_EQ(capture.messages("speech"),
              (QStringList{"Speech helper timed out", "Speech model load failed: Velmora.SpeechHelperError 5"}));
}

// Guards against a deadline that stays armed after its request was answered.
TEST_F(SpeechHelperClientTest, AnEarlierDeadlineNeverFailsALaterRequest) {
    auto helper = client();
    loadOrFail(*helper, model({{"transcribeDefault", QJsonArray{act("sleepMs", 1200), act("result", true)}}}));
    // Two requests of 1200 ms make 2400 ms, over the 2000 ms deadline. If the first deadline were
    // still running, it would strike about 800 ms into the second request.
    helper->setTimeout(2000ms);
    // Together the two requests outlast one deadline; each alone does not.
    EXPECT_TRUE(test::run(helper->transcribe(audio, 0, 16000, "en", kChunkId)).complete);
    EXPECT_TRUE(test::run(helper->transcribe(audio, 0, 16000, "en", kChunkId)).complete);
    EXPECT_EQ(failures, 0);
    test::run(helper->terminate());
}

TEST_F(SpeechHelperClientTest, CrashesAreNoticed) {
    // While a request waits.
    {
        LogCapture capture;
        auto helper = client();
        loadOrFail(*helper, model({{"transcribeDefault", QJsonArray{act("working", 1), act("exit", 139)}}}));
        const auto error = errorOf(helper->transcribe(audio, 0, 16000, "en", kChunkId));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), Kind::Exited);
        EXPECT_EQ(failures, 1);
        // After the load line, the exit is logged before the failure it causes.
        EXPECT_EQ(capture.messages("speech").mid(1),
                  (QStringList{"Speech helper exited unexpectedly with status 139",
                               "Transcription failed: Velmora.SpeechHelperError 3"}));
    }
    // While idle and loaded: the result is delivered, then the exit is noticed once.
    {
        // The first block left one failure in the counter, and the wait below would end at once on
        // it.
        failures = 0;
        LogCapture capture;
        auto helper = client();
        loadOrFail(*helper, model({{"transcribeDefault", QJsonArray{act("result", true), act("exit", 4)}}}));
        EXPECT_TRUE(test::run(helper->transcribe(audio, 0, 16000, "en", kChunkId)).complete);
        // The exit is reported behind the answer, on a later turn than the one that handled it.
        EXPECT_TRUE(test::waitUntil([&] { return failures > 0; }));
        EXPECT_FALSE(helper->isLoaded());
        EXPECT_EQ(helper->processId(), 0);
        EXPECT_EQ(failures, 1);
        // No "Transcription failed" line follows, as the request had already been answered when
        // the helper went.
        EXPECT_EQ(capture.messages("speech").mid(1), QStringList{"Speech helper exited unexpectedly with status 4"});
        // Nothing runs any more: a transcription is refused, a new load starts a new helper.
        EXPECT_EQ(errorOf(helper->transcribe(audio, 0, 16000, "en", kChunkId))->kind(), Kind::Unavailable);
        loadOrFail(*helper, model());
        test::run(helper->terminate());
    }
}

TEST_F(SpeechHelperClientTest, ConcurrentOperationsAreBusy) {
    auto helper = client();
    loadOrFail(*helper, model({{"transcribeDefault", QJsonArray{act("sleepMs", 300), act("result", true)}}}));
    // A QCoro task runs up to its first wait as soon as it is called, so the client is busy before
    // the event loop has turned.
    auto first = helper->transcribe(audio, 0, 16000, "en", kChunkId);
    EXPECT_TRUE(helper->isBusy());
    // A load meanwhile is refused and leaves the helper alone.
    EXPECT_EQ(errorOf(helper->load(model(), kLoadId))->kind(), Kind::Busy);
    EXPECT_TRUE(test::run(std::move(first)).complete);
    EXPECT_TRUE(helper->isLoaded());

    // A second transcription is refused the same way: the helper and the first request go on.
    LogCapture capture;
    // The same process id afterwards shows that the refusal did not restart the helper.
    const qint64 pid = helper->processId();
    auto going = helper->transcribe(audio, 0, 16000, "en", kChunkId);
    EXPECT_EQ(errorOf(helper->transcribe(audio, 0, 16000, "en", kChunkId))->kind(), Kind::Busy);
    EXPECT_EQ(test::run(std::move(going)), (SpeechTranscription{QStringLiteral("w20 w45"), true, 0}));
    EXPECT_EQ(helper->processId(), pid);
    EXPECT_TRUE(helper->isLoaded());
    EXPECT_TRUE(capture.messages("speech").isEmpty());
    EXPECT_EQ(failures, 0);
    test::run(helper->terminate());
}

// A helper that answers and exits at once (as one does when it is stopped or crashes right
// after answering): the answer reaches its caller before the exit is reported. The test lets
// the helper be gone before the client reads anything, so both arrive together.
TEST_F(SpeechHelperClientTest, AnAnswerReadBeforeTheExitReachesItsCallerFirst) {
    // The order depends on how the output and the exit arrive, so one lucky round would prove
    // little.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        auto helper = client();
        loadOrFail(*helper, model({{"transcribeDefault", QJsonArray{act("result", true), act("exit", 0)}}}));
        std::optional<SpeechTranscription> answer;
        // Notes, for each failed signal, whether the answer was there by then. Comparing with a
        // single true checks the order and also that the signal came once.
        std::vector<bool> answeredAtFailure;
        QObject::connect(helper.get(), &SpeechHelper::failed, [&] { answeredAtFailure.push_back(answer.has_value()); });
        // Stores the answer as soon as the transcription resumes, so the signal handler can see
        // it. What it needs comes in as parameters, which are kept in the coroutine itself.
        auto asking = [](SpeechHelperClient *c, QString path,
                         std::optional<SpeechTranscription> *out) -> QCoro::Task<> {
            *out = co_await c->transcribe(path, 0, 16000, QStringLiteral("en"), kChunkId);
        };
        const pid_t pid = pid_t(helper->processId());
        // The request goes out during this call, before the event loop turns. The blocking wait
        // below can therefore end: the helper already has something to answer.
        auto task = asking(helper.get(), audio, &answer);
        siginfo_t info{};
        // While this blocks, the event loop stands still and the client reads nothing. WNOWAIT
        // leaves the exit status uncollected, so the client can still reap its child as usual.
        ASSERT_EQ(::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT), 0); // gone, not yet reaped
        ASSERT_TRUE(test::waitUntil([&] { return !answeredAtFailure.empty(); }));
        EXPECT_EQ(answeredAtFailure, std::vector<bool>{true});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->text, QStringLiteral("w20 w45"));
    }
}

TEST_F(SpeechHelperClientTest, TerminateStopsOnceForEveryCaller) {
    auto helper = client();
    test::run(helper->terminate()); // no helper: returns at once
    LogCapture capture;
    loadOrFail(*helper, model({{"transcribeDefault", QJsonArray{act("sleepMs", 60000)}}}));
    const qint64 pid = helper->processId();
    auto pending = helper->transcribe(audio, 0, 16000, "en", kChunkId);
    // Both calls are made before the event loop turns, so the second meets a stop already under
    // way. It must finish as well, without a second stop or an error.
    auto one = helper->terminate();
    auto two = helper->terminate();
    // The client counts as unloaded as soon as the stop begins, not when the process has gone.
    EXPECT_FALSE(helper->isLoaded());
    EXPECT_TRUE(cancelled(std::move(pending)));
    test::run(std::move(one));
    test::run(std::move(two));
    EXPECT_EQ(helper->processId(), 0);
    EXPECT_TRUE(processGone(pid));
    // A requested stop is no failure: the waiting transcription ends with CancelledError, and
    // neither a signal nor a log line follows.
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(capture.messages("speech").size(), 1); // only the load line
}

TEST_F(SpeechHelperClientTest, StoppingWhileLoadingCancelsTheLoad) {
    LogCapture capture;
    auto helper = client();
    auto loading = helper->load(model({{"load", QJsonArray{act("sleepMs", 60000)}}}), kLoadId);
    // The entry is written by the helper, so the stop below meets a load that has reached it and
    // not one still waiting for "ready".
    ASSERT_TRUE(test::waitUntil([&] { return requests().size() == 1; })); // the load was written
    const qint64 pid = helper->processId();
    test::run(helper->terminate());
    bool cancelledLoad = false;
    // Caught by hand because cancelled() takes a transcription's task. The load may have ended
    // during terminate(); its exception is kept until the task is run here.
    try {
        test::run(std::move(loading));
    } catch (const CancelledError &) {
        cancelledLoad = true;
    }
    EXPECT_TRUE(cancelledLoad);
    EXPECT_TRUE(processGone(pid));
    EXPECT_FALSE(helper->isLoaded());
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(capture.messages("speech").isEmpty());
}

// A null id counts as none. The same line with a real id is refused in the table of failed loads.
TEST_F(SpeechHelperClientTest, ReadyWithANullIdIsAccepted) {
    EnvGuard env("VELMORA_SPEECH_HELPER_STARTUP", R"([{"reply":{"v":1,"type":"ready","id":null}}])");
    auto helper = client();
    loadOrFail(*helper, model());
    test::run(helper->terminate());
}

TEST_F(SpeechHelperClientTest, AWriteToAHelperThatStoppedReadingFails) {
    LogCapture capture;
    auto helper = client();
    // The helper closes its input and lingers, so the next request meets a closed pipe.
    loadOrFail(
        *helper,
        model({{"load",
                QJsonArray{act("closeInput", true),
                           act("reply", QJsonObject{{"v", 1}, {"type", "loaded"}, {"id", "$id"}, {"backend", "MTL0"}}),
                           act("sleepMs", 60000)}}}));
    // Drops the load line, so that the comparison at the end sees just the failed transcription.
    capture.clear();
    // Even where SIGPIPE is not ignored, the failed write must not end this process.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    const auto error = errorOf(helper->transcribe(audio, 0, 16000, "en", kChunkId));
    // Put back before the first assertion, since a failing ASSERT returns and would leave the
    // changed handling to later tests.
    std::signal(SIGPIPE, previous);
    ASSERT_TRUE(error);
    // A failed write counts as an exit although the process is still sleeping. The client then
    // stops it, and the error goes to the caller without a failed signal.
    EXPECT_EQ(error->kind(), Kind::Exited);
    EXPECT_EQ(helper->processId(), 0);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(capture.messages("speech"), QStringList{"Transcription failed: Velmora.SpeechHelperError 3"});
}

TEST_F(SpeechHelperClientTest, AHelperThatIgnoresTerminationIsKilled) {
    auto helper = client();
    // The time the helper gets to leave by itself. As it ignores SIGTERM and sleeps for 60 s, the
    // client has to end it by force once the 200 ms are over.
    helper->setKillGrace(200ms);
    // The helper ignores SIGTERM and never reads the end of its input.
    loadOrFail(
        *helper,
        model({{"load",
                QJsonArray{act("ignoreTerm", true),
                           act("reply", QJsonObject{{"v", 1}, {"type", "loaded"}, {"id", "$id"}, {"backend", "MTL0"}}),
                           act("sleepMs", 60000)}}}));
    const qint64 pid = helper->processId();
    test::run(helper->terminate());
    EXPECT_TRUE(processGone(pid));
    EXPECT_EQ(failures, 0);
}

// The speech engine installed beside Velmora, unless another program is set.
TEST_F(SpeechHelperClientTest, TheHelperProgramIsConfigurable) {
    qputenv("VELMORA_HELPERS_DIR", "/opt/velmora/helpers");
    EXPECT_EQ(SpeechHelperClient::defaultExecutablePath(), "/opt/velmora/helpers/velmora-speech-engine");
    Defaults defaults(QString{});
    EXPECT_EQ(SpeechHelperClient::configuredExecutablePath(defaults), "/opt/velmora/helpers/velmora-speech-engine");
    // A stored setting replaces the default path, and the command-line argument set below in turn
    // wins over the stored setting.
    defaults.setString("speechHelperPath", "/usr/local/bin/engine");
    EXPECT_EQ(SpeechHelperClient::configuredExecutablePath(defaults), "/usr/local/bin/engine");
    defaults.setArguments({"velmora", "-speechHelperPath", "/srv/other-engine"});
    EXPECT_EQ(SpeechHelperClient::configuredExecutablePath(defaults), "/srv/other-engine");
    // The environment is shared by the tests that run later in this process, so the variable goes
    // back to the directory set at build time.
    qputenv("VELMORA_HELPERS_DIR", VELMORA_HELPERS_DIR);
}

// A client dropped while an operation waits on its helper (the recorder's owner going away
// mid-run): the operation ends with CancelledError and touches nothing of the client after.
TEST_F(SpeechHelperClientTest, DroppingTheClientEndsWhatWaitsOnIt) {
    enum class Op { Load, Transcribe };
    struct Case {
        const char *name;
        QByteArray startup; // the helper's actions before it says it is ready
        QJsonObject script;
        Op op;
        // The load request is written after "ready", so waiting for that means 0. A waiting load
        // makes 1, and a transcription after its load makes 2.
        int requestsBefore; // requests written once the operation waits
    };
    const std::vector<Case> cases = {
        {"waiting to be ready", R"([{"sleepMs":60000}])", {}, Op::Load, 0},
        {"waiting for the load", {}, {{"load", QJsonArray{act("sleepMs", 60000)}}}, Op::Load, 1},
        {"waiting for a result", {}, {{"transcribeDefault", QJsonArray{act("sleepMs", 60000)}}}, Op::Transcribe, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<EnvGuard> env;
        if (!c.startup.isEmpty())
            env.emplace("VELMORA_SPEECH_HELPER_STARTUP", c.startup);
        // The counts above start from nothing in each case, so requests logged by the previous
        // helper must go.
        QFile::remove(requestLog);
        auto helper = client();
        const QString path = model(c.script);
        // The lambda object is gone at the end of this statement while its coroutine still waits.
        // Captures would dangle, so the values are passed as parameters, which the coroutine
        // keeps.
        QCoro::Task<> waiting = [](SpeechHelperClient *h, QString path, Op op, QString audio) -> QCoro::Task<> {
            if (op == Op::Transcribe) {
                co_await h->load(path, kLoadId);
                co_await h->transcribe(audio, 0, 16000, "en", kChunkId);
            } else {
                co_await h->load(path, kLoadId);
            }
        }(helper.get(), path, c.op, audio);
        // A count of 0 would hold before anything had happened, so that case waits for the process
        // to exist instead.
        if (c.requestsBefore > 0)
            ASSERT_TRUE(test::waitUntil([&] { return requests().size() == c.requestsBefore; }));
        else
            ASSERT_TRUE(test::waitUntil([&] { return helper->processId() > 0; }));
        const qint64 pid = helper->processId();
        // Destroys the client while the coroutine is still suspended inside one of its operations.
        // The coroutine holds a plain pointer to it, so from here on the operation may end but
        // must not use the client.
        helper.reset();
        bool cancelledOperation = false;
        try {
            test::run(std::move(waiting));
        } catch (const CancelledError &) {
            cancelledOperation = true;
        }
        EXPECT_TRUE(cancelledOperation);
        // Polled, because the process may take longer to go than the destructor, and there is no
        // client left to ask.
        EXPECT_TRUE(test::waitUntil([&] { return processGone(pid); }));
    }
}
