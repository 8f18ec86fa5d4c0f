#include "notes/notesaver.h"

#include "core/error.h"
#include "core/log.h"
#include "notes/fakesleep.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::FakeSleep;

namespace {

// A Library stand-in: records each write as "save <text>" or "delete <id>" and fails the
// writes the test says.
struct FakeWrites {
    QStringList calls;
    std::function<bool(const LibraryNote *note)> fails = [](const LibraryNote *) { return false; };

    static QCoro::Task<> save(std::shared_ptr<FakeWrites> self, LibraryNote note) {
        self->calls.append("save " + note.text);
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
                [self](QUuid id) { return remove(self, id); }};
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

TEST_F(NoteSaverTest, AWriteThatFailsTwiceIsRetriedAfterTwoAndSixSeconds) {
    int failures = 2;
    library->fails = [&](const LibraryNote *) { return failures-- > 0; };
    saver.schedule(note(a, "a1"));
    saver.saveNow();
    ASSERT_TRUE(sleeper->endWait(1));
    ASSERT_TRUE(sleeper->endWait(2));
    ASSERT_TRUE(test::waitUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results, QList<bool>({false, true}));
    EXPECT_EQ(sleeper->seconds(), QList<qint64>({2, 6}));
    EXPECT_EQ(library->calls, QStringList({"save a1", "save a1", "save a1"}));
    EXPECT_TRUE(saveFailures().isEmpty());
    EXPECT_FALSE(saver.hasUnwritten());
}

TEST_F(NoteSaverTest, AWriteThatAlwaysFailsIsTriedSixTimesThenGivenUpWithOneLogLine) {
    library->fails = [](const LibraryNote *) { return true; };
    saver.schedule(note(a, "a1"));
    saver.saveNow();
    for (size_t i = 1; i <= 5; ++i)
        ASSERT_TRUE(sleeper->endWait(i));
    ASSERT_TRUE(test::waitUntil([&] { return !saveFailures().isEmpty(); }));
    EXPECT_EQ(sleeper->seconds(), QList<qint64>({2, 6, 18, 54, 162}));
    EXPECT_EQ(library->calls.size(), 6);
    EXPECT_EQ(saveFailures(), QStringList({"Save failed: Velmora.Test 13"}));
    EXPECT_EQ(results, QList<bool>({false}));
    EXPECT_TRUE(saver.hasUnwritten());
}

// Writes queued during a retry wait run only after the retried write: they end its wait, and it
// is tried again first.
TEST_F(NoteSaverTest, LaterWritesWaitBehindARetry) {
    int failures = 1;
    library->fails = [&](const LibraryNote *n) { return n && n->id == a && failures-- > 0; };
    const QUuid c = QUuid::createUuid();
    saver.schedule(note(a, "a1"));
    saver.saveNow();
    ASSERT_TRUE(test::waitUntil([&] { return sleeper->waits.size() == 1; }));
    test::spin(20ms);
    EXPECT_EQ(library->calls, QStringList({"save a1"}));
    saver.schedule(note(b, "b1"));
    saver.saveNow();
    saver.remove(c);
    test::run(saver.flush());
    EXPECT_EQ(library->calls, QStringList({"save a1", "save a1", "save b1", deletion(c)}));
    EXPECT_EQ(sleeper->waits.size(), 1u);
}

TEST_F(NoteSaverTest, FlushDuringALongRetryWaitTriesEachQueuedWriteOnceMore) {
    library->fails = [](const LibraryNote *) { return true; };
    saver.schedule(note(a, "a1"));
    saver.schedule(note(b, "b1"));
    saver.saveNow();
    for (size_t i = 1; i <= 3; ++i)
        ASSERT_TRUE(sleeper->endWait(i));
    ASSERT_TRUE(test::waitUntil([&] { return sleeper->waits.size() == 4; }));
    EXPECT_EQ(sleeper->waits.back()->duration, 54s);

    test::run(saver.flush());
    EXPECT_EQ(library->calls, QStringList({"save a1", "save a1", "save a1", "save a1", "save a1", "save b1"}));
    EXPECT_EQ(sleeper->waits.size(), 4u) << "no new wait at quit";
    EXPECT_EQ(saveFailures().size(), 2);
    EXPECT_EQ(results, QList<bool>({false, false}));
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

TEST_F(NoteSaverTest, AGivenUpNoteKeepsTheWarningAndIsWrittenWhenTheLibraryRecovers) {
    bool broken = true;
    library->fails = [&](const LibraryNote *n) { return broken && n && n->id == a; };
    saver.schedule(note(a, "a1"));
    saver.saveNow();
    for (size_t i = 1; i <= 5; ++i)
        ASSERT_TRUE(sleeper->endWait(i));
    ASSERT_TRUE(test::waitUntil([&] { return !saveFailures().isEmpty(); }));

    // Another note's write works: the warning stays, and the given-up note is tried again.
    saver.schedule(note(b, "b1"));
    saver.saveNow();
    ASSERT_TRUE(test::waitUntil([&] { return sleeper->waits.size() == 6; }));
    EXPECT_EQ(library->calls.mid(6), QStringList({"save b1", "save a1"}));
    EXPECT_EQ(results, QList<bool>({false, false, false}));

    broken = false;
    ASSERT_TRUE(sleeper->endWait(6));
    ASSERT_TRUE(test::waitUntil([&] { return results.size() == 4; }));
    EXPECT_EQ(results.last(), true);
    EXPECT_FALSE(saver.hasUnwritten());
}

// The disk recovers: whatever comes first, the given-up note's newest text is the last one
// written, and the saver stops saying that writing fails.
TEST_F(NoteSaverTest, AGivenUpWriteNeverLandsAfterANewerWriteOfTheSameNote) {
    struct Case {
        const char *name;
        bool otherNoteFirst;
        QStringList written;
    };
    const std::vector<Case> cases{
        {"the newer edit is the first write to succeed", false, {"save a2"}},
        {"another note's write succeeds first", true, {"save b1", "save a1", "save a2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto writes = std::make_shared<FakeWrites>();
        auto sleeps = std::make_shared<FakeSleep>();
        NoteSaver saver(FakeWrites::writes(writes), 10s, FakeSleep::function(sleeps));
        QList<bool> outcomes;
        saver.onResult = [&](bool ok) { outcomes.append(ok); };
        bool broken = true;
        writes->fails = [&](const LibraryNote *n) { return broken && n; };
        saver.schedule(note(a, "a1"));
        saver.saveNow();
        for (size_t i = 1; i <= 5; ++i)
            ASSERT_TRUE(sleeps->endWait(i));
        ASSERT_TRUE(test::waitUntil([&] { return writes->calls.size() == 6; }));

        broken = false;
        if (c.otherNoteFirst) {
            saver.schedule(note(b, "b1"));
            saver.saveNow();
            ASSERT_TRUE(test::waitUntil([&] { return writes->calls.size() == 8; }));
        }
        saver.schedule(note(a, "a2"));
        saver.saveNow();
        ASSERT_TRUE(test::waitUntil([&] { return !saver.hasUnwritten(); }));
        test::run(saver.flush());
        EXPECT_EQ(writes->calls.mid(6), c.written);
        EXPECT_EQ(outcomes.last(), true);
        EXPECT_FALSE(saver.hasUnwritten());
    }
}

// The disk is back while a note's write waits for its next attempt: a newer write of the same
// note, or its deletion, ends that wait and is tried at once instead of the older text.
TEST_F(NoteSaverTest, ANewerWriteOfTheNoteEndsTheOlderOnesRetryWaitAndTakesItsPlace) {
    bool broken = true;
    library->fails = [&](const LibraryNote *) { return broken; };
    saver.schedule(note(a, "a1"));
    saver.saveNow();
    ASSERT_TRUE(test::waitUntil([&] { return sleeper->waits.size() == 1; }));
    broken = false;
    saver.schedule(note(a, "a2"));
    saver.saveNow();
    ASSERT_TRUE(test::waitUntil([&] { return !saver.hasUnwritten(); })) << library->calls.join(", ").toStdString();
    EXPECT_EQ(library->calls, QStringList({"save a1", "save a2"}));
    EXPECT_EQ(results, QList<bool>({false, true}));

    broken = true;
    saver.schedule(note(b, "b1"));
    saver.saveNow();
    ASSERT_TRUE(test::waitUntil([&] { return sleeper->waits.size() == 2; }));
    broken = false;
    saver.remove(b);
    ASSERT_TRUE(test::waitUntil([&] { return !saver.hasUnwritten(); })) << library->calls.join(", ").toStdString();
    EXPECT_EQ(library->calls.mid(2), QStringList({"save b1", deletion(b)}));
    EXPECT_EQ(results.last(), true);
    EXPECT_TRUE(saveFailures().isEmpty());
}

// A write queued while another note's write waits for its retry ends that wait: the waiting
// write is tried again at once and the queue follows the disk as it is now, so a note saved
// once the disk is back is written without waiting out minutes of retries.
TEST_F(NoteSaverTest, AWriteQueuedBehindARetryWaitHasTheWaitingWriteTriedAtOnce) {
    const QUuid c = QUuid::createUuid();
    bool broken = true;
    library->fails = [&](const LibraryNote *) { return broken; };
    saver.schedule(note(a, "a1"));
    saver.saveNow();
    ASSERT_TRUE(test::waitUntil([&] { return sleeper->waits.size() == 1; }));

    // Still refused: tried once more, then the next wait; the new write stays behind it.
    saver.schedule(note(b, "b1"));
    saver.saveNow();
    ASSERT_TRUE(test::waitUntil([&] { return sleeper->waits.size() == 2; }));
    EXPECT_EQ(library->calls, QStringList({"save a1", "save a1"}));

    broken = false;
    saver.schedule(note(c, "c1"));
    saver.saveNow();
    ASSERT_TRUE(test::waitUntil([&] { return !saver.hasUnwritten(); })) << library->calls.join(", ").toStdString();
    EXPECT_EQ(library->calls, QStringList({"save a1", "save a1", "save a1", "save b1", "save c1"}));
    EXPECT_EQ(sleeper->seconds(), QList<qint64>({2, 6}));
    EXPECT_EQ(results.last(), true);
    EXPECT_TRUE(saveFailures().isEmpty());
}

TEST_F(NoteSaverTest, QuitTriesAGivenUpNoteOnceMore) {
    bool broken = true;
    library->fails = [&](const LibraryNote *) { return broken; };
    saver.schedule(note(a, "a1"));
    saver.saveNow();
    for (size_t i = 1; i <= 5; ++i)
        ASSERT_TRUE(sleeper->endWait(i));
    ASSERT_TRUE(test::waitUntil([&] { return !saveFailures().isEmpty(); }));
    broken = false;
    test::run(saver.flush());
    EXPECT_EQ(library->calls.size(), 7);
    EXPECT_EQ(results.last(), true);
    EXPECT_FALSE(saver.hasUnwritten());
}

TEST_F(NoteSaverTest, ADeletedNoteIsNotBroughtBackByItsGivenUpWrite) {
    bool broken = true;
    library->fails = [&](const LibraryNote *n) { return broken && n; };
    saver.schedule(note(a, "a1"));
    saver.saveNow();
    for (size_t i = 1; i <= 5; ++i)
        ASSERT_TRUE(sleeper->endWait(i));
    ASSERT_TRUE(test::waitUntil([&] { return !saveFailures().isEmpty(); }));
    broken = false;
    saver.remove(a);
    test::run(saver.flush());
    EXPECT_EQ(library->calls.mid(6), QStringList({deletion(a)}));
    EXPECT_EQ(results.last(), true);
}

} // namespace
