#include "libraryfixture.h"

#include "library/fakesleep.h"
#include "library/historywritequeue.h"
#include "library/texttaskhistory.h"

#include <QHash>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::LibraryTest;

namespace {

using Events = std::shared_ptr<QStringList>;

// An operation that records when it starts and ends, and ends only when its gate opens.
QCoro::Task<bool> gated(Events events, QString name, Promise<void> gate, bool fail, bool value) {
    events->append("start " + name);
    co_await gate;
    events->append("end " + name);
    if (fail)
        throw std::runtime_error("write failed");
    co_return value;
}

Promise<void> opened() {
    Promise<void> p;
    p.resolve();
    return p;
}

// A queue whose output updates are recorded, answering `updateResult`.
struct QueueFixture {
    Events events = std::make_shared<QStringList>();
    int changed = 0;
    bool updateResult = true;
    bool failUpdates = false;
    // The retry's waits end only when the test says.
    std::shared_ptr<test::FakeSleep> sleeper = std::make_shared<test::FakeSleep>();
    std::unique_ptr<HistoryWriteQueue> queue;

    explicit QueueFixture(std::chrono::milliseconds delay = 150ms) {
        queue = std::make_unique<HistoryWriteQueue>(
            [this](QUuid id, QString text) {
                return gated(events, "update " + id.toString(QUuid::WithoutBraces).left(4) + " " + text, opened(),
                             failUpdates, updateResult);
            },
            delay, nullptr, test::FakeSleep::function(sleeper));
        QObject::connect(queue.get(), &HistoryWriteQueue::changed,
                         [this] { events->append("changed " + QString::number(++changed)); });
    }
};

const QUuid kRunA = QUuid::fromString(QStringLiteral("aaaaaaaa-0000-0000-0000-000000000000"));
const QUuid kRunB = QUuid::fromString(QStringLiteral("bbbbbbbb-0000-0000-0000-000000000000"));

} // namespace

TEST(HistoryWriteQueue, WritesRunOneAtATimeAndFailuresDoNotStopThem) {
    QueueFixture f;
    QList<bool> observed;
    QObject::connect(f.queue.get(), &HistoryWriteQueue::saveFailedChanged, [&](bool v) { observed.append(v); });
    Promise<void> first, second;
    auto a = f.queue->enqueue([&] { return gated(f.events, "a", first, true, true); });
    auto b = f.queue->record([&] {
        return [](Events e, Promise<void> g) -> QCoro::Task<QUuid> {
            co_await gated(e, "b", g, false, true);
            co_return kRunB;
        }(f.events, second);
    });
    EXPECT_EQ(*f.events, QStringList{"start a"});
    second.resolve();
    test::spin(20ms);
    EXPECT_EQ(*f.events, QStringList{"start a"}) << "b must wait for a";
    first.resolve();

    EXPECT_EQ(test::run([](SharedTask<std::optional<bool>> t) -> QCoro::Task<std::optional<bool>> {
                  co_return co_await t;
              }(a)),
              std::nullopt);
    EXPECT_EQ(test::run([](SharedTask<std::optional<QUuid>> t) -> QCoro::Task<std::optional<QUuid>> {
                  co_return co_await t;
              }(b)),
              kRunB);
    EXPECT_EQ(*f.events, (QStringList{"start a", "end a", "start b", "end b", "changed 1"}));
    EXPECT_EQ(observed, (QList<bool>{true, false}));
    EXPECT_FALSE(f.queue->saveFailed());
}

TEST(HistoryWriteQueue, EditsOfOneRunAreWrittenOnceAfterTheLastEdit) {
    QueueFixture f(1000ms);
    f.queue->scheduleEdit(kRunA, "first");
    test::spin(600ms);
    f.queue->scheduleEdit(kRunA, "second");
    test::spin(600ms); // past the first edit's delay, well inside the second's
    EXPECT_TRUE(f.events->isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return f.changed == 1; }));
    test::spin(200ms);
    EXPECT_EQ(*f.events, (QStringList{"start update aaaa second", "end update aaaa second", "changed 1"}));
}

TEST(HistoryWriteQueue, EditOfAnotherRunSendsThePendingEditAtOnce) {
    QueueFixture f(10s);
    f.queue->scheduleEdit(kRunA, "a text");
    f.queue->scheduleEdit(kRunB, "b text");
    ASSERT_FALSE(f.events->isEmpty());
    EXPECT_EQ(f.events->first(), "start update aaaa a text");
    EXPECT_FALSE(f.events->join('|').contains("bbbb")) << "b waits for its own delay";
    test::run(f.queue->flushAndWait());
    EXPECT_EQ(*f.events, (QStringList{"start update aaaa a text", "end update aaaa a text", "changed 1",
                                      "start update bbbb b text", "end update bbbb b text", "changed 2"}));
}

TEST(HistoryWriteQueue, FlushWithNothingPendingWritesNothing) {
    QueueFixture f;
    f.queue->flush();
    test::run(f.queue->flushAndWait()); // a queue that never wrote returns at once
    test::spin(200ms);
    EXPECT_TRUE(f.events->isEmpty());
    EXPECT_EQ(f.changed, 0);
}

TEST(HistoryWriteQueue, UpdateOfAGoneRunReportsItMissingAfterTheWrite) {
    QueueFixture f;
    f.updateResult = false;
    QObject::connect(f.queue.get(), &HistoryWriteQueue::missing,
                     [&](QUuid id) { f.events->append(id == kRunA ? "missing A" : "missing ?"); });
    f.queue->scheduleEdit(kRunA, "x");
    ASSERT_TRUE(test::waitUntil([&] { return f.events->contains("missing A"); }));
    EXPECT_EQ(*f.events, (QStringList{"start update aaaa x", "end update aaaa x", "changed 1", "missing A"}));
    EXPECT_FALSE(f.queue->saveFailed());
}

TEST(HistoryWriteQueue, RunRecordedAfterAnEditIsWrittenAfterIt) {
    QueueFixture f(10s);
    f.queue->scheduleEdit(kRunA, "edit");
    f.queue->flush();
    f.queue->enqueue([&] { return gated(f.events, "record", opened(), false, true); });
    test::run(f.queue->flushAndWait());
    EXPECT_EQ(*f.events, (QStringList{"start update aaaa edit", "end update aaaa edit", "changed 1", "start record",
                                      "end record", "changed 2"}));
}

TEST(HistoryWriteQueue, ReleasedQueueWritesNoWaitingEdit) {
    QueueFixture f(50ms);
    f.queue->scheduleEdit(kRunA, "never");
    f.queue.reset();
    test::spin(150ms);
    EXPECT_TRUE(f.events->isEmpty());
}

TEST(HistoryWriteQueue, AnEditWhoseWriteFailedIsWrittenAgainBeforeTheNextWrite) {
    QueueFixture f(10s);
    LogCapture log;
    f.failUpdates = true;
    f.queue->scheduleEdit(kRunA, "kept");
    test::run(f.queue->flushAndWait());
    EXPECT_TRUE(f.queue->saveFailed());
    // Failing again is not logged again.
    f.queue->enqueue([&] { return gated(f.events, "other run", opened(), false, true); });
    test::run(f.queue->flushAndWait());
    EXPECT_TRUE(f.queue->saveFailed()) << "the edit is still not stored";
    EXPECT_EQ(log.messages("library").size(), 1);
    EXPECT_TRUE(log.messages("library").value(0).startsWith("History edit failed: "));

    f.failUpdates = false;
    f.events->clear();
    f.queue->enqueue([&] { return gated(f.events, "next", opened(), false, true); });
    test::run(f.queue->flushAndWait());
    EXPECT_EQ(*f.events, (QStringList{"start update aaaa kept", "end update aaaa kept", "changed 2", "start next",
                                      "end next", "changed 3"}));
    EXPECT_FALSE(f.queue->saveFailed());
    f.events->clear();
    test::run(f.queue->flushAndWait());
    EXPECT_TRUE(f.events->isEmpty()) << "a stored edit is not written twice";
}

TEST(HistoryWriteQueue, TheQuitWritesTheNewestTextOfAFailedEdit) {
    const struct {
        const char *name;
        // Edits of run A in order; the first one's write fails.
        QStringList edits;
        QString stored;
    } cases[] = {
        {"the failed text itself", {"failed"}, "failed"},
        {"a newer edit replaces it", {"failed", "newer"}, "newer"},
    };
    for (const auto &c : cases) {
        QueueFixture f(10s);
        f.failUpdates = true;
        f.queue->scheduleEdit(kRunA, c.edits.first());
        test::run(f.queue->flushAndWait());
        f.failUpdates = false;
        f.events->clear();
        for (const QString &edit : c.edits.mid(1))
            f.queue->scheduleEdit(kRunA, edit);
        test::run(f.queue->flushAndWait()); // as the quit does
        EXPECT_EQ(f.events->filter("end update"), QStringList{"end update aaaa " + c.stored}) << c.name;
        EXPECT_FALSE(f.queue->saveFailed()) << c.name;
    }
}

// A write that failed is tried again after the retry's wait with nothing else to set it off (no
// other write, no flush), and again after each further failure, never given up: an edit of a
// shown result, a finished run recorded, a run written again. The handle says the first try
// failed; the owner hears of the try that stored it.
TEST(HistoryWriteQueue, AFailedWriteIsTriedAgainAfterEachWaitUntilItIsStored) {
    enum class Kind { Edit, Record, Enqueue };
    for (const Kind kind : {Kind::Edit, Kind::Record, Kind::Enqueue}) {
        SCOPED_TRACE(int(kind));
        QueueFixture f(10s);
        f.failUpdates = true;
        std::optional<QUuid> recordedLater;
        std::optional<bool> enqueuedLater;
        // The write as the owner asks for it; it fails while the fixture's updates do.
        const auto write = [&f](QString name) {
            return gated(f.events, "update aaaa " + name, opened(), f.failUpdates, true);
        };
        std::optional<SharedTask<std::optional<QUuid>>> recording;
        std::optional<SharedTask<std::optional<bool>>> enqueued;
        switch (kind) {
        case Kind::Edit: f.queue->scheduleEdit(kRunA, "kept"); break;
        case Kind::Record:
            recording = f.queue->record(
                [&f, write]() -> QCoro::Task<QUuid> {
                    return [](QCoro::Task<bool> w) -> QCoro::Task<QUuid> {
                        co_await std::move(w);
                        co_return kRunA;
                    }(write("kept"));
                },
                [&](QUuid id) { recordedLater = id; });
            break;
        case Kind::Enqueue:
            enqueued = f.queue->enqueue([write] { return write("kept"); }, [&](bool value) { enqueuedLater = value; });
            break;
        }
        // The edit goes now, not after its delay; a flush would also try a kept write again at once.
        if (kind == Kind::Edit)
            f.queue->flush();
        ASSERT_TRUE(test::waitUntil([&] { return f.queue->saveFailed(); }));
        EXPECT_TRUE(f.queue->hasKept());
        if (recording) {
            EXPECT_EQ(test::run([](SharedTask<std::optional<QUuid>> t) -> QCoro::Task<std::optional<QUuid>> {
                          co_return co_await t;
                      }(*recording)),
                      std::nullopt);
        }
        if (enqueued) {
            EXPECT_EQ(test::run([](SharedTask<std::optional<bool>> t) -> QCoro::Task<std::optional<bool>> {
                          co_return co_await t;
                      }(*enqueued)),
                      std::nullopt);
        }
        const auto tries = [&] { return f.events->filter("start update aaaa kept").size(); };
        EXPECT_EQ(tries(), 1);

        // The first retry fails too: another wait follows, as long as it fails.
        ASSERT_TRUE(f.sleeper->endWait(1));
        ASSERT_TRUE(test::waitUntil([&] { return tries() == 2 && f.sleeper->waits.size() == 2; }));
        EXPECT_EQ(f.sleeper->seconds(), (QList<qint64>{3, 3}));
        EXPECT_TRUE(f.queue->saveFailed());

        f.failUpdates = false;
        ASSERT_TRUE(f.sleeper->endWait(2));
        ASSERT_TRUE(test::waitUntil([&] { return !f.queue->saveFailed(); }));
        EXPECT_EQ(tries(), 3);
        EXPECT_FALSE(f.queue->hasKept());
        EXPECT_EQ(f.changed, 1);
        EXPECT_EQ(recordedLater, kind == Kind::Record ? std::optional(kRunA) : std::nullopt);
        EXPECT_EQ(enqueuedLater, kind == Kind::Enqueue ? std::optional(true) : std::nullopt);
        // Stored: no wait is armed, and nothing is written again.
        test::run(f.queue->flushAndWait());
        EXPECT_EQ(f.sleeper->waits.size(), 2u);
        EXPECT_EQ(tries(), 3);
    }
}

// A write the owner doesn't ask to keep (none to hear of a later try) is not tried again.
TEST(HistoryWriteQueue, AWriteWithoutAnOwnerToHearOfItIsNotKept) {
    QueueFixture f(10s);
    f.queue->enqueue([&] { return gated(f.events, "a", opened(), true, true); });
    test::run(f.queue->flushAndWait());
    EXPECT_TRUE(f.queue->saveFailed());
    EXPECT_FALSE(f.queue->hasKept());
    EXPECT_TRUE(f.sleeper->waits.empty());
}

TEST_F(LibraryTest, QueueWritesEditsThroughTheLibrary) {
    auto library = openReady();
    TextTaskHistory history(library, "translate");
    int changed = 0;
    std::optional<QUuid> missing;
    HistoryWriteQueue queue([history](QUuid id, QString text) { return history.updateOutput(id, text); }, 50ms);
    QObject::connect(&queue, &HistoryWriteQueue::changed, [&] { ++changed; });
    QObject::connect(&queue, &HistoryWriteQueue::missing, [&](QUuid id) { missing = id; });
    TextTaskHistory::Run run;
    run.input = "in";
    run.output = "out";
    auto recorded = queue.record([history, run] { return history.record(run, std::nullopt); });
    const std::optional<QUuid> id =
        test::run([](SharedTask<std::optional<QUuid>> t) -> QCoro::Task<std::optional<QUuid>> {
            co_return co_await t;
        }(recorded));
    ASSERT_TRUE(id);
    queue.scheduleEdit(*id, "edited by hand");
    ASSERT_TRUE(test::waitUntil([&] { return changed == 2; }));
    EXPECT_EQ(query("SELECT text FROM artifact WHERE role = 'output'"), QStringList{"edited by hand"});

    test::run(library->deleteContent(*id));
    queue.scheduleEdit(*id, "too late");
    test::run(queue.flushAndWait());
    ASSERT_TRUE(test::waitUntil([&] { return missing.has_value(); }));
    EXPECT_EQ(*missing, *id);
}

namespace {

// A queue over a History of one run's output: every stored text in order, and what the run's
// output is as History holds it. A write fails while `failing` held when its try began; a text
// with a gate waits for it first.
struct OrderFixture {
    QStringList written;
    std::optional<QString> output;
    bool failing = false;
    QHash<QString, Promise<void>> gates;
    std::shared_ptr<test::FakeSleep> sleeper = std::make_shared<test::FakeSleep>();
    std::unique_ptr<HistoryWriteQueue> queue;

    // setsOutput: the text becomes the run's output (an edit, a complete re-run); otherwise it is
    // kept as an attempt only (a stopped re-run).
    static QCoro::Task<bool> store(OrderFixture *f, QString text, bool setsOutput) {
        const bool fail = f->failing;
        Promise<void> gate = f->gates.value(text, opened());
        co_await gate;
        if (fail)
            throw std::runtime_error("disk full");
        f->written.append(text);
        if (setsOutput)
            f->output = text;
        co_return true;
    }

    OrderFixture() {
        queue = std::make_unique<HistoryWriteQueue>(
            [this](QUuid, QString text) { return store(this, std::move(text), true); }, 10s, nullptr,
            test::FakeSleep::function(sleeper));
    }
};

// One thing the user or the program does.
struct Step {
    enum class Kind { Fail, Heal, Gate, Open, Edit, Rerun, StoppedRerun, Flush } kind;
    QString text;
};

struct OrderCase {
    const char *name;
    QList<Step> steps;
    // Every text stored once the storage takes writes again, in order; the run's output at the end.
    QStringList written;
    QString output;
};

} // namespace

// The newest state of a run is what History holds at the end, in the order the user made it: an
// edit kept during a fault then the run written again (a re-run into it), an edit that fails while
// a newer one already waits and a flush comes between, a re-run that fails while an edit of its
// text waits behind it, an edit then a stopped re-run that keeps the run's text. A write overtaken
// by a newer one of its run is never written after it.
TEST(HistoryWriteQueue, TheNewestStateOfARunLandsLast) {
    using K = Step::Kind;
    const OrderCase cases[] = {
        {"an edit kept, then the run written again",
         {{K::Fail, {}}, {K::Edit, "edited"}, {K::Rerun, "bullets"}},
         {"bullets"},
         "bullets"},
        {"an edit fails while a newer one waits",
         {{K::Gate, "a"},
          {K::Fail, {}},
          {K::Edit, "a"},
          {K::Heal, {}},
          {K::Gate, "b"},
          {K::Edit, "b"},
          {K::Open, "a"},
          {K::Flush, {}},
          {K::Open, "b"}},
         {"b"},
         "b"},
        {"a re-run fails while an edit of its text waits",
         {{K::Gate, "rerun"},
          {K::Fail, {}},
          {K::Rerun, "rerun"},
          {K::Heal, {}},
          {K::Edit, "rerun edited"},
          {K::Open, "rerun"}},
         {"rerun", "rerun edited"},
         "rerun edited"},
        {"an edit, then a stopped re-run",
         {{K::Fail, {}}, {K::Edit, "edited"}, {K::StoppedRerun, "stopped"}},
         {"edited", "stopped"},
         "edited"},
    };
    for (const OrderCase &c : cases) {
        SCOPED_TRACE(c.name);
        OrderFixture f;
        const auto settle = [&] { test::spin(20ms); };
        for (const Step &step : c.steps) {
            switch (step.kind) {
            case K::Fail: f.failing = true; break;
            case K::Heal: f.failing = false; break;
            case K::Gate: f.gates.insert(step.text, Promise<void>()); break;
            case K::Open: f.gates[step.text].resolve(); break;
            case K::Edit:
                f.queue->scheduleEdit(kRunA, step.text);
                f.queue->flush();
                break;
            case K::Rerun:
            case K::StoppedRerun: {
                const bool complete = step.kind == K::Rerun;
                f.queue->enqueue([&f, text = step.text, complete] { return OrderFixture::store(&f, text, complete); },
                                 [](bool) {}, complete ? std::optional(kRunA) : std::nullopt);
                break;
            }
            case K::Flush: f.queue->flush(); break;
            }
            settle();
        }
        // The storage takes writes again; the kept writes go at the next retry.
        f.failing = false;
        for (int i = 0; i < 5 && f.queue->hasKept(); ++i)
            test::run(f.queue->flushAndWait());
        EXPECT_FALSE(f.queue->hasKept());
        EXPECT_FALSE(f.queue->saveFailed());
        EXPECT_EQ(f.written, c.written);
        EXPECT_EQ(f.output, c.output);
    }
}
