/*
 * These tests record text runs through TextTaskHistory and compare the rows before and after. A
 * first run creates a task, a run given an existing id becomes a further attempt, and a run given
 * a deleted or unknown id starts a new task. Other tests make writes fail with temporary triggers,
 * to check that nothing is left half written and that the error is logged and passed on. rowsOf
 * gathers all that is stored for one id, and record's returned id is the one to look up.
 */
#include "libraryfixture.h"

#include "core/uuid.h"
#include "library/texttaskhistory.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

using namespace velmora;
using velmora::test::LibraryTest;

namespace {

// inputCharacters follows the input's length, so the expected JSON in the tests depends on the
// text passed in: "Good morning" gives 12.
TextTaskHistory::Run makeRun(const QString &input, const QString &output,
                             ActivityEvent::Outcome outcome = ActivityEvent::Outcome::Completed) {
    TextTaskHistory::Run run;
    run.input = input;
    run.inputLanguage = QStringLiteral("en");
    run.output = output;
    run.outputLanguage = QStringLiteral("ja");
    run.outcome = outcome;
    run.measurements = QJsonObject{{"measurementsVersion", 1}, {"inputCharacters", input.size()}};
    return run;
}

// task is empty when the id has no row, so tests check it before using it.
struct TaskRows {
    std::optional<LibraryTask> task;
    QList<LibraryArtifact> artifacts;
    QList<ActivityEvent> events;
};

TaskRows rowsOf(Library &library, const QUuid &id) {
    return test::run(library.read([id](SQLite::Database &db) {
        return TaskRows{LibraryTask::fetch(db, id), LibraryArtifact::fetchAll(db, id), ActivityEvent::fetchAll(db, id)};
    }));
}

// Sets TZ for the scope of one test.
class TimeZoneScope {
public:
    // The old value is saved in the initializer, before TZ is overwritten. tzset makes the C
    // library take up the new value.
    explicit TimeZoneScope(const char *zone) : m_old(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneScope() {
        // qgetenv gives a null array for a variable that wasn't set, as opposed to an empty one,
        // so an unset TZ is removed again instead of being left empty.
        if (m_old.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_old);
        tzset();
    }

private:
    QByteArray m_old;
};

} // namespace

TEST_F(LibraryTest, NewRunIsOneTaskWithInputOutputAndEvent) {
    auto library = openReady();
    TextTaskHistory history(library, "translate");
    const QUuid id = test::run(history.record(makeRun("Good morning", "おはよう"), std::nullopt));

    const TaskRows rows = rowsOf(*library, id);
    ASSERT_TRUE(rows.task);
    EXPECT_EQ(rows.task->tool, "translate");
    EXPECT_EQ(rows.task->status, LibraryTask::Status::Completed);
    ASSERT_EQ(rows.artifacts.size(), 2);
    // Looked up by role, so this test doesn't depend on the order of the artifacts.
    const auto input = *std::find_if(rows.artifacts.begin(), rows.artifacts.end(),
                                     [](const auto &a) { return a.role == LibraryArtifact::Role::Input; });
    const auto output = *std::find_if(rows.artifacts.begin(), rows.artifacts.end(),
                                      [](const auto &a) { return a.role == LibraryArtifact::Role::Output; });
    EXPECT_EQ(input.text, "Good morning");
    EXPECT_EQ(input.language, "en");
    EXPECT_FALSE(input.attemptId);
    EXPECT_EQ(output.text, "おはよう");
    // A task's first attempt has the task's own id; the input belongs to the task as a whole and
    // has no attempt.
    EXPECT_EQ(output.attemptId, id);
    ASSERT_EQ(rows.events.size(), 1);
    const ActivityEvent &event = rows.events[0];
    EXPECT_EQ(event.attemptId, id);
    EXPECT_EQ(event.tool, "translate");
    EXPECT_EQ(event.version, 1);
    EXPECT_EQ(event.outcome, ActivityEvent::Outcome::Completed);
    // QJsonObject keeps its keys sorted, so the stored text is predictable whatever order they
    // were added in.
    EXPECT_EQ(event.measurements, "{\"inputCharacters\":12,\"measurementsVersion\":1}");
    // One instant for the whole write.
    EXPECT_EQ(rows.task->updatedAt, event.occurredAt);
    EXPECT_EQ(output.createdAt, event.occurredAt);
}

TEST_F(LibraryTest, RunOnAnExistingTaskBecomesAFurtherAttempt) {
    auto library = openReady();
    TextTaskHistory history(library, "summarize");
    const QUuid id = test::run(history.record(makeRun("first input", "first output"), std::nullopt));
    const TaskRows before = rowsOf(*library, id);
    // Times are stored to the millisecond. Without the pause both attempts could get the same
    // time, and the check that updatedAt follows the second one would prove nothing.
    QThread::msleep(5);
    const QUuid again = test::run(history.record(makeRun("other input", "second output"), id));
    EXPECT_EQ(again, id);

    const TaskRows rows = rowsOf(*library, id);
    EXPECT_EQ(rows.task->status, LibraryTask::Status::Completed);
    EXPECT_EQ(rows.task->createdAt, before.task->createdAt);
    ASSERT_EQ(rows.events.size(), 2);
    // The first attempt uses the task's id, so a further one needs an id of its own; two finished
    // events of one attempt would be rejected.
    EXPECT_NE(rows.events[0].attemptId, rows.events[1].attemptId);
    EXPECT_EQ(rows.task->updatedAt, rows.events[1].occurredAt);
    QStringList texts;
    for (const auto &a : rows.artifacts)
        texts.append(LibraryArtifact::toString(a.role) + ":" + *a.text);
    // The first input is kept and "other input" isn't stored. The output is replaced rather than
    // added, so there are still two artifacts, while the events grow to two.
    EXPECT_EQ(texts, (QStringList{"input:first input", "output:second output"}));
    EXPECT_EQ(rows.artifacts[1].attemptId, rows.events[1].attemptId);
}

// A re-run that did not complete never replaces the entry's text: it is kept as an attempt, and
// the task keeps the output and status of the run whose text it shows; a later complete re-run
// replaces it as usual.
TEST_F(LibraryTest, AnIncompleteRerunIsKeptAsAnAttemptBesideTheEarlierOutput) {
    for (const ActivityEvent::Outcome outcome :
         {ActivityEvent::Outcome::Partial, ActivityEvent::Outcome::Failed, ActivityEvent::Outcome::Interrupted}) {
        SCOPED_TRACE(ActivityEvent::toString(outcome).toStdString());
        auto library = openReady();
        TextTaskHistory history(library, "translate");
        const QUuid id = test::run(history.record(makeRun("input", "whole text"), std::nullopt));
        const TaskRows before = rowsOf(*library, id);
        QThread::msleep(5);
        // "whole" is a cut-off form of "whole text", so a wrongly replaced output would show in
        // the comparison below.
        TextTaskHistory::Run stopped = makeRun("input", "whole", outcome);
        EXPECT_EQ(test::run(history.record(stopped, id)), id);
        EXPECT_TRUE(TextTaskHistory::keptEarlierOutput(stopped, id, id));

        const TaskRows rows = rowsOf(*library, id);
        // The stopped run shows only in its event and in the task's updatedAt; the status still
        // describes the text on display.
        EXPECT_EQ(rows.task->status, LibraryTask::Status::Completed);
        ASSERT_EQ(rows.events.size(), 2);
        EXPECT_EQ(rows.events[1].outcome, outcome);
        EXPECT_EQ(rows.task->updatedAt, rows.events[1].occurredAt);
        ASSERT_EQ(rows.artifacts.size(), 2);
        EXPECT_EQ(rows.artifacts[1].text, "whole text");
        // The same artifact id shows that the row was left alone, not rewritten with equal text,
        // and its attempt is still the first one.
        EXPECT_EQ(rows.artifacts[1].id, before.artifacts[1].id);
        EXPECT_EQ(rows.artifacts[1].attemptId, id);

        const TextTaskHistory::Run complete = makeRun("input", "new whole text");
        test::run(history.record(complete, id));
        EXPECT_FALSE(TextTaskHistory::keptEarlierOutput(complete, id, id));
        const TaskRows after = rowsOf(*library, id);
        ASSERT_EQ(after.artifacts.size(), 2);
        EXPECT_EQ(after.artifacts[1].text, "new whole text");
        // One event each for the first run, the stopped one and the complete one.
        EXPECT_EQ(after.events.size(), 3);
    }
}

TEST_F(LibraryTest, RunOnAGoneTaskStartsANewOne) {
    auto library = openReady();
    TextTaskHistory history(library, "proofread");
    const QUuid deleted = test::run(history.record(makeRun("a", "b"), std::nullopt));
    // Deleting the content removes the artifacts but keeps the task row, marked with
    // contentDeletedAt, and its event.
    test::run(library->deleteContent(deleted));
    const TaskRows deletedBefore = rowsOf(*library, deleted);

    for (const QUuid &given : {deleted, QUuid::createUuid()}) {
        const QUuid id = test::run(history.record(makeRun("new input", "new output"), given));
        // The id passed in is only a wish. A caller has to go on with the returned one, or its
        // later edits would go to a task that can't take them.
        EXPECT_NE(id, given);
        const TaskRows rows = rowsOf(*library, id);
        ASSERT_TRUE(rows.task);
        EXPECT_EQ(rows.artifacts.size(), 2);
    }
    const TaskRows deletedAfter = rowsOf(*library, deleted);
    EXPECT_EQ(deletedAfter.task->contentDeletedAt, deletedBefore.task->contentDeletedAt);
    // Still the one event of the original run: the new run added nothing to the deleted task.
    EXPECT_EQ(deletedAfter.events.size(), 1);
    EXPECT_TRUE(deletedAfter.artifacts.isEmpty());
}

TEST_F(LibraryTest, InterruptedRunFailsItsTaskAndKeepsEmptyOutput) {
    auto library = openReady();
    TextTaskHistory history(library, "translate");
    const QUuid id = test::run(history.record(makeRun("input", "", ActivityEvent::Outcome::Interrupted), {}));
    const TaskRows rows = rowsOf(*library, id);
    EXPECT_EQ(rows.task->status, LibraryTask::Status::Failed);
    EXPECT_EQ(rows.events[0].outcome, ActivityEvent::Outcome::Interrupted);
    // Even without any text the output row exists. A NULL text would make the whole joined value
    // NULL, so "text:0" shows a real empty string.
    EXPECT_EQ(query("SELECT typeof(text) || ':' || length(text) FROM artifact WHERE role = 'output'"),
              QStringList{"text:0"});
}

TEST_F(LibraryTest, EventKeepsTheTimeZoneOfTheMoment) {
    auto library = openReady();
    TextTaskHistory history(library, "translate");
    // 9 * 3600 = 32400 and -5 * 3600 = -18000. Neither zone uses daylight saving time, so the
    // offsets hold in any season.
    const std::vector<std::tuple<const char *, qint64>> zones{{"Asia/Tokyo", 32400}, {"America/Bogota", -18000}};
    for (const auto &[zone, offset] : zones) {
        // Has to be in place before record is called, since the zone is taken when the run is
        // recorded.
        TimeZoneScope scope(zone);
        const QUuid id = test::run(history.record(makeRun("x", "y"), std::nullopt));
        const TaskRows rows = rowsOf(*library, id);
        EXPECT_EQ(rows.events[0].timeZone, zone);
        EXPECT_EQ(rows.events[0].utcOffsetSeconds, offset);
    }
}

TEST_F(LibraryTest, RunWithANonFiniteMeasurementIsStillKept) {
    auto library = openReady();
    TextTaskHistory history(library, "translate");
    TextTaskHistory::Run run = makeRun("keep me", "and me");
    // JSON has no form for NaN. The stored measurements leave this key out and keep the others, so
    // one bad number doesn't cost the user the texts.
    run.measurements.insert("tokensPerSecond", std::nan(""));
    const QUuid id = test::run(history.record(run, std::nullopt));
    const TaskRows rows = rowsOf(*library, id);
    EXPECT_EQ(rows.artifacts.size(), 2);
    EXPECT_EQ(rows.events[0].measurements, "{\"inputCharacters\":7,\"measurementsVersion\":1}");
}

TEST_F(LibraryTest, FailedRecordingLeavesTheEarlierStateWhole) {
    auto library = openReady();
    TextTaskHistory history(library, "translate");
    const QUuid id = test::run(history.record(makeRun("in", "first out"), std::nullopt));
    const TaskRows before = rowsOf(*library, id);
    // The last row of a recording fails to insert.
    test::run(library->write([](SQLite::Database &db) {
        // ABORT undoes only the failing statement. The task and artifact rows written before it in
        // the same recording go away only if the whole write is rolled back, which is what this
        // test checks.
        db.exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON activityEvent BEGIN SELECT RAISE(ABORT, 'full'); END");
    }));
    EXPECT_THROW(test::run(history.record(makeRun("in", "second out", ActivityEvent::Outcome::Failed), id)),
                 DatabaseError);
    // A new run fails at the same point, after its task row was inserted; the count of 1 below
    // shows that this row didn't stay.
    EXPECT_THROW(test::run(history.record(makeRun("new", "new"), std::nullopt)), DatabaseError);

    const TaskRows after = rowsOf(*library, id);
    EXPECT_EQ(after.task->status, before.task->status);
    EXPECT_EQ(after.task->updatedAt, before.task->updatedAt);
    ASSERT_EQ(after.artifacts.size(), 2);
    EXPECT_EQ(after.artifacts[1].text, "first out");
    EXPECT_EQ(query("SELECT COUNT(*) FROM task"), QStringList{"1"});
}

TEST_F(LibraryTest, TextHistoryUpdatesOutputsOfAnyTool) {
    auto library = openReady();
    const QUuid id = test::run(TextTaskHistory(library, "translate").record(makeRun("a", "b"), std::nullopt));
    // The edit goes by task id alone: a history made for "summarize" can change the output of a
    // "translate" task, and the task's tool stays as it was.
    EXPECT_TRUE(test::run(TextTaskHistory(library, "summarize").updateOutput(id, "edited")));
    EXPECT_EQ(query("SELECT text FROM artifact WHERE role = 'output'"), QStringList{"edited"});
    EXPECT_EQ(query("SELECT tool FROM task"), QStringList{"translate"});
}

TEST_F(LibraryTest, FailedHistoryWritesAreLoggedWithActionAndToolAndPassedOn) {
    auto library = openReady();
    TextTaskHistory history(library, "translate");
    // Capturing begins before the first write, so the empty list further down covers both
    // successful calls.
    LogCapture log;
    const QUuid id = test::run(
        TextTaskHistory::logFailures(QStringLiteral("save"), history.tool(), history.record(makeRun("a", "b"), {})));
    // logFailures wraps the pending operation and hands on its result, so a caller still gets the
    // id or the true.
    EXPECT_TRUE(test::run(TextTaskHistory::logFailures(QStringLiteral("edit"), history.tool(),
                                                       history.updateOutput(id, QStringLiteral("c")))));
    EXPECT_TRUE(log.messages("library").isEmpty());

    test::run(library->write([](SQLite::Database &db) {
        // Set up after the successful save and edit. It refuses updates of artifacts, which is how
        // an edit reaches the output.
        db.exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON artifact BEGIN SELECT RAISE(ABORT, 'no'); END");
    }));
    EXPECT_THROW(test::run(TextTaskHistory::logFailures(QStringLiteral("edit"), history.tool(),
                                                        history.updateOutput(id, QStringLiteral("d")))),
                 DatabaseError);
    // One failure gives exactly one message, with the action and the tool but not the text of the
    // entry. 1811 is SQLite's extended code for a constraint raised by a trigger: 19 + 7 * 256.
    EXPECT_EQ(log.messages("library"), QStringList{QStringLiteral("History edit failed (translate): "
                                                                  "Velmora.DatabaseError 1811")});
}
