#include "libraryfixture.h"

#include "core/log.h"
#include "library/busyconnection.h"
#include "library/draftstore.h"
#include "library/fakesleep.h"

#include <QTimer>

#include <algorithm>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::LibraryTest;

namespace {

struct PageDraft {
    QString text;
    int count = 0;

    QJsonObject toJson() const { return {{"text", text}, {"count", count}}; }
    static PageDraft fromJson(const QJsonObject &json) {
        if (!json.value("text").isString())
            throw LibraryDecodingError("text missing");
        return {json.value("text").toString(), json.value("count").toInt()};
    }
    bool operator==(const PageDraft &) const = default;
};

using Store = DraftStore<PageDraft>;

class DraftStoreTest : public LibraryTest {
protected:
    std::shared_ptr<Library> library = openReady();

    void SetUp() override {
        // Every save of a draft row, in order, on the Library's own connection.
        test::run(library->write([](SQLite::Database &db) {
            db.exec("CREATE TEMP TABLE saves (content TEXT)");
            db.exec("CREATE TEMP TRIGGER saved_insert AFTER INSERT ON draft BEGIN "
                    "INSERT INTO saves VALUES (new.content); END");
            db.exec("CREATE TEMP TRIGGER saved_update AFTER UPDATE ON draft BEGIN "
                    "INSERT INTO saves VALUES (new.content); END");
        }));
    }

    QStringList saves() {
        return test::run(library->read([](SQLite::Database &db) {
            QStringList out;
            SQLite::Statement s(db, "SELECT content FROM temp.saves ORDER BY rowid");
            while (s.executeStep())
                out.append(QString::fromStdString(s.getColumn(0).getString()));
            return out;
        }));
    }
    std::optional<LibraryDraft> row(const QString &tool = "translate") {
        return test::run(library->read([tool](SQLite::Database &db) { return LibraryDraft::fetch(db, tool); }));
    }
    void putRow(const LibraryDraft &draft) {
        test::run(library->write([draft](SQLite::Database &db) { draft.save(db); }));
    }
    void failWrites(bool fail) {
        test::run(library->write([fail](SQLite::Database &db) {
            db.exec(fail ? "CREATE TEMP TRIGGER refuse BEFORE INSERT ON draft BEGIN SELECT RAISE(ABORT, 'full'); END"
                         : "DROP TRIGGER temp.refuse");
        }));
    }
};

} // namespace

TEST_F(DraftStoreTest, SavedDraftLoadsBackInANewStore) {
    {
        Store store(library, "translate");
        EXPECT_EQ(test::run(store.load()), std::nullopt);
        store.schedule({"hello", 1});
        test::run(store.flush());
    }
    const auto saved = row();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->version, 1);
    EXPECT_EQ(Store::decode(saved->content), (PageDraft{"hello", 1}));
    Store again(library, "translate");
    EXPECT_EQ(test::run(again.load()), (PageDraft{"hello", 1}));
    Store other(library, "summarize");
    EXPECT_EQ(test::run(other.load()), std::nullopt);
}

TEST_F(DraftStoreTest, ChangesAreThrottledNotDelayed) {
    Store store(library, "translate");
    store.schedule({"a", 1});
    test::spin(300ms);
    store.schedule({"b", 2});
    store.schedule({"c", 3});
    EXPECT_TRUE(saves().isEmpty());
    // The timer started by the first change writes the newest value; later changes start a new one.
    ASSERT_TRUE(test::waitUntil([&] { return saves().size() == 1; }, 3s));
    EXPECT_FALSE(store.timerRunning());
    store.schedule({"d", 4});
    EXPECT_TRUE(store.timerRunning());
    ASSERT_TRUE(test::waitUntil([&] { return saves().size() == 2; }, 3s));
    const QStringList written = saves();
    EXPECT_EQ(Store::decode(written[0]), (PageDraft{"c", 3}));
    EXPECT_EQ(Store::decode(written[1]), (PageDraft{"d", 4}));
}

TEST_F(DraftStoreTest, ChangesThatGoOnNeverPostponeTheWrite) {
    // A change every 100 ms, with no end: a delay that each change restarted would never write.
    Store store(library, "translate");
    int changes = 0;
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] { store.schedule({"typing", ++changes}); });
    store.schedule({"typing", ++changes});
    typing.start(100ms);
    ASSERT_TRUE(test::waitUntil([&] { return !saves().isEmpty(); }, 10s));
    const int changesBeforeWrite = changes;
    typing.stop();
    EXPECT_GT(changesBeforeWrite, 1);
    // The write holds the newest value when the timer fired, not the first.
    EXPECT_GT(Store::decode(saves().first()).count, 1);
}

TEST_F(DraftStoreTest, FlushWritesAtOnceAndTheCancelledTimerWritesNothing) {
    Store store(library, "translate");
    test::run(store.flush()); // nothing waiting, nothing queued
    store.schedule({"now", 1});
    test::run(store.flush());
    EXPECT_EQ(saves().size(), 1);
    test::spin(1300ms);
    EXPECT_EQ(saves().size(), 1);
}

TEST_F(DraftStoreTest, ClearDropsTheWaitingValueAndDeletesTheRow) {
    putRow({"translate", 1, R"({"text":"old","count":0})", libraryNow()});
    Store store(library, "translate");
    store.schedule({"never written", 1});
    store.clear();
    test::run(store.flush());
    test::spin(1200ms);
    EXPECT_FALSE(row());
    EXPECT_EQ(saves().size(), 1); // only the row put there by the test
    EXPECT_FALSE(store.saveFailed());
    store.clear(); // no row: still no failure
    test::run(store.flush());
    EXPECT_FALSE(store.saveFailed());
}

TEST_F(DraftStoreTest, UnusableRowsLoadAsNone) {
    struct Case {
        LibraryDraft row;
        bool logged;
    };
    const std::vector<Case> cases{
        {{"translate", 2, R"({"text":"newer","count":1})", libraryNow()}, false},
        {{"translate", 1, "not json", libraryNow()}, true},
        {{"translate", 1, R"({"count":1})", libraryNow()}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row.content.toStdString());
        putRow(c.row);
        LogCapture capture;
        Store store(library, "translate");
        EXPECT_EQ(test::run(store.load()), std::nullopt);
        EXPECT_EQ(capture.messages("library"),
                  c.logged ? QStringList{"Draft load failed (translate): Velmora.LibraryDecodingError 0"}
                           : QStringList{});
        EXPECT_EQ(row()->content, c.row.content) << "the row stays";
    }
    Store store(library, "translate");
    store.schedule({"fresh", 1});
    test::run(store.flush());
    EXPECT_EQ(row()->version, 1);
    EXPECT_EQ(test::run(store.load()), (PageDraft{"fresh", 1}));
}

TEST_F(DraftStoreTest, AStoreDroppedWhileItLoadsEndsTheLoadWithoutIt) {
    // A page closed while its draft is read: the unusable row is judged without the store.
    putRow({"translate", 1, "not json", libraryNow()});
    auto store = std::make_unique<Store>(library, "translate");
    auto loading = store->load();
    store.reset();
    EXPECT_EQ(test::run(std::move(loading)), std::nullopt);
    EXPECT_EQ(row()->content, "not json");
}

TEST_F(DraftStoreTest, FailedWriteIsLoggedAndTheNextSuccessClearsTheFlag) {
    Store store(library, "quickNote");
    QList<bool> observed;
    QObject::connect(&store, &DraftStoreBase::saveFailedChanged, [&](bool v) { observed.append(v); });
    failWrites(true);
    LogCapture capture;
    store.schedule({"lost", 1});
    test::run(store.flush());
    EXPECT_TRUE(store.saveFailed());
    EXPECT_EQ(capture.messages("library"), QStringList{"Draft save failed (quickNote): Velmora.DatabaseError 1811"});
    failWrites(false);
    store.schedule({"kept", 2});
    test::run(store.flush());
    EXPECT_EQ(observed, (QList<bool>{true, false}));
    EXPECT_EQ(test::run(store.load()), (PageDraft{"kept", 2}));
}

namespace {

// Writes of the draft table fail, or work again, without a write of the test's own: the Library
// hears of no successful write.
void refuseWrites(Library &library, bool refuse) {
    test::run(library.read(
        [refuse](SQLite::Database &db) { db.exec(refuse ? "PRAGMA query_only = ON" : "PRAGMA query_only = OFF"); }));
}

// The texts of this page's drafts written so far, in order (another page's have a count of -1).
QStringList pageTexts(const QStringList &saves) {
    QStringList texts;
    for (const QString &content : saves) {
        const PageDraft draft = Store::decode(content);
        if (draft.count >= 0)
            texts.append(draft.text);
    }
    return texts;
}

} // namespace

// A page left alone after its draft's write (or deletion) failed still reaches the Library: the
// failed operation is queued again once any write to the Library succeeds, with no change of the
// page to start it.
TEST_F(DraftStoreTest, AFailedOperationIsQueuedAgainAfterTheLibrarysNextWrite) {
    struct Case {
        const char *name;
        bool deletion;
    };
    for (const Case c : {Case{"write", false}, Case{"deletion", true}}) {
        SCOPED_TRACE(c.name);
        if (c.deletion)
            putRow({"translate", 1, R"({"text":"old","count":0})", libraryNow()});
        Store store(library, "translate");
        refuseWrites(*library, true);
        if (c.deletion)
            store.clear();
        else
            store.schedule({"typed while writes failed", 1});
        test::run(store.flush());
        ASSERT_TRUE(store.saveFailed());
        refuseWrites(*library, false);
        // Another page's draft is written.
        putRow({"summarize", 1, R"({"text":"other","count":-1})", libraryNow()});
        ASSERT_TRUE(test::waitUntil([&] { return !store.saveFailed(); }));
        if (c.deletion)
            EXPECT_FALSE(row());
        else
            EXPECT_EQ(Store::decode(row()->content), (PageDraft{"typed while writes failed", 1}));
        test::run(library->write([](SQLite::Database &db) { db.exec("DELETE FROM draft"); }));
    }
}

// At quit the failed write is tried once more, with nothing waiting to be written; it stays
// failed (and kept for a later try) while writes still fail.
TEST_F(DraftStoreTest, FlushTriesTheFailedWriteAgain) {
    Store store(library, "quickNote");
    refuseWrites(*library, true);
    store.schedule({"typed while writes failed", 1});
    test::run(store.flush());
    ASSERT_TRUE(store.saveFailed());
    test::run(store.flush());
    EXPECT_TRUE(store.saveFailed());
    refuseWrites(*library, false);
    test::run(store.flush());
    EXPECT_FALSE(store.saveFailed());
    EXPECT_EQ(test::run(store.load()), (PageDraft{"typed while writes failed", 1}));
}

// A newer value takes the failed write's place, whether it failed too or still waits for its
// timer: the older text is never written after the failure.
TEST_F(DraftStoreTest, ANewerValueTakesTheFailedWritesPlace) {
    for (const bool newerFails : {true, false}) {
        SCOPED_TRACE(newerFails ? "the newer write failed too" : "the newer value waits");
        test::run(library->write([](SQLite::Database &db) { db.exec("DELETE FROM temp.saves"); }));
        Store store(library, "translate");
        refuseWrites(*library, true);
        store.schedule({"older", 1});
        test::run(store.flush());
        store.schedule({"newer", 2});
        if (newerFails)
            test::run(store.flush());
        ASSERT_TRUE(store.saveFailed());
        refuseWrites(*library, false);
        putRow({"summarize", 1, R"({"text":"other","count":-1})", libraryNow()});
        if (newerFails)
            ASSERT_TRUE(test::waitUntil([&] { return !store.saveFailed(); }));
        else
            ASSERT_TRUE(test::waitUntil([&] { return !store.timerRunning() && !store.saveFailed(); }, 3s));
        test::run(store.flush());
        EXPECT_EQ(pageTexts(saves()), QStringList{"newer"});
        EXPECT_EQ(test::run(store.load()), (PageDraft{"newer", 2}));
    }
}

// Writes and deletions run one after another in call order, each bringing the row to the newest
// state there is when it runs: no state is written after a newer one, and the row ends with the
// newest.
TEST_F(DraftStoreTest, OperationsRunInCallOrder) {
    Store store(library, "proofread");
    store.schedule({"written first", 1});
    test::run(store.flush());
    store.schedule({"then", 2});
    store.flush(); // queued, not awaited
    store.clear();
    store.schedule({"after the deletion", 3});
    test::run(store.flush());
    EXPECT_EQ(test::run(store.load()), (PageDraft{"after the deletion", 3}));
    QList<int> counts;
    for (const QString &content : saves())
        counts.append(Store::decode(content).count);
    ASSERT_GE(counts.size(), 2);
    EXPECT_EQ(counts.first(), 1);
    EXPECT_EQ(counts.last(), 3);
    EXPECT_TRUE(std::is_sorted(counts.cbegin(), counts.cend())) << counts.size();
}

// A write that had to wait for the Library takes the page's newest state when it runs: an older
// state a newer one replaced meanwhile is never written (on a nearly full disk it would take the
// room the newer one needs). The same when the write waiting is the retry of a failed one.
TEST_F(DraftStoreTest, AWriteThatWaitedWritesTheNewestStateOnly) {
    for (const bool retry : {false, true}) {
        SCOPED_TRACE(retry ? "the retry of a failed write" : "a first write");
        test::run(library->write([](SQLite::Database &db) { db.exec("DELETE FROM temp.saves"); }));
        auto sleeper = std::make_shared<test::FakeSleep>();
        Store store(library, "translate", test::FakeSleep::function(sleeper));
        if (retry) {
            refuseWrites(*library, true);
            store.schedule({"older", 1});
            test::run(store.flush());
            ASSERT_TRUE(store.saveFailed());
            refuseWrites(*library, false);
        } else {
            store.schedule({"older", 1});
        }
        std::optional<test::BusyConnection> busy;
        busy.emplace(*library);
        if (retry)
            ASSERT_TRUE(sleeper->endWait(1));
        else
            store.flush(); // queued, not awaited
        ASSERT_TRUE(test::waitUntil([&] { return store.isWriting(); }));
        store.schedule({"newer", 2});
        busy.reset();
        ASSERT_TRUE(test::waitUntil([&] { return !store.hasUnwritten() && !store.isWriting(); }));
        EXPECT_EQ(pageTexts(saves()), QStringList{"newer"});
        EXPECT_FALSE(store.saveFailed());
        EXPECT_EQ(test::run(store.load()), (PageDraft{"newer", 2}));
    }
}

// Left alone after its write failed, a page still reaches the Library: the write is tried again a
// few seconds after each failure, with no other write and no change of the page to start it, as
// long as writes fail; the failure is logged once.
TEST_F(DraftStoreTest, AFailedWriteIsTriedAgainEveryIntervalUntilItIsWritten) {
    auto sleeper = std::make_shared<test::FakeSleep>();
    Store store(library, "summarize", test::FakeSleep::function(sleeper));
    LogCapture capture;
    refuseWrites(*library, true);
    store.schedule({"typed while writes failed", 1});
    test::run(store.flush());
    ASSERT_TRUE(store.saveFailed());
    for (size_t i = 1; i <= 5; ++i) {
        ASSERT_TRUE(sleeper->endWait(i));
        ASSERT_TRUE(test::waitUntil([&] { return sleeper->waits.size() == i + 1; })) << "try " << i;
        EXPECT_TRUE(store.saveFailed());
    }
    EXPECT_EQ(sleeper->seconds(), QList<qint64>(6, 3));
    EXPECT_EQ(capture.messages("library").size(), 1) << capture.messages("library").join(", ").toStdString();
    refuseWrites(*library, false);
    ASSERT_TRUE(sleeper->endWait(6));
    ASSERT_TRUE(test::waitUntil([&] { return !store.saveFailed(); }));
    EXPECT_FALSE(store.hasUnwritten());
    EXPECT_EQ(Store::decode(row("summarize")->content), (PageDraft{"typed while writes failed", 1}));
    test::spin(20ms);
    EXPECT_EQ(sleeper->waits.size(), 6u);
}

TEST_F(LibraryTest, DraftLoadFromAnUnavailableLibraryLogsAndGivesNone) {
    test::writeFile(dbPath(), QByteArray(8192, 'x'));
    auto library = Library::open(root);
    LogCapture capture;
    Store store(library, "summarize");
    EXPECT_EQ(test::run(store.load()), std::nullopt);
    EXPECT_EQ(capture.messages("library"),
              QStringList{"Draft load failed (summarize): Velmora.Library.UnavailableReason 1"});
}
