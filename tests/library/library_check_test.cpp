// The check of the whole file while reads keep coming: a table's check gives way to a read that
// comes while it runs, the table is checked again later, and the check still ends with the same
// findings.

#include "libraryfixture.h"

#include <QScopeGuard>
#include <QSemaphore>

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

using namespace velmora;
using velmora::test::LibraryTest;

namespace {

// A table in the Library whose check calls the test for each of its rows, on the connection's
// thread: a CHECK constraint calls a function of the test's, which says whether the row passes.
using RowCheck = std::function<bool(qint64 row)>;

void addCheckedRows(Library &library, int rows, RowCheck check) {
    auto *callback = new RowCheck(std::move(check));
    test::run(library.read([callback](SQLite::Database &db) {
        const int added = sqlite3_create_function_v2(
            db.getHandle(), "checkedRow", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, callback,
            [](sqlite3_context *context, int, sqlite3_value **arguments) {
                const auto &check = *static_cast<RowCheck *>(sqlite3_user_data(context));
                sqlite3_result_int(context, check(sqlite3_value_int64(arguments[0])) ? 1 : 0);
            },
            nullptr, nullptr, [](void *callback) { delete static_cast<RowCheck *>(callback); });
        ASSERT_EQ(added, SQLITE_OK);
    }));
    test::run(library.write([rows](SQLite::Database &db) {
        db.exec("CREATE TABLE checkedRows (n INTEGER CHECK (checkedRow(n)))");
        SQLite::Statement insert(db, "INSERT INTO checkedRows VALUES (?)");
        for (int n = 1; n <= rows; ++n) {
            insert.bind(1, n);
            insert.exec();
            insert.reset();
        }
    }));
}

constexpr int kCheckedRows = 3000;

} // namespace

// A read asked for while a table is being checked is served before that table's check has gone
// through its rows; the table is checked again afterwards, whole, and the check ends.
TEST_F(LibraryTest, TheCheckGivesWayToAReadThatComesWhileATableIsChecked) {
    auto library = openReady();
    std::atomic<bool> checking{false};
    std::mutex mutex;
    QList<qint64> seen; // the rows the check has gone through, in turn
    QSemaphore reached, resume;
    addCheckedRows(*library, kCheckedRows, [&](qint64 row) {
        if (!checking)
            return true;
        qsizetype count = 0;
        {
            const std::lock_guard lock(mutex);
            seen.append(row);
            count = seen.size();
        }
        // The check holds at its first row until the test has asked for its read.
        if (count == 1) {
            reached.release();
            resume.acquire();
        }
        return true;
    });
    // However the test ends, the check goes on, so that closing the Library doesn't wait for ever.
    const auto release = qScopeGuard([&] { resume.release(kCheckedRows); });

    QList<bool> checked;
    QObject receiver;
    QObject::connect(&library->events(), &LibraryEvents::checked, &receiver,
                     [&](bool intact) { checked.append(intact); });
    checking = true;
    library->checkInBackground();
    ASSERT_TRUE(test::waitUntil([&] { return reached.tryAcquire(); }));

    std::optional<qsizetype> seenAtRead;
    auto reader = [&]() -> QCoro::Task<> {
        auto reading = library->read([&](SQLite::Database &) {
            const std::lock_guard lock(mutex);
            return seen.size();
        });
        seenAtRead = co_await std::move(reading);
    };
    auto read = reader();
    // Nothing the read's coroutine uses goes before it has ended, however the test ends.
    const auto readEnds = qScopeGuard([&] {
        resume.release(kCheckedRows);
        test::waitUntil([&] { return seenAtRead.has_value(); });
    });
    resume.release();
    ASSERT_TRUE(test::waitUntil([&] { return seenAtRead.has_value(); }));
    EXPECT_LT(*seenAtRead, kCheckedRows);

    ASSERT_TRUE(test::waitUntil([&] { return !checked.isEmpty(); }));
    EXPECT_EQ(checked, QList<bool>{true});
    const std::lock_guard lock(mutex);
    // Its last check went through every row.
    const qsizetype last = seen.lastIndexOf(1);
    ASSERT_GT(last, 0);
    EXPECT_EQ(seen.size() - last, kCheckedRows);
    EXPECT_EQ(seen.last(), kCheckedRows);
}

// Reads that never stop coming, one always waiting while a table is checked: the table gives way
// to them, is checked again, and the check still ends, with what it finds: nothing in an intact
// table, and a row the table's constraint refuses, at its very end, as damage.
TEST_F(LibraryTest, TheCheckEndsWhileReadsKeepComing) {
    for (const bool intact : {true, false}) {
        SCOPED_TRACE(intact ? "intact" : "the last row refused");
        QDir(root).removeRecursively();
        auto library = openReady();
        std::atomic<bool> checking{false};
        std::mutex mutex;
        std::condition_variable changed;
        int waiting = 0; // reads asked for and not yet run
        bool over = false;
        int passes = 0;
        addCheckedRows(*library, kCheckedRows, [&](qint64 row) {
            if (!checking)
                return true;
            std::unique_lock lock(mutex);
            if (row == 1)
                ++passes;
            // A read waits whenever the table is checked.
            changed.wait(lock, [&] { return waiting > 0 || over; });
            return intact || row < kCheckedRows;
        });
        const auto release = qScopeGuard([&] {
            const std::lock_guard lock(mutex);
            over = true;
            changed.notify_all();
        });

        QList<bool> checked;
        int damagedSignals = 0;
        QObject receiver;
        QObject::connect(&library->events(), &LibraryEvents::checked, &receiver,
                         [&](bool passed) { checked.append(passed); });
        QObject::connect(&library->events(), &LibraryEvents::damaged, &receiver, [&] { ++damagedSignals; });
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
        EXPECT_EQ(damagedSignals, intact ? 0 : 1);
        EXPECT_EQ(library->status().isReady(), intact);
        EXPECT_EQ(QFile::exists(dbPath() + "-damaged"), !intact);
        const std::lock_guard lock(mutex);
        // The table gave way at least once.
        EXPECT_GE(passes, 2);
    }
}
