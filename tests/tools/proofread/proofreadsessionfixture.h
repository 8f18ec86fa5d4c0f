#pragma once

// A Proofread session on a checker the test drives chunk by chunk, the test's writing model and,
// once attached, a real Library in the test's temporary home.

#include "core/log.h"
#include "core/promise.h"
#include "library/library.h"
#include "library/records.h"
#include "library/storedruns.h"
#include "llm/faketextgenerator.h"
#include "support/testsupport.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/proofread/proofreadundostack.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QList>

#include <deque>
#include <memory>
#include <optional>

namespace velmora::test {

// Hands over the chunk results the test delivers, one at a time, until the test ends the run or
// the check is cancelled.
class ScriptedChecker : public ProofreadChecking {
public:
    QCoro::Task<> run(Plan plan, ChunkHandler onChunk, CancellationToken token) override {
        plans.append(plan);
        // As the engine: a plan without chunks is handled at once.
        if (plan.chunks.isEmpty())
            co_return;
        auto feed = std::make_shared<Feed>();
        m_feed = feed;
        ++running;
        auto registration = token.onCancelled([feed] { feed->put(std::nullopt); });
        while (true) {
            Promise<std::optional<ChunkResult>> next = feed->next();
            std::optional<ChunkResult> result = co_await next;
            if (!result || token.isCancelled())
                break;
            onChunk(*result);
        }
        --running;
    }

    // The next chunk's result, placed in the text as the check began.
    void deliver(ChunkResult result) {
        if (auto feed = m_feed.lock())
            feed->put(std::move(result));
    }
    void deliver(QList<ProofreadSuggestion> suggestions) {
        ChunkResult result;
        result.suggestions = std::move(suggestions);
        result.promptTokens = 10;
        result.completionTokens = 4;
        deliver(std::move(result));
    }
    void fail() {
        ChunkResult result;
        result.failed = true;
        deliver(std::move(result));
    }
    // The run returns: every chunk handled.
    void end() {
        if (auto feed = m_feed.lock())
            feed->put(std::nullopt);
    }

    QList<Plan> plans;
    int running = 0;

private:
    struct Feed {
        std::deque<std::optional<ChunkResult>> queued;
        std::optional<Promise<std::optional<ChunkResult>>> waiting;

        Promise<std::optional<ChunkResult>> next() {
            Promise<std::optional<ChunkResult>> promise;
            if (!queued.empty()) {
                promise.resolve(queued.front());
                queued.pop_front();
            } else {
                waiting = promise;
            }
            return promise;
        }
        void put(std::optional<ChunkResult> result) {
            if (waiting) {
                auto promise = std::move(*waiting);
                waiting.reset();
                promise.resolve(std::move(result));
            } else {
                queued.push_back(std::move(result));
            }
        }
    };
    std::weak_ptr<Feed> m_feed;
};

class ProofreadSessionTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (m_session)
            run(m_session->flush());
        m_session.reset();
    }

    ProofreadSession &session() {
        if (!m_session) {
            ProofreadSession::Dependencies deps;
            deps.llm = &model;
            deps.checker = checker;
            deps.textModelName = [] { return QStringLiteral("writer-q4.gguf"); };
            deps.acceptName = [] { return QStringLiteral("Accept Suggestion"); };
            deps.ignoreName = [] { return QStringLiteral("Ignore Suggestion"); };
            m_session = std::make_unique<ProofreadSession>(std::move(deps));
            m_session->setUndoStack(&undo);
        }
        return *m_session;
    }

    // The text as typed in one go.
    void type(const QString &text) { session().applyUserEdit(TextRange{0, session().text().size()}, text, text); }
    // The user's edit of the range.
    void edit(qsizetype start, qsizetype end, const QString &replacement) {
        QString text = session().text();
        text.replace(start, end - start, replacement);
        session().applyUserEdit(TextRange{start, end}, replacement, text);
    }

    // A suggestion of the current text's range.
    ProofreadSuggestion suggestion(qsizetype start, qsizetype end, const QString &replacement) {
        return ProofreadSuggestion{QUuid::createUuid(), TextRange{start, end}, session().text().mid(start, end - start),
                                   replacement};
    }

    // Starts a check of the text; the checker then waits for the test's chunks.
    void startCheck(const QString &text) {
        type(text);
        session().start();
        ASSERT_EQ(session().phase(), ProofreadSession::Phase::Checking);
        ASSERT_TRUE(waitUntil([this] { return checker->running == 1; }));
    }
    // Hands over a chunk and waits until the session has it.
    void deliver(QList<ProofreadSuggestion> suggestions) {
        const qsizetype received = session().tally().received;
        checker->deliver(std::move(suggestions));
        ASSERT_TRUE(waitUntil([&] { return session().tally().received > received; }));
    }
    void endCheck() {
        checker->end();
        ASSERT_TRUE(waitUntil([this] { return session().phase() == ProofreadSession::Phase::Done; }));
    }

    QList<TextRange> ranges() {
        QList<TextRange> out;
        for (const auto &s : session().suggestions())
            out.append(s.range);
        return out;
    }

    // Opens the Library in the temporary home and hands it to the session.
    void attach(std::chrono::milliseconds editDelay = ProofreadSession::kEditDelay) {
        if (!library)
            library = Library::open(Library::defaultRoot());
        ASSERT_TRUE(library->status().isReady());
        run(session().attach(library, editDelay, [this] { ++historyWrites; }));
    }
    // Quits the session; the next session() is a new one.
    void resetSession() {
        if (m_session)
            run(m_session->flush());
        m_session.reset();
    }
    // The next launch: the session quits and a new one starts on a reopened Library.
    void relaunch() {
        resetSession();
        library.reset();
        attach();
    }
    QList<QUuid> storedTasks() { return test::storedTasks(*library, QStringLiteral("proofread")); }
    StoredRun stored(const QUuid &id) { return storedRun(*library, id); }
    std::optional<LibraryDraft> storedDraft() {
        return run(
            library->read([](SQLite::Database &db) { return LibraryDraft::fetch(db, QStringLiteral("proofread")); }));
    }

    TempHome home;
    LogCapture log;
    FakeTextGenerator model;
    std::shared_ptr<ScriptedChecker> checker = std::make_shared<ScriptedChecker>();
    ProofreadUndoStack undo;
    std::shared_ptr<Library> library;
    int historyWrites = 0;

private:
    std::unique_ptr<ProofreadSession> m_session;
};

} // namespace velmora::test
