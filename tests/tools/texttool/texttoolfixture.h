#pragma once

// A text tool's session on the stand-in language-model server and, once attached, a real Library
// in the test's temporary home. The tools' tests derive from it with their session type.

#include "tools/texttool/texttoolsession.h"

#include "core/log.h"
#include "library/library.h"
#include "library/records.h"
#include "library/storedruns.h"
#include "llm/llmruntime.h"
#include "llm/llmserver.h"
#include "llm/standinserver.h"
#include "support/testsupport.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace velmora::test {

template <typename Session>
class TextToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = standInServer(runTimings());
        runtime = standInRuntime(*server, writer, [this] { return modelReady; });
        write({{"reply", "Hello."}});
    }

    void TearDown() override {
        if (m_session)
            run(m_session->flush());
        m_session.reset();
        run(runtime->prepareToQuit());
    }

    // The writing model's script (see helpers/llm-server); its requests are recorded.
    void write(QJsonObject script) { writer.setScript(std::move(script)); }

    // The session, built at first use with the test's budget and edit delay.
    Session &session() {
        if (!m_session) {
            TextToolSession::Dependencies deps;
            deps.llm = runtime.get();
            deps.textModelName = [] { return QStringLiteral("writer-q4.gguf"); };
            deps.budget = budget;
            deps.editDelay = editDelay;
            m_session = std::make_unique<Session>(std::move(deps));
            sessionBuilt(*m_session);
        }
        return *m_session;
    }
    bool hasSession() const { return m_session != nullptr; }

    // Opens the Library in the temporary home and hands it to the session.
    void attach() {
        library = Library::open(Library::defaultRoot());
        ASSERT_TRUE(library->status().isReady());
        run(session().attach(library));
    }

    // Quits the session; the next session() is a new one.
    void resetSession() {
        if (m_session)
            run(m_session->flush());
        m_session.reset();
    }

    // The next launch: the session quits (its flush) and a new one starts on a reopened Library.
    void relaunch() {
        resetSession();
        library.reset();
        attach();
    }

    // Starts a run of the text and waits until it has been recorded.
    void runText(const QString &text) {
        session().setText(text);
        ASSERT_TRUE(session().canStart());
        session().start();
        ASSERT_TRUE(session().isRunning());
        ASSERT_TRUE(waitForEnd());
    }
    bool waitForEnd() {
        return waitUntil([this] { return !m_session->isRunning(); }, std::chrono::seconds(60));
    }

    // The request bodies the stand-in received.
    QList<QJsonObject> requests() const { return writer.requestObjects(); }

    QString tool() { return session().description().tool; }
    // The tool's tasks in History, oldest first.
    QList<QUuid> storedTasks() { return test::storedTasks(*library, tool()); }
    StoredRun stored(const QUuid &id) { return storedRun(*library, id); }
    StoredRun onlyRun() { return onlyStoredRun(*library, tool()); }
    std::optional<LibraryDraft> storedDraft() {
        return run(library->read([key = tool()](SQLite::Database &db) { return LibraryDraft::fetch(db, key); }));
    }

    TempHome home;
    LogCapture log;
    StandIn writer;
    bool modelReady = true;
    std::function<std::chrono::nanoseconds(const LLMChatRequest &)> budget;
    std::chrono::milliseconds editDelay = TextToolSession::kEditDelay;
    std::unique_ptr<LLMServer> server;
    std::unique_ptr<LLMRuntime> runtime;
    std::shared_ptr<Library> library;

private:
    // A fixture's own setup of a new session (a preview look, say).
    virtual void sessionBuilt(Session &) {}

    std::unique_ptr<Session> m_session;
};

} // namespace velmora::test
