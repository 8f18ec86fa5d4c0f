/*
 * Takes a recording history through a run's life on a real Library: begin() opens an active task
 * with a staged audio row, a save closes it or discard() removes it, and rerun() and edit() work
 * on the output of a saved one. Tests inject faults with SQL triggers or a throwing encoder, then
 * read the rows, asset folder, staging and log to see what a failed step leaves for
 * recoverStagedRecordings(). The last tests cover a library that cannot be opened and the text
 * form of the measurements.
 */
#include "speech/recordingaudioarchive.h"
#include "speech/recordinghistory.h"

#include "recordingfixture.h"
#include "testaudio.h"

#include "core/log.h"
#include "core/uuid.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

#include <cmath>

using namespace velmora;
using namespace velmora::test;
using Outcome = ActivityEvent::Outcome;

namespace {

// Leaves audioSeconds unset, so a duration in the stored measurements must have come from the
// history itself.
TestMeasurements withChunks(qint64 chunks) {
    TestMeasurements m;
    m.chunks = chunks;
    return m;
}

// Without a value the history has to work out the duration from the samples; with one, the given
// figure is what a test expects back.
TestMeasurements withSeconds(std::optional<double> seconds) {
    TestMeasurements m;
    m.audioSeconds = seconds;
    return m;
}

// Holds one history for the tool "dictation" with the real encoder. A test that needs another
// encoder replaces history, and the new one works on the same library.
class RecordingHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        library = Library::open(Library::defaultRoot());
        ASSERT_TRUE(library->status().isReady());
        history = std::make_unique<TestHistory>(QStringLiteral("dictation"), library, &RecordingAudioArchive::convert);
    }

    QString root() const { return library->root(); }
    QStringList assetsOf(const QUuid &id) const {
        return QDir(root() + QStringLiteral("/Assets/") + uuidString(id)).entryList(QDir::Files);
    }
    // Opens a run but writes no samples; a test that wants a recording writes them to stagedURL()
    // itself. The language given here lands on the audio row, where a later save can find it.
    QUuid begun(const std::optional<QString> &language = QStringLiteral("en")) {
        const QUuid id = QUuid::createUuid();
        run(history->begin(id, language, startedAt));
        return id;
    }

    // Members are destroyed in reverse order: the history goes first, then the fixture's hold on
    // the library, then the home they work in.
    TempHome home;
    std::shared_ptr<Library> library;
    std::unique_ptr<TestHistory> history;
    // A fixed time with 123 ms, so comparing it with createdAt also shows that the milliseconds
    // survive the database.
    QDateTime startedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
};

TEST_F(RecordingHistoryTest, BeginOpensAnActiveTaskWithItsStagedAudio) {
    const QUuid id = begun();
    EXPECT_EQ(history->stagedURL(id), root() + QStringLiteral("/Staging/") + uuidString(id) + QStringLiteral(".f32"));

    const StoredRun rows = storedRun(*library, id);
    ASSERT_TRUE(rows.task);
    EXPECT_EQ(rows.task->tool, QStringLiteral("dictation"));
    EXPECT_EQ(rows.task->status, LibraryTask::Status::Active);
    EXPECT_EQ(rows.task->createdAt, startedAt);
    EXPECT_EQ(rows.task->updatedAt, startedAt);
    EXPECT_FALSE(rows.task->contentDeletedAt);
    ASSERT_EQ(rows.artifacts.size(), 1);
    const LibraryArtifact &audio = rows.artifacts.first();
    EXPECT_EQ(audio.role, LibraryArtifact::Role::Input);
    EXPECT_EQ(audio.kind, LibraryArtifact::Kind::Audio);
    EXPECT_EQ(audio.language, QStringLiteral("en"));
    EXPECT_FALSE(audio.attemptId);
    EXPECT_FALSE(audio.text);
    // The row holds a path relative to the library's root, whereas stagedURL() gives the absolute
    // one; tests that open a stored path put root() in front.
    EXPECT_EQ(audio.filePath, QStringLiteral("Staging/") + uuidString(id) + QStringLiteral(".f32"));
    EXPECT_EQ(audio.createdAt, startedAt);
    EXPECT_TRUE(rows.events.isEmpty());

    // The same id again fails as a whole and is logged.
    LogCapture capture;
    // The task's id is its primary key, so SQLite refuses the second insert with the extended code
    // 1555 (19 + 6 * 256). The artifact count afterwards shows that no second audio row was left
    // by the failed call.
    EXPECT_THROW(run(history->begin(id, std::nullopt, startedAt)), DatabaseError);
    EXPECT_TRUE(capture.contains("library", LogLevel::Error,
                                 QStringLiteral("dictation history begin failed: Velmora.DatabaseError 1555")));
    EXPECT_EQ(storedRun(*library, id).artifacts.size(), 1);
}

TEST_F(RecordingHistoryTest, SaveArchivesTheRecordingAndRecordsTheRun) {
    const QUuid id = begun();
    // 8000 samples at 16000 a second give the 0.5 s expected in the measurements, which this test
    // does not pass in.
    writeStagedSamples(history->stagedURL(id), std::vector<float>(8000, 0.25f));

    run(history->save(id, Outcome::Completed, QStringLiteral("Hello there."), withChunks(2)));

    const StoredRun rows = storedRun(*library, id);
    ASSERT_TRUE(rows.task && rows.audio() && rows.artifact(LibraryArtifact::Role::Output));
    EXPECT_EQ(rows.task->status, LibraryTask::Status::Completed);
    EXPECT_EQ(rows.task->createdAt, startedAt);
    const QString prefix = QStringLiteral("Assets/") + uuidString(id) + QLatin1Char('/');
    const QString path = *rows.audio()->filePath;
    // The file name is a UUID in upper case inside the run's own folder. The prefix is escaped so
    // that it is matched literally, and the anchors rule out anything before or after the name.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix) +
                           QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.m4a$"))
            .match(path)
            .hasMatch())
        << path.toStdString();
    EXPECT_EQ(decodeAudio(root() + QLatin1Char('/') + path).samples.size(), 8000u);
    EXPECT_FALSE(QFileInfo::exists(history->stagedURL(id)));

    const LibraryArtifact output = *rows.artifact(LibraryArtifact::Role::Output);
    EXPECT_EQ(output.text, QStringLiteral("Hello there."));
    // The first attempt carries the run's own id; a later rerun gets a new one, as the rerun test
    // checks.
    EXPECT_EQ(output.attemptId, id);
    EXPECT_EQ(output.language, QStringLiteral("en")) << "taken from the audio row";
    EXPECT_FALSE(output.filePath);
    // The task's update, the output and the event share one time, so the rows of a save agree
    // exactly.
    EXPECT_EQ(rows.task->updatedAt, output.createdAt);

    ASSERT_EQ(rows.events.size(), 1);
    const ActivityEvent &event = rows.events.first();
    EXPECT_EQ(event.attemptId, id);
    EXPECT_EQ(event.tool, QStringLiteral("dictation"));
    EXPECT_EQ(event.kind, ActivityEvent::Kind::AttemptFinished);
    EXPECT_EQ(event.version, 1);
    EXPECT_EQ(event.occurredAt, output.createdAt);
    EXPECT_EQ(event.outcome, Outcome::Completed);
    EXPECT_EQ(event.timeZone, QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    // The offset is taken at the time of the event, not at the time of the check, so a daylight
    // saving change between the two cannot matter.
    EXPECT_EQ(event.utcOffsetSeconds, QTimeZone::systemTimeZone().offsetFromUtc(event.occurredAt));
    // The history added audioSeconds to the given chunks: 8000 / 16000 = 0.5. Keys come out sorted
    // and without spaces, which lets the tests compare plain strings.
    EXPECT_EQ(event.measurements, QStringLiteral(R"({"audioSeconds":0.5,"chunks":2})"));

    // A finished task is not saved twice.
    LogCapture capture;
    // The refusal is the history's own error, not one from the database, and the single event
    // below shows that nothing of the second save was written.
    EXPECT_THROW(run(history->save(id, Outcome::Completed, QStringLiteral("again"), TestMeasurements{})),
                 RecordingHistoryError);
    EXPECT_TRUE(capture.contains("library", LogLevel::Error,
                                 QStringLiteral("dictation history save failed: Velmora.RecordingHistoryError 0")));
    EXPECT_EQ(storedRun(*library, id).events.size(), 1);
}

// A run that has no record (its samples never reached the staging, or its record's first write
// was refused) is written whole: the record is made and closed in one write, with the text, the
// transcript and the run's event and no recording; a record opened before its samples had to
// leave the staging is closed the same way, its audio row gone. It is never written twice.
TEST_F(RecordingHistoryTest, ARunWithoutARecordIsWrittenWholeWithItsTextAndNoRecording) {
    const QUuid never = QUuid::createUuid();
    const QUuid opened = begun();
    // The first id has no rows at all, the second has an active task and an audio row whose file
    // was never written. Both must end up with the same rows, so the checks are shared.
    for (const QUuid &id : {never, opened}) {
        SCOPED_TRACE(id == never ? "no record" : "an open record without samples");
        // The id, language and start time are passed again because there may be no record to take
        // them from. The ending says "de" while the recording says "en", so the check on the
        // output shows which of the two wins.
        run(history->core().saveUnstaged(id, QStringLiteral("en"), startedAt,
                                         RecordingEnding::of(Outcome::Completed, QStringLiteral("Hello there."),
                                                             QStringLiteral("de"), withChunks(2),
                                                             QStringLiteral("hello there"))));

        const StoredRun rows = storedRun(*library, id);
        ASSERT_TRUE(rows.task && rows.artifact(LibraryArtifact::Role::Output));
        EXPECT_EQ(rows.task->status, LibraryTask::Status::Completed);
        EXPECT_EQ(rows.task->createdAt, startedAt);
        EXPECT_EQ(rows.task->tool, QStringLiteral("dictation"));
        // An audio row also has the role Input, so the two checks are separate: no recording may
        // remain, while the transcript is there as an input text.
        EXPECT_FALSE(rows.audio());
        EXPECT_EQ(rows.artifact(LibraryArtifact::Role::Output)->text, QStringLiteral("Hello there."));
        EXPECT_EQ(rows.artifact(LibraryArtifact::Role::Output)->language, QStringLiteral("de"));
        ASSERT_TRUE(rows.artifact(LibraryArtifact::Role::Input));
        EXPECT_EQ(rows.artifact(LibraryArtifact::Role::Input)->text, QStringLiteral("hello there"));
        ASSERT_EQ(rows.events.size(), 1);
        EXPECT_EQ(rows.events.first().outcome, Outcome::Completed);
        // There are no samples to measure, so no audioSeconds is added here, unlike after a save
        // with a staged file.
        EXPECT_EQ(rows.events.first().measurements, QStringLiteral(R"({"chunks":2})"));

        // A run written already is not written again.
        EXPECT_THROW(run(history->core().saveUnstaged(id, QStringLiteral("en"), startedAt,
                                                      RecordingEnding::of(Outcome::Completed, QStringLiteral("again"),
                                                                          std::nullopt, TestMeasurements{}))),
                     RecordingHistoryError);
        EXPECT_EQ(storedRun(*library, id).events.size(), 1);
    }
}

// Runs one save for each case and checks how the outcome becomes a task status. Interrupted and
// Failed both give the status Failed, so only the event's outcome still tells them apart.
TEST_F(RecordingHistoryTest, SaveMapsOutcomesTextsAndAudio) {
    struct Case {
        Outcome outcome;
        std::optional<QString> text;
        std::optional<QString> language;
        qsizetype stagedBytes; // -1: no staged file
        std::optional<double> givenSeconds;
        LibraryTask::Status status;
        std::optional<QString> outputLanguage; // checked when an output is expected
        bool hasAudio;
        QString measurements;
    };
    // The first case has 16000 samples, so 1 s is measured; the second has only 16 samples but a
    // given 9.5, which is kept. An empty text makes no output, while a failed run with text does.
    // Three bytes are less than one sample, so the run is saved without audio, as if nothing had
    // been staged. Without a language of its own, an output takes "en" from the audio row.
    const std::vector<Case> cases = {
        {Outcome::Interrupted, std::nullopt, std::nullopt, 16000 * 4, std::nullopt, LibraryTask::Status::Failed,
         std::nullopt, true, QStringLiteral(R"({"audioSeconds":1})")},
        {Outcome::Partial, QString(), std::nullopt, 64, 9.5, LibraryTask::Status::Partial, std::nullopt, true,
         QStringLiteral(R"({"audioSeconds":9.5})")},
        {Outcome::Failed, QStringLiteral("x"), QStringLiteral("ja"), -1, std::nullopt, LibraryTask::Status::Failed,
         QStringLiteral("ja"), false, QStringLiteral("{}")},
        {Outcome::Completed, QStringLiteral("y"), std::nullopt, 3, std::nullopt, LibraryTask::Status::Completed,
         QStringLiteral("en"), false, QStringLiteral("{}")},
        // A figure that is not a number is left out; the run and its text are still saved.
        {Outcome::Completed, QStringLiteral("y"), std::nullopt, 3, std::nan(""), LibraryTask::Status::Completed,
         QStringLiteral("en"), false, QStringLiteral("{}")},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const QUuid id = begun();
        if (c.stagedBytes >= 0)
            test::writeFile(history->stagedURL(id), QByteArray(c.stagedBytes, '\0'));
        run(history->save(id, c.outcome, c.text, c.language, withSeconds(c.givenSeconds)));

        const StoredRun rows = storedRun(*library, id);
        EXPECT_EQ(rows.task->status, c.status) << i;
        EXPECT_EQ(rows.audio().has_value(), c.hasAudio) << i;
        EXPECT_EQ(assetsOf(id).size(), c.hasAudio ? 1 : 0) << i;
        // Null and empty text count alike: neither gets an output row, so that a run without words
        // has nothing to show or edit.
        const bool expectOutput = c.text && !c.text->isEmpty();
        ASSERT_EQ(rows.artifact(LibraryArtifact::Role::Output).has_value(), expectOutput) << i;
        if (expectOutput) {
            EXPECT_EQ(rows.artifact(LibraryArtifact::Role::Output)->language, c.outputLanguage) << i;
        }
        ASSERT_EQ(rows.events.size(), 1) << i;
        EXPECT_EQ(rows.events.first().outcome, c.outcome) << i;
        EXPECT_EQ(rows.events.first().measurements, c.measurements) << i;
        // Holds even for the three leftover bytes that were too short to archive: a successful
        // save clears the staging in each case.
        EXPECT_FALSE(QFileInfo::exists(history->stagedURL(id))) << i;
    }
}

TEST_F(RecordingHistoryTest, SaveKeepsTheTranscriptWhenTheConversionFails) {
    // The return type is written out because a lambda that only throws would otherwise be deduced
    // to return void and not fit an encoder that returns a number.
    history = std::make_unique<TestHistory>(
        QStringLiteral("dictation"), library, [](const QString &, const QString &) -> qint64 {
            throw RecordingAudioArchiveError(RecordingAudioArchiveError::Kind::BufferUnavailable);
        });
    const QUuid id = begun();
    writeStagedSamples(history->stagedURL(id), std::vector<float>(3200, 0.1f));
    LogCapture capture;

    // Does not throw: a failed conversion is logged and costs only the compressed form, not the
    // run or its text.
    run(history->save(id, Outcome::Completed, QStringLiteral("kept"), TestMeasurements{}));

    EXPECT_TRUE(
        capture.contains("library", LogLevel::Error,
                         QStringLiteral("Recording audio conversion failed: Velmora.RecordingAudioArchiveError 1")));
    const StoredRun rows = storedRun(*library, id);
    EXPECT_EQ(rows.task->status, LibraryTask::Status::Completed);
    EXPECT_EQ(rows.artifact(LibraryArtifact::Role::Output)->text, QStringLiteral("kept"));
    ASSERT_TRUE(rows.audio());
    // The raw samples are archived in place of the .m4a, all 3200 * 4 = 12800 bytes, and their
    // duration is still measured as 3200 / 16000 = 0.2 s.
    EXPECT_TRUE(rows.audio()->filePath->endsWith(QStringLiteral(".f32")));
    EXPECT_EQ(QFileInfo(root() + QLatin1Char('/') + *rows.audio()->filePath).size(), 3200 * 4);
    EXPECT_EQ(rows.events.first().measurements, QStringLiteral(R"({"audioSeconds":0.2})"));
    EXPECT_FALSE(QFileInfo::exists(history->stagedURL(id)));
}

// Each case makes the final write fail for another reason. By then the audio may already be in the
// asset folder, so the save has to take it back and leave the samples in staging.
TEST_F(RecordingHistoryTest, AFailedSaveWriteUndoesTheArchiveAndKeepsTheStagedFile) {
    struct Case {
        const char *name;
        std::function<void(const QUuid &)> breakIt;
        TestMeasurements measurements;
        QString line;
    };
    const std::vector<Case> cases = {
        {"discarded meanwhile",
         [&](const QUuid &id) { run(history->discard(id)); },
         {},
         QStringLiteral("dictation history save failed: Velmora.RecordingHistoryError 0")},
        {"database refuses",
         [&](const QUuid &) {
             // The trigger sits on the event insert, so the task and the texts may already have
             // been changed when it fires; the checks below show that those changes are rolled
             // back with it.
             execSql(*library, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON activityEvent BEGIN "
                                              "SELECT RAISE(ABORT, 'refused'); END"));
         },
         {},
         QStringLiteral("dictation history save failed: Velmora.DatabaseError 1811")},
    };
    for (const Case &c : cases) {
        const QUuid id = begun();
        writeStagedSamples(history->stagedURL(id), std::vector<float>(1600, 0.1f));
        c.breakIt(id);
        // Compared through std::string, because comparing two char pointers would compare
        // addresses and not the text.
        const bool discarded = std::string(c.name) == "discarded meanwhile";
        // The discard has removed the staged file along with the record, so it is written again;
        // otherwise there would be nothing for the failing save to archive and give back.
        if (discarded)
            writeStagedSamples(history->stagedURL(id), std::vector<float>(1600, 0.1f));
        LogCapture capture;
        EXPECT_ANY_THROW(run(history->save(id, Outcome::Completed, QStringLiteral("t"), c.measurements))) << c.name;
        EXPECT_TRUE(capture.contains("library", LogLevel::Error, c.line)) << c.name;
        // Without this an archived copy would stay behind that no row points to.
        EXPECT_TRUE(assetsOf(id).isEmpty()) << c.name;
        EXPECT_EQ(QFileInfo(history->stagedURL(id)).size(), 1600 * 4) << c.name;
        // A discarded run has no task left to look at, so the rows are checked only where the
        // database refused.
        if (!discarded) {
            const StoredRun rows = storedRun(*library, id);
            EXPECT_EQ(rows.task->status, LibraryTask::Status::Active) << c.name;
            EXPECT_EQ(rows.artifacts.size(), 1) << c.name;
            EXPECT_TRUE(rows.events.isEmpty()) << c.name;
        }
        // IF EXISTS because the first case creates no trigger. It must be gone before the next run
        // is saved.
        execSql(*library, QStringLiteral("DROP TRIGGER IF EXISTS refuse"));
    }
}

// A save the database refuses (a failed insert, a full disk) still fails for its caller, but
// the texts and the measurements wait beside the staged samples: the next launch records the
// run as it ended, with its text and what it was written from, not as interrupted without them.
// They wait through a launch whose write fails again too.
TEST_F(RecordingHistoryTest, ASaveTheDatabaseRefusesIsRecordedAsItEndedAtTheNextLaunch) {
    // The language is given only here; the save below passes none, yet both the output and its
    // input text must come out as "de" after the recovery.
    const QUuid id = begun(QStringLiteral("de"));
    writeStagedSamples(history->stagedURL(id), std::vector<float>(1600, 0.1f));
    execSql(*library, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON activityEvent BEGIN "
                                     "SELECT RAISE(ABORT, 'refused'); END"));
    {
        LogCapture capture;
        // The first text is the output and the second the input it was written from. Both have to
        // survive the refused write, as do the outcome Partial and the three chunks.
        EXPECT_THROW(run(history->saveComposed(id, Outcome::Partial, QStringLiteral("the words so far"), std::nullopt,
                                               QStringLiteral("so far the words"), withChunks(3))),
                     DatabaseError);
        EXPECT_EQ(capture.messages("library"),
                  QStringList{QStringLiteral("dictation history save failed: Velmora.DatabaseError 1811")});
    }
    EXPECT_EQ(storedRun(*library, id).task->status, LibraryTask::Status::Active);

    // The next launch's write is refused as well: nothing is lost for the one after.
    TestHistory nextLaunch(QStringLiteral("dictation"), library, &RecordingAudioArchive::convert);
    run(nextLaunch.recoverStagedRecordings());
    EXPECT_EQ(storedRun(*library, id).task->status, LibraryTask::Status::Active);
    // The refused recovery has taken its archived copy back too, so the samples are again only in
    // staging for the next attempt.
    EXPECT_TRUE(assetsOf(id).isEmpty());

    execSql(*library, QStringLiteral("DROP TRIGGER refuse"));
    TestHistory launchAfter(QStringLiteral("dictation"), library, &RecordingAudioArchive::convert);
    run(launchAfter.recoverStagedRecordings());
    const StoredRun rows = storedRun(*library, id);
    EXPECT_EQ(rows.task->status, LibraryTask::Status::Partial);
    ASSERT_TRUE(rows.artifact(LibraryArtifact::Role::Output));
    EXPECT_EQ(rows.artifact(LibraryArtifact::Role::Output)->text, QStringLiteral("the words so far"));
    EXPECT_EQ(rows.artifact(LibraryArtifact::Role::Output)->language, QStringLiteral("de"));
    ASSERT_TRUE(rows.artifact(LibraryArtifact::Role::Input));
    EXPECT_EQ(rows.artifact(LibraryArtifact::Role::Input)->text, QStringLiteral("so far the words"));
    EXPECT_EQ(rows.artifact(LibraryArtifact::Role::Input)->language, QStringLiteral("de"));
    ASSERT_EQ(rows.events.size(), 1);
    EXPECT_EQ(rows.events.first().outcome, Outcome::Partial);
    // The duration, 1600 / 16000 = 0.1 s, is there beside the chunks of the refused save, so the
    // recovered event is as complete as one saved at once.
    EXPECT_EQ(rows.events.first().measurements, QStringLiteral(R"({"audioSeconds":0.1,"chunks":3})"));
    ASSERT_TRUE(rows.audio());
    EXPECT_EQ(decodeAudio(root() + QLatin1Char('/') + *rows.audio()->filePath).samples.size(), 1600u);
    // Once the run is recorded, both the samples and what was kept beside them must be gone; a
    // leftover could be taken up by a later recovery.
    EXPECT_TRUE(QDir(root() + QStringLiteral("/Staging")).entryList(QDir::Files).isEmpty());
}

// What a refused save leaves behind only ever adds to what the recovery knows: unreadable, it
// is ignored and the run is closed as interrupted with its audio, as without it.
TEST_F(RecordingHistoryTest, AnUnreadableKeptSaveIsRecoveredAsInterrupted) {
    const QUuid id = begun();
    writeStagedSamples(history->stagedURL(id), std::vector<float>(1600, 0.1f));
    execSql(*library, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON activityEvent BEGIN "
                                     "SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_ANY_THROW(run(history->save(id, Outcome::Completed, QStringLiteral("t"), withChunks(1))));
    execSql(*library, QStringLiteral("DROP TRIGGER refuse"));
    const QStringList kept = QDir(root() + QStringLiteral("/Staging")).entryList(QDir::Files);
    // One file is the samples, the other what the refused save kept. The loop finds the second by
    // its not ending in .f32, so the test does not depend on its name.
    ASSERT_EQ(kept.size(), 2) << kept.join(' ').toStdString();
    for (const QString &name : kept)
        if (!name.endsWith(QStringLiteral(".f32")))
            test::writeFile(root() + QStringLiteral("/Staging/") + name, "{\"outcome\": 7");

    // The file now holds JSON that breaks off in the middle. It must neither stop the recovery nor
    // stay in staging, and the text "t" is lost with it.
    run(history->recoverStagedRecordings());
    const StoredRun rows = storedRun(*library, id);
    EXPECT_EQ(rows.task->status, LibraryTask::Status::Failed);
    EXPECT_EQ(rows.events.first().outcome, Outcome::Interrupted);
    EXPECT_FALSE(rows.artifact(LibraryArtifact::Role::Output));
    EXPECT_TRUE(rows.audio());
    EXPECT_TRUE(QDir(root() + QStringLiteral("/Staging")).entryList(QDir::Files).isEmpty());
}

TEST_F(RecordingHistoryTest, DiscardRemovesTheRunAndAFailedDiscardIsNotRecoveredAsInterrupted) {
    const QUuid id = begun();
    writeStagedSamples(history->stagedURL(id), std::vector<float>(100, 0.1f));
    run(history->discard(id));
    EXPECT_FALSE(storedRun(*library, id).task);
    // Counts the whole table, which works because this is the test's only run so far; an audio row
    // left without its task would show up here.
    EXPECT_EQ(run(library->read(
                  [](SQLite::Database &db) { return db.execAndGet("SELECT count(*) FROM artifact").getInt(); })),
              0);
    EXPECT_FALSE(QFileInfo::exists(history->stagedURL(id)));
    // Nothing to delete is not an error, and the staged file still goes.
    const QUuid unknown = QUuid::createUuid();
    test::writeFile(history->stagedURL(unknown), "abcd");
    run(history->discard(unknown));
    EXPECT_FALSE(QFileInfo::exists(history->stagedURL(unknown)));

    // A discard the database refuses keeps the staged file (it still belongs to the run) ...
    const QUuid cancelled = begun();
    writeStagedSamples(history->stagedURL(cancelled), std::vector<float>(100, 0.1f));
    // Refuses the removal of the task, so the discard fails after the run was cancelled but while
    // its record still exists.
    execSql(*library, QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON task BEGIN "
                                     "SELECT RAISE(ABORT, 'refused'); END"));
    LogCapture capture;
    EXPECT_THROW(run(history->discard(cancelled)), DatabaseError);
    EXPECT_TRUE(capture.contains("library", LogLevel::Error,
                                 QStringLiteral("dictation history discard failed: Velmora.DatabaseError 1811")));
    EXPECT_TRUE(QFileInfo::exists(history->stagedURL(cancelled)));
    execSql(*library, QStringLiteral("DROP TRIGGER refuse"));

    // ... and the next launch drops the cancelled run instead of closing it as interrupted.
    run(history->recoverStagedRecordings());
    EXPECT_FALSE(storedRun(*library, cancelled).task);
    EXPECT_TRUE(QDir(root() + QStringLiteral("/Staging")).entryList(QDir::Files).isEmpty());
}

TEST_F(RecordingHistoryTest, RerunAndEditRewriteTheOutput) {
    const QUuid id = begun();
    writeStagedSamples(history->stagedURL(id), std::vector<float>(1600, 0.1f));

    // Not yet saved: nothing to rerun or edit.
    EXPECT_FALSE(run(history->rerun(id, Outcome::Completed, QStringLiteral("r"), std::nullopt, {})));
    EXPECT_TRUE(storedRun(*library, id).events.isEmpty());

    run(history->save(id, Outcome::Completed, QStringLiteral("first"), TestMeasurements{}));
    const QString audioPath = *storedRun(*library, id).audio()->filePath;

    // A re-run cut short, stopped or failed is an attempt of its own; the whole first text stays.
    for (const Outcome outcome : {Outcome::Partial, Outcome::Failed}) {
        EXPECT_TRUE(run(history->rerun(id, outcome, QStringLiteral("cut"), std::nullopt, withChunks(2))));
        const StoredRun kept = storedRun(*library, id);
        EXPECT_EQ(kept.task->status, LibraryTask::Status::Completed);
        EXPECT_EQ(kept.artifact(LibraryArtifact::Role::Output)->text, QStringLiteral("first"));
        EXPECT_EQ(kept.events.last().outcome, outcome);
        // A rerun adds no audioSeconds, although the run has a recording; only what the caller
        // passes is stored.
        EXPECT_EQ(kept.events.last().measurements, QStringLiteral(R"({"chunks":2})"));
    }

    EXPECT_TRUE(run(history->rerun(id, Outcome::Completed, QStringLiteral("second"), std::nullopt, withChunks(1))));
    StoredRun rows = storedRun(*library, id);
    EXPECT_EQ(rows.task->status, LibraryTask::Status::Completed);
    // Still the audio and one output: the rerun rewrites the output in place of adding a second,
    // and the recording keeps its path.
    ASSERT_EQ(rows.artifacts.size(), 2);
    EXPECT_EQ(rows.audio()->filePath, audioPath);
    EXPECT_EQ(rows.artifact(LibraryArtifact::Role::Output)->text, QStringLiteral("second"));
    EXPECT_FALSE(rows.artifact(LibraryArtifact::Role::Output)->language)
        << "no fallback to the audio's language on rerun";
    // One event from the save, two from the reruns that were cut short and one from the rerun that
    // completed.
    ASSERT_EQ(rows.events.size(), 4);
    const ActivityEvent &attempt = rows.events.last();
    EXPECT_EQ(attempt.attemptId, rows.artifact(LibraryArtifact::Role::Output)->attemptId);
    // The rerun has an id of its own, shared by its event and the output it wrote, so the text can
    // be traced to the attempt that made it.
    EXPECT_NE(attempt.attemptId, id);
    EXPECT_EQ(attempt.outcome, Outcome::Completed);
    EXPECT_EQ(attempt.measurements, QStringLiteral(R"({"chunks":1})"));

    EXPECT_TRUE(run(history->edit(id, QStringLiteral("edited"))));
    EXPECT_EQ(storedRun(*library, id).artifact(LibraryArtifact::Role::Output)->text, QStringLiteral("edited"));

    // A saved run without text has nothing to edit; a content-deleted one cannot be rerun.
    const QUuid silent = begun();
    // Nothing was staged and no text is given, so the run is closed with neither a recording nor
    // an output.
    run(history->save(silent, Outcome::Failed, std::nullopt, TestMeasurements{}));
    EXPECT_FALSE(run(history->edit(silent, QStringLiteral("x"))));
    execSql(*library,
            QStringLiteral("UPDATE task SET contentDeletedAt = updatedAt WHERE id = '%1'").arg(uuidString(id)));
    EXPECT_FALSE(run(history->rerun(id, Outcome::Completed, QStringLiteral("r"), std::nullopt, {})));
    // Still the four from before: neither the edit nor the refused rerun counts as an attempt.
    EXPECT_EQ(storedRun(*library, id).events.size(), 4);
}

TEST(RecordingHistory, EveryOperationFailsWithTheReasonOfAnUnavailableLibrary) {
    TempHome home;
    // 4096 bytes of "x" are no SQLite database, so the library opens in a state that is not ready
    // and carries a reason.
    test::writeFile(Library::defaultRoot() + QStringLiteral("/Library.sqlite"), QByteArray(4096, 'x'));
    auto library = Library::open(Library::defaultRoot());
    ASSERT_FALSE(library->status().isReady());
    const auto reason = *library->status().reason();
    TestHistory history(QStringLiteral("voiceCompose"), library, &RecordingAudioArchive::convert);
    const QUuid id = QUuid::createUuid();
    test::writeFile(history.stagedURL(id), QByteArray(400, '\0'));

    LogCapture capture;
    // Takes any task type, since the operations return different ones. An exception other than
    // UnavailableError is not caught here and fails the test.
    auto expectReason = [&](auto task, const char *name) {
        try {
            run(std::move(task));
            ADD_FAILURE() << name << " succeeded";
        } catch (const Library::UnavailableError &e) {
            EXPECT_EQ(e.kind(), reason) << name;
        }
    };
    expectReason(history.begin(id, std::nullopt, QDateTime::currentDateTimeUtc()), "begin");
    expectReason(history.save(id, Outcome::Completed, QStringLiteral("t"), TestMeasurements{}), "save");
    expectReason(history.discard(id), "discard");
    expectReason(history.rerun(id, Outcome::Completed, QStringLiteral("t"), std::nullopt, {}), "rerun");
    expectReason(history.edit(id, QStringLiteral("t")), "edit");
    expectReason(history.recoverStagedRecordings(), "recover");
    // An unavailable library is reported to the caller only, unlike a database error, which the
    // history also logs for each operation.
    EXPECT_TRUE(capture.messages(QStringLiteral("library")).isEmpty());
    // Neither the discard nor the recovery touched the staged file: with no record to consult, the
    // samples have to stay.
    EXPECT_EQ(QFileInfo(history.stagedURL(id)).size(), 400);
}

// JSON has no form for infinity or NaN, so such a figure is dropped with its key, leaving the
// other keys as they were.
TEST(RecordingHistory, MeasurementsAreCompactSortedAndLeaveOutNonFiniteNumbers) {
    TestMeasurements m = withChunks(3);
    m.audioSeconds = 2.0;
    m.note = QStringLiteral("a\"b");
    EXPECT_EQ(encodeMeasurements(m.toJson()), QStringLiteral(R"({"audioSeconds":2,"chunks":3,"note":"a\"b"})"));
    // Encoding a copy gives the same string, so equal measurements can be compared as text.
    EXPECT_EQ(encodeMeasurements(m.toJson()), encodeMeasurements(TestMeasurements(m).toJson()));
    // A figure that is not a number must not cost the run: it is left out, the rest is kept.
    TestMeasurements bad = withChunks(3);
    bad.audioSeconds = std::numeric_limits<double>::infinity();
    EXPECT_EQ(encodeMeasurements(bad.toJson()), QStringLiteral(R"({"chunks":3})"));
    bad.audioSeconds = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(encodeMeasurements(bad.toJson()), QStringLiteral(R"({"chunks":3})"));
}

} // namespace
