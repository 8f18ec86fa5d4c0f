// Text typed while the Library refuses writes (a full disk, its files made immutable) is written
// once the disk takes writes again, with nothing else to set it off: no other write, no quit. The
// program as the composition root builds it, on a Library an earlier launch made; what counts is
// what the files hold then, as a kill -9 would leave them.

#include "app/applifetime.h"
#include "app/appservices.h"
#include "app/draftowners.h"
#include "app/fakeappplatform.h"
#include "app/standinoptions.h"
#include "app/storagefault.h"
#include "core/defaults.h"
#include "library/busyconnection.h"
#include "library/library.h"
#include "library/records.h"
#include "notes/notesfeature.h"
#include "notes/notesstore.h"
#include "support/testsupport.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

enum class Fault { FullDisk, UnwritableFiles };
// When the storage starts refusing: before the texts are typed, while the drafts' and the note's
// timers run, or while their writes wait for the Library.
enum class When { BeforeTheEdit, DuringTheThrottle, DuringAWrite };
// When it takes writes again: before the failed writes' first retry, or once that failed too.
enum class Back { BeforeTheFirstRetry, AfterTheFirstRetry };

struct RetryCase {
    Fault fault;
    When when;
    Back back;
};

std::string nameOf(const RetryCase &c) {
    std::string name = c.fault == Fault::FullDisk ? "FullDisk" : "UnwritableFiles";
    switch (c.when) {
    case When::BeforeTheEdit: name += "BeforeTheEdit"; break;
    case When::DuringTheThrottle: name += "DuringTheThrottle"; break;
    case When::DuringAWrite: name += "DuringAWrite"; break;
    }
    return name + (c.back == Back::BeforeTheFirstRetry ? "BackBeforeTheFirstRetry" : "BackAfterTheFirstRetry");
}

void PrintTo(const RetryCase &c, std::ostream *os) {
    *os << nameOf(c);
}

// The text typed into one page (a draft's tool, or "note").
QString typed(const QString &key) {
    return QStringLiteral("Typed into %1 while the disk refused it").arg(key);
}

// The drafts' contents by tool and the notes' texts, read from a Library's file.
struct Stored {
    QHash<QString, QString> drafts;
    QStringList notes;

    bool holds(const QString &key, const QString &text) const {
        if (key == QLatin1String("note"))
            return notes.contains(text);
        return drafts.value(key).contains(text);
    }
    static Stored read(SQLite::Database &db) {
        Stored stored;
        for (const test::DraftOwner &owner : test::kDraftOwners) {
            const QString tool = QLatin1String(owner.tool);
            if (const std::optional<LibraryDraft> row = LibraryDraft::fetch(db, tool))
                stored.drafts.insert(tool, row->content);
        }
        for (const LibraryNote &note : LibraryNote::fetchOrdered(db))
            stored.notes.append(note.text);
        return stored;
    }
};

class AppServicesWriteRetryTest : public ::testing::Test {
protected:
    test::TempHome home;
    Defaults defaults{QString()};
    QString root = home.dataHome() + QStringLiteral("/com.velmora.app");
    QString database = root + QStringLiteral("/Library.sqlite");

    std::unique_ptr<AppServices> build() {
        AppServices::Options options = test::standInOptions(root);
        auto services = std::make_unique<AppServices>(defaults, fakeAppPlatform(), options);
        test::run(services->libraryHandedOff());
        return services;
    }

    static void quit(AppServices &services) {
        EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services.lifetime()), 30s)).isEmpty());
    }

    std::unique_ptr<test::StorageFault> fault(Fault fault) const {
        if (fault == Fault::FullDisk)
            return std::make_unique<test::FullDisk>(root);
        return std::make_unique<test::UnwritableFiles>(database);
    }

    // An earlier launch made the Library and left a note in it; its id.
    QUuid earlierLaunch() {
        auto earlier = build();
        NotesStore &notes = earlier->feature<NotesFeature>()->store();
        const std::optional<QUuid> note = notes.create(QStringLiteral("A note of an earlier launch"));
        EXPECT_TRUE(note);
        EXPECT_TRUE(test::waitUntil([&] { return !notes.saveFailed() && notes.isStored(*note); }));
        quit(*earlier);
        return note.value_or(QUuid());
    }

    // What the running program's Library holds, read through it (reads set off no retry).
    static Stored inLibrary(AppServices &services) {
        return test::run(services.library()->read([](SQLite::Database &db) { return Stored::read(db); }));
    }

    // What a kill -9 now would leave: the database and its log as they are on disk, opened afresh
    // while the program still runs.
    Stored onDiskNow() const {
        QTemporaryDir copy;
        const QString at = copy.filePath(QStringLiteral("Library.sqlite"));
        EXPECT_TRUE(QFile::copy(database, at));
        if (QFile::exists(database + QStringLiteral("-wal"))) {
            EXPECT_TRUE(QFile::copy(database + QStringLiteral("-wal"), at + QStringLiteral("-wal")));
        }
        SQLite::Database db(at.toStdString(), SQLite::OPEN_READWRITE);
        return Stored::read(db);
    }
};

class AppServicesRetryOrderTest : public AppServicesWriteRetryTest, public ::testing::WithParamInterface<RetryCase> {};

} // namespace

// Home's box, Translate, Summarize, Proofread and a note typed while the storage refuses writes,
// the fault coming before the typing, while their timers run or while their writes wait for the
// Library; the storage takes writes again before the failed writes' first retry or after it. Left
// alone from then on, every text reaches the file, so a crash afterwards loses none, and no page
// goes on saying that its text isn't saved.
TEST_P(AppServicesRetryOrderTest, EveryTextTypedWhileWritesFailIsWrittenOnceTheDiskTakesThemAgain) {
    const RetryCase c = GetParam();
    const std::unique_ptr<test::StorageFault> storage = fault(c.fault);
    if (!storage->prepare())
        GTEST_SKIP() << "no file system can be mounted here";
    const QUuid note = earlierLaunch();
    auto services = build();
    ASSERT_TRUE(services->library()->status().isReady());
    NotesStore &notes = services->feature<NotesFeature>()->store();
    const test::TriedWrites tried(*services->library());
    QStringList keys{QStringLiteral("note")};
    for (const test::DraftOwner &owner : test::kDraftOwners)
        keys.append(QLatin1String(owner.tool));
    const auto typeAll = [&] {
        for (const test::DraftOwner &owner : test::kDraftOwners)
            owner.type(*services, typed(QLatin1String(owner.tool)));
        notes.update(note, typed(QStringLiteral("note")));
    };

    const auto start = [&] {
        if (!storage->start())
            GTEST_FAIL() << "the fault can't be made here (the immutable flag needs root)";
    };
    switch (c.when) {
    case When::BeforeTheEdit:
        start();
        typeAll();
        break;
    case When::DuringTheThrottle:
        typeAll();
        // The pages hand their state to their drafts on the event loop's next turn.
        ASSERT_TRUE(test::waitUntil([&] {
            return std::all_of(std::begin(test::kDraftOwners), std::end(test::kDraftOwners),
                               [&](const test::DraftOwner &owner) { return owner.drafts(*services)->timerRunning(); });
        }));
        start();
        break;
    case When::DuringAWrite: {
        test::BusyConnection busy(*services->library());
        typeAll();
        notes.leaveSelectedNote();
        ASSERT_TRUE(test::waitUntil([&] {
            return std::all_of(std::begin(test::kDraftOwners), std::end(test::kDraftOwners),
                               [&](const test::DraftOwner &owner) { return owner.drafts(*services)->isWriting(); });
        }));
        start();
        break;
    }
    }
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(test::waitUntil([&] {
        return notes.saveFailed() &&
               std::all_of(std::begin(test::kDraftOwners), std::end(test::kDraftOwners),
                           [&](const test::DraftOwner &owner) { return owner.unsaved(*services); });
    })) << tried.all().join(u'\n').toStdString();
    if (c.back == Back::AfterTheFirstRetry) {
        ASSERT_TRUE(test::waitUntil([&] {
            return std::all_of(keys.cbegin(), keys.cend(),
                               [&](const QString &key) { return tried.count(key, typed(key)) >= 2; });
        })) << tried.all().join(u'\n').toStdString();
    }

    // Nothing else is written from here on: nothing typed, no quit.
    storage->end();
    ASSERT_TRUE(test::waitUntil([&] {
        const Stored stored = inLibrary(*services);
        return std::all_of(keys.cbegin(), keys.cend(),
                           [&](const QString &key) { return stored.holds(key, typed(key)); });
    })) << tried.all().join(u'\n').toStdString();
    const Stored onDisk = onDiskNow();
    for (const QString &key : std::as_const(keys))
        EXPECT_TRUE(onDisk.holds(key, typed(key))) << key.toStdString();
    EXPECT_TRUE(test::waitUntil([&] {
        return !notes.saveFailed() &&
               std::none_of(std::begin(test::kDraftOwners), std::end(test::kDraftOwners),
                            [&](const test::DraftOwner &owner) { return owner.unsaved(*services); });
    }));
}

INSTANTIATE_TEST_SUITE_P(
    Orders, AppServicesRetryOrderTest, ::testing::ValuesIn([] {
        std::vector<RetryCase> cases;
        for (const Fault fault : {Fault::FullDisk, Fault::UnwritableFiles})
            for (const When when : {When::BeforeTheEdit, When::DuringTheThrottle, When::DuringAWrite})
                for (const Back back : {Back::BeforeTheFirstRetry, Back::AfterTheFirstRetry})
                    cases.push_back({fault, when, back});
        return cases;
    }()),
    [](const ::testing::TestParamInfo<RetryCase> &info) { return nameOf(info.param); });

// On a full disk a long Translate text's write fails; room is made; its retry waits for the
// Library behind other work while a short text replaces it. Only the newest text is written: the
// long one, which a newer one replaced, is not tried again (on a disk with little room it would
// take the room the newer one needs), and the file holds the newer one.
TEST_F(AppServicesWriteRetryTest, AnOlderDraftReplacedWhileItsRetryWaitedIsNeverWritten) {
    test::FullDisk disk(root);
    if (!disk.prepare())
        GTEST_SKIP() << "no file system can be mounted here";
    earlierLaunch();
    auto services = build();
    const test::TriedWrites tried(*services->library());
    TranslateSession &translate = services->feature<TranslateFeature>()->session();
    const DraftStoreBase *drafts = translate.drafts();
    const QString older = QStringLiteral("An older, long text. ").repeated(30'000);
    const QString newer = QStringLiteral("The newer, short text.");

    ASSERT_TRUE(disk.start());
    translate.setText(older);
    ASSERT_TRUE(test::waitUntil([&] { return drafts->saveFailed(); }));
    std::optional<test::BusyConnection> busy;
    busy.emplace(*services->library());
    disk.end();
    // The retry comes and waits behind the busy connection.
    ASSERT_TRUE(test::waitUntil([&] { return drafts->isWriting(); }));
    const qsizetype olderTries = tried.count(QStringLiteral("translate"), older);
    translate.setText(newer);
    // The page hands its state to the draft on the event loop's next turn.
    ASSERT_TRUE(test::waitUntil([&] { return drafts->timerRunning(); }));
    busy.reset();

    ASSERT_TRUE(test::waitUntil([&] { return !drafts->hasUnwritten() && !drafts->isWriting(); }));
    EXPECT_FALSE(drafts->saveFailed());
    EXPECT_EQ(tried.count(QStringLiteral("translate"), older), olderTries);
    EXPECT_GE(tried.count(QStringLiteral("translate"), newer), 1);
    EXPECT_TRUE(onDiskNow().holds(QStringLiteral("translate"), newer));
}
