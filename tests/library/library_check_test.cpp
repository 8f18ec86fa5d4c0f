// The check of the whole file beside the reads and writes: a table's check, however long, never
// holds them, the check still ends with the same findings while they keep coming, and closing the
// Library, a checkpoint or a file the check can't open mid-check take their own roads.

#include "checkedrows.h"
#include "libraryfixture.h"
#include "seededrun.h"

#include "core/log.h"

#include <QScopeGuard>
#include <QSemaphore>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace velmora;
using velmora::test::CheckedRows;
using velmora::test::LibraryTest;

namespace {

constexpr int kCheckedRows = 3000;

void addCheckedRows(Library &library, int rows) {
    test::run(library.write([rows](SQLite::Database &db) { CheckedRows::create(db, rows); }));
}

// What the Library tells of its check while the object lives.
struct CheckSignals {
    explicit CheckSignals(Library &library) {
        QObject::connect(&library.events(), &LibraryEvents::checked, &receiver,
                         [this](bool intact) { checked.append(intact); });
        QObject::connect(&library.events(), &LibraryEvents::damaged, &receiver, [this] { ++damaged; });
    }
    QObject receiver;
    QList<bool> checked;
    int damaged = 0;
};

} // namespace

// A read and a write asked for while a table is being checked (the check held at its first row)
// are served before that table's check goes on; the check then goes through the table once, whole,
// and ends.
TEST_F(LibraryTest, ReadsAndWritesDontWaitForATablesCheck) {
    std::atomic<bool> checking{false};
    std::mutex mutex;
    QList<qint64> seen; // the rows the check has gone through, in turn
    QSemaphore reached, resume;
    CheckedRows rows([&](qint64 row) {
        if (!checking)
            return true;
        qsizetype count = 0;
        {
            const std::lock_guard lock(mutex);
            seen.append(row);
            count = seen.size();
        }
        if (count == 1) {
            reached.release();
            resume.acquire();
        }
        return true;
    });
    auto library = openReady();
    addCheckedRows(*library, kCheckedRows);
    // However the test ends, the check goes on, so that closing the Library doesn't wait for ever.
    const auto release = qScopeGuard([&] { resume.release(kCheckedRows); });

    CheckSignals told(*library);
    const QList<bool> &checked = told.checked;
    checking = true;
    library->checkInBackground();
    ASSERT_TRUE(reached.tryAcquire(1, test::kPatienceMs));

    std::optional<qsizetype> seenAtRead;
    bool written = false;
    auto reader = [&]() -> QCoro::Task<> {
        auto reading = library->read([&](SQLite::Database &) {
            const std::lock_guard lock(mutex);
            return seen.size();
        });
        seenAtRead = co_await std::move(reading);
        auto writing = library->write([](SQLite::Database &db) { db.exec("DELETE FROM draft"); });
        co_await std::move(writing);
        written = true;
    };
    auto read = reader();
    // Nothing the coroutine uses goes before it has ended, however the test ends.
    const auto readEnds = qScopeGuard([&] {
        resume.release(kCheckedRows);
        test::waitUntil([&] { return written; });
    });
    ASSERT_TRUE(test::waitUntil([&] { return written; }));
    EXPECT_EQ(seenAtRead, 1);
    EXPECT_TRUE(checked.isEmpty());

    resume.release();
    ASSERT_TRUE(test::waitUntil([&] { return !checked.isEmpty(); }));
    EXPECT_EQ(checked, QList<bool>{true});
    const std::lock_guard lock(mutex);
    ASSERT_EQ(seen.size(), kCheckedRows);
    EXPECT_EQ(seen.first(), 1);
    EXPECT_EQ(seen.last(), kCheckedRows);
}

// Reads that never stop coming, one always waiting while a table is checked: the check still
// ends, having gone through the table once, with what it finds: nothing in an intact table, and a
// row the table's constraint refuses, at its very end, as damage.
TEST_F(LibraryTest, TheCheckEndsWhileReadsKeepComing) {
    for (const bool intact : {true, false}) {
        SCOPED_TRACE(intact ? "intact" : "the last row refused");
        QDir(root).removeRecursively();
        std::atomic<bool> checking{false};
        std::mutex mutex;
        std::condition_variable changed;
        int waiting = 0; // reads asked for and not yet run
        bool over = false;
        int passes = 0;
        CheckedRows rows([&](qint64 row) {
            if (!checking)
                return true;
            std::unique_lock lock(mutex);
            if (row == 1)
                ++passes;
            // A read waits whenever the table is checked.
            changed.wait(lock, [&] { return waiting > 0 || over; });
            return intact || row < kCheckedRows;
        });
        auto library = openReady();
        addCheckedRows(*library, kCheckedRows);
        const auto release = qScopeGuard([&] {
            const std::lock_guard lock(mutex);
            over = true;
            changed.notify_all();
        });

        CheckSignals told(*library);
        const QList<bool> &checked = told.checked;
        bool readerDone = false;
        bool stopReading = false;
        auto reader = [&]() -> QCoro::Task<> {
            while (checked.isEmpty() && !stopReading) {
                auto reading = library->read([&](SQLite::Database &db) {
                    {
                        const std::lock_guard lock(mutex);
                        --waiting;
                    }
                    return db.execAndGet("SELECT count(*) FROM note").getInt();
                });
                {
                    const std::lock_guard lock(mutex);
                    ++waiting;
                    changed.notify_all();
                }
                co_await std::move(reading);
            }
            readerDone = true;
        };
        checking = true;
        library->checkInBackground();
        auto reads = reader();
        // Nothing the reads' coroutine uses goes before it has ended, however the test ends.
        const auto readsEnd = qScopeGuard([&] {
            stopReading = true;
            {
                const std::lock_guard lock(mutex);
                over = true;
                changed.notify_all();
            }
            test::waitUntil([&] { return readerDone; });
        });
        ASSERT_TRUE(test::waitUntil([&] { return !checked.isEmpty() && readerDone; }));
        EXPECT_EQ(checked, QList<bool>{intact});
        EXPECT_EQ(told.damaged, intact ? 0 : 1);
        EXPECT_EQ(library->status().isReady(), intact);
        EXPECT_EQ(QFile::exists(dbPath() + "-damaged"), !intact);
        const std::lock_guard lock(mutex);
        EXPECT_EQ(passes, 1);
    }
}

// Closing the Library while a table is being checked stops the check: the close interrupts the
// table's check and returns, nothing of the check runs after it, the program is told nothing, and
// the file opens as usual again.
TEST_F(LibraryTest, ClosingTheLibraryStopsItsCheck) {
    std::atomic<bool> checking{false};
    std::atomic<bool> closed{false};
    std::atomic<int> afterClose{0};
    std::atomic<bool> interruptedWhileHeld{false};
    std::mutex mutex;
    std::condition_variable changed;
    bool closing = false;
    QSemaphore reached;
    CheckedRows rows([&](qint64 row) {
        if (!checking)
            return true;
        if (closed)
            ++afterClose;
        if (row == 1) {
            reached.release();
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return closing; });
            // Held until the close has interrupted the check: let go at once, the rest of the
            // table could be checked before the close begins.
            const auto patience = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kPatienceMs);
            while (!CheckedRows::interrupted() && std::chrono::steady_clock::now() < patience)
                changed.wait_for(lock, std::chrono::milliseconds(1));
            interruptedWhileHeld = CheckedRows::interrupted();
        }
        return true;
    });
    const auto release = qScopeGuard([&] {
        const std::lock_guard lock(mutex);
        closing = true;
        changed.notify_all();
    });
    LogCapture capture;
    {
        auto library = openReady();
        addCheckedRows(*library, kCheckedRows);
        CheckSignals told(*library);
        checking = true;
        library->checkInBackground();
        ASSERT_TRUE(reached.tryAcquire(1, test::kPatienceMs));
        {
            const std::lock_guard lock(mutex);
            closing = true;
            changed.notify_all();
        }
        library.reset();
        closed = true;
        test::drainPostedEvents();
        EXPECT_TRUE(told.checked.isEmpty());
    }
    EXPECT_EQ(afterClose, 0);
    EXPECT_TRUE(interruptedWhileHeld);
    const QStringList lines = capture.messages("library");
    EXPECT_TRUE(lines.filter("Library check").isEmpty()) << lines.join('\n').toStdString();
    checking = false;
    EXPECT_TRUE(openReady()->status().isReady());
}

// A checkpoint that meets the check's read of a table (the purge after a deletion, here while the
// check is held in the middle of a table) doesn't hold the reads queued after it, fails nothing,
// and empties the log once the check's read is over.
TEST_F(LibraryTest, ACheckpointThatMeetsTheChecksReadRunsAfterIt) {
    std::atomic<bool> checking{false};
    QSemaphore reached, resume;
    CheckedRows rows([&](qint64 row) {
        if (checking && row == 1) {
            reached.release();
            resume.acquire();
        }
        return true;
    });
    const auto release = qScopeGuard([&] { resume.release(); });
    LogCapture capture;
    // Locks held by others are waited for far longer than the test: a read queued behind a
    // checkpoint that waited for the check would wait until the check goes on.
    auto library = test::run(Library::openAsync(root, std::chrono::hours(1)));
    ASSERT_TRUE(library->status().isReady());
    addCheckedRows(*library, kCheckedRows);
    const QUuid run = test::seedRun(*library, {.tool = QStringLiteral("translate"),
                                               .at = QDateTime::currentDateTimeUtc(),
                                               .output = QStringLiteral("a translation to delete")});
    CheckSignals told(*library);
    const QList<bool> &checked = told.checked;
    checking = true;
    library->checkInBackground();
    ASSERT_TRUE(reached.tryAcquire(1, test::kPatienceMs));

    bool readsDone = false;
    auto reader = [&]() -> QCoro::Task<> {
        auto deleting = library->deleteContent(run);
        co_await std::move(deleting);
        // More reads than the purge has slices: each is queued behind the slice queued before it,
        // the checkpoint among them.
        for (int i = 0; i < 20; ++i) {
            auto reading = library->read([](SQLite::Database &db) { return db.execAndGet("SELECT 1").getInt(); });
            co_await std::move(reading);
        }
        readsDone = true;
    };
    auto reads = reader();
    const auto readsEnd = qScopeGuard([&] {
        resume.release();
        test::waitUntil([&] { return readsDone; });
    });
    ASSERT_TRUE(test::waitUntil([&] { return readsDone; }));
    EXPECT_TRUE(checked.isEmpty());
    EXPECT_GT(QFileInfo(dbPath() + "-wal").size(), 0);

    resume.release();
    ASSERT_TRUE(test::waitUntil([&] { return !checked.isEmpty(); }));
    EXPECT_EQ(checked, QList<bool>{true});
    EXPECT_TRUE(test::waitUntil([&] { return QFileInfo(dbPath() + "-wal").size() == 0; }));
    const QStringList lines = capture.messages("library");
    EXPECT_TRUE(lines.filter("failed").isEmpty()) << lines.join('\n').toStdString();
}

// A check whose own connection can't open the file, or opens something else in its place, finds
// nothing about the Library: it says the check failed, and the Library stays ready and unmarked.
TEST_F(LibraryTest, ACheckThatCantOpenTheFileIsAFailureNotDamage) {
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "a file that isn't a database in its place" : "the file gone");
        QDir(root).removeRecursively();
        LogCapture capture;
        // A Library of an earlier launch, its log emptied into the file at the close.
        test::seedRun(*openReady(), {.tool = QStringLiteral("translate"), .at = QDateTime::currentDateTimeUtc()});
        auto library = openReady();
        const QString away = dbPath() + ".away";
        ASSERT_TRUE(QFile::rename(dbPath(), away));
        if (replaced)
            test::writeFile(dbPath(), QByteArray(8192, 'x'));
        const auto putBack = qScopeGuard([&] {
            QFile::remove(dbPath());
            QFile::rename(away, dbPath());
        });
        CheckSignals told(*library);
        const QList<bool> &checked = told.checked;
        library->checkInBackground();
        ASSERT_TRUE(test::waitUntil([&] { return !checked.isEmpty(); }));
        test::drainPostedEvents();
        EXPECT_EQ(checked, QList<bool>{true});
        EXPECT_EQ(told.damaged, 0);
        EXPECT_TRUE(library->status().isReady());
        EXPECT_FALSE(QFile::exists(dbPath() + "-damaged"));
        EXPECT_FALSE(QFile::exists(away + "-damaged"));
        const QStringList lines = capture.messages("library");
        EXPECT_EQ(lines.filter("Library check failed: ").size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.filter("Library damaged").isEmpty()) << lines.join('\n').toStdString();
        EXPECT_EQ(test::run(library->read(
                      [](SQLite::Database &db) { return db.execAndGet("SELECT count(*) FROM task").getInt(); })),
                  1);
    }
}
