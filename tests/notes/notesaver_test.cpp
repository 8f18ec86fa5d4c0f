#include "notes/notesaver.h"

#include "core/error.h"
#include "core/log.h"
#include "library/fakesleep.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <optional>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::FakeSleep;

namespace {

// A Library stand-in: records each write as "save <text>" or "delete <id>" and fails the
// writes the test says.
struct FakeWrites {
    QStringList calls;
    std::function<bool(const LibraryNote *note)> fails = [](const LibraryNote *) { return false; };
    // While set, a save waits for it once it has begun (a slow disk).
    std::optional<Promise<void>> slow;

    static QCoro::Task<> save(std::shared_ptr<FakeWrites> self, LibraryNote note) {
        self->calls.append("save " + note.text);
        if (self->slow) {
            auto waiting = self->slow->waiter();
            co_await waiting;
        }
        if (self->fails(&note))
            throw Error(QStringLiteral("Velmora.Test"), 13);
        co_return;
    }
    static QCoro::Task<> remove(std::shared_ptr<FakeWrites> self, QUuid id) {
        self->calls.append("delete " + id.toString(QUuid::WithoutBraces).left(4));
        if (self->fails(nullptr))
            throw Error(QStringLiteral("Velmora.Test"), 14);
        co_return;
    }
    static NoteSaver::Writes writes(const std::shared_ptr<FakeWrites> &self) {
        return {[self](LibraryNote note) { return save(self, std::move(note)); },
                [self](QUuid id) { return remove(self, id); }, nullptr};
    }
};

LibraryNote note(const QUuid &id, const QString &text) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return {id, text, now, now};
}

class NoteSaverTest : public ::testing::Test {
protected:
    explicit NoteSaverTest(std::chrono::milliseconds interval = 10s)
        : saver(FakeWrites::writes(library), interval, FakeSleep::function(sleeper)) {
        saver.onResult = [this](bool ok) { results.append(ok); };
    }
    std::shared_ptr<FakeWrites> library = std::make_shared<FakeWrites>();
    std::shared_ptr<FakeSleep> sleeper = std::make_shared<FakeSleep>();
    NoteSaver saver;
    QList<bool> results;
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    LogCapture log;

    QStringList saveFailures() const {
        QStringList out;
        for (const QString &m : log.messages("notes"))
            if (m.startsWith("Save failed"))
                out.append(m);
        return out;
    }
    QString deletion(const QUuid &id) const { return "delete " + id.toString(QUuid::WithoutBraces).left(4); }
};

class NoteSaverTimerTest : public NoteSaverTest {
protected:
    NoteSaverTimerTest() : NoteSaverTest(150ms) {}
};

TEST_F(NoteSaverTimerTest, ABurstOfEditsIsOneWriteOfTheLastText) {
    for (int i = 1; i <= 10; ++i)
        saver.schedule(note(a, QString::number(i)));
    EXPECT_TRUE(saver.timerRunning());
    ASSERT_TRUE(test::waitUntil([&] { return !library->calls.isEmpty(); }));
    test::run(saver.flush());
    EXPECT_EQ(library->calls, QStringList({"save 10"}));
    EXPECT_EQ(results, QList<bool>({true}));
}

TEST_F(NoteSaverTimerTest, TypingWithoutPauseIsWrittenOncePerInterval) {
    // Edits every 30 ms would hold a sliding delay of 150 ms off for good; the throttle writes
    // while they keep coming.
    int edits = 0;
    while (library->calls.isEmpty() && edits < 200) {
        saver.schedule(note(a, QString::number(++edits)));
        test::spin(30ms);
    }
    ASSERT_FALSE(library->calls.isEmpty()) << "no write while typing went on";
    EXPECT_EQ(library->calls, QStringList({"save " + QString::number(edits)}));
}

TEST_F(NoteSaverTest, AnotherNotesEditQueuesThePendingOneAtOnce) {
    saver.schedule(note(a, "a1"));
    saver.schedule(note(a, "a2"));
    saver.schedule(note(b, "b1"));
    ASSERT_TRUE(test::waitUntil([&] { return library->calls.size() == 1; }));
    EXPECT_EQ(library->calls, QStringList({"save a2"}));
    ASSERT_TRUE(saver.pending());
    EXPECT_EQ(saver.pending()->text, "b1");
    EXPECT_TRUE(saver.timerRunning());
}

TEST_F(NoteSaverTest, DeletionDropsThePendingEditAndRunsAfterEarlierWrites) {
    saver.schedule(note(b, "b1"));
    saver.saveNow();
    saver.schedule(note(a, "a1"));
    saver.remove(a);
    EXPECT_FALSE(saver.pending());
    test::run(saver.flush());
    EXPECT_EQ(library->calls, QStringList({"save b1", deletion(a)}));

    // A pending edit of another note goes first.
    library->calls.clear();
    saver.schedule(note(b, "b2"));
    saver.remove(a);
    test::run(saver.flush());
    EXPECT_EQ(library->calls, QStringList({"save b2", deletion(a)}));
}

// A write the disk refuses is tried again a fixed interval after each failure, as long as it takes:
// the saver never gives it up while the program runs. It says that writing fails once, at the
// first failure, logs it once, and says that it works again once the write goes through.
TEST_F(NoteSaverTest, AFailedWriteIsTriedAgainEveryIntervalUntilItIsWritten) {
    constexpr int kFailures = 12;
    int failures = kFailures;
    library->fails = [&](const LibraryNote *) { return failures-- > 0; };
    saver.schedule(note(a, "a1"));
    saver.saveNow();
    for (size_t i = 1; i <= size_t(kFailures); ++i)
        ASSERT_TRUE(sleeper->endWait(i));
    ASSERT_TRUE(test::waitUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results, QList<bool>({false, true}));
    EXPECT_EQ(sleeper->seconds(), QList<qint64>(kFailures, 3));
    EXPECT_EQ(library->calls, QStringList(kFailures + 1, "save a1"));
    EXPECT_EQ(saveFailures(), QStringList({"Save failed: Velmora.Test 13"}));
    EXPECT_FALSE(saver.hasUnwritten());
    // Nothing waits any more.
    test::spin(20ms);
    EXPECT_EQ(sleeper->waits.size(), size_t(kFailures));
}

// A failed write waits for its next try outside the queue: a write asked for meanwhile is tried at
// once (a note saved from Home learns at once whether the disk took it), and its success brings the
// failed one's try at once too, without waiting out the interval.
TEST_F(NoteSaverTest, AFailedWriteHoldsUpNoWriteBehindIt) {
    bool broken = true;
    library->fails = [&](const LibraryNote *n) { return broken && n && n->id == a; };
    QList<std::pair<QUuid, bool>> noteResults;
    saver.onNoteResult = [&](const QUuid &id, const std::exception_ptr &error) { noteResults.append({id, !error}); };
    saver.schedule(note(a, "a1"));
    saver.saveNow();
    ASSERT_TRUE(test::waitUntil([&] { return sleeper->waits.size() == 1; }));

    saver.schedule(note(b, "b1"));
    saver.saveNow();
    ASSERT_TRUE(test::waitUntil([&] { return noteResults.size() == 3; })) << library->calls.join(", ").toStdString();
    EXPECT_EQ(library->calls, QStringList({"save a1", "save b1", "save a1"}));
    EXPECT_EQ(noteResults, (QList<std::pair<QUuid, bool>>{{a, false}, {b, true}, {a, false}}));
    EXPECT_TRUE(saver.hasUnwritten());
    EXPECT_EQ(saver.failing(), QList<QUuid>{a});

    broken = false;
    ASSERT_TRUE(sleeper->endWait(2));
    ASSERT_TRUE(test::waitUntil([&] { return !saver.hasUnwritten(); }));
    EXPECT_EQ(library->calls, QStringList({"save a1", "save b1", "save a1", "save a1"}));
    EXPECT_EQ(results, QList<bool>({false, false, true}));
}

// Only a note's newest text is written: a failed write whose note was written anew, or deleted,
// since is never tried again, whichever comes first, the newer write's success or the retry.
TEST_F(NoteSaverTest, AFailedWriteNeverLandsAfterANewerWriteOfTheSameNote) {
    struct Case {
        const char *name;
        bool deleted;
        // The newer write fails too and the retry brings it.
        bool newerFails;
    };
    for (const Case c : {Case{"edited on, written at once", false, false}, Case{"edited on, retried", false, true},
                         Case{"deleted at once", true, false}, Case{"deleted, retried", true, true}}) {
        SCOPED_TRACE(c.name);
        auto writes = std::make_shared<FakeWrites>();
        auto sleeps = std::make_shared<FakeSleep>();
        NoteSaver saver(FakeWrites::writes(writes), 10s, FakeSleep::function(sleeps));
        int failures = c.newerFails ? 2 : 1;
        writes->fails = [&](const LibraryNote *) { return failures-- > 0; };
        saver.schedule(note(a, "a1"));
        saver.saveNow();
        ASSERT_TRUE(test::waitUntil([&] { return sleeps->waits.size() == 1; }));
        if (c.deleted) {
            saver.remove(a);
        } else {
            saver.schedule(note(a, "a2"));
            saver.saveNow();
        }
        const QString later = c.deleted ? deletion(a) : QStringLiteral("save a2");
        ASSERT_TRUE(test::waitUntil([&] { return writes->calls.size() == 2; }));
        if (c.newerFails) {
            ASSERT_TRUE(sleeps->endWait(sleeps->waits.size()));
        }
        ASSERT_TRUE(test::waitUntil([&] { return !saver.hasUnwritten(); }));
        // A wait still running ends: nothing is left for it.
        for (const auto &wait : sleeps->waits)
            wait->done.resolve();
        test::run(saver.flush());
        EXPECT_EQ(writes->calls.first(), "save a1");
        EXPECT_EQ(writes->calls.mid(1), QStringList(c.newerFails ? 2 : 1, later));
    }
}

// A write that waited its turn behind a slow one is skipped when a newer write of its note (or the
// note's deletion) was queued meanwhile: only the newest text is written.
TEST_F(NoteSaverTest, AQueuedWriteANewerOneReplacedIsSkippedWhenItsTurnComes) {
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted meanwhile" : "edited meanwhile");
        auto writes = std::make_shared<FakeWrites>();
        NoteSaver saver(FakeWrites::writes(writes), 10s, FakeSleep::function(sleeper));
        writes->slow.emplace();
        saver.schedule(note(b, "b1"));
        saver.saveNow();
        ASSERT_TRUE(test::waitUntil([&] { return writes->calls.size() == 1; }));
        saver.schedule(note(a, "a1"));
        saver.saveNow();
        if (deleted) {
            saver.remove(a);
        } else {
            saver.schedule(note(a, "a2"));
            saver.saveNow();
        }
        writes->slow->resolve();
        writes->slow.reset();
        test::run(saver.flush());
        EXPECT_EQ(writes->calls, QStringList({"save b1", deleted ? deletion(a) : QStringLiteral("save a2")}));
        EXPECT_FALSE(saver.hasUnwritten());
    }
}

TEST_F(NoteSaverTest, FlushTriesEveryFailedWriteOnceMoreAtOnce) {
    bool broken = true;
    library->fails = [&](const LibraryNote *) { return broken; };
    saver.schedule(note(a, "a1"));
    saver.schedule(note(b, "b1"));
    saver.saveNow();
    ASSERT_TRUE(test::waitUntil([&] { return library->calls.size() == 2 && !sleeper->waits.empty(); }));

    // Still refused: each is tried once and waits for its next try again.
    test::run(saver.flush());
    QStringList again = library->calls.mid(2);
    again.sort();
    EXPECT_EQ(again, QStringList({"save a1", "save b1"}));
    EXPECT_TRUE(saver.hasUnwritten());
    broken = false;
    test::run(saver.flush());
    EXPECT_EQ(library->calls.size(), 6);
    EXPECT_FALSE(saver.hasUnwritten());
    EXPECT_EQ(results.last(), true);
}

TEST_F(NoteSaverTest, FlushWithNothingQueuedReturnsAndLaterWritesGetTheirRetries) {
    test::run(saver.flush());
    EXPECT_TRUE(library->calls.isEmpty());
    int failures = 1;
    library->fails = [&](const LibraryNote *) { return failures-- > 0; };
    saver.schedule(note(a, "a1"));
    saver.saveNow();
    ASSERT_TRUE(sleeper->endWait(1));
    ASSERT_TRUE(test::waitUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(library->calls, QStringList({"save a1", "save a1"}));
}

// A note its owner takes back after its first write failed (Home's Save Note) was never on disk:
// nothing of it is written later, and no deletion is needed.
TEST_F(NoteSaverTest, ADroppedNoteIsNeverWritten) {
    bool broken = true;
    library->fails = [&](const LibraryNote *) { return broken; };
    saver.onNoteResult = [&](const QUuid &id, const std::exception_ptr &error) {
        if (error)
            saver.drop(id);
    };
    saver.schedule(note(a, "a1"));
    saver.saveNow();
    ASSERT_TRUE(test::waitUntil([&] { return !library->calls.isEmpty() && !saver.hasUnwritten(); }));
    // Its try comes and finds nothing to write.
    ASSERT_TRUE(sleeper->endWait(1));
    broken = false;
    saver.schedule(note(b, "b1"));
    test::run(saver.flush());
    EXPECT_EQ(library->calls, QStringList({"save a1", "save b1"}));
}

} // namespace
