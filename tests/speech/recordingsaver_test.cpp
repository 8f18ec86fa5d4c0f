#include "speech/recordingsaver.h"

#include "recordingfixture.h"

#include "library/fakesleep.h"
#include "speech/recordingaudioarchive.h"
#include "support/readonlyfolder.h"
#include "support/smallfilesystem.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QFile>

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

// The tool's store, through which a failure the storage can't be made to give here (an I/O error
// while the files and folder take writes) is given while it holds.
class FaultyStore final : public RecordingHistoryWriter {
public:
    explicit FaultyStore(std::shared_ptr<TestHistory> history) : m_history(std::move(history)) {}

    std::optional<int> failWith;

    QString stagedURL(const QUuid &taskId) const override { return m_history->stagedURL(taskId); }
    QCoro::Task<> begin(QUuid taskId, std::optional<QString> language, QDateTime startedAt) override {
        return m_history->begin(taskId, std::move(language), std::move(startedAt));
    }
    QCoro::Task<> discard(QUuid taskId) override { return m_history->discard(taskId); }
    // Fails as a write does: when awaited.
    QCoro::Task<> finish(QUuid taskId, RecordingEnding ending) override {
        failing();
        auto writing = m_history->finish(taskId, std::move(ending));
        co_await std::move(writing);
    }
    QCoro::Task<> finishUnstaged(QUuid taskId, std::optional<QString> language, QDateTime startedAt,
                                 RecordingEnding ending) override {
        failing();
        auto writing = m_history->finishUnstaged(taskId, std::move(language), std::move(startedAt), std::move(ending));
        co_await std::move(writing);
    }

private:
    void failing() const {
        if (failWith)
            throw DatabaseError(*failWith, QString::fromUtf8(sqlite3_errstr(*failWith)));
    }
    std::shared_ptr<TestHistory> m_history;
};

enum class SaveFault { DiskFull, UnwritableFiles, Locked, IoError, Damaged };

struct SaverCase {
    SaveFault failure;
    // A run whose samples were staged (with its record open), or one that has no record.
    bool staged;
};

std::string nameOf(const SaverCase &c) {
    const char *names[] = {"DiskFull", "UnwritableFiles", "Locked", "IoError", "Damaged"};
    return std::string(names[int(c.failure)]) + (c.staged ? "Staged" : "Unstaged");
}

void PrintTo(const SaverCase &c, std::ostream *os) {
    *os << nameOf(c);
}

class RecordingSaverTest : public ::testing::TestWithParam<SaverCase> {
protected:
    QCoro::Task<RecordingSaver::Saved> waitFor(SharedTask<RecordingSaver::Saved> saving) { co_return co_await saving; }

    static RecordingEnding ended(const QString &text) {
        TestMeasurements measurements;
        measurements.chunks = 1;
        return RecordingEnding::of(ActivityEvent::Outcome::Completed, text, std::nullopt, measurements);
    }

    TempHome home;
    std::shared_ptr<FakeSleep> sleeper = std::make_shared<FakeSleep>();
};

} // namespace

// A save that fails, whatever failed (a full disk, files that refuse writes, a lock another
// program holds, an I/O error while the files take writes), is kept and written once the
// storage takes it, by the retry after the wait, whether its run was staged or never was; only a
// Library found damaged, which takes nothing more in this run, gives it up.
TEST_P(RecordingSaverTest, AFailedSaveIsKeptUntilWrittenUnlessTheLibraryIsDamaged) {
    const SaverCase c = GetParam();
    const QString root = Library::defaultRoot();
    const QString database = root + QStringLiteral("/Library.sqlite");
    std::optional<SmallFileSystem> disk;
    if (c.failure == SaveFault::DiskFull) {
        disk.emplace(root, 16 * 1024 * 1024);
        if (!disk->mounted())
            GTEST_SKIP() << "no file system can be mounted here: " << disk->error().toStdString();
    }
    // A lock another program holds is waited for briefly.
    const std::shared_ptr<Library> library = run(Library::openAsync(root, 100ms));
    ASSERT_TRUE(library->status().isReady());
    const auto history =
        std::make_shared<TestHistory>(QStringLiteral("dictation"), library, &RecordingAudioArchive::convert);
    const auto store = std::make_shared<FaultyStore>(history);
    RecordingSaver saver(root, QStringLiteral("dictation"), FakeSleep::function(sleeper));
    saver.attach(store, library);

    const QUuid id = QUuid::createUuid();
    const QDateTime startedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    if (c.staged) {
        run(history->begin(id, QStringLiteral("en"), startedAt));
        writeFile(history->stagedURL(id), QByteArray(16000 * 4, 0));
    }

    // The failure, and how it ends.
    std::optional<SQLite::Database> other;
    std::function<void()> end = [] {};
    std::optional<Library::UnavailableReason> refusal;
    switch (c.failure) {
    case SaveFault::DiskFull:
        ASSERT_GT(disk->fill(), 0);
        end = [&] { ASSERT_TRUE(QFile::remove(root + QStringLiteral("/filler"))); };
        refusal = Library::UnavailableReason::DiskFull;
        break;
    case SaveFault::UnwritableFiles: {
        QStringList set;
        for (const QString &file : {database, database + QStringLiteral("-wal"), database + QStringLiteral("-shm")})
            if (QFile::exists(file)) {
                if (!setImmutable(file, true))
                    GTEST_SKIP() << "the immutable flag can't be set here (it needs root)";
                set.append(file);
            }
        end = [set] {
            for (const QString &file : set)
                setImmutable(file, false);
        };
        refusal = Library::UnavailableReason::NotWritable;
        break;
    }
    case SaveFault::Locked:
        other.emplace(database.toStdString(), SQLite::OPEN_READWRITE);
        other->exec("BEGIN IMMEDIATE");
        end = [&] { other->exec("COMMIT"); };
        break;
    case SaveFault::IoError:
        store->failWith = SQLITE_IOERR_WRITE;
        end = [&] { store->failWith.reset(); };
        break;
    case SaveFault::Damaged:
        for (const QString &path : {database, database + QStringLiteral("-wal")}) {
            QFile file(path);
            if (!file.exists())
                continue;
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            QByteArray garbage(file.size(), Qt::Uninitialized);
            for (qsizetype i = 0; i < garbage.size(); ++i)
                garbage[i] = char((i * 7919 + 13) & 0xff);
            file.write(garbage);
        }
        // The pages the connection holds are let go, so that the next read finds the damage.
        run(library->read([](SQLite::Database &db) { db.exec("PRAGMA shrink_memory"); }));
        EXPECT_THROW(run(library->read([](SQLite::Database &db) { db.exec("SELECT count(*) FROM task"); })),
                     DatabaseError);
        ASSERT_EQ(library->status().reason(), Library::UnavailableReason::Damaged);
        break;
    }
    const auto restore = qScopeGuard([&] { end(); });

    int savedLater = 0;
    const auto later = [&] { ++savedLater; };
    const QString text = QStringLiteral("Kept through the fault.");
    const RecordingSaver::Saved saved =
        run(waitFor(c.staged ? saver.save(RecordingSaver::Run{store, nullptr}, id, ended(text), later)
                             : saver.saveUnstaged(id, QStringLiteral("en"), startedAt, ended(text), later)));
    EXPECT_FALSE(saved.kept);

    if (c.failure == SaveFault::Damaged) {
        // Given up: nothing waits, and no try comes.
        EXPECT_FALSE(saved.retried);
        EXPECT_FALSE(saver.hasKept());
        EXPECT_TRUE(sleeper->waits.empty());
        EXPECT_TRUE(run(saver.writeKept()));
        EXPECT_EQ(savedLater, 0);
        return;
    }
    EXPECT_TRUE(saved.retried);
    EXPECT_EQ(saved.refusal, refusal);
    EXPECT_TRUE(saver.hasKept());
    EXPECT_EQ(storedTasks(*library, QStringLiteral("dictation")).size(), c.staged ? 1 : 0);

    // Tried again after the wait while the failure holds: still kept, and the next wait begins.
    ASSERT_TRUE(sleeper->endWait(1));
    ASSERT_TRUE(waitUntil([&] { return sleeper->waits.size() == 2; }, 30s));
    EXPECT_TRUE(saver.hasKept());
    EXPECT_EQ(savedLater, 0);

    end();
    end = [] {};
    ASSERT_TRUE(sleeper->endWait(2));
    ASSERT_TRUE(waitUntil([&] { return savedLater == 1; }, 30s));
    EXPECT_FALSE(saver.hasKept());
    const StoredRun stored = onlyStoredRun(*library, QStringLiteral("dictation"));
    ASSERT_TRUE(stored.task);
    EXPECT_EQ(stored.task->id, id);
    EXPECT_EQ(stored.output(), text);
    EXPECT_EQ(stored.outcome(), ActivityEvent::Outcome::Completed);
    // A staged run keeps its recording; one that never was has its text alone.
    EXPECT_EQ(stored.audio().has_value(), c.staged);
}

INSTANTIATE_TEST_SUITE_P(Failures, RecordingSaverTest, ::testing::ValuesIn([] {
                             std::vector<SaverCase> cases;
                             for (const SaveFault failure : {SaveFault::DiskFull, SaveFault::UnwritableFiles,
                                                             SaveFault::Locked, SaveFault::IoError, SaveFault::Damaged})
                                 for (const bool staged : {true, false})
                                     cases.push_back({failure, staged});
                             return cases;
                         }()),
                         [](const ::testing::TestParamInfo<SaverCase> &info) { return nameOf(info.param); });
