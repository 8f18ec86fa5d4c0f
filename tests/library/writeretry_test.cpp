#include "libraryfixture.h"

#include "library/fakesleep.h"
#include "library/writeretry.h"

#include <QSignalSpy>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::FakeSleep;
using velmora::test::LibraryTest;

namespace {

class WriteRetryTest : public LibraryTest {
protected:
    std::shared_ptr<FakeSleep> sleeper = std::make_shared<FakeSleep>();
};

} // namespace

// Armed after a failure, the retry comes once, a fixed few seconds later; arming it again while it
// waits starts no second wait.
TEST_F(WriteRetryTest, ComesOnceAFixedIntervalAfterItIsArmed) {
    WriteRetry retry(nullptr, FakeSleep::function(sleeper));
    QSignalSpy due(&retry, &WriteRetry::due);
    retry.arm();
    retry.arm();
    EXPECT_TRUE(retry.isArmed());
    ASSERT_EQ(sleeper->seconds(), QList<qint64>{3});
    test::spin(20ms);
    EXPECT_EQ(due.count(), 0);
    ASSERT_TRUE(sleeper->endWait(1));
    ASSERT_TRUE(test::waitUntil([&] { return due.count() == 1; }));
    EXPECT_FALSE(retry.isArmed());
    test::spin(20ms);
    EXPECT_EQ(due.count(), 1);
}

// The storage takes writes again: the Library's next successful write, whoever made it, brings the
// retry at once instead of at the end of its wait. A failed write brings nothing, and a retry that
// was disarmed comes neither way.
TEST_F(WriteRetryTest, TheLibrarysNextSuccessfulWriteBringsItAtOnce) {
    std::shared_ptr<Library> library = openReady();
    WriteRetry retry(library, FakeSleep::function(sleeper));
    QSignalSpy due(&retry, &WriteRetry::due);
    retry.arm();
    EXPECT_THROW(test::run(library->write([](SQLite::Database &db) { db.exec("INSERT INTO nowhere VALUES (1)"); })),
                 DatabaseError);
    test::spin(20ms);
    EXPECT_EQ(due.count(), 0);
    test::run(library->write([](SQLite::Database &db) { db.exec("CREATE TABLE written (x)"); }));
    ASSERT_TRUE(test::waitUntil([&] { return due.count() == 1; }));
    EXPECT_FALSE(retry.isArmed());

    retry.arm();
    retry.disarm();
    test::run(library->write([](SQLite::Database &db) { db.exec("INSERT INTO written VALUES (1)"); }));
    ASSERT_TRUE(sleeper->endWait(2));
    test::spin(20ms);
    EXPECT_EQ(due.count(), 1);
}
