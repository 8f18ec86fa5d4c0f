/*
 * Drives a session with a checker steered by hand and a real Library, then reads back what was
 * stored. Two things are saved: a history run, written when a check ends with at least one
 * corrected chunk, and a draft of the page, which a later launch loads. The task id links them:
 * the session gets it once the run is written, uses it to send later edits to that run, and keeps
 * it in the draft. Writes finish later than the calls that cause them, so the tests flush or wait
 * before they look at the rows.
 */
#include "proofreadsessionfixture.h"

#include "library/libraryerror.h"
#include "tools/proofread/proofreadmeasurements.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace velmora;
using namespace velmora::test;
using Phase = ProofreadSession::Phase;

namespace {

// Plain ASCII, 40 UTF-16 units long, so offsets, size() and the character count agree. The
// mistakes lie at 4 to 8 ("dont"), 18 to 25 ("recieve") and 32 to 39 ("cat sit").
const QString kText = QStringLiteral("She dont know. We recieve it. A cat sit.");

} // namespace

// MARK: - History runs

TEST_F(ProofreadSessionTest, EachCheckThatCorrectedAChunkIsRecordedWithItsOutcomeAndMeasurements) {
    enum class Course { Finish, FailThenFinish, Stop, StopAtOnce, FailAll, NoChunks };
    const struct {
        const char *name;
        Course course;
        // False means that no row is added. The outcome, end and failed columns are then not
        // compared, because the loop continues before reaching them, so "every chunk failed" can
        // carry 0 in the last one.
        bool recorded;
        ActivityEvent::Outcome outcome;
        ProofreadMeasurements::End end;
        qint64 failed;
    } cases[] = {
        {"finished", Course::Finish, true, ActivityEvent::Outcome::Completed, ProofreadMeasurements::End::Finished, 0},
        {"partial", Course::FailThenFinish, true, ActivityEvent::Outcome::Partial, ProofreadMeasurements::End::Finished,
         1},
        {"stopped after a result", Course::Stop, true, ActivityEvent::Outcome::Partial,
         ProofreadMeasurements::End::Stopped, 0},
        {"stopped before any result", Course::StopAtOnce, false, {}, {}, 0},
        {"every chunk failed", Course::FailAll, false, {}, {}, 0},
        {"a text without chunks", Course::NoChunks, false, {}, {}, 0},
    };
    attach();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        session().reset();
        const qsizetype before = storedTasks().size();
        if (c.course == Course::NoChunks) {
            // Digits alone give no chunk to check, so start() gets to Done without anything to
            // deliver.
            type(QStringLiteral("123 456"));
            session().start();
        } else {
            ASSERT_NO_FATAL_FAILURE(startCheck(kText));
        }
        switch (c.course) {
        case Course::Finish:
            deliver({suggestion(4, 8, QStringLiteral("doesn't"))});
            endCheck();
            break;
        case Course::FailThenFinish:
            checker->fail();
            // The failure is awaited before the result goes out, so both reach the tally in a
            // known order and the check ends as Partial.
            ASSERT_TRUE(waitUntil([this] { return session().tally().failed == 1; }));
            deliver({suggestion(4, 8, QStringLiteral("doesn't"))});
            endCheck();
            break;
        case Course::Stop:
            deliver({suggestion(4, 8, QStringLiteral("doesn't"))});
            session().stop();
            break;
        case Course::StopAtOnce: session().stop(); break;
        case Course::FailAll:
            checker->fail();
            endCheck();
            break;
        case Course::NoChunks: break;
        }
        ASSERT_EQ(session().phase(), Phase::Done);
        // Without this wait an unrecorded case would pass even if its row were merely late.
        run(session().history()->flushAndWait());
        const QList<QUuid> tasks = storedTasks();
        ASSERT_EQ(tasks.size(), before + (c.recorded ? 1 : 0));
        if (!c.recorded) {
            EXPECT_EQ(session().taskId(), std::nullopt);
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return session().taskId() == tasks.last(); }));
        const StoredRun stored = this->stored(tasks.last());
        EXPECT_EQ(stored.outcome(), c.outcome);
        EXPECT_EQ(stored.artifact(LibraryArtifact::Role::Input)->text, kText);
        EXPECT_EQ(stored.output(), kText);
        const auto m = stored.measurements<ProofreadMeasurements>();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->end, c.end);
        EXPECT_EQ(m->failedChunks, c.failed);
        // This is the planned number, not the number of answers: in the partial case one planned
        // chunk goes with one failure and one delivered result.
        EXPECT_EQ(m->chunks, 1);
        EXPECT_EQ(m->suggestions, 1);
        EXPECT_EQ(m->language, QStringLiteral("en"));
        EXPECT_EQ(m->sourceCharacters, kText.size());
        // Tokens come from the delivered result; the failure before it in the partial case adds
        // none.
        EXPECT_EQ(m->promptTokens, 10);
        EXPECT_EQ(m->textModel, QStringLiteral("writer-q4.gguf"));
        EXPECT_TRUE(m->firstResultMs.has_value());
    }
}

TEST_F(ProofreadSessionTest, EditsOfTheTextReachTheRunOnceTheyPause) {
    attach(std::chrono::milliseconds(150));
    ASSERT_NO_FATAL_FAILURE(startCheck(kText));
    deliver({suggestion(4, 8, QStringLiteral("doesn't")), suggestion(18, 25, QStringLiteral("received")),
             suggestion(32, 39, QStringLiteral("cat sits"))});
    endCheck();
    ASSERT_TRUE(waitUntil([this] { return session().taskId().has_value(); }));
    const QUuid task = *session().taskId();
    // The record's own write has to be finished before the count is taken, or it could be mistaken
    // for the one write of the edits.
    run(session().history()->flushAndWait());
    const int writes = historyWrites;

    // Three accepts in a row: one write, with the text after the third.
    for (int i = 0; i < 3; ++i)
        session().accept(session().suggestions().first().id);
    ASSERT_EQ(session().text(), QStringLiteral("She doesn't know. We received it. A cat sits."));
    ASSERT_TRUE(waitUntil([&] { return stored(task).output() == session().text(); }));
    run(session().history()->flushAndWait());
    EXPECT_EQ(historyWrites, writes + 1);

    // Undo is an edit like any other.
    undo.undo();
    ASSERT_TRUE(waitUntil([&] { return stored(task).output() == session().text(); }));

    // Two checks of the same text are two runs.
    session().start();
    // Starting a check lets go of the old run at once, before the new one exists, so the new
    // check's edits cannot reach the old row.
    EXPECT_EQ(session().taskId(), std::nullopt);
    // An empty result is still a corrected chunk, which is enough for a run.
    deliver({});
    endCheck();
    ASSERT_TRUE(waitUntil([this] { return session().taskId().has_value(); }));
    EXPECT_NE(*session().taskId(), task);
    EXPECT_EQ(storedTasks().size(), 2);
}

TEST_F(ProofreadSessionTest, WhatHappensWhileTheRecordIsWrittenDecidesItsTask) {
    attach(std::chrono::milliseconds(100));
    // Accepted while the record is being written: the run catches up one edit delay later.
    ASSERT_NO_FATAL_FAILURE(startCheck(kText));
    deliver({suggestion(4, 8, QStringLiteral("doesn't"))});
    // Nothing waits between stop() and accept(), so the accept happens before the session knows
    // its task id. The output first stored may therefore still be the unaccepted text.
    session().stop();
    session().accept(session().suggestions().first().id);
    ASSERT_TRUE(waitUntil([this] { return session().taskId().has_value(); }));
    const QUuid first = *session().taskId();
    ASSERT_TRUE(waitUntil([&] { return stored(first).output() == session().text(); }));

    // Cleared before the write returns: the run is kept, but nothing reaches it any more.
    ASSERT_NO_FATAL_FAILURE(startCheck(kText));
    deliver({suggestion(4, 8, QStringLiteral("doesn't"))});
    session().stop();
    // The reset comes while the write is still open. A late task id that attached itself to the
    // emptied page would send "Something else." into the old run.
    session().reset();
    type(QStringLiteral("Something else."));
    // flush() brings the pending write to its end, so the missing id below is a decision and not a
    // delay.
    run(session().flush());
    const QList<QUuid> tasks = storedTasks();
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_EQ(session().taskId(), std::nullopt);
    EXPECT_EQ(stored(tasks.last()).output(), kText);
}

TEST_F(ProofreadSessionTest, ARunDeletedInHistoryIsForgottenAtTheNextEdit) {
    attach(std::chrono::milliseconds(50));
    ASSERT_NO_FATAL_FAILURE(startCheck(kText));
    deliver({suggestion(4, 8, QStringLiteral("doesn't"))});
    endCheck();
    ASSERT_TRUE(waitUntil([this] { return session().taskId().has_value(); }));
    // Deletes the run without telling the session, which still holds the id and finds out at its
    // next write.
    run(library->deleteContent(*session().taskId()));
    edit(0, 0, QStringLiteral("So "));
    ASSERT_TRUE(waitUntil([this] { return !session().taskId().has_value(); }));
    // A run that is gone does not count as a failed save; the session just drops the id.
    EXPECT_FALSE(session().history()->saveFailed());
    const int writes = historyWrites;
    edit(0, 0, QStringLiteral("And "));
    // With the id gone there is no run to write to, so even a forced flush leaves the history
    // count as it was.
    run(session().flush());
    EXPECT_EQ(historyWrites, writes);
}

TEST_F(ProofreadSessionTest, AFailedRecordLogsAndLeavesTheResultOnThePage) {
    attach();
    ASSERT_NO_FATAL_FAILURE(startCheck(kText));
    deliver({suggestion(4, 8, QStringLiteral("doesn't"))});
    // The Library's tables are gone: the write fails.
    run(library->write([](SQLite::Database &db) { db.exec("DROP TABLE activityEvent"); }));
    endCheck();
    ASSERT_TRUE(waitUntil([this] { return session().history()->saveFailed(); }));
    EXPECT_EQ(session().taskId(), std::nullopt);
    EXPECT_EQ(session().suggestions().size(), 1);
    const QStringList lines = log.messages(QStringLiteral("library"));
    EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) {
        return line.startsWith(QStringLiteral("History save failed (proofread): "));
    })) << lines.join(u'\n').toStdString();
}

// MARK: - The draft

TEST_F(ProofreadSessionTest, TheDraftComesBackAfterARestartWithItsSuggestionsAndTask) {
    attach();
    ASSERT_NO_FATAL_FAILURE(startCheck(QStringLiteral("😀 ") + kText));
    deliver({suggestion(6, 10, QStringLiteral("doesn't")), suggestion(20, 27, QStringLiteral("received"))});
    endCheck();
    ASSERT_TRUE(waitUntil([this] { return session().taskId().has_value(); }));
    const QUuid task = *session().taskId();
    const QList<TextRange> before = ranges();
    run(session().flush());
    const auto row = storedDraft();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->version, 1);
    const QJsonObject json = QJsonDocument::fromJson(row->content.toUtf8()).object();
    // QJsonObject returns its keys sorted, so the list is compared in that order. The selection
    // and the phase are not among them: loading selects the first open suggestion, and a stored
    // end makes the phase Done.
    EXPECT_EQ(json.keys(), (QStringList{"end", "foundCount", "language", "suggestions", "taskId", "text"}));
    EXPECT_EQ(json.value("suggestions").toArray().first().toObject().value("location").toInt(), 6);

    relaunch();
    EXPECT_EQ(session().text(), QStringLiteral("😀 ") + kText);
    EXPECT_EQ(ranges(), before);
    EXPECT_EQ(session().selectedId(), session().suggestions().first().id);
    EXPECT_EQ(session().foundCount(), 2);
    EXPECT_EQ(session().checkEnd(), ProofreadCheckEnd::Finished);
    EXPECT_EQ(session().phase(), Phase::Done);
    EXPECT_EQ(session().language(), ProofreadLanguage::English);
    EXPECT_EQ(session().taskId(), task);
    EXPECT_FALSE(undo.canUndo()) << "restoring is no undo step";

    // Later edits still reach the same run.
    session().accept(session().suggestions().first().id);
    run(session().flush());
    EXPECT_EQ(stored(task).output(), session().text());

    // An empty page deletes the draft; the next launch starts empty.
    session().reset();
    run(session().flush());
    EXPECT_FALSE(storedDraft());
    relaunch();
    EXPECT_TRUE(session().text().isEmpty());
    EXPECT_EQ(session().phase(), Phase::Idle);
}

TEST_F(ProofreadSessionTest, QuittingDuringACheckKeepsItAsStoppedAndRecordsWhatItFound) {
    attach();
    ASSERT_NO_FATAL_FAILURE(startCheck(kText));
    deliver({suggestion(4, 8, QStringLiteral("doesn't"))});
    // The check is still running here, so the session has to end it, record it and save the draft
    // on the way out.
    relaunch();
    EXPECT_EQ(session().phase(), Phase::Done);
    EXPECT_EQ(session().checkEnd(), ProofreadCheckEnd::Stopped);
    EXPECT_EQ(session().suggestions().size(), 1);
    const QList<QUuid> tasks = storedTasks();
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(session().taskId(), tasks.first());
    EXPECT_EQ(stored(tasks.first()).measurements<ProofreadMeasurements>()->end, ProofreadMeasurements::End::Stopped);
    EXPECT_EQ(model.holds, model.releases);
}

TEST_F(ProofreadSessionTest, ADamagedDraftOrOneThatNoLongerFitsGivesWhatStillHolds) {
    // A draft that cannot be read is dropped whole, text included, and logged. One that reads well
    // keeps its text and loses just the suggestions that do not fit, without a log line. In "one
    // two", 7 units long, "one" fits at 0; "six" meets "two" at 4; 5 plus 9 ends at 14, past the
    // text; -1 lies before the start; the empty range at 7 sits exactly at the end and is allowed.
    const struct {
        const char *name;
        QString content;
        QString text;
        QList<TextRange> kept;
        bool logged;
    } cases[] = {
        {"an unknown end", R"({"text":"abc","suggestions":[],"foundCount":0,"end":"later"})", "", {}, true},
        {"no found count", R"({"text":"abc","suggestions":[]})", "", {}, true},
        {"a suggestion of the wrong type",
         R"({"text":"abc","suggestions":[{"location":"0"}],"foundCount":1})",
         "",
         {},
         true},
        {"suggestions that no longer fit",
         R"({"text":"one two","suggestions":[{"location":0,"length":3,"original":"one","replacement":"One"},)"
         R"({"location":4,"length":3,"original":"six","replacement":"Six"},)"
         R"({"location":5,"length":9,"original":"wo","replacement":"x"},)"
         R"({"location":-1,"length":1,"original":"","replacement":"x"},)"
         R"({"location":7,"length":0,"original":"","replacement":"."}],"foundCount":5,"end":"finished"})",
         "one two",
         {{0, 3}, {7, 7}},
         false},
    };
    attach();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new session, since the draft is read on attaching; the row is put in
        // place between the two.
        resetSession();
        const LibraryDraft row{QStringLiteral("proofread"), 1, c.content, QDateTime::currentDateTimeUtc()};
        run(library->write([row](SQLite::Database &db) { row.save(db); }));
        log.clear();
        attach();
        EXPECT_EQ(session().text(), c.text);
        EXPECT_EQ(ranges(), c.kept);
        if (!c.kept.isEmpty()) {
            EXPECT_EQ(session().selectedId(), session().suggestions().first().id);
            // The found count comes from the draft as stored, not from the two suggestions that
            // survive.
            EXPECT_EQ(session().foundCount(), 5);
        }
        const QStringList lines = log.messages(QStringLiteral("library"));
        const bool logged = std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) {
            return line.startsWith(QStringLiteral("Draft load failed (proofread): "));
        });
        EXPECT_EQ(logged, c.logged);
    }
}

TEST_F(ProofreadSessionTest, TextHandedOverBeforeTheDraftLoadsWins) {
    attach();
    type(QStringLiteral("old draft"));
    relaunch();
    ASSERT_EQ(session().text(), QStringLiteral("old draft"));
    resetSession();
    // Received before attach(), so the session already has text when the stored draft turns up,
    // and loading must not replace it.
    run(session().receive(QStringLiteral("handed over"), false));
    attach();
    EXPECT_EQ(session().text(), QStringLiteral("handed over"));
    run(session().flush());
    ASSERT_TRUE(storedDraft());
    EXPECT_TRUE(storedDraft()->content.contains(QStringLiteral("handed over")));
}

// The hand-off waits for this before the sender lets its copy go.
TEST_F(ProofreadSessionTest, KeepingTheDraftWritesTheReceivedTextAtOnceOrSaysItFailed) {
    EXPECT_TRUE(run(session().keepDraft())) << "no Library: no draft to wait for";
    attach();
    run(session().receive(QStringLiteral("handed over"), false));
    EXPECT_TRUE(run(session().keepDraft()));
    ASSERT_TRUE(storedDraft());
    EXPECT_TRUE(storedDraft()->content.contains(QStringLiteral("handed over")));

    // The draft row exists by now, so saving over it fires this trigger and the abort fails the
    // write. Reading still works, which lets the test see that the earlier content stayed.
    run(library->write([](SQLite::Database &db) {
        db.exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON draft BEGIN SELECT RAISE(ABORT, 'full'); END");
    }));
    run(session().receive(QStringLiteral("not kept"), false));
    EXPECT_FALSE(run(session().keepDraft()));
    EXPECT_TRUE(storedDraft()->content.contains(QStringLiteral("handed over")));
}

TEST_F(ProofreadSessionTest, WithoutALibraryChecksRunAndNothingIsSaved) {
    // A null Library is an accepted argument: the session reports history as unavailable and has
    // no recorder, while the check itself runs as usual.
    run(session().attach(nullptr, ProofreadSession::kEditDelay, {}));
    EXPECT_TRUE(session().isHistoryUnavailable());
    EXPECT_EQ(session().history(), nullptr);
    ASSERT_NO_FATAL_FAILURE(startCheck(kText));
    deliver({suggestion(4, 8, QStringLiteral("doesn't"))});
    endCheck();
    EXPECT_EQ(session().suggestions().size(), 1);
    EXPECT_EQ(session().taskId(), std::nullopt);
}
