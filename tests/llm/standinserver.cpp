#include "standinserver.h"

#include <QFile>
#include <QJsonDocument>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace velmora::test {

StandIn::StandIn(QJsonObject script, Recording recording)
    : m_model(m_dir.path() + QStringLiteral("/writer.model")), m_draft(m_dir.path() + QStringLiteral("/draft.model")),
      m_record(m_dir.path() + QStringLiteral("/record")), m_recording(recording) {
    writeFile(m_draft, "draft");
    setScript(std::move(script));
}

void StandIn::setScript(QJsonObject script) {
    if (m_recording == Recording::On)
        script.insert(QStringLiteral("recordTo"), m_record);
    // Written aside and renamed over: a server already running reads the script at each request,
    // and a read between truncating and writing in place would find no script at all.
    const QString aside = m_model + QStringLiteral(".new");
    writeFile(aside, QJsonDocument(script).toJson());
    // Both names are in the same directory, so the rename stays within one file system and
    // replaces the old script in one step.
    if (std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(m_model).constData()) != 0)
        ADD_FAILURE() << "could not replace " << m_model.toStdString();
}

// Shared reader behind the lists and counters below. A missing file gives an empty list, so the
// counters then report 0.
QList<QByteArray> StandIn::recorded(const char *suffix) const {
    QList<QByteArray> out;
    QFile file(m_record + QLatin1StringView(suffix));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Text ending in a newline splits into one extra empty piece: "a\nb\n" gives three.
        // Keeping it would make each counter one too high.
        if (!line.isEmpty())
            out.append(line);
    }
    return out;
}

QList<QJsonObject> StandIn::launches() const {
    QList<QJsonObject> out;
    for (const QByteArray &line : recorded(".launches"))
        out.append(QJsonDocument::fromJson(line).object());
    return out;
}

QList<QByteArray> StandIn::requests() const {
    return recorded(".requests");
}

QList<QJsonObject> StandIn::requestObjects() const {
    QList<QJsonObject> out;
    for (const QByteArray &line : requests())
        out.append(QJsonDocument::fromJson(line).object());
    return out;
}

int StandIn::piecesSent() const {
    return int(recorded(".pieces").size());
}

int StandIn::abortedStreams() const {
    return int(recorded(".aborts").size());
}

int StandIn::endsByInput() const {
    return int(recorded(".ends").size());
}

int StandIn::crashes() const {
    return int(recorded(".crashes").size());
}

void StandIn::dropDraft() {
    QFile::remove(m_draft);
    m_draftless = true;
}

// Temperature 0 asks for the greedy reply, which lets tests compare the answer with a fixed text.
LLMChatRequest userRequest(const QString &text) {
    LLMChatRequest r;
    r.messages = {{QStringLiteral("user"), text}};
    r.temperature = 0;
    return r;
}

// Short polls and grace; the load and health limits a loaded machine needs (sixteen sanitised
// programs, each with a server that answers both the health and the key check before it counts).
LLMServerTimings fastTimings() {
    LLMServerTimings t;
    t.loadTimeout = std::chrono::seconds(30);
    t.pollInterval = std::chrono::milliseconds(20);
    t.healthTimeout = std::chrono::seconds(1);
    t.killGrace = std::chrono::milliseconds(200);
    t.requestTimeout = std::chrono::milliseconds(5000);
    return t;
}

// Keeps the short poll and kill grace and the load limit of fastTimings, but returns the health
// and request limits to the defaults of LLMServerTimings.
LLMServerTimings runTimings() {
    LLMServerTimings t = fastTimings();
    t.healthTimeout = LLMServerTimings{}.healthTimeout;
    t.requestTimeout = LLMServerTimings{}.requestTimeout;
    return t;
}

QString helperProgram() {
    return helperPath(QString::fromLatin1(LLMServer::kExecutableName));
}

std::unique_ptr<LLMServer> standInServer(LLMServerTimings timings) {
    return std::make_unique<LLMServer>(helperProgram(), timings);
}

std::unique_ptr<LLMRuntime> standInRuntime(LLMServer &server, const StandIn &standIn, std::function<bool()> ready,
                                           std::function<std::optional<double>()> unloadSeconds) {
    // Calling an empty std::function throws, so a caller that passes none gets a callback
    // returning no value.
    if (!unloadSeconds)
        unloadSeconds = [] { return std::nullopt; };
    return std::make_unique<LLMRuntime>(
        server,
        [&standIn, ready = std::move(ready)]() -> std::optional<QStringList> {
            if (!ready())
                return std::nullopt;
            return standIn.files();
        },
        std::move(unloadSeconds));
}

// Ids of 0 or below give false without a call, because kill takes them as process groups. Only
// ESRCH means gone; a refusal for lack of permission means the process exists.
bool processGone(qint64 pid) {
    return pid > 0 && ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
}

void terminateAndExpectGone(LLMServer &server) {
    // Read before terminating, since a stopped server reports 0. An id of 0 here means nothing was
    // running, and the last check then passes.
    const qint64 pid = server.processId();
    run(server.terminate());
    EXPECT_FALSE(server.isReady());
    EXPECT_TRUE(pid == 0 || processGone(pid));
}

int countLlmLines(const LogCapture &log, const QString &prefix) {
    int n = 0;
    for (const auto &line : log.lines())
        n += line.category == QStringLiteral("llm") && line.message.startsWith(prefix);
    return n;
}

void RuntimeTest::make(QJsonObject script, LLMServerTimings timings) {
    standIn = std::make_unique<StandIn>(std::move(script));
    server = standInServer(timings);
    QObject::connect(server.get(), &LLMServer::readyChanged, [this](bool ready) {
        // A server that becomes ready again after a restart adds another id, so teardown checks
        // the earlier processes as well.
        if (ready)
            pids.append(server->processId());
    });
    // Both lambdas read the fixture's fields when called, so a test can change filesReady or
    // unloadSeconds after make.
    runtime = standInRuntime(
        *server, *standIn, [this] { return filesReady; }, [this] { return unloadSeconds; });
}

bool RuntimeTest::allGone() const {
    for (qint64 pid : pids) {
        if (!processGone(pid))
            return false;
    }
    return true;
}

// A test that never called make has no runtime, and nothing is checked. Otherwise the quit must
// finish first, as it is what ends the processes.
void RuntimeTest::TearDown() {
    if (runtime) {
        run(runtime->prepareToQuit());
        EXPECT_TRUE(allGone());
    }
}

std::optional<LLMServerError> serverError(const std::exception_ptr &error) {
    // Rethrowing a null exception_ptr is undefined, so "no error" has to return before the try.
    // Rethrowing is how the stored exception's type is found.
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const LLMServerError &e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace velmora::test
