// Text typed while the Library refuses writes (a full disk, its files made immutable) is written
// once the disk takes writes again, with nothing else to set it off: no other write, no quit. The
// program as the composition root builds it, on a Library an earlier launch made; what counts is
// what the files hold then, as a kill -9 would leave them.

#include "app/applifetime.h"
#include "app/apppages.h"
#include "app/appservices.h"
#include "app/draftowners.h"
#include "app/fakeappplatform.h"
#include "app/standinmodels.h"
#include "app/standinoptions.h"
#include "app/storagefault.h"
#include "core/defaults.h"
#include "dictation/dictationcoordinator.h"
#include "dictation/dictationfeature.h"
#include "library/busyconnection.h"
#include "library/library.h"
#include "library/records.h"
#include "library/storedruns.h"
#include "models/localmodels.h"
#include "notes/notesfeature.h"
#include "notes/notesstore.h"
#include "speech/fakecapturesource.h"
#include "speech/recordersetup.h"
#include "speech/speechpreferences.h"
#include "speech/speechrecorder.h"
#include "support/ownruntimefolder.h"
#include "support/testsupport.h"
#include "tools/proofread/proofreadfeature.h"
#include "tools/proofread/proofreadpanes.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/texttool/texttoolfeature.h"
#include "tools/voicecompose/voicecomposefeature.h"
#include "tools/voicecompose/voicecomposesession.h"
#include "tools/voicecompose/voicecomposeview.h"
#include "ui/workspacepane.h"
#include "workspace/savefailure.h"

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

namespace {

// Whose text History must come to hold while the Library refuses writes: an edit of a result
// History holds (Voice Compose's, a translation's, a summary's, a proofread text's), or a run that
// ends while writes fail and is then edited (a Voice Compose run, a translation).
enum class Owner { VoiceComposeEdit, TranslateEdit, SummarizeEdit, ProofreadEdit, VoiceComposeRun, TranslateRun };
// When the storage starts refusing: before a Voice Compose recording starts (its samples are never
// staged in the Library's folder), before the run ends, before the edit, or while the edit waits
// for its delay.
enum class Starts { BeforeTheRecording, BeforeTheRunEnds, BeforeTheEdit, DuringTheEditDelay };

struct HistoryCase {
    Fault fault;
    Owner owner;
    Starts starts;
    // When it takes writes again: before the failed write's first retry, or once that failed too
    // and the quit question, asked meanwhile, tried it once more.
    Back back;
};

bool isRun(Owner owner) {
    return owner == Owner::VoiceComposeRun || owner == Owner::TranslateRun;
}
bool isVoiceCompose(Owner owner) {
    return owner == Owner::VoiceComposeEdit || owner == Owner::VoiceComposeRun;
}

std::string nameOf(const HistoryCase &c) {
    std::string name = c.fault == Fault::FullDisk ? "FullDisk" : "UnwritableFiles";
    switch (c.owner) {
    case Owner::VoiceComposeEdit: name += "VoiceComposeEdit"; break;
    case Owner::TranslateEdit: name += "TranslateEdit"; break;
    case Owner::SummarizeEdit: name += "SummarizeEdit"; break;
    case Owner::ProofreadEdit: name += "ProofreadEdit"; break;
    case Owner::VoiceComposeRun: name += "VoiceComposeRun"; break;
    case Owner::TranslateRun: name += "TranslateRun"; break;
    }
    switch (c.starts) {
    case Starts::BeforeTheRecording: name += "StartsBeforeTheRecording"; break;
    case Starts::BeforeTheRunEnds: name += "StartsBeforeTheRunEnds"; break;
    case Starts::BeforeTheEdit: name += "StartsBeforeTheEdit"; break;
    case Starts::DuringTheEditDelay: name += "StartsDuringTheEditDelay"; break;
    }
    return name + (c.back == Back::BeforeTheFirstRetry ? "BackBeforeTheFirstRetry" : "BackAfterTheFirstRetry");
}

void PrintTo(const HistoryCase &c, std::ostream *os) {
    *os << nameOf(c);
}

// The output texts History holds, read from a Library's file.
QStringList outputTexts(SQLite::Database &db) {
    QStringList texts;
    SQLite::Statement query(db, "SELECT text FROM artifact WHERE role = 'output' AND text IS NOT NULL");
    while (query.executeStep())
        texts.append(QString::fromStdString(query.getColumn(0).getString()));
    return texts;
}

// The program on a Library whose folder is on a small disk, with the models in place.
class HistoryWriteFixture : public AppServicesWriteRetryTest {
protected:
    HistoryWriteFixture() {
        // The Library's folder on a small disk of its own; the models stay on the big one.
        root = home.path() + QStringLiteral("/disk/com.velmora.app");
        database = root + QStringLiteral("/Library.sqlite");
    }
    // The session's runtime folder, which a desktop keeps in memory, the test's own until it ends.
    void useOwnRuntimeFolder() { m_runtime.emplace(home.path() + QStringLiteral("/runtime")); }

    // The program with the stand-in models in place, as a user's with both models downloaded.
    std::unique_ptr<AppServices> buildWithModels() {
        test::placeStandInModels();
        defaults.setArguments(QStringList{QStringLiteral("velmora"), QStringLiteral("-modelManifests"),
                                          QLatin1String(StandIns::kModelSet)});
        auto services = build();
        const auto ready = [&services](ModelStore &store) {
            return store.state().kind == ModelStore::State::Kind::Ready;
        };
        EXPECT_TRUE(
            test::waitUntil([&] { return ready(services->models().speech()) && ready(services->models().text()); }));
        return services;
    }

    // A Voice Compose run of a few spoken words, kept as said; beforeTheStart runs before the
    // recording starts, beforeTheStop once the words are said.
    static void compose(AppServices &services, const std::function<void()> &beforeTheStart,
                        const std::function<void()> &beforeTheStop) {
        auto &source = static_cast<FakeCaptureSource &>(*services.platform().captureSource);
        test::speakInBursts(source);
        services.speechPreferences().setCleanupEnabled(false);
        VoiceComposeSession &session = services.feature<VoiceComposeFeature>()->session();
        session.setSpokenLanguage(QStringLiteral("en"));
        session.select(ComposeFormat::CleanText);
        beforeTheStart();
        session.record();
        ASSERT_TRUE(test::waitUntil([&] { return session.phase() == VoiceComposeSession::Phase::Listening; }));
        ASSERT_TRUE(source.deliver(40000));
        ASSERT_TRUE(test::waitUntil([&] { return !services.recorder().isModelLoading(); }));
        beforeTheStop();
        services.recorder().stop();
        ASSERT_TRUE(test::waitUntil(
            [&] {
                return session.phase() == VoiceComposeSession::Phase::Idle && !session.result().isEmpty() &&
                       !services.isRecorderBusy();
            },
            60s));
    }

    static QStringList historyNow(AppServices &services) {
        return test::run(services.library()->read([](SQLite::Database &db) { return outputTexts(db); }));
    }
    QStringList historyOnDiskNow() const {
        QTemporaryDir copy;
        const QString at = copy.filePath(QStringLiteral("Library.sqlite"));
        EXPECT_TRUE(QFile::copy(database, at));
        if (QFile::exists(database + QStringLiteral("-wal"))) {
            EXPECT_TRUE(QFile::copy(database + QStringLiteral("-wal"), at + QStringLiteral("-wal")));
        }
        SQLite::Database db(at.toStdString(), SQLite::OPEN_READWRITE);
        return outputTexts(db);
    }

private:
    std::optional<test::OwnRuntimeFolder> m_runtime;
};

class AppServicesHistoryRetryTest : public HistoryWriteFixture, public ::testing::WithParamInterface<HistoryCase> {};

} // namespace

// A result's text History doesn't hold yet because the storage refused its write: an edit of a
// Voice Compose result, a translation, a summary or a proofread text, or a Voice Compose run or a
// translation that ended while writes failed (a Voice Compose run recorded while they failed too)
// and was edited then. While the fault holds, the page names the cause and the folder and the quit
// question lists it with that cause; once the storage takes writes again, before the retry or
// after it failed too, left alone (no other write, no quit), History comes to hold the text, so a
// crash afterwards loses nothing, the page stops saying it and a quit asks nothing.
TEST_P(AppServicesHistoryRetryTest, AResultsTextIsWrittenToHistoryOnceTheDiskTakesWritesAgain) {
    const HistoryCase c = GetParam();
    const std::unique_ptr<test::StorageFault> storage = fault(c.fault);
    if (!storage->prepare())
        GTEST_SKIP() << "no file system can be mounted here";
    useOwnRuntimeFolder();
    earlierLaunch();
    auto services = buildWithModels();
    ASSERT_TRUE(services->library()->status().isReady());
    const test::TriedWrites tried(*services->library());
    const auto start = [&] {
        if (!storage->start())
            GTEST_FAIL() << "the fault can't be made here (the immutable flag needs root)";
    };
    const auto startAt = [&](Starts when) {
        if (c.starts == when)
            start();
    };
    const QString folder = QDir::toNativeSeparators(root);
    const SaveFailure failure{
        c.fault == Fault::FullDisk ? SaveFailure::Cause::DiskFull : SaveFailure::Cause::NotWritable, folder};

    QWidget window;
    Feature *feature = nullptr;
    // The note on the page that speaks of saving, as the page shows it.
    std::function<std::optional<QString>()> pageNote;
    std::function<std::optional<QUuid>()> taskId;
    std::function<QString()> shown;
    std::function<void(const QString &)> edit;
    QString work;
    if (isVoiceCompose(c.owner)) {
        auto *voiceCompose = services->feature<VoiceComposeFeature>();
        feature = voiceCompose;
        VoiceComposeSession &session = voiceCompose->session();
        ASSERT_NO_FATAL_FAILURE(compose(
            *services, [&] { startAt(Starts::BeforeTheRecording); }, [&] { startAt(Starts::BeforeTheRunEnds); }));
        auto *page = qobject_cast<VoiceComposeView *>(
            services->pages().createPage(WorkspacePage::tool(WorkspaceTool::VoiceCompose), &window));
        ASSERT_NE(page, nullptr);
        pageNote = [page]() -> std::optional<QString> {
            const QStringList notes = page->pane()->notes();
            if (!notes.isEmpty() && notes.last().contains(QStringLiteral("save")))
                return notes.last();
            return std::nullopt;
        };
        taskId = [&session] { return session.taskId(); };
        shown = [&session] { return session.result(); };
        edit = [&session](const QString &text) { session.editResult(text); };
        work = QStringLiteral("The result in Voice Compose");
    } else if (c.owner == Owner::ProofreadEdit) {
        auto *proofread = services->feature<ProofreadFeature>();
        feature = proofread;
        ProofreadSession &session = proofread->session();
        test::run(session.receive(QStringLiteral("Tiny modle reply."), true));
        ASSERT_TRUE(test::waitUntil([&] { return session.phase() == ProofreadSession::Phase::Done; }, 60s));
        pageNote = [&session]() -> std::optional<QString> {
            const QString note = ProofreadPanes::storageNote(session);
            return note.isEmpty() ? std::nullopt : std::optional(note);
        };
        taskId = [&session] { return session.taskId(); };
        shown = [&session] { return session.text(); };
        // As an edit in its text view does it: the whole text replaced.
        edit = [&session](const QString &text) {
            session.applyUserEdit(TextRange{0, session.text().size()}, text, text);
        };
        work = QStringLiteral("The text in Proofread");
    } else {
        TextToolFeature *tool = nullptr;
        if (c.owner == Owner::SummarizeEdit)
            tool = services->feature<SummarizeFeature>();
        else
            tool = services->feature<TranslateFeature>();
        feature = tool;
        TextToolSession &session = tool->textSession();
        session.setText(QStringLiteral("The plan is simple and clear, and the team agreed on it today."));
        ASSERT_NO_FATAL_FAILURE(startAt(Starts::BeforeTheRunEnds));
        session.start();
        ASSERT_TRUE(test::waitUntil([&] { return !session.isRunning(); }, 60s));
        ASSERT_FALSE(session.result().isEmpty());
        pageNote = [&session] { return session.saveNote(); };
        taskId = [&session] { return session.taskId(); };
        shown = [&session] { return session.result(); };
        edit = [&session](const QString &text) { session.editResult(text); };
        work = QStringLiteral("The text in ") +
               (c.owner == Owner::SummarizeEdit ? QStringLiteral("Summarize") : QStringLiteral("Translate"));
    }
    if (HasFatalFailure())
        return;
    // A run that ended while writes failed is not in History; any other is.
    if (isRun(c.owner)) {
        EXPECT_EQ(taskId(), std::nullopt);
    } else {
        ASSERT_TRUE(test::waitUntil([&] { return taskId().has_value(); }));
    }
    const QString produced = shown();
    const QString edited = produced + QStringLiteral(" Edited while the disk refused it.");
    switch (c.starts) {
    case Starts::BeforeTheRecording:
    case Starts::BeforeTheRunEnds: edit(edited); break;
    case Starts::BeforeTheEdit:
        ASSERT_NO_FATAL_FAILURE(start());
        edit(edited);
        break;
    case Starts::DuringTheEditDelay:
        // The edit is written a second after it, so this comes first.
        edit(edited);
        ASSERT_NO_FATAL_FAILURE(start());
        break;
    }
    if (HasFatalFailure())
        return;

    // While it fails, the page and the quit question name the cause and the folder.
    ASSERT_TRUE(test::waitUntil([&] { return pageNote() == failure.textNote(); }, 30s))
        << pageNote().value_or(QStringLiteral("(no note)")).toStdString();
    EXPECT_EQ(feature->unsavedWork(), failure.quitNote(work));
    if (c.back == Back::AfterTheFirstRetry) {
        // The write a run that ended during the fault waits for is its own; an edit's is the edit.
        const QString waiting = isRun(c.owner) ? produced : edited;
        ASSERT_TRUE(test::waitUntil([&] { return tried.count(QStringLiteral("artifact"), waiting) >= 2; }, 30s))
            << tried.all().join(u'\n').toStdString();
        // The question tries what it lists once more first: still refused, it lists it.
        test::run(feature->writeUnsavedWork());
        EXPECT_EQ(feature->unsavedWork(), failure.quitNote(work));
        EXPECT_EQ(pageNote(), failure.textNote());
    }
    EXPECT_FALSE(historyNow(*services).contains(edited));

    // Nothing else is written from here on: nothing typed, no quit.
    storage->end();
    ASSERT_TRUE(test::waitUntil([&] { return historyNow(*services).contains(edited); }, 30s))
        << historyNow(*services).join(u'|').toStdString() << "\n"
        << tried.all().join(u'\n').toStdString();
    EXPECT_TRUE(historyOnDiskNow().contains(edited));
    EXPECT_TRUE(test::waitUntil([&] { return !pageNote() && !feature->unsavedWork(); }))
        << pageNote().value_or(QString()).toStdString() << feature->unsavedWork().value_or(QString()).toStdString();
    EXPECT_NE(taskId(), std::nullopt);
    quit(*services);
}

INSTANTIATE_TEST_SUITE_P(Orders, AppServicesHistoryRetryTest, ::testing::ValuesIn([] {
                             std::vector<HistoryCase> cases;
                             for (const Fault fault : {Fault::FullDisk, Fault::UnwritableFiles})
                                 for (const Back back : {Back::BeforeTheFirstRetry, Back::AfterTheFirstRetry}) {
                                     for (const Owner owner : {Owner::VoiceComposeEdit, Owner::TranslateEdit,
                                                               Owner::SummarizeEdit, Owner::ProofreadEdit})
                                         for (const Starts starts : {Starts::BeforeTheEdit, Starts::DuringTheEditDelay})
                                             cases.push_back({fault, owner, starts, back});
                                     for (const Owner owner : {Owner::VoiceComposeRun, Owner::TranslateRun})
                                         cases.push_back({fault, owner, Starts::BeforeTheRunEnds, back});
                                     cases.push_back({fault, Owner::VoiceComposeRun, Starts::BeforeTheRecording, back});
                                 }
                             return cases;
                         }()),
                         [](const ::testing::TestParamInfo<HistoryCase> &info) { return nameOf(info.param); });

namespace {

// The page whose run History must come to hold as the user last saw it.
enum class Tool { Translate, Summarize, Proofread, VoiceCompose };
// What the user does while writes fail. Rerun: the run is in History; its result is edited, then
// the run is written again (Translate and Summarize: the same text run again; Voice Compose:
// another format). SourceChanged, AnotherRun: the run ends while writes fail and its result is
// edited; then the page's text changes (Voice Compose: another format of the run) or another run
// is made (Voice Compose: a second recording).
enum class Move { Rerun, SourceChanged, AnotherRun };

struct NewestCase {
    Fault fault;
    Tool tool;
    Move move;
};

std::string nameOf(const NewestCase &c) {
    std::string name = c.fault == Fault::FullDisk ? "FullDisk" : "UnwritableFiles";
    switch (c.tool) {
    case Tool::Translate: name += "Translate"; break;
    case Tool::Summarize: name += "Summarize"; break;
    case Tool::Proofread: name += "Proofread"; break;
    case Tool::VoiceCompose: name += "VoiceCompose"; break;
    }
    switch (c.move) {
    case Move::Rerun: return name + "EditThenRerun";
    case Move::SourceChanged: return name + "RunEditedThenSourceChanged";
    case Move::AnotherRun: return name + "RunEditedThenAnotherRun";
    }
    return name;
}

void PrintTo(const NewestCase &c, std::ostream *os) {
    *os << nameOf(c);
}

// The output text of every run History holds, as its row shows it, in no particular order.
QStringList runOutputs(SQLite::Database &db) {
    QStringList outputs;
    SQLite::Statement tasks(db, "SELECT id FROM task");
    while (tasks.executeStep()) {
        const QUuid id = QUuid::fromString(QString::fromStdString(tasks.getColumn(0).getString()));
        if (const std::optional<LibraryArtifact> output = LibraryArtifact::fetchOutputText(db, id))
            outputs.append(output->text.value_or(QString()));
    }
    outputs.sort();
    return outputs;
}

class AppServicesNewestStateTest : public HistoryWriteFixture, public ::testing::WithParamInterface<NewestCase> {};

} // namespace

// Each run lands in History as the page last showed it, whatever the user did while writes
// failed: an edit made then and the run written again after it (the re-run is what History
// holds; the overtaken edit is never written after it), or a run that ended then, edited, and the
// page moved on to another text or another run (the edit travels with the run). Once the storage
// takes writes again, left alone, History holds exactly those texts, one row per run, on disk.
TEST_P(AppServicesNewestStateTest, HistoryEndsWithTheNewestStateOfEveryRun) {
    const NewestCase c = GetParam();
    const std::unique_ptr<test::StorageFault> storage = fault(c.fault);
    if (!storage->prepare())
        GTEST_SKIP() << "no file system can be mounted here";
    useOwnRuntimeFolder();
    earlierLaunch();
    auto services = buildWithModels();
    ASSERT_TRUE(services->library()->status().isReady());
    const test::TriedWrites tried(*services->library());
    const auto start = [&] {
        if (!storage->start())
            GTEST_FAIL() << "the fault can't be made here (the immutable flag needs root)";
    };
    // The fault comes after the first run is in History, or before it ends.
    const bool runInHistory = c.move == Move::Rerun;
    const QString other = QStringLiteral("Another text entirely, typed after the first run.");

    Feature *feature = nullptr;
    // Makes the first run (the fault starting before it ends when asked) and waits for its end.
    std::function<void(bool faultBeforeTheEnd)> firstRun;
    std::function<QString()> shown;
    std::function<void(const QString &)> edit;
    std::function<std::optional<QUuid>()> taskId;
    // The page's move: written again, another text, another run; each waits for its run's end.
    std::function<void()> rerun, changeSource, anotherRun;
    if (c.tool == Tool::VoiceCompose) {
        auto *voiceCompose = services->feature<VoiceComposeFeature>();
        feature = voiceCompose;
        VoiceComposeSession &session = voiceCompose->session();
        firstRun = [&](bool before) {
            compose(
                *services, [] {},
                [&] {
                    if (before)
                        start();
                });
        };
        shown = [&session] { return session.result(); };
        edit = [&session](const QString &text) { session.editResult(text); };
        taskId = [&session] { return session.taskId(); };
        rerun = [&session] {
            session.select(ComposeFormat::BulletPoints);
            ASSERT_TRUE(test::waitUntil([&] { return !session.isRerunning() && !session.result().isEmpty(); }, 60s));
        };
        changeSource = rerun;
        anotherRun = [&] {
            compose(
                *services, [] {}, [] {});
        };
    } else if (c.tool == Tool::Proofread) {
        auto *proofread = services->feature<ProofreadFeature>();
        feature = proofread;
        ProofreadSession &session = proofread->session();
        const auto check = [&session](const QString &text) {
            test::run(session.receive(text, true));
            ASSERT_TRUE(test::waitUntil([&] { return session.phase() == ProofreadSession::Phase::Done; }, 60s));
        };
        firstRun = [&, check](bool before) {
            if (before)
                start();
            check(QStringLiteral("Tiny modle reply."));
        };
        shown = [&session] { return session.text(); };
        edit = [&session](const QString &text) {
            session.applyUserEdit(TextRange{0, session.text().size()}, text, text);
        };
        taskId = [&session] { return session.taskId(); };
        changeSource = [&session, other] { test::run(session.receive(other, false)); };
        anotherRun = [check, other] { check(other); };
    } else {
        TextToolFeature *tool = nullptr;
        if (c.tool == Tool::Summarize)
            tool = services->feature<SummarizeFeature>();
        else
            tool = services->feature<TranslateFeature>();
        feature = tool;
        TextToolSession &session = tool->textSession();
        const auto run = [&session] {
            session.start();
            ASSERT_TRUE(test::waitUntil([&] { return !session.isRunning(); }, 60s));
            ASSERT_FALSE(session.result().isEmpty());
        };
        firstRun = [&, run](bool before) {
            session.setText(QStringLiteral("The plan is simple and clear, and the team agreed on it today."));
            if (before)
                start();
            run();
        };
        shown = [&session] { return session.result(); };
        edit = [&session](const QString &text) { session.editResult(text); };
        taskId = [&session] { return session.taskId(); };
        // As Ctrl+Return does on the same text.
        rerun = run;
        changeSource = [&session, other] { session.setText(other); };
        anotherRun = [&session, other, run] {
            session.setText(other);
            run();
        };
    }

    ASSERT_NO_FATAL_FAILURE(firstRun(!runInHistory));
    if (runInHistory) {
        ASSERT_TRUE(test::waitUntil([&] { return taskId().has_value(); }));
        ASSERT_NO_FATAL_FAILURE(start());
    } else {
        EXPECT_EQ(taskId(), std::nullopt);
    }
    const QString edited = shown() + QStringLiteral(" Edited while the disk refused it.");
    edit(edited);
    // The page says the edit or the run isn't in History: its write was refused.
    ASSERT_TRUE(test::waitUntil([&] { return feature->unsavedWork().has_value(); }, 30s))
        << tried.all().join(u'\n').toStdString();
    if (runInHistory) {
        // The edit's own write was tried and refused before the run is written again.
        ASSERT_TRUE(test::waitUntil([&] { return tried.count(QStringLiteral("artifact"), edited) >= 1; }, 30s));
    }

    // What History must hold at the end, one text per run.
    QStringList expected;
    switch (c.move) {
    case Move::Rerun:
        ASSERT_NO_FATAL_FAILURE(rerun());
        expected = {shown()};
        break;
    case Move::SourceChanged:
        ASSERT_NO_FATAL_FAILURE(changeSource());
        // Voice Compose's other format is a re-run of the run: that is its newest text.
        expected = {c.tool == Tool::VoiceCompose ? shown() : edited};
        break;
    case Move::AnotherRun:
        ASSERT_NO_FATAL_FAILURE(anotherRun());
        expected = {edited, shown()};
        break;
    }
    expected.sort();
    ASSERT_FALSE(expected.contains(QString()));
    EXPECT_TRUE(feature->unsavedWork().has_value());

    // Nothing else is written from here on: nothing typed, no quit.
    storage->end();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return !feature->unsavedWork() &&
                   test::run(services->library()->read([](SQLite::Database &db) { return runOutputs(db); })) ==
                       expected;
        },
        30s))
        << test::run(services->library()->read([](SQLite::Database &db) { return runOutputs(db); }))
               .join(u'|')
               .toStdString()
        << "\nexpected " << expected.join(u'|').toStdString() << "\n"
        << tried.all().join(u'\n').toStdString();
    const auto onDisk = [this] {
        QTemporaryDir copy;
        const QString at = copy.filePath(QStringLiteral("Library.sqlite"));
        EXPECT_TRUE(QFile::copy(database, at));
        if (QFile::exists(database + QStringLiteral("-wal"))) {
            EXPECT_TRUE(QFile::copy(database + QStringLiteral("-wal"), at + QStringLiteral("-wal")));
        }
        SQLite::Database db(at.toStdString(), SQLite::OPEN_READWRITE);
        return runOutputs(db);
    };
    // What a kill -9 now would leave.
    EXPECT_EQ(onDisk(), expected);
    // The quit writes whatever still waits: nothing overtaken comes after the newest texts.
    quit(*services);
    services.reset();
    EXPECT_EQ(onDisk(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, AppServicesNewestStateTest, ::testing::ValuesIn([] {
        std::vector<NewestCase> cases;
        for (const Fault fault : {Fault::FullDisk, Fault::UnwritableFiles})
            for (const Tool tool : {Tool::Translate, Tool::Summarize, Tool::Proofread, Tool::VoiceCompose})
                for (const Move move : {Move::Rerun, Move::SourceChanged, Move::AnotherRun})
                    // A check of Proofread is a run of its own, never written into an
                    // earlier one.
                    if (tool != Tool::Proofread || move != Move::Rerun)
                        cases.push_back({fault, tool, move});
        return cases;
    }()),
    [](const ::testing::TestParamInfo<NewestCase> &info) { return nameOf(info.param); });

namespace {

// Who records while the Library refuses writes.
enum class RecordingOwner { Dictation, VoiceCompose };

struct RecordedCase {
    Fault fault;
    RecordingOwner recorder;
};

std::string nameOf(const RecordedCase &c) {
    return std::string(c.fault == Fault::FullDisk ? "FullDisk" : "UnwritableFiles") +
           (c.recorder == RecordingOwner::Dictation ? "Dictation" : "VoiceCompose");
}

void PrintTo(const RecordedCase &c, std::ostream *os) {
    *os << nameOf(c);
}

class AppServicesRecordedRetryTest : public HistoryWriteFixture, public ::testing::WithParamInterface<RecordedCase> {};

} // namespace

// A dictation or a Voice Compose run recorded while the Library refuses writes (its files made
// immutable while its Staging folder still takes files, or its disk full) is written to History
// once the storage takes writes again, left alone: its text, without its recording, which the
// Library couldn't take. While it waits its page names the cause and the folder; from its save on
// the page says that the recording isn't kept, and once it is written that alone.
TEST_P(AppServicesRecordedRetryTest, ARunRecordedWhileWritesFailIsWrittenLaterAndThePageSaysItsRecordingIsntKept) {
    const RecordedCase c = GetParam();
    const bool dictating = c.recorder == RecordingOwner::Dictation;
    const QString tool = dictating ? QStringLiteral("dictation") : QStringLiteral("voiceCompose");
    const std::unique_ptr<test::StorageFault> storage = fault(c.fault);
    if (!storage->prepare())
        GTEST_SKIP() << "no file system can be mounted here";
    useOwnRuntimeFolder();
    earlierLaunch();
    auto services = buildWithModels();
    ASSERT_TRUE(services->library()->status().isReady());
    services->speechPreferences().setCleanupEnabled(false);
    auto &source = static_cast<FakeCaptureSource &>(*services->platform().captureSource);
    test::speakInBursts(source);
    DictationCoordinator &dictation = services->feature<DictationFeature>()->coordinator();
    VoiceComposeSession &session = services->feature<VoiceComposeFeature>()->session();
    session.setSpokenLanguage(QStringLiteral("en"));
    session.select(ComposeFormat::CleanText);
    QWidget window;
    auto *page = qobject_cast<VoiceComposeView *>(
        services->pages().createPage(WorkspacePage::tool(WorkspaceTool::VoiceCompose), &window));
    ASSERT_NE(page, nullptr);
    // What the page says of saving the run, each note on a line of its own.
    const auto note = [&]() -> QString {
        if (dictating)
            return dictation.historyNote().value_or(QString());
        return page->pane()->notes().join(u'\n');
    };
    const QString recordingNotKept =
        dictating ? QStringLiteral("The recording of this dictation wasn't kept; History keeps its text only.")
                  : QStringLiteral("The recording of this result wasn't kept; History keeps its text only.");

    if (!storage->start())
        GTEST_FAIL() << "the fault can't be made here (the immutable flag needs root)";
    if (dictating) {
        dictation.toggle();
        ASSERT_TRUE(test::waitUntil([&] { return dictation.state() == DictationCoordinator::State::Recording; }))
            << dictation.failureText().value_or(QString()).toStdString();
    } else {
        session.record();
        ASSERT_TRUE(test::waitUntil([&] { return session.phase() == VoiceComposeSession::Phase::Listening; }));
    }
    ASSERT_TRUE(source.deliver(40000));
    ASSERT_TRUE(test::waitUntil([&] { return !services->recorder().isModelLoading(); }));
    if (dictating)
        dictation.toggle();
    else
        services->recorder().stop();
    ASSERT_TRUE(
        test::waitUntil([&] { return !services->isRecorderBusy() && services->recorder().owner() == nullptr; }, 60s));
    const QString text = dictating ? dictation.latestText().value_or(QString()) : session.result();
    ASSERT_FALSE(text.isEmpty());

    // While it waits: the cause and the folder, and that the recording isn't kept.
    const QString folder = QDir::toNativeSeparators(root);
    const QString cause = c.fault == Fault::FullDisk ? QStringLiteral("full") : QStringLiteral("Library.sqlite");
    ASSERT_TRUE(test::waitUntil([&] { return note().contains(folder) && note().contains(cause); }, 30s))
        << note().toStdString();
    EXPECT_TRUE(note().split(u'\n').contains(recordingNotKept)) << note().toStdString();
    EXPECT_TRUE(test::storedTasks(*services->library(), tool).isEmpty());

    // Nothing else is written from here on.
    storage->end();
    ASSERT_TRUE(test::waitUntil([&] { return test::storedTasks(*services->library(), tool).size() == 1; }, 30s))
        << note().toStdString();
    const test::StoredRun stored = test::onlyStoredRun(*services->library(), tool);
    EXPECT_EQ(stored.output(), text);
    EXPECT_FALSE(stored.audio());
    // The page no longer speaks of the fault (a Voice Compose page may say more of its result).
    EXPECT_TRUE(test::waitUntil([&] {
        const QStringList notes = note().split(u'\n');
        return notes.contains(recordingNotKept) && !note().contains(folder) && (!dictating || notes.size() == 1);
    })) << note().toStdString();
    EXPECT_EQ(services->feature<VoiceComposeFeature>()->unsavedWork(), std::nullopt);
    quit(*services);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AppServicesRecordedRetryTest, ::testing::ValuesIn([] {
        std::vector<RecordedCase> cases;
        for (const Fault fault : {Fault::FullDisk, Fault::UnwritableFiles})
            for (const RecordingOwner recorder : {RecordingOwner::Dictation, RecordingOwner::VoiceCompose})
                cases.push_back({fault, recorder});
        return cases;
    }()),
    [](const ::testing::TestParamInfo<RecordedCase> &info) { return nameOf(info.param); });
