#include "speech/pendingrecordinghistory.h"

#include "recordingfixture.h"

#include "core/error.h"
#include "core/uuid.h"
#include "library/migrations.h"
#include "speech/recordingaudioarchive.h"
#include "support/readonlyfolder.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

class PendingRecordingHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        library = Library::open(Library::defaultRoot());
        ASSERT_TRUE(library->status().isReady());
        history = std::make_shared<TestHistory>(QStringLiteral("dictation"), library, &RecordingAudioArchive::convert);
    }

    // A launch's pending History of the tool over the Library's folder.
    std::unique_ptr<PendingRecordingHistory> launch(const QString &tool = QStringLiteral("dictation")) const {
        return std::make_unique<PendingRecordingHistory>(library->root(), tool);
    }

    // A run begun on a pending History, with samples where it records.
    QUuid recorded(PendingRecordingHistory &on) {
        const QUuid id = QUuid::createUuid();
        run(on.begin(id, QStringLiteral("en"), startedAt));
        writeFile(on.stagedURL(id), QByteArray(16000 * 4, 0));
        return id;
    }

    static RecordingEnding ended(const QString &text) {
        TestMeasurements measurements;
        measurements.chunks = 2;
        return RecordingEnding::of(ActivityEvent::Outcome::Completed, text, std::nullopt, measurements,
                                   QStringLiteral("heard ") + text);
    }

    // Every file under the Library's folder for runs begun before a hand-off.
    QStringList pendingFiles() const {
        QStringList files;
        QDirIterator it(library->root() + QStringLiteral("/Pending"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QFileInfo(it.next()).fileName());
        return files;
    }

    TempHome home;
    std::shared_ptr<Library> library;
    std::shared_ptr<TestHistory> history;
    std::unique_ptr<PendingRecordingHistory> pending;
    QDateTime startedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
};

} // namespace

// A run records inside the Library's folder but outside its staging, so the launch's sweep
// cannot take it; its ending is noted beside it at once, and once the store has come it is
// saved there as any other run: started when it was, with its text and audio.
TEST_F(PendingRecordingHistoryTest, SavesARunOnceTheStoreHasCome) {
    pending = launch();
    EXPECT_TRUE(
        pending->stagedURL(QUuid::createUuid()).startsWith(library->root() + QStringLiteral("/Pending/dictation/")));
    const QUuid id = recorded(*pending);
    QCoro::Task<> saving = pending->save(id, ended(QStringLiteral("hello")));
    // Nothing is written to the Library before the store comes; the ending is on disk.
    EXPECT_FALSE(storedRun(*library, id).task);
    EXPECT_TRUE(pendingFiles().contains(uuidString(id) + QStringLiteral(".json")));
    pending->resolve(history);
    run(std::move(saving));

    const StoredRun stored = storedRun(*library, id);
    ASSERT_TRUE(stored.task);
    EXPECT_EQ(stored.task->status, LibraryTask::Status::Completed);
    EXPECT_EQ(stored.task->createdAt, startedAt);
    EXPECT_EQ(stored.output(), QStringLiteral("hello"));
    ASSERT_TRUE(stored.audio() && stored.audio()->filePath);
    EXPECT_TRUE(stored.audio()->filePath->endsWith(QStringLiteral(".m4a")));
    EXPECT_EQ(pendingFiles(), QStringList());
}

// A run that cannot be saved now (no store, a Library that is not ready, the program going
// before its Library) throws, and keeps its note and samples: the next launch that opens the
// Library takes it over with what it ended with, and its recovery closes it with text and audio.
TEST_F(PendingRecordingHistoryTest, ARunNotSavedNowIsTakenOverByTheNextLaunch) {
    const QString newer = home.path() + QStringLiteral("/newer");
    ASSERT_TRUE(QDir().mkpath(newer));
    {
        SQLite::Database db((newer + QStringLiteral("/Library.sqlite")).toStdString(),
                            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(std::string("CREATE TABLE \"") + LibraryMigrations::kTrackingTable +
                "\" (identifier TEXT NOT NULL PRIMARY KEY)");
        db.exec(std::string("INSERT INTO \"") + LibraryMigrations::kTrackingTable + "\" VALUES ('v99')");
    }
    const auto unopened = std::make_shared<TestHistory>(QStringLiteral("dictation"), Library::open(newer),
                                                        &RecordingAudioArchive::convert);
    ASSERT_FALSE(unopened->core().library()->status().isReady());
    struct Case {
        const char *name;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"no store", [&] { pending->resolve(nullptr); }},
        {"a Library that did not open", [&] { pending->resolve(unopened); }},
        {"dropped unresolved", [&] { pending.reset(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pending = launch();
        const QUuid id = recorded(*pending);
        QCoro::Task<> saving = pending->save(id, ended(QStringLiteral("kept words")));
        c.end();
        EXPECT_ANY_THROW(run(std::move(saving)));
        EXPECT_FALSE(storedRun(*library, id).task);
        EXPECT_EQ(pendingFiles().size(), 2);

        // The next launch.
        pending = launch();
        run(PendingRecordingHistory::recoverAll(history, pending->folder()));
        const StoredRun stored = storedRun(*library, id);
        ASSERT_TRUE(stored.task);
        EXPECT_EQ(stored.outcome(), ActivityEvent::Outcome::Completed);
        EXPECT_EQ(stored.output(), QStringLiteral("kept words"));
        EXPECT_EQ(stored.task->createdAt, startedAt);
        ASSERT_TRUE(stored.audio() && stored.audio()->filePath);
        EXPECT_GT(QFile(library->root() + QLatin1Char('/') + *stored.audio()->filePath).size(), 0);
        EXPECT_EQ(pendingFiles(), QStringList());
    }
}

// A cancelled run drops its samples and its note; nothing reaches the store, now or later.
TEST_F(PendingRecordingHistoryTest, ADiscardDropsTheSamplesAndTheNote) {
    pending = launch();
    const QUuid id = recorded(*pending);
    run(pending->discard(id));
    EXPECT_EQ(pendingFiles(), QStringList());
    pending->resolve(history);
    run(PendingRecordingHistory::recoverAll(history, launch()->folder()));
    EXPECT_TRUE(storedTasks(*library, QStringLiteral("dictation")).isEmpty());
}

// At quit after the hand-off, a run the recorder left (neither saved nor discarded) becomes an
// active task with its samples staged; before the hand-off it keeps its note. Either way the
// next launch closes it as interrupted with its audio, and a discarded run is not brought back.
TEST_F(PendingRecordingHistoryTest, TheRunsLeftAtQuitAreClosedAtTheNextLaunch) {
    for (const bool handedOff : {true, false}) {
        SCOPED_TRACE(handedOff ? "handed off" : "not handed off");
        pending = launch();
        const QUuid left = recorded(*pending);
        const QUuid cancelled = recorded(*pending);
        run(pending->discard(cancelled));
        if (handedOff)
            pending->resolve(history);
        run(pending->keepLeftRuns());
        if (handedOff) {
            const StoredRun kept = storedRun(*library, left);
            ASSERT_TRUE(kept.task);
            EXPECT_EQ(kept.task->status, LibraryTask::Status::Active);
            EXPECT_EQ(QFile(history->stagedURL(left)).size(), 16000 * 4);
            EXPECT_EQ(pendingFiles(), QStringList());
        } else {
            EXPECT_FALSE(storedRun(*library, left).task);
            EXPECT_EQ(pendingFiles().size(), 2);
        }

        run(PendingRecordingHistory::recoverAll(history, launch()->folder()));
        const StoredRun recovered = storedRun(*library, left);
        EXPECT_EQ(recovered.outcome(), ActivityEvent::Outcome::Interrupted);
        ASSERT_TRUE(recovered.audio());
        EXPECT_FALSE(storedRun(*library, cancelled).task);
        EXPECT_EQ(pendingFiles(), QStringList());
    }
}

// The recovery takes over only the tool's own runs of other launches: this launch's runs (still
// recording or saving) and the other tool's stay; samples whose run never began (a crash before
// its note) go; and a run a crash left half handed over (recorded, samples staged, note still
// there) or already saved is neither doubled nor lost.
TEST_F(PendingRecordingHistoryTest, TheRecoveryTakesOverOnlyWhatIsItsOwn) {
    std::unique_ptr<PendingRecordingHistory> earlier = launch();
    const QUuid crashed = recorded(*earlier);
    std::unique_ptr<PendingRecordingHistory> composing = launch(QStringLiteral("voiceCompose"));
    const QUuid otherTool = recorded(*composing);
    writeFile(earlier->folder() + QStringLiteral("/") + newUuidString() + QStringLiteral(".f32"), "stray");

    // Half handed over: its record is open, its samples staged, its note not yet removed.
    std::unique_ptr<PendingRecordingHistory> half = launch();
    const QUuid halfway = recorded(*half);
    QCoro::Task<> saving = half->save(halfway, ended(QStringLiteral("halfway")));
    run(history->begin(halfway, QStringLiteral("en"), startedAt));
    ASSERT_TRUE(QFile::rename(half->stagedURL(halfway), history->stagedURL(halfway)));
    half.reset(); // the launch went before its store came
    EXPECT_ANY_THROW(run(std::move(saving)));

    // Saved already, the note left by a crash just before its removal.
    std::unique_ptr<PendingRecordingHistory> saved = launch();
    const QUuid done = recorded(*saved);
    run(history->begin(done, QStringLiteral("en"), startedAt));
    ASSERT_TRUE(QFile::copy(saved->stagedURL(done), history->stagedURL(done)));
    run(history->save(done, ActivityEvent::Outcome::Completed, QStringLiteral("done"), TestMeasurements{}));

    pending = launch();
    const QUuid live = recorded(*pending);

    run(PendingRecordingHistory::recoverAll(history, pending->folder()));
    const StoredRun closed = storedRun(*library, crashed);
    EXPECT_EQ(closed.outcome(), ActivityEvent::Outcome::Interrupted);
    EXPECT_TRUE(closed.audio());
    const StoredRun resumed = storedRun(*library, halfway);
    EXPECT_EQ(resumed.outcome(), ActivityEvent::Outcome::Completed);
    EXPECT_EQ(resumed.output(), QStringLiteral("halfway"));
    EXPECT_TRUE(resumed.audio());
    const StoredRun kept = storedRun(*library, done);
    EXPECT_EQ(kept.events.size(), 1);
    EXPECT_EQ(kept.output(), QStringLiteral("done"));
    EXPECT_FALSE(storedRun(*library, live).task);
    EXPECT_FALSE(storedRun(*library, otherTool).task);
    QStringList left = pendingFiles();
    left.sort();
    QStringList expected{uuidString(live) + QStringLiteral(".f32"), uuidString(live) + QStringLiteral(".json"),
                         uuidString(otherTool) + QStringLiteral(".f32"),
                         uuidString(otherTool) + QStringLiteral(".json")};
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(QDir(library->root() + QStringLiteral("/Staging")).entryList(QDir::Files), QStringList());
}

// Samples that cannot be moved into the Library's staging (a folder that refuses them) fail the
// save before any record is opened: the run is not left in History without its audio, and its
// samples and ending wait for the next launch, which keeps it whole.
TEST_F(PendingRecordingHistoryTest, SamplesThatCannotBeStagedKeepTheRunForTheNextLaunch) {
    pending = launch();
    const QUuid id = recorded(*pending);
    {
        ReadOnlyFolder staging(library->root() + QStringLiteral("/Staging"));
        if (!staging.ok())
            GTEST_SKIP() << "no read-only folder can be made here";
        QCoro::Task<> saving = pending->save(id, ended(QStringLiteral("moved later")));
        pending->resolve(history);
        EXPECT_ANY_THROW(run(std::move(saving)));
        EXPECT_FALSE(storedRun(*library, id).task);
        EXPECT_EQ(pendingFiles().size(), 2);
    }
    run(PendingRecordingHistory::recoverAll(history, launch()->folder()));
    const StoredRun stored = storedRun(*library, id);
    EXPECT_EQ(stored.output(), QStringLiteral("moved later"));
    ASSERT_TRUE(stored.audio() && stored.audio()->filePath);
    EXPECT_GT(QFile(library->root() + QLatin1Char('/') + *stored.audio()->filePath).size(), 0);
    EXPECT_EQ(pendingFiles(), QStringList());
}
