#include "speech/pendingrecordinghistory.h"

#include "recordingfixture.h"

#include "core/error.h"
#include "library/migrations.h"
#include "speech/recordingaudioarchive.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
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

    // A run begun on the pending History, with samples where it records.
    QUuid recorded() {
        const QUuid id = QUuid::createUuid();
        run(pending->begin(id, QStringLiteral("en"), startedAt));
        writeFile(pending->stagedURL(id), QByteArray(16000 * 4, 0));
        return id;
    }

    TempHome home;
    std::shared_ptr<Library> library;
    std::shared_ptr<TestHistory> history;
    QString folder = home.path() + QStringLiteral("/capture");
    std::unique_ptr<PendingRecordingHistory> pending = std::make_unique<PendingRecordingHistory>(folder);
    QDateTime startedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
};

} // namespace

// A run records outside the Library's staging, so the launch's sweep cannot take it; once the
// store has come it is an active task there, started when it was, with its samples staged.
TEST_F(PendingRecordingHistoryTest, HandsARunOverToTheStoreOnceItHasCome) {
    EXPECT_TRUE(pending->stagedURL(QUuid::createUuid()).startsWith(folder + QLatin1Char('/')));
    const QUuid id = recorded();
    const QString samples = pending->stagedURL(id);
    QCoro::Task<> handing = pending->handOver(id);
    // Nothing is written before the store comes.
    EXPECT_FALSE(storedRun(*library, id).task);
    pending->resolve(history);
    run(std::move(handing));

    const StoredRun stored = storedRun(*library, id);
    ASSERT_TRUE(stored.task);
    EXPECT_EQ(stored.task->status, LibraryTask::Status::Active);
    EXPECT_EQ(stored.task->createdAt, startedAt);
    EXPECT_FALSE(QFile::exists(samples));
    EXPECT_EQ(QFile(history->stagedURL(id)).size(), 16000 * 4);
    // Saved as any other run from here.
    run(history->save(id, ActivityEvent::Outcome::Completed, QStringLiteral("hello"), TestMeasurements{}));
    EXPECT_EQ(storedRun(*library, id).output(), QStringLiteral("hello"));
    ASSERT_TRUE(storedRun(*library, id).audio());
}

// A run that cannot be kept throws and leaves no samples behind: no store (the Library opened
// without one), a Library that is not ready, or the program going before its Library.
TEST_F(PendingRecordingHistoryTest, ARunThatCannotBeKeptLeavesNothing) {
    // Written by a newer version.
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
        pending = std::make_unique<PendingRecordingHistory>(folder);
        const QUuid id = recorded();
        const QString samples = pending->stagedURL(id);
        QCoro::Task<> handing = pending->handOver(id);
        c.end();
        EXPECT_ANY_THROW(run(std::move(handing)));
        EXPECT_FALSE(QFile::exists(samples));
        EXPECT_FALSE(storedRun(*library, id).task);
    }
}

// A cancelled run drops its samples; nothing reaches the store.
TEST_F(PendingRecordingHistoryTest, ADiscardDropsTheSamples) {
    const QUuid id = recorded();
    run(pending->discard(id));
    EXPECT_FALSE(QFile::exists(pending->stagedURL(id)));
    pending->resolve(history);
    EXPECT_TRUE(storedTasks(*library, QStringLiteral("dictation")).isEmpty());
}

// At quit, a run the recorder left (neither saved nor discarded) waits for the store and stays
// an active task with its samples staged, which the next launch's recovery closes as
// interrupted with its audio; a discarded run is not brought back.
TEST_F(PendingRecordingHistoryTest, TheRunsLeftAtQuitAreKeptForTheNextLaunch) {
    const QUuid left = recorded();
    const QUuid cancelled = recorded();
    run(pending->discard(cancelled));
    QCoro::Task<> keeping = pending->keepLeftRuns();
    EXPECT_FALSE(storedRun(*library, left).task);
    pending->resolve(history);
    run(std::move(keeping));

    const StoredRun kept = storedRun(*library, left);
    ASSERT_TRUE(kept.task);
    EXPECT_EQ(kept.task->status, LibraryTask::Status::Active);
    EXPECT_FALSE(QFile::exists(pending->stagedURL(left)));
    EXPECT_EQ(QFile(history->stagedURL(left)).size(), 16000 * 4);
    EXPECT_FALSE(storedRun(*library, cancelled).task);

    run(history->recoverStagedRecordings());
    const StoredRun recovered = storedRun(*library, left);
    EXPECT_EQ(recovered.outcome(), ActivityEvent::Outcome::Interrupted);
    ASSERT_TRUE(recovered.audio());
    EXPECT_EQ(storedTasks(*library, QStringLiteral("dictation")), QList<QUuid>{left});
}
