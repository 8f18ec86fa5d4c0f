/*
 * Follows one sentence from typing to the stored run. The session holds the model while the check
 * runs, turns the scripted reply into a suggestion and gives the hold back at the end. Accepting
 * the suggestion changes the page first and the stored output afterwards, so the test has to flush
 * before it reads the run.
 */
#include "proofreadfixture.h"

#include "library/library.h"
#include "library/storedruns.h"
#include "tools/proofread/proofreadmeasurements.h"
#include "tools/proofread/proofreadsession.h"

using namespace velmora;
using namespace velmora::test;

// The whole road on the stand-in writing model: the real engine checks, the session merges and
// records in a real Library.
TEST_F(ProofreadTest, ASessionChecksOnTheWritingModelAndRecordsTheCheck) {
    // The model answers with the whole corrected sentence; the suggestion checked below covers
    // just the changed word, "dont" to "doesn't".
    write({{"reply", "She doesn't know it."}});
    auto library = Library::open(Library::defaultRoot());
    ASSERT_TRUE(library->status().isReady());
    ProofreadSession::Dependencies deps;
    deps.llm = runtime.get();
    deps.textModelName = [] { return QStringLiteral("writer-q4.gguf"); };
    ProofreadSession session(std::move(deps));
    run(session.attach(library, ProofreadSession::kEditDelay, {}));

    const QString text = QStringLiteral("She dont know it.");
    session.applyUserEdit(TextRange{0, 0}, text, text);
    session.start();
    EXPECT_TRUE(session.isHolding());
    ASSERT_TRUE(waitUntil([&] { return session.phase() == ProofreadSession::Phase::Done; }, std::chrono::seconds(60)));
    EXPECT_EQ(session.checkEnd(), ProofreadCheckEnd::Finished);
    ASSERT_EQ(session.suggestions().size(), 1);
    EXPECT_EQ(session.suggestions().first().original, QStringLiteral("dont"));
    EXPECT_EQ(session.suggestions().first().replacement, QStringLiteral("doesn't"));
    EXPECT_FALSE(session.isHolding());

    // The task id can come later than phase Done, because it depends on the record's write.
    ASSERT_TRUE(waitUntil([&] { return session.taskId().has_value(); }));
    session.accept(session.suggestions().first().id);
    EXPECT_EQ(session.text(), QStringLiteral("She doesn't know it."));
    // The edit delay need not have passed yet; flush() writes the accepted text without waiting
    // for it.
    run(session.flush());
    const StoredRun stored = onlyStoredRun(*library, QStringLiteral("proofread"));
    EXPECT_EQ(stored.output(), QStringLiteral("She doesn't know it."));
    const auto m = stored.measurements<ProofreadMeasurements>();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->chunks, 1);
    EXPECT_EQ(m->suggestions, 1);
    EXPECT_TRUE(m->promptTokens.has_value());
}
