#include "app/applanguage.h"
#include "app/applifetime.h"
#include "app/appservices.h"
#include "app/appsettings.h"
#include "app/fakeappplatform.h"
#include "app/mainwindow.h"
#include "app/speechreadinessmonitor.h"
#include "app/standinmodels.h"
#include "app/standinoptions.h"
#include "core/defaults.h"
#include "core/log.h"
#include "core/uuid.h"
#include "dictation/dictationcoordinator.h"
#include "dictation/dictationfeature.h"
#include "dictation/dictationmeasurements.h"
#include "dictation/dictationoverlay.h"
#include "dictation/dictationpanel.h"
#include "dictation/dictationpill.h"
#include "dictation/dictationview.h"
#include "history/historyentrypage.h"
#include "history/historyfeed.h"
#include "history/historyview.h"
#include "home/homebanner.h"
#include "home/homekeys.h"
#include "home/homelaunchpad.h"
#include "home/homeonboarding.h"
#include "home/homeview.h"
#include "home/onboardingprogress.h"
#include "home/onboardingsignals.h"
#include "home/seasonalartwork.h"
#include "library/historywritequeue.h"
#include "library/librarylog.h"
#include "library/migrations.h"
#include "library/seededrun.h"
#include "library/storedruns.h"
#include "llm/llmlog.h"
#include "llm/llmruntime.h"
#include "llm/llmserver.h"
#include "models/localmodels.h"
#include "models/modelslog.h"
#include "notes/columntextview.h"
#include "notes/notesfeature.h"
#include "notes/noteslog.h"
#include "notes/notesstore.h"
#include "notes/notesview.h"
#include "notes/notetextview.h"
#include "platform/audioplayback.h"
#include "platform/fakeaudioplayback.h"
#include "platform/fakekeyboardstate.h"
#include "platform/fakekeyeventtaps.h"
#include "platform/fakekeysender.h"
#include "platform/fakememorypressure.h"
#include "platform/fakesystemlocale.h"
#include "platform/keyeventtap.h"
#include "recording/dictationcontext.h"
#include "recording/dictationlog.h"
#include "recording/dictationprogresstext.h"
#include "settings/cleanupsettings.h"
#include "settings/modelsettings.h"
#include "settings/settingsrow.h"
#include "settings/settingsview.h"
#include "speech/builtinspeechengine.h"
#include "speech/fakecapturesource.h"
#include "speech/recordersetup.h"
#include "speech/recordingaudioarchive.h"
#include "speech/recordinghistory.h"
#include "speech/speechcapture.h"
#include "speech/speechhelperclient.h"
#include "speech/speechlog.h"
#include "speech/speechsettings.h"
#include "support/ownruntimefolder.h"
#include "support/readonlyfolder.h"
#include "support/smallfilesystem.h"
#include "support/testsupport.h"
#include "support/unwritablefile.h"
#include "tools/proofread/proofreadfeature.h"
#include "tools/proofread/proofreadmeasurements.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/proofread/proofreadview.h"
#include "tools/summarize/summarizefeature.h"
#include "tools/summarize/summarizesession.h"
#include "tools/summarize/summarizeview.h"
#include "tools/texttool/texttoolpage.h"
#include "tools/translate/translatefeature.h"
#include "tools/translate/translatemeasurements.h"
#include "tools/translate/translatesession.h"
#include "tools/translate/translateview.h"
#include "tools/voicecompose/voicecomposecontrols.h"
#include "tools/voicecompose/voicecomposefeature.h"
#include "tools/voicecompose/voicecomposelog.h"
#include "tools/voicecompose/voicecomposesession.h"
#include "tools/voicecompose/voicecomposeview.h"
#include "ui/badge.h"
#include "ui/button.h"
#include "ui/recordingsection.h"
#include "ui/sectionedlistmodel.h"
#include "ui/styledlabel.h"
#include "ui/textsize.h"
#include "ui/textsizeenvironment.h"
#include "ui/uisettings.h"
#include "ui/workspacepane.h"
#include "workspace/appnavigation.h"
#include "workspace/featureservices.h"
#include "workspace/settingsattention.h"
#include "workspace/textmodelreadiness.h"
#include "workspace/toolhandoff.h"
#include "workspace/workspaceview.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>

#include <csignal>
#include <fcntl.h>
#include <list>
#include <sys/stat.h>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// Dictation's coordinator, reached as the program reaches it: through its feature.
DictationCoordinator &dictationOf(AppServices &services) {
    return services.feature<DictationFeature>()->coordinator();
}

class AppServicesTest : public ::testing::Test {
protected:
    test::TempHome home;
    Defaults defaults{QString()};
    QString root = home.dataHome() + QStringLiteral("/com.velmora.app");
    QString llmServerPath = test::helperPath(QStringLiteral("llm-helper"));
    QString speechHelperPath = test::helperPath(QStringLiteral("velmora-speech-helper"));
    std::chrono::milliseconds libraryBusyWait = Library::kBusyWait;

    // The services once the Library has been handed over (a test that looks at the opening
    // itself passes false and waits on its own: nothing may outlive the test still opening).
    std::unique_ptr<AppServices> build(bool handedOff = true) {
        auto services = buildOpening();
        if (handedOff)
            test::run(services->libraryHandedOff());
        return services;
    }

    // A Library written by a newer version, which this one cannot open; returns its database.
    QString writeNewerLibrary() const {
        EXPECT_TRUE(QDir().mkpath(root));
        const QString database = root + QStringLiteral("/Library.sqlite");
        SQLite::Database db(database.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(std::string("CREATE TABLE \"") + LibraryMigrations::kTrackingTable +
                "\" (identifier TEXT NOT NULL PRIMARY KEY)");
        db.exec(std::string("INSERT INTO \"") + LibraryMigrations::kTrackingTable + "\" VALUES ('v99')");
        return database;
    }

    std::unique_ptr<AppServices> buildOpening(AppPlatform platform = fakeAppPlatform()) {
        AppServices::Options options = test::standInOptions(root);
        options.llmServerPath = llmServerPath;
        options.speechHelperPath = speechHelperPath;
        options.llmLoadTimeout = 20s;
        options.libraryBusyWait = libraryBusyWait;
        return std::make_unique<AppServices>(defaults, std::move(platform), options);
    }

    // Starts the stand-in language-model server as a feature's request would.
    void loadWritingModel(AppServices &services) {
        const QString model = home.path() + QStringLiteral("/model.gguf");
        const QString draft = home.path() + QStringLiteral("/draft.gguf");
        test::writeFile(model, QStringLiteral(R"({"recordTo":"%1"})").arg(llmRecord()).toUtf8());
        test::writeFile(draft, "{}");
        test::run(services.llm().server().start(model, draft));
        ASSERT_TRUE(services.llm().server().isReady());
    }

    // Starts the stand-in speech helper with a model loaded, as a dictation's first run would.
    void loadSpeechModel(AppServices &services) {
        const QString model = home.path() + QStringLiteral("/speech.model");
        test::writeFile(model, "{}");
        test::run(services.speechHelper().load(model, QUuid::createUuid()));
        ASSERT_TRUE(services.speechHelper().isLoaded());
    }

    // Launches with the stand-in model files in place and waits until both stores have
    // verified them.
    std::unique_ptr<AppServices> buildWithModels(const QStringList &arguments = {}, bool handedOff = true) {
        test::placeStandInModels();
        defaults.setArguments(QStringList{QStringLiteral("velmora"), QStringLiteral("-modelManifests"),
                                          QLatin1String(StandIns::kModelSet)} +
                              arguments);
        auto services = build(handedOff);
        const auto ready = [&services](ModelStore &store) {
            return store.state().kind == ModelStore::State::Kind::Ready;
        };
        EXPECT_TRUE(
            test::waitUntil([&] { return ready(services->models().speech()) && ready(services->models().text()); }));
        return services;
    }

    // What the stand-in language-model server records of its launches, requests and ends.
    QString llmRecord() const { return home.path() + QStringLiteral("/llm-record"); }
    // How many times the server left because its input closed: a loaded server ignores SIGTERM,
    // so a stop that did not close its input ends it only with SIGKILL.
    int serverEndsByInput() const {
        QFile file(llmRecord() + QStringLiteral(".ends"));
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    }

    static bool processGone(qint64 pid) { return pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH); }
};

// Another program in the Library's database: the opening waits (for the busy wait) until it
// lets go of the file (the Library keeps it to itself once open).
class LibraryLock {
public:
    explicit LibraryLock(const QString &database)
        : m_db(std::in_place, database.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {
        m_db->exec("BEGIN EXCLUSIVE");
    }
    void release() {
        m_db->exec("COMMIT");
        m_db.reset();
    }

private:
    std::optional<SQLite::Database> m_db;
};

// The recordings left outside History: in the capture's folder, in staging, or kept with their
// notes for a launch that opens the Library.
QStringList strayRecordings(const QString &root) {
    QStringList files = QDir(SpeechCapture::defaultDirectory()).entryList(QDir::Files);
    files += QDir(root + QStringLiteral("/Staging")).entryList(QDir::Files);
    QDirIterator pending(root + QStringLiteral("/Pending"), QDir::Files, QDirIterator::Subdirectories);
    while (pending.hasNext())
        files.append(QFileInfo(pending.next()).fileName());
    return files;
}

FakeMemoryPressure &pressureOf(AppServices &services) {
    return static_cast<FakeMemoryPressure &>(*services.platform().memoryPressure);
}

} // namespace

// The Library opens in the background: the services exist before it, then it is handed over
// ready, and files no History row refers to are swept before the hand-off.
// Each subsystem declares its logger beside its code; the categories the log is read by stay.
TEST(AppLog, EverySubsystemLogsUnderItsOwnCategory) {
    const std::vector<std::pair<const Logger *, const char *>> loggers = {
        {&Log::app(), "app"},
        {&Log::dictation(), "dictation"},
        {&Log::speech(), "speech"},
        {&Log::llm(), "llm"},
        {&Log::models(), "models"},
        {&Log::library(), "library"},
        {&TextToolSession::logOf(QStringLiteral("translate")), "translate"},
        {&Log::notes(), "notes"},
        {&TextToolSession::logOf(QStringLiteral("summarize")), "summarize"},
        {&Log::voiceCompose(), "voiceCompose"},
    };
    for (const auto &[logger, name] : loggers) {
        EXPECT_EQ(logger->category(), name);
        EXPECT_EQ(QString::fromUtf8(logger->qtCategory().categoryName()), QString("com.velmora.app.") + name);
    }
}

TEST_F(AppServicesTest, OpensTheLibraryInTheBackgroundAndSweepsBeforeTheHandOff) {
    const QString orphan = root + QStringLiteral("/Assets/") +
                           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral("/left.m4a");
    test::writeFile(orphan, "x");
    auto services = build(false);
    EXPECT_EQ(services->library(), nullptr);
    EXPECT_EQ(services->history().revision(), 0);
    EXPECT_TRUE(static_cast<FakeMemoryPressure &>(*services->platform().memoryPressure).started);
    QSignalSpy opened(services.get(), &AppServices::libraryOpened);
    test::run(services->libraryHandedOff());
    EXPECT_EQ(opened.count(), 1);
    ASSERT_NE(services->library(), nullptr);
    EXPECT_TRUE(services->library()->status().isReady());
    EXPECT_EQ(services->history().library(), services->library());
    EXPECT_EQ(services->history().revision(), 1);
    EXPECT_FALSE(QFile::exists(orphan));
}

// A recording a crash left in staging is closed into History before the hand-off, and the History
// lists, which read from the Library's first moment, read again once it is; its samples become
// an archive, not an orphan.
TEST_F(AppServicesTest, StagedRecordingIsRecoveredBeforeTheHandOff) {
    const QUuid id = QUuid::createUuid();
    QString staged;
    {
        auto library = Library::open(root);
        ASSERT_TRUE(library->status().isReady());
        RecordingHistory<DictationMeasurements> history(QStringLiteral("dictation"), library,
                                                        RecordingAudioArchive::convert);
        test::run(history.begin(id, QStringLiteral("en"), QDateTime::currentDateTimeUtc()));
        staged = history.stagedURL(id);
        QByteArray samples(16000 * 4, 0);
        float *f = reinterpret_cast<float *>(samples.data());
        for (int i = 0; i < 16000; ++i)
            f[i] = (i / 400) % 2 ? 0.2f : 0.0f;
        test::writeFile(staged, samples);
    }
    auto services = build();
    test::run(services->libraryHandedOff());
    const auto task =
        test::run(services->library()->read([id](SQLite::Database &db) { return LibraryTask::fetch(db, id); }));
    ASSERT_TRUE(task.has_value());
    EXPECT_NE(task->status, LibraryTask::Status::Active);
    EXPECT_FALSE(QFile::exists(staged));
    // Handed to the feed, then raised by the recovery's write.
    EXPECT_EQ(services->history().revision(), 2);
}

// A failed recovery keeps the staged recordings away from the sweep, and does not keep the
// next tool's recovery from running.
TEST_F(AppServicesTest, NoSweepAfterAFailedRecovery) {
    auto library = Library::open(root);
    ASSERT_TRUE(library->status().isReady());
    const QString orphan = root + QStringLiteral("/Staging/left-behind.f32");
    QStringList ran;
    auto recovery = [&ran](const char *tool, bool fails) {
        return AppServices::StagedRecovery{QString::fromLatin1(tool),
                                           [&ran, tool, fails](std::shared_ptr<Library>) -> QCoro::Task<> {
                                               ran.append(QString::fromLatin1(tool));
                                               co_await delay(1ms);
                                               if (fails)
                                                   throw Error(QStringLiteral("Test"), 1);
                                           }};
    };
    test::writeFile(orphan, "x");
    EXPECT_FALSE(test::run(
        AppServices::recoverThenSweep(library, {recovery("dictation", true), recovery("voiceCompose", false)})));
    EXPECT_EQ(ran, (QStringList{"dictation", "voiceCompose"}));
    EXPECT_TRUE(QFile::exists(orphan));

    EXPECT_TRUE(test::run(
        AppServices::recoverThenSweep(library, {recovery("dictation", false), recovery("voiceCompose", false)})));
    EXPECT_FALSE(QFile::exists(orphan));
}

// A Library written by a newer version is not an error for the program: it starts, the status
// is handed over, and nothing is swept.
TEST_F(AppServicesTest, UnavailableLibraryIsHandedOverWithItsReason) {
    writeNewerLibrary();
    const QString staged = root + QStringLiteral("/Staging/kept.f32");
    test::writeFile(staged, "x");
    auto services = build();
    test::run(services->libraryHandedOff());
    ASSERT_NE(services->library(), nullptr);
    EXPECT_EQ(services->library()->status(), Library::Status::unavailable(Library::UnavailableReason::NewerVersion));
    EXPECT_TRUE(QFile::exists(staged));
    // The feed has it too, and answers empty.
    EXPECT_EQ(services->history().revision(), 1);
    EXPECT_TRUE(test::run(services->history().entries(std::nullopt, std::nullopt, 12)).isEmpty());
}

// With a Library that can't be used, what a quit would lose is named by each feature whose page
// holds it: a result shown in Voice Compose, the text typed into Translate, Summarize and
// Proofread. An empty page names nothing.
TEST_F(AppServicesTest, WithoutALibraryEveryPageThatHoldsTextSaysAQuitWouldLoseIt) {
    writeNewerLibrary();
    auto services = buildWithModels();
    ASSERT_FALSE(services->library()->status().isReady());
    auto *voiceCompose = services->feature<VoiceComposeFeature>();
    auto *translate = services->feature<TranslateFeature>();
    auto *summarize = services->feature<SummarizeFeature>();
    auto *proofread = services->feature<ProofreadFeature>();
    for (Feature *feature : std::initializer_list<Feature *>{voiceCompose, translate, summarize, proofread})
        EXPECT_EQ(feature->unsavedWork(), std::nullopt) << feature->id().toStdString();

    auto &source = static_cast<FakeCaptureSource &>(*services->platform().captureSource);
    test::speakInBursts(source);
    VoiceComposeSession &session = voiceCompose->session();
    session.setSpokenLanguage(QStringLiteral("en"));
    session.select(ComposeFormat::CleanText);
    session.record();
    ASSERT_TRUE(test::waitUntil([&] { return session.phase() == VoiceComposeSession::Phase::Listening; }));
    ASSERT_TRUE(source.deliver(40000));
    ASSERT_TRUE(test::waitUntil([&] { return !services->recorder().isModelLoading(); }));
    services->recorder().stop();
    ASSERT_TRUE(test::waitUntil(
        [&] { return session.phase() == VoiceComposeSession::Phase::Idle && !session.result().isEmpty(); }, 60s));
    EXPECT_EQ(voiceCompose->unsavedWork(),
              QStringLiteral("The result in Voice Compose isn't saved because History can't be opened."));

    translate->session().setText(QStringLiteral("Bonjour"));
    summarize->session().setText(QStringLiteral("A long text to summarize."));
    proofread->session().applyUserEdit({0, 0}, QStringLiteral("A text to check."), QStringLiteral("A text to check."));
    EXPECT_EQ(translate->unsavedWork(),
              QStringLiteral("The text in Translate isn't saved because History can't be opened."));
    EXPECT_EQ(summarize->unsavedWork(),
              QStringLiteral("The text in Summarize isn't saved because History can't be opened."));
    EXPECT_EQ(proofread->unsavedWork(),
              QStringLiteral("The text in Proofread isn't saved because History can't be opened."));
    EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services->lifetime()), 30s)).isEmpty());
}

// Each History writer raises the feed's revision by one after it has written.
TEST_F(AppServicesTest, EveryHistoryWriterRaisesTheRevision) {
    auto services = build();
    HistoryFeed &feed = services->history();
    const qint64 before = feed.revision();
    emit dictationOf(*services).historySaved();
    EXPECT_EQ(feed.revision(), before + 1);
    emit services->feature<TranslateFeature>()->session().historyChanged();
    EXPECT_EQ(feed.revision(), before + 2);
    emit services->feature<SummarizeFeature>()->session().historyChanged();
    EXPECT_EQ(feed.revision(), before + 3);
}

// Writers attached at the hand-off raise it too: a note written reloads History.
TEST_F(AppServicesTest, ANoteWrittenAfterTheHandOffRaisesTheRevision) {
    auto services = build();
    test::run(services->libraryHandedOff());
    HistoryFeed &feed = services->history();
    const qint64 before = feed.revision();
    ASSERT_TRUE(services->feature<NotesFeature>()->store().create(QStringLiteral("A note")));
    test::run(services->feature<NotesFeature>()->store().flush());
    ASSERT_TRUE(test::waitUntil([&] { return feed.revision() > before; }));
}

// Home is made anew on each visit; its landscape, of the same moment and size, is not drawn again.
TEST_F(AppServicesTest, HomeMadeAgainPaintsTheLandscapeItDrewBefore) {
    auto services = build();
    // A moment of its own, which the clock cannot move on between the visits.
    services->defaults().set(kHomeTime, QStringLiteral("evening"));
    services->defaults().set(kHomeSeason, QStringLiteral("summer"));
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Each visit's landscape once on screen, and how many passes drew it.
    const auto visit = [&] {
        auto *home = qobject_cast<HomeView *>(services->pages().createPage(WorkspacePage::home(), &window));
        EXPECT_NE(home, nullptr);
        if (!home)
            return std::pair(QImage(), -1);
        layout->addWidget(home);
        home->show();
        SeasonalArtwork *artwork = home->banner()->artwork();
        // Laid out across the page.
        EXPECT_TRUE(
            test::waitUntil([&] { return artwork->width() > 0 && artwork->width() == home->viewport()->width(); }));
        const QImage picture = artwork->grab().toImage();
        const int passes = artwork->passes();
        delete home;
        return std::pair(picture, passes);
    };
    const auto [first, firstPasses] = visit();
    const auto [second, secondPasses] = visit();
    EXPECT_GE(firstPasses, 1);
    EXPECT_EQ(secondPasses, 0);
    EXPECT_FALSE(second.isNull());
    EXPECT_EQ(second, first);
}

// Deleting a run on the History page as the composition root builds it: the row leaves the list
// at once, before the Library has deleted it, and stays gone once every list has reloaded.
TEST_F(AppServicesTest, ADeletedHistoryRunLeavesTheListAtOnce) {
    auto services = build();
    HistoryFeed &feed = services->history();
    const QList<QUuid> runs = test::run(services->library()->write([](SQLite::Database &db) {
        QList<QUuid> ids;
        for (int i = 0; i < 3; ++i)
            ids.append(test::SeededRun{.tool = QStringLiteral("translate"),
                                       .at = QDateTime::currentDateTime().addSecs(-60 * (i + 1)),
                                       .output = QStringLiteral("output %1").arg(i)}
                           .insert(db));
        return ids;
    }));
    emit dictationOf(*services).historySaved();
    QWidget window;
    auto *view = qobject_cast<HistoryView *>(services->pages().createPage(WorkspacePage::history(), &window));
    ASSERT_NE(view, nullptr);
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return view->entries().size() == 3; }));
    const auto row = [&](const QUuid &id) { return view->model()->rowOf(id.toString(QUuid::WithoutBraces)); };

    services->navigation().setHistorySelection(runs[1]);
    view->requestDelete(runs[1]);
    QMessageBox *box = view->deleteConfirmation();
    ASSERT_NE(box, nullptr);
    const qint64 revision = feed.revision();
    QSignalSpy settled(view, &HistoryView::settled);
    for (QAbstractButton *button : box->buttons()) {
        if (box->buttonRole(button) == QMessageBox::DestructiveRole)
            button->click();
    }
    EXPECT_EQ(row(runs[1]), -1);
    EXPECT_EQ(view->entries().size(), 2);
    EXPECT_NE(row(runs[0]), -1);
    EXPECT_NE(row(runs[2]), -1);
    EXPECT_EQ(services->navigation().historySelection(), runs[2]);

    ASSERT_TRUE(test::waitUntil([&] { return feed.revision() > revision && !settled.isEmpty(); }));
    EXPECT_EQ(row(runs[1]), -1);
    EXPECT_EQ(view->entries().size(), 2);
}

// A note stored with CR LF line ends keeps them when the user edits it on the Notes page as the
// composition root builds it: the edit, and a new line typed into it, go to the Library with CR
// LF. A note of line feeds keeps its line feeds.
TEST_F(AppServicesTest, EditingANoteKeepsItsLineEnds) {
    const QDateTime then = QDateTime::currentDateTimeUtc().addDays(-1);
    const LibraryNote crLf{QUuid::createUuid(), QStringLiteral("Groceries\r\n- milk\r\n- eggs"), then, then};
    const LibraryNote lineFeeds{QUuid::createUuid(), QStringLiteral("Errands\n- bank"), then, then.addSecs(-60)};
    {
        auto library = Library::open(root);
        ASSERT_TRUE(library->status().isReady());
        test::run(library->write([&](SQLite::Database &db) {
            crLf.upsert(db);
            lineFeeds.upsert(db);
        }));
    }
    auto services = build();
    NotesStore &store = services->feature<NotesFeature>()->store();
    ASSERT_EQ(store.notes().size(), 2);
    QWidget window;
    auto *page = qobject_cast<NotesView *>(services->pages().createPage(WorkspacePage::notes(), &window));
    ASSERT_NE(page, nullptr);
    window.resize(1000, 700);
    window.show();

    const struct {
        const LibraryNote &note;
        QString written;
    } cases[] = {
        {crLf, QStringLiteral("Groceries\r\n- milk\r\n- eggs\r\n- tea")},
        {lineFeeds, QStringLiteral("Errands\n- bank\n- post")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.note.text.toStdString());
        services->navigation().openNote(c.note.id);
        ASSERT_TRUE(test::waitUntil([&] { return page->editor()->noteID() == c.note.id; }));
        ColumnTextView *editor = page->editor()->editor();
        QTextCursor end = editor->textCursor();
        end.movePosition(QTextCursor::End);
        editor->setTextCursor(end);
        // Return continues the list with its marker.
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, c.written.section(QLatin1String("- "), -1));
        ASSERT_TRUE(store.selectedNote().has_value());
        EXPECT_EQ(store.selectedNote()->text, c.written);
        test::run(store.flush());
        const QString stored = test::run(services->library()->read([id = c.note.id](SQLite::Database &db) {
            for (const LibraryNote &n : LibraryNote::fetchOrdered(db))
                if (n.id == id)
                    return n.text;
            return QString();
        }));
        EXPECT_EQ(stored, c.written);
    }
}

// Pressure while nothing is loaded costs nothing: no line, no work.
TEST_F(AppServicesTest, PressureWithNothingLoadedDoesNothing) {
    auto services = build();
    LogCapture log;
    pressureOf(*services).raise();
    test::spin(50ms);
    EXPECT_TRUE(log.messages(QStringLiteral("app")).isEmpty());
}

// Pressure while the writing model is loaded and idle stops its server.
TEST_F(AppServicesTest, PressureUnloadsAnIdleWritingModel) {
    auto services = build();
    loadWritingModel(*services);
    const qint64 pid = services->llm().server().processId();
    LogCapture log;
    pressureOf(*services).raise(MemoryPressureSource::Level::Critical);
    ASSERT_TRUE(test::waitUntil([&] { return log.messages(QStringLiteral("app")).size() == 2; }));
    EXPECT_EQ(log.messages(QStringLiteral("app")),
              (QStringList{QStringLiteral("Memory pressure: freeing models"),
                           QStringLiteral("Free up memory: speech false, text true")}));
    EXPECT_FALSE(services->llm().server().isReady());
    EXPECT_TRUE(test::waitUntil([&] { return processGone(pid); }));
    EXPECT_FALSE(services->hasLoadedModels());
    EXPECT_EQ(serverEndsByInput(), 1);
}

// Freeing memory never stops the server under a feature that holds it for its run, nor while a
// recording runs; the line reports that nothing was unloaded.
TEST_F(AppServicesTest, FreeUpMemoryLeavesAHeldOrBusyServerRunning) {
    auto services = build();
    loadWritingModel(*services);
    LogCapture log;
    services->llm().hold();
    test::run(services->freeUpMemory(false));
    EXPECT_TRUE(services->llm().server().isReady());
    services->llm().release();
    test::run(services->freeUpMemory(true));
    EXPECT_TRUE(services->llm().server().isReady());
    EXPECT_EQ(log.messages(QStringLiteral("app")),
              (QStringList{QStringLiteral("Free up memory: speech false, text false"),
                           QStringLiteral("Free up memory: speech false, text false")}));
    // Two freeings in a row: the second finds nothing left to unload.
    test::run(services->freeUpMemory(false));
    test::run(services->freeUpMemory(false));
    EXPECT_EQ(log.messages(QStringLiteral("app")).mid(2),
              (QStringList{QStringLiteral("Free up memory: speech false, text true"),
                           QStringLiteral("Free up memory: speech false, text false")}));
}

// "Free Up Memory" stops both helper programs when both models are loaded and idle, and says so.
TEST_F(AppServicesTest, FreeUpMemoryUnloadsAnIdleSpeechModelBesideTheWritingModel) {
    auto services = build();
    loadSpeechModel(*services);
    loadWritingModel(*services);
    const qint64 speechPid = services->speechHelper().processId();
    const qint64 textPid = services->llm().server().processId();
    ASSERT_GT(speechPid, 0);
    LogCapture log;
    test::run(services->freeUpMemory(services->isRecorderBusy()));
    EXPECT_EQ(log.messages(QStringLiteral("app")),
              QStringList{QStringLiteral("Free up memory: speech true, text true")});
    EXPECT_FALSE(services->speechHelper().isLoaded());
    EXPECT_FALSE(services->hasLoadedModels());
    EXPECT_TRUE(test::waitUntil([&] { return processGone(speechPid) && processGone(textPid); }));
}

// The quit's language-model step stops a running server: nothing is left behind.
TEST_F(AppServicesTest, QuitStepsStopTheServer) {
    auto services = build();
    loadWritingModel(*services);
    const qint64 pid = services->llm().server().processId();
    ASSERT_GT(pid, 0);
    const QStringList cut = test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services->lifetime()), 5s));
    EXPECT_TRUE(cut.isEmpty());
    EXPECT_TRUE(services->llm().isQuitting());
    EXPECT_TRUE(processGone(pid));
    EXPECT_EQ(serverEndsByInput(), 1);
}

// The workspace reaches the services: text sent to a tool whose session is not built opens its
// page, a new note goes to the notes store and opens it on the Notes page, and the share menu's
// copy reaches the platform's clipboard.
TEST_F(AppServicesTest, TheWorkspaceIsWiredToTheServices) {
    auto services = build();
    ToolHandoff &handoff = services->handoff();
    handoff.send(QStringLiteral("Bonjour"), WorkspaceTool::Translate);
    EXPECT_EQ(services->navigation().page(), WorkspacePage::tool(WorkspaceTool::Translate));
    ASSERT_TRUE(
        test::waitUntil([&] { return services->notes().isBuilt() && handoff.newNote(QStringLiteral("A note")); }));
    EXPECT_EQ(services->navigation().page(), WorkspacePage::notes());
    const std::optional<QUuid> created = services->notes().selectedNoteId();
    ASSERT_TRUE(created.has_value());
    EXPECT_TRUE(services->notes().containsNote(*created));

    handoff.copy(QStringLiteral("shared"));
    const auto copied = services->platform().clipboard->data(QStringLiteral("text/plain"));
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(QString::fromUtf8(*copied), QStringLiteral("shared"));
    EXPECT_EQ(services->settingsAttention().count(SettingsCategory::Permissions), 0);
    // As a quit does: the new note's write ends before the services go.
    EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services->lifetime()), 30s)).isEmpty());
}

// The keys reach dictation only once the main window has shown (the readiness monitor tells
// them the Accessibility grant): a Right Ctrl tap then starts a run, which without a speech
// model opens the setup at the models pane. Showing the window again registers nothing twice,
// and the quit sequence and the sleep/lock interrupt reach the coordinator.
TEST_F(AppServicesTest, TheFnKeyReachesDictationOnceTheWindowHasShown) {
    auto services = build();
    auto &taps = static_cast<FakeKeyEventTaps &>(*services->platform().keyTaps);
    LifetimeRegistry &registry = services->lifetime();
    QList<bool> setups;
    SpeechReadinessMonitor monitor(services->speechPermissions(), &services->feature<DictationFeature>()->hotkeys(),
                                   &dictationOf(*services), registry, [&](bool models) { setups.append(models); });
    EXPECT_FALSE(taps.isRunning(KeyEventTaps::Kind::Modifiers));
    // Before the window shows, the quit does not reach dictation.
    EXPECT_EQ(AppLifetime::quitSteps(registry).front().name, QStringLiteral("voiceCompose"));

    monitor.start();
    ASSERT_TRUE(taps.isRunning(KeyEventTaps::Kind::Modifiers));
    QSignalSpy needsSettings(&dictationOf(*services), &DictationCoordinator::needsSettings);
    taps.tapFn();
    ASSERT_TRUE(test::waitUntil([&] { return needsSettings.count() == 1; }));
    EXPECT_EQ(setups, QList<bool>{true});

    monitor.start();
    taps.tapFn();
    ASSERT_TRUE(test::waitUntil([&] { return needsSettings.count() == 2; }));
    EXPECT_EQ(setups, (QList<bool>{true, true}));
    EXPECT_EQ(taps.created(KeyEventTaps::Kind::Modifiers), 1);

    EXPECT_EQ(AppLifetime::quitSteps(registry).front().name, QStringLiteral("dictation"));
    EXPECT_FALSE(services->isRecorderBusy());
}

// Translate is one session for the whole run: its page is registered with the workspace, text
// sent to Translate reaches it, and its quit step comes after dictation's and before the server
// stops, writing the draft the user was still typing.
TEST_F(AppServicesTest, TranslateIsWiredToThePageTheHandOffAndTheQuit) {
    auto services = build();
    TranslateSession &session = services->feature<TranslateFeature>()->session();
    EXPECT_NE(session.drafts(), nullptr);
    EXPECT_NE(session.history(), nullptr);

    ASSERT_TRUE(services->pages().has(WorkspacePage::tool(WorkspaceTool::Translate)));
    QWidget window;
    QWidget *page = services->pages().createPage(WorkspacePage::tool(WorkspaceTool::Translate), &window);
    ASSERT_NE(qobject_cast<TranslateView *>(page), nullptr);
    EXPECT_EQ(page->parentWidget(), &window);

    services->handoff().send(QStringLiteral("Bonjour"), WorkspaceTool::Translate);
    EXPECT_TRUE(test::waitUntil([&] { return session.text() == QStringLiteral("Bonjour"); }));

    LifetimeRegistry &registry = services->lifetime();
    QStringList names;
    for (const QuitStep &step : AppLifetime::quitSteps(registry))
        names.append(step.name);
    EXPECT_EQ(names, (QStringList{"voiceCompose", "translate", "summarize", "proofread", "notes", "llm"}));
    registry.windowShown();
    names.clear();
    for (const QuitStep &step : AppLifetime::quitSteps(registry))
        names.append(step.name);
    // Voice Compose lets go of the shared recorder after Dictation, before the text tools.
    EXPECT_EQ(names, (QStringList{"dictation", "voiceCompose", "translate", "summarize", "proofread", "notes", "llm"}));

    // The first save of a burst is written at once, the next waits its turn: only the quit
    // step's flush writes it before the program ends.
    session.setText(QStringLiteral("first words"));
    const auto storedDraft = [&] {
        return test::run(services->library()->read([](SQLite::Database &db) {
            const std::optional<LibraryDraft> draft = LibraryDraft::fetch(db, "translate");
            return draft ? draft->content : QString();
        }));
    };
    ASSERT_TRUE(test::waitUntil([&] { return storedDraft().contains(QStringLiteral("first words")); }));
    session.setText(QStringLiteral("the last words typed"));
    const QStringList cut = test::run(AppLifetime::runSteps(AppLifetime::quitSteps(registry), 5s));
    EXPECT_TRUE(cut.isEmpty());
    EXPECT_TRUE(storedDraft().contains(QStringLiteral("the last words typed")));
}

// A server program that is not where Velmora looks keeps the writing tools from running: their
// pages say so and Dictation's cleanup is not tried, so a transcript is pasted as it was heard.
TEST_F(AppServicesTest, AMissingServerProgramIsWhatTheWritingToolsPagesShow) {
    llmServerPath = home.path() + QStringLiteral("/nowhere/llm-helper");
    auto services = build();
    QWidget window;
    auto *page = qobject_cast<TranslateView *>(
        services->pages().createPage(WorkspacePage::tool(WorkspaceTool::Translate), &window));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->showsBanner());
    EXPECT_EQ(page->banner()->messageLabel()->text(), TextToolPage::serverBannerMessage(llmServerPath));
    auto *summarize = qobject_cast<SummarizeView *>(
        services->pages().createPage(WorkspacePage::tool(WorkspaceTool::Summarize), &window));
    ASSERT_NE(summarize, nullptr);
    EXPECT_TRUE(summarize->showsBanner());
    EXPECT_EQ(summarize->banner()->messageLabel()->text(), TextToolPage::serverBannerMessage(llmServerPath));
    EXPECT_FALSE(services->featureServices().textModel->isReady());
}

// A writing model file of the user's own ("-textModelFile") is what the writing tools run: the
// server is started on that file alone, without the draft options.
TEST_F(AppServicesTest, TheToolsRunAWritingModelFileOfTheUsersOwnWithoutADraft) {
    const QString model = home.path() + QStringLiteral("/own/model.gguf");
    test::writeFile(model, QStringLiteral(R"({"recordTo":"%1"})").arg(llmRecord()).toUtf8());
    defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-textModelFile"), model});
    auto services = build();
    ASSERT_TRUE(services->featureServices().textModel->isReady());

    TranslateSession &session = services->feature<TranslateFeature>()->session();
    session.setText(QStringLiteral("Bonjour tout le monde."));
    session.start();
    ASSERT_TRUE(test::waitUntil([&] { return !session.isRunning(); }, 60s));
    EXPECT_FALSE(session.result().isEmpty());
    const QList<QByteArray> launches = test::readFile(llmRecord() + QStringLiteral(".launches")).trimmed().split('\n');
    ASSERT_EQ(launches.size(), 1);
    QStringList arguments;
    for (const QJsonValue argument : QJsonDocument::fromJson(launches[0]).object().value("arguments").toArray())
        arguments.append(argument.toString());
    ASSERT_GE(arguments.indexOf(QStringLiteral("--model")), 0) << arguments.join(u' ').toStdString();
    EXPECT_EQ(arguments.at(arguments.indexOf(QStringLiteral("--model")) + 1), model);
    for (const QString &argument : arguments)
        EXPECT_FALSE(argument.startsWith(QStringLiteral("--spec-"))) << argument.toStdString();

    // The runs record that file as their model, a check as well as a text tool's run.
    ASSERT_TRUE(test::waitUntil([&] { return session.taskId().has_value(); }));
    test::run(session.history()->flushAndWait());
    const std::optional<TranslateMeasurements> translated =
        test::onlyStoredRun(*services->library(), QStringLiteral("translate")).measurements<TranslateMeasurements>();
    ASSERT_TRUE(translated);
    EXPECT_EQ(translated->textModel, QStringLiteral("model.gguf"));
    ProofreadSession &proofread = services->feature<ProofreadFeature>()->session();
    test::run(proofread.receive(QStringLiteral("Tiny modle reply."), true));
    ASSERT_TRUE(test::waitUntil([&] { return proofread.phase() == ProofreadSession::Phase::Done; }, 60s));
    ASSERT_TRUE(test::waitUntil([&] { return proofread.taskId().has_value(); }));
    test::run(proofread.history()->flushAndWait());
    const std::optional<ProofreadMeasurements> checked =
        test::onlyStoredRun(*services->library(), QStringLiteral("proofread")).measurements<ProofreadMeasurements>();
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->textModel, QStringLiteral("model.gguf"));
    EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services->lifetime()), 30s)).isEmpty());
}

// A writing model file of the user's own that the server cannot load (it is no model at all): the
// run fails, and from then on the tools' pages and Settings › Models name the file and say it
// can't be loaded, not "download" and not "all models downloaded", and no run tries it again.
// Replaced with a working file, the banner's link tries again and the tools run.
TEST_F(AppServicesTest, AModelFileTheServerCannotLoadIsNamedOnThePagesAndInSettings) {
    const QString model = home.path() + QStringLiteral("/own/x.gguf");
    test::writeFile(model, R"({"unloadable":true})");
    defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-textModelFile"), model});
    auto services = build();
    ASSERT_TRUE(services->featureServices().textModel->isReady());
    QWidget window;
    auto *page = qobject_cast<TranslateView *>(
        services->pages().createPage(WorkspacePage::tool(WorkspaceTool::Translate), &window));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->showsBanner());

    TranslateSession &session = services->feature<TranslateFeature>()->session();
    session.setText(QStringLiteral("Bonjour tout le monde."));
    session.start();
    ASSERT_TRUE(test::waitUntil([&] { return !session.isRunning(); }, 60s));
    ASSERT_TRUE(
        test::waitUntil([&] { return services->models().text().state().kind == ModelStore::State::Kind::Failed; }));
    EXPECT_EQ(services->models().text().state().failure, ModelFailure::Unloadable);
    EXPECT_FALSE(services->featureServices().textModel->isReady());

    EXPECT_TRUE(page->showsBanner());
    EXPECT_EQ(page->banner()->messageLabel()->text(), TextToolPage::ownFileBannerMessage(model, true));
    EXPECT_TRUE(page->banner()->messageLabel()->text().contains(model));
    EXPECT_EQ(page->banner()->linkButton()->text(), TextToolPage::ownFileBannerLink());
    const ModelSettings::Snapshot settings = ModelSettings::Snapshot::of(services->models(), QLocale());
    EXPECT_FALSE(settings.allReady());
    EXPECT_TRUE(ModelSettings::statusText(settings).contains(model))
        << ModelSettings::statusText(settings).toStdString();
    EXPECT_EQ(ModelSettings::textFileText(settings), QStringLiteral("Can't be loaded (x.gguf)"));

    // The banner's link looks again: the same file is still refused, a working one runs.
    emit page->banner()->linkActivated();
    EXPECT_TRUE(page->showsBanner());
    test::writeFile(model, "{}");
    emit page->banner()->linkActivated();
    ASSERT_TRUE(test::waitUntil([&] { return services->featureServices().textModel->isReady(); }));
    EXPECT_FALSE(page->showsBanner());
    session.start();
    ASSERT_TRUE(test::waitUntil([&] { return !session.isRunning(); }, 60s));
    EXPECT_FALSE(session.result().isEmpty());
    EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services->lifetime()), 30s)).isEmpty());
}

// Summarize is one session for the whole run as well: its page, text sent to it, a preview state
// from the settings, and a quit that writes the draft the user was still typing.
TEST_F(AppServicesTest, SummarizeIsWiredToThePageTheHandOffAndTheQuit) {
    auto services = build();
    SummarizeSession &session = services->feature<SummarizeFeature>()->session();
    EXPECT_NE(session.drafts(), nullptr);
    EXPECT_NE(session.history(), nullptr);

    ASSERT_TRUE(services->pages().has(WorkspacePage::tool(WorkspaceTool::Summarize)));
    QWidget window;
    QWidget *page = services->pages().createPage(WorkspacePage::tool(WorkspaceTool::Summarize), &window);
    ASSERT_NE(qobject_cast<SummarizeView *>(page), nullptr);

    services->handoff().send(QStringLiteral("Le lancement est reporté au mois de mai."), WorkspaceTool::Summarize);
    EXPECT_TRUE(test::waitUntil([&] { return session.detected() == QStringLiteral("fr"); }));

    session.setText(QStringLiteral("the last words typed"));
    const QStringList cut = test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services->lifetime()), 5s));
    EXPECT_TRUE(cut.isEmpty());
    const QString draft = test::run(services->library()->read([](SQLite::Database &db) {
        const std::optional<LibraryDraft> stored = LibraryDraft::fetch(db, "summarize");
        return stored ? stored->content : QString();
    }));
    EXPECT_TRUE(draft.contains(QStringLiteral("the last words typed")));
}

// An interface that follows the system changes language as soon as the system's does, without
// waiting for the window to be activated; a language chosen in Velmora stays.
TEST_F(AppServicesTest, TheInterfaceFollowsAChangeOfTheSystemsLanguageAtOnce) {
    AppPlatform platform = fakeAppPlatform();
    auto &system = static_cast<FakeSystemLocale &>(*platform.systemLocale);
    AppServices::Options options;
    options.libraryRoot = root;
    options.llmServerPath = test::helperPath(QStringLiteral("llm-helper"));
    options.speechHelperPath = test::helperPath(QStringLiteral("velmora-speech-helper"));
    AppServices services(defaults, std::move(platform), options);
    test::run(services.libraryHandedOff());
    EXPECT_TRUE(system.started);
    AppLanguage &language = services.language();
    EXPECT_FALSE(language.isJapanese());

    system.set({QStringLiteral("ja_JP.UTF-8")});
    EXPECT_TRUE(language.isJapanese());
    system.set({QStringLiteral("en_GB.UTF-8")});
    EXPECT_FALSE(language.isJapanese());

    language.setPreference(AppLanguage::Preference::English);
    system.set({QStringLiteral("ja-JP")});
    EXPECT_FALSE(language.isJapanese());
}

// Without the language-model server program Voice Compose says so before anything is recorded,
// in the banner the other writing tools show, and keeps Record from starting; Check Again finds
// the program once it is there.
TEST_F(AppServicesTest, AMissingServerProgramStopsVoiceComposeBeforeItRecords) {
    llmServerPath = home.path() + QStringLiteral("/nowhere/llm-helper");
    auto services = buildWithModels();
    QWidget window;
    auto *page = qobject_cast<VoiceComposeView *>(
        services->pages().createPage(WorkspacePage::tool(WorkspaceTool::VoiceCompose), &window));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->setupBanner()->isShown());
    EXPECT_EQ(page->setupBanner()->messageLabel()->text(), TextToolPage::serverBannerMessage(llmServerPath));
    EXPECT_EQ(page->setupBanner()->linkButton()->text(), TextToolPage::serverBannerLink());
    EXPECT_TRUE(page->setupMissing());
    EXPECT_FALSE(page->recordButton()->isEnabled());

    // Asked anyway, the session refuses before the microphone opens.
    VoiceComposeSession &session = services->feature<VoiceComposeFeature>()->session();
    session.record();
    EXPECT_EQ(session.phase(), VoiceComposeSession::Phase::Idle);
    EXPECT_EQ(session.failure(), VoiceComposeSession::Failure::Readiness);
    EXPECT_FALSE(services->isRecorderBusy());

    ASSERT_TRUE(QDir().mkpath(QFileInfo(llmServerPath).path()));
    ASSERT_TRUE(QFile::copy(test::helperPath(QStringLiteral("llm-helper")), llmServerPath));
    ASSERT_TRUE(QFile::setPermissions(llmServerPath, QFile::permissions(test::helperPath("llm-helper"))));
    page->setupBanner()->linkButton()->click();
    EXPECT_FALSE(page->setupBanner()->isShown());
    EXPECT_FALSE(page->setupMissing());
    EXPECT_TRUE(page->recordButton()->isEnabled());
}

// A tool's sample state "missing" acts out an absent writing model on that tool's page alone:
// the other pages, the hand-off and Dictation's cleanup go by the model that is there: text
// handed to another tool starts its run.
TEST_F(AppServicesTest, AToolsMissingSampleStateKeepsToItsOwnPage) {
    const WorkspaceTool tools[] = {WorkspaceTool::Translate, WorkspaceTool::Summarize, WorkspaceTool::Proofread};
    const struct {
        const char *key;
        WorkspaceTool tool;
    } cases[] = {{"-translatePreviewState", WorkspaceTool::Translate},
                 {"-summarizePreviewState", WorkspaceTool::Summarize},
                 {"-proofreadPreviewState", WorkspaceTool::Proofread}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        root = home.dataHome() + QStringLiteral("/") + QLatin1String(c.key);
        auto services = buildWithModels({QLatin1String(c.key), QStringLiteral("missing")});
        EXPECT_TRUE(services->featureServices().textModel->isReady());
        QWidget window;
        for (const WorkspaceTool tool : tools) {
            SCOPED_TRACE(toString(tool).toStdString());
            auto *page = qobject_cast<TextToolPage *>(services->pages().createPage(WorkspacePage::tool(tool), &window));
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->showsBanner(), tool == c.tool);
        }
        // Text handed to another tool starts its run there, the model being there.
        const WorkspaceTool other =
            c.tool == WorkspaceTool::Translate ? WorkspaceTool::Summarize : WorkspaceTool::Translate;
        TextToolSession &receiver =
            other == WorkspaceTool::Translate
                ? static_cast<TextToolSession &>(services->feature<TranslateFeature>()->session())
                : services->feature<SummarizeFeature>()->session();
        ASSERT_FALSE(receiver.isRunning());
        QSignalSpy started(&receiver, &TextToolSession::runningChanged);
        QSignalSpy delivered(services->featureServices().handoff, &ToolHandoff::delivered);
        services->featureServices().handoff->send(QStringLiteral("Handed over to another tool."), other);
        EXPECT_TRUE(test::waitUntil([&] { return !started.isEmpty() || !delivered.isEmpty(); }));
        EXPECT_FALSE(started.isEmpty()) << toString(other).toStdString() << " did not start";
        receiver.stop();
        EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services->lifetime()), 30s)).isEmpty());
    }
}

// Play with no sound output to play on says so on the History entry page instead of doing
// nothing; leaving the page clears the message.
TEST_F(AppServicesTest, PlayWithoutASoundOutputSaysSoOnTheEntryPage) {
    AppPlatform platform = fakeAppPlatform();
    platform.audioPlayback = [] {
        auto playback = std::make_unique<FakeAudioPlayback>();
        playback->duration = 3;
        playback->outputAvailable = false;
        return playback;
    };
    auto services = buildOpening(std::move(platform));
    test::run(services->libraryHandedOff());
    Library &library = *services->library();
    test::writeFile(library.root() + QStringLiteral("/Assets/kept/rec.m4a"), "audio");
    const QUuid run = test::seedRun(library, test::SeededRun{.tool = QStringLiteral("dictation"),
                                                             .at = QDateTime::currentDateTimeUtc(),
                                                             .output = QStringLiteral("words"),
                                                             .audio = QStringLiteral("Assets/kept/rec.m4a")});
    services->navigation().setHistorySelection(run);
    QWidget window;
    auto *history = qobject_cast<HistoryView *>(services->pages().createPage(WorkspacePage::history(), &window));
    ASSERT_NE(history, nullptr);
    window.resize(1000, 700);
    window.show();
    RecordingSection *section = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        section = history->entryPage()->findChild<RecordingSection *>();
        return history->entryPage()->isLoaded() && section && section->isVisible();
    }));
    ASSERT_NE(section->playButton(), nullptr);
    EXPECT_TRUE(section->failureLabel()->isHidden());
    section->playButton()->click();
    EXPECT_FALSE(section->playback()->isPlaying());
    EXPECT_FALSE(section->failureLabel()->isHidden());
    EXPECT_EQ(section->failureLabel()->text(), RecordingSection::noOutputMessage());

    history->hide();
    history->show();
    EXPECT_TRUE(section->failureLabel()->isHidden());
}

// A page opened from the sidebar is built apart from the window and put in afterwards: its
// empty-state tile still takes the window's text size, the whole tile inside its stage.
TEST_F(AppServicesTest, AnEmptyStateTileOfAPageOpenedLaterTakesTheTextSize) {
    for (const TextSize size : {TextSize::Large, TextSize::Largest}) {
        SCOPED_TRACE(toString(size).toStdString());
        defaults.set(kTextSize, toString(size));
        auto services = build();
        MainWindow window;
        new TextSizeEnvironment(&window, defaults);
        window.setContent(new WorkspaceView(services->navigation(), services->pins(), defaults, &services->pages(),
                                            &services->settingsAttention()));
        window.resize(MainWindow::kDefaultSize);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();

        services->navigation().open(WorkspacePage::tool(WorkspaceTool::VoiceCompose), true);
        VoiceComposeView *page = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            page = window.findChild<VoiceComposeView *>();
            return page && page->isVisible();
        }));
        EmptyStateIcon *icon = page->findChild<EmptyStateIcon *>();
        ASSERT_NE(icon, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return icon->isVisible(); }));
        QCoreApplication::processEvents();
        const int side = icon->tileSide();
        EXPECT_EQ(side, int(scaled(size, 36, 4)));
        EXPECT_EQ(icon->size(), QSize(side, side));
        EXPECT_TRUE(icon->parentWidget()->rect().contains(icon->geometry()))
            << icon->geometry().y() << "+" << icon->height() << " in " << icon->parentWidget()->height();
    }
}

// The Settings page keeps its panes between visits, but a dictionary term typed and not added,
// with the reason it was refused, goes when its pane is left, for another pane or another page.
TEST_F(AppServicesTest, ASettingsPaneLeftForgetsTheTermTypedButNotAdded) {
    auto services = build();
    AppNavigation &navigation = services->navigation();
    MainWindow window;
    new TextSizeEnvironment(&window, defaults);
    window.setContent(
        new WorkspaceView(navigation, services->pins(), defaults, &services->pages(), &services->settingsAttention()));
    window.resize(MainWindow::kDefaultSize);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const auto shownCleanup = [&]() -> CleanupSettings * {
        CleanupSettings *shown = nullptr;
        test::waitUntil([&] {
            for (CleanupSettings *each : window.findChildren<CleanupSettings *>())
                if (each->isVisible())
                    shown = each;
            return shown != nullptr;
        });
        return shown;
    };
    const QString tooLong(DictationContext::kTermLimit + 1, QLatin1Char('x'));
    const auto typeAndAdd = [&](CleanupSettings &cleanup) {
        cleanup.draftEdit()->setText(tooLong + QStringLiteral(", Velmora"));
        cleanup.addDraft();
        EXPECT_EQ(cleanup.draftEdit()->text(), tooLong);
        EXPECT_EQ(cleanup.dictionaryRow()->detail(), CleanupSettings::dictionaryMessage(1, true));
    };

    navigation.openSettings(SettingsCategory::Dictation);
    CleanupSettings *cleanup = shownCleanup();
    ASSERT_NE(cleanup, nullptr);
    typeAndAdd(*cleanup);
    const struct {
        const char *name;
        std::function<void()> leave;
    } leavings[] = {
        {"another pane", [&] { navigation.openSettings(SettingsCategory::General); }},
        {"another page", [&] { navigation.open(WorkspacePage::home(), true); }},
    };
    for (const auto &leaving : leavings) {
        SCOPED_TRACE(leaving.name);
        leaving.leave();
        ASSERT_TRUE(test::waitUntil([&] { return !cleanup->isVisible(); }));
        navigation.openSettings(SettingsCategory::Dictation);
        ASSERT_EQ(shownCleanup(), cleanup) << "the pane is kept";
        EXPECT_EQ(cleanup->draftEdit()->text(), QString());
        EXPECT_EQ(cleanup->dictionaryRow()->detail(), std::nullopt);
        EXPECT_EQ(services->dictationContext().vocabulary(), QStringList{QStringLiteral("Velmora")});
        typeAndAdd(*cleanup);
    }
}

// A model folder named at launch whose files are there but damaged: the engine answers "load"
// with an error, and Dictation (its pill and its page), Voice Compose and Settings › Models say
// that the speech model in that folder can't be loaded (not that transcribing failed, nor that
// the package wants reinstalling: it has nothing to do with the folder); Settings › Models stops
// calling the model ready until its files change.
TEST_F(AppServicesTest, ASpeechModelTheEngineCannotLoadIsNamedWithItsFolder) {
    const QString folder = home.path() + QStringLiteral("/pocketsphinx/en-us");
    const QString installed = QString::fromLatin1(BuiltInSpeechEngine::kDefaultModelFolder);
    if (!QFileInfo::exists(installed + QStringLiteral("/en-us/mdef")))
        GTEST_SKIP() << "pocketsphinx-en-us is not installed";
    defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-speechEngineModel"), folder});
    speechHelperPath = test::helperPath(QString::fromLatin1(SpeechHelperClient::kExecutableName));
    const QString dictationText =
        QStringLiteral("The speech model in %1 can't be loaded. Replace its files with a working model.").arg(folder);
    const QString settingsText =
        QStringLiteral("The speech model in this folder can't be loaded:\n%1\nReplace its files with a working model.")
            .arg(folder);

    // The package's model with one file damaged: the rest are the installed files themselves.
    const auto damage = [&](const QString &broken, const QByteArray &contents) {
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/en-us")));
        for (const QString &dir : {QString(), QStringLiteral("en-us")}) {
            const QDir from(installed + QLatin1Char('/') + dir);
            for (const QString &name : from.entryList(QDir::Files)) {
                const QString file = dir.isEmpty() ? name : dir + QLatin1Char('/') + name;
                if (file != broken) {
                    ASSERT_TRUE(QFile::link(from.filePath(name), folder + QLatin1Char('/') + file));
                }
            }
        }
        test::writeFile(folder + QLatin1Char('/') + broken, contents);
    };
    const auto loadFailed = [](AppServices &services) {
        return test::waitUntil([&] {
            return services.models().speech().state() == ModelStore::State::failed(ModelFailure::Unloadable) &&
                   services.recorder().state() == SpeechRecorder::State::Idle;
        });
    };

    struct Case {
        const char *broken;
        QByteArray contents;
    };
    const QByteArray mdef = [&] {
        QFile file(installed + QStringLiteral("/en-us/mdef"));
        return file.open(QIODevice::ReadOnly) ? file.read(4096) : QByteArray();
    }();
    for (const Case &c : {Case{"en-us/mdef", mdef}, Case{"en-us/means", "x"}, Case{"en-us.lm.bin", "garbage"}}) {
        SCOPED_TRACE(c.broken);
        damage(QString::fromLatin1(c.broken), c.contents);
        auto services = buildWithModels({QStringLiteral("-speechEngineModel"), folder});
        test::speakInBursts(static_cast<FakeCaptureSource &>(*services->platform().captureSource));
        ASSERT_EQ(services->models().speech().state(), ModelStore::State::Kind::Ready);

        dictationOf(*services).toggle();
        ASSERT_TRUE(loadFailed(*services));
        EXPECT_EQ(dictationOf(*services).failure(), DictationCoordinator::Failure::Model);
        EXPECT_EQ(dictationOf(*services).failureText(), dictationText);
        EXPECT_EQ(dictationOf(*services).overlayFailureText(), dictationText) << "the pill";
        EXPECT_EQ(services->models().failureMessage(), settingsText);
        const auto snapshot = ModelSettings::Snapshot::of(services->models(), QLocale(QLocale::English));
        EXPECT_EQ(ModelSettings::statusText(snapshot), settingsText);
        // The Dictation page's banner sends the user to the folder's name in Settings, not to a
        // download.
        QWidget window;
        auto *page = qobject_cast<DictationView *>(
            services->pages().createPage(WorkspacePage::tool(WorkspaceTool::Dictation), &window));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->banner(), DictationView::Banner::Model);
        EXPECT_EQ(page->setupBanner()->messageLabel()->text(),
                  QStringLiteral("Dictation can't load the speech recognition model."));
        EXPECT_EQ(page->setupBanner()->linkButton()->text(), QStringLiteral("Check in Settings"));

        // Looking again finds the same files: still not ready, and the next tap is refused.
        services->models().check();
        EXPECT_EQ(services->models().speech().state(), ModelStore::State::failed(ModelFailure::Unloadable));
        dictationOf(*services).toggle();
        EXPECT_EQ(dictationOf(*services).failure(), DictationCoordinator::Failure::Readiness);
        EXPECT_EQ(services->recorder().state(), SpeechRecorder::State::Idle);

        // Reinstalled files are ready again.
        ASSERT_TRUE(QFile::remove(folder + QLatin1Char('/') + QString::fromLatin1(c.broken)));
        ASSERT_TRUE(QFile::copy(installed + QLatin1Char('/') + QString::fromLatin1(c.broken),
                                folder + QLatin1Char('/') + QString::fromLatin1(c.broken)));
        services->models().check();
        EXPECT_EQ(services->models().speech().state(), ModelStore::State::Kind::Ready);
        EXPECT_EQ(services->models().failureMessage(), std::nullopt);
    }

    // Voice Compose says the same in its own words.
    damage(QStringLiteral("en-us/mdef"), mdef);
    auto services = buildWithModels({QStringLiteral("-speechEngineModel"), folder});
    test::speakInBursts(static_cast<FakeCaptureSource &>(*services->platform().captureSource));
    VoiceComposeSession &session = services->feature<VoiceComposeFeature>()->session();
    session.setSpokenLanguage(QStringLiteral("en"));
    session.record();
    ASSERT_TRUE(loadFailed(*services));
    EXPECT_EQ(session.failure(), VoiceComposeSession::Failure::Model);
    // What the page shows.
    QWidget window;
    auto *view = qobject_cast<VoiceComposeView *>(
        services->pages().createPage(WorkspacePage::tool(WorkspaceTool::VoiceCompose), &window));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(
        view->promptText(),
        QStringLiteral(
            "The speech model in %1 can't be loaded. Replace its files with a working model, then record again.")
            .arg(folder)); // Its banner sends the user to the folder's name, as Dictation's does, not to a download.
    EXPECT_TRUE(view->setupBanner()->isShown());
    EXPECT_EQ(view->setupBanner()->linkButton()->text(), QStringLiteral("Check in Settings"));
}

// The speech engine built beside Velmora brings its own model from a system package: the speech
// store describes that folder (ready while its files are there, nothing to download), a
// dictation loads it, and a spoken language the engine cannot hear is refused before recording.
TEST_F(AppServicesTest, TheBuiltInSpeechEngineUsesItsPackagedModelAndHearsEnglishOnly) {
    const QString folder = home.path() + QStringLiteral("/pocketsphinx/en-us");
    defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-speechEngineModel"), folder});
    speechHelperPath = test::helperPath(QString::fromLatin1(SpeechHelperClient::kExecutableName));
    {
        // Without the package: nothing to download for speech, and no recording.
        auto services = build();
        EXPECT_EQ(services->models().speech().state(), ModelStore::State::Kind::Unavailable);
        EXPECT_EQ(services->models().speech().totalBytes(), 0);
        EXPECT_EQ(services->models().pendingBytes(), services->models().text().totalBytes());
        dictationOf(*services).toggle();
        EXPECT_EQ(dictationOf(*services).failure(), DictationCoordinator::Failure::Readiness);
        // Settings › Models names the folder looked in, not the package (which may be installed).
        EXPECT_EQ(
            ModelSettings::systemSpeechText(ModelSettings::Snapshot::of(services->models(), QLocale(QLocale::English))),
            QStringLiteral("The speech model folder doesn't exist: %1").arg(folder));
    }
    for (const QString &file : BuiltInSpeechEngine::modelFiles())
        test::writeFile(folder + QLatin1Char('/') + file, "x");
    auto services = build();
    ASSERT_EQ(services->models().speech().state(), ModelStore::State::Kind::Ready);
    EXPECT_EQ(services->models().speech().readyFileURLs(), QStringList{folder});

    services->speechPreferences().setLanguageCode(QStringLiteral("ja"));
    dictationOf(*services).toggle();
    EXPECT_EQ(dictationOf(*services).failure(), DictationCoordinator::Failure::Language);
    EXPECT_EQ(dictationOf(*services).failureText(),
              QStringLiteral("The speech engine on this computer understands English only. Choose English as the "
                             "spoken language in Settings."));
    EXPECT_EQ(services->recorder().state(), SpeechRecorder::State::Idle);

    // English goes ahead to loading the packaged model (these files are not a real model).
    services->speechPreferences().setLanguageCode(QStringLiteral("en"));
    dictationOf(*services).toggle();
    EXPECT_NE(dictationOf(*services).failure(), DictationCoordinator::Failure::Language);
    EXPECT_NE(services->recorder().state(), SpeechRecorder::State::Idle);
    dictationOf(*services).cancel();
    ASSERT_TRUE(test::waitUntil([&] { return services->recorder().state() == SpeechRecorder::State::Idle; }));
}

// A disk with too little room for the models, as the program downloads them beside the built-in
// speech engine's packaged model: Settings › Models says what the download needs, and the
// sentence agrees with that figure and with the size the pane shows beside it (the share for the
// parts and the file joined from them is twice it; with the margin it makes the figure).
TEST_F(AppServicesTest, TooLittleDiskSpaceIsANeedWhoseSharesAddUp) {
    test::SmallFileSystem disk(home.dataHome(), 96 * 1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no file system can be mounted here: " << disk.error().toStdString();
    const QString folder = home.path() + QStringLiteral("/pocketsphinx/en-us");
    for (const QString &file : BuiltInSpeechEngine::modelFiles())
        test::writeFile(folder + QLatin1Char('/') + file, "x");
    defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-modelManifests"),
                           QLatin1String(StandIns::kModelSet), QStringLiteral("-speechEngineModel"), folder});
    speechHelperPath = test::helperPath(QString::fromLatin1(SpeechHelperClient::kExecutableName));
    auto services = build();
    LocalModels &models = services->models();
    ASSERT_TRUE(test::waitUntil([&] { return models.text().state().kind == ModelStore::State::Kind::Unavailable; }));
    ASSERT_EQ(models.speech().state(), ModelStore::State::Kind::Ready);

    models.download();
    ASSERT_EQ(models.text().state(), ModelStore::State::failed(ModelFailure::Space));
    const QLocale en(QLocale::English);
    const ModelSettings::Snapshot shown = ModelSettings::Snapshot::of(models, en);
    const QString status = ModelSettings::statusText(shown);
    // The sizes the text names, in bytes as a reader takes them.
    QList<double> sizes;
    static const QRegularExpression size(QStringLiteral(R"(([\d.,]+)\x{00a0}(MB|GB))"));
    for (auto it = size.globalMatch(status); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        sizes.append(QString(m.captured(1)).remove(u',').toDouble() *
                     (m.captured(2) == QLatin1String("GB") ? 1e9 : 1e6));
    }
    ASSERT_EQ(sizes.size(), 3) << status.toStdString();
    const QString beside = LocalModels::formatFileSize(shown.textBytes, en);
    EXPECT_EQ(beside, QStringLiteral("54.5\u00a0MB"));
    const double besideBytes = beside.section(QChar::Nbsp, 0, 0).toDouble() * 1e6;
    EXPECT_TRUE(status.contains(LocalModels::formatFileSize(models.requiredFreeBytes(), en))) << status.toStdString();
    // Within what rounding the shown figures took away.
    EXPECT_NEAR(sizes[1], 2 * besideBytes, 2e5 + 1) << status.toStdString();
    EXPECT_NEAR(sizes[1] + sizes[2], sizes[0], 1) << status.toStdString();
    EXPECT_NEAR(sizes[2], 67.1e6, 1);
}

// The spoken language a launch computes is not stored as if the user had chosen it. A Japanese
// interface's launch on an engine that hears any language speaks Japanese; the next launch, on
// the built-in engine that hears English only, starts in English and records. A value an earlier
// version stored at every launch (what the launch computes, without a choice's mark) counts as
// computed. What the user chooses in Settings stays, across launches.
TEST_F(AppServicesTest, OnlyAChosenSpokenLanguageIsKeptAcrossLaunches) {
    const QString folder = home.path() + QStringLiteral("/pocketsphinx/en-us");
    for (const QString &file : BuiltInSpeechEngine::modelFiles())
        test::writeFile(folder + QLatin1Char('/') + file, "x");
    defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-speechEngineModel"), folder});
    defaults.set(kAppLanguage, QStringLiteral("ja"));
    const QString standInEngine = speechHelperPath;
    const QString builtInEngine = test::helperPath(QString::fromLatin1(SpeechHelperClient::kExecutableName));
    // Whether a tap is refused for its language (else it goes ahead, as far as the models let it).
    const auto refusedForLanguage = [](AppServices &services) {
        DictationCoordinator &dictation = dictationOf(services);
        dictation.toggle();
        const bool refused = dictation.failure() == DictationCoordinator::Failure::Language;
        if (services.recorder().state() != SpeechRecorder::State::Idle) {
            dictation.cancel();
            EXPECT_TRUE(test::waitUntil([&] { return services.recorder().state() == SpeechRecorder::State::Idle; }));
        }
        return refused;
    };
    {
        SCOPED_TRACE("first launch, on an engine that hears any language");
        auto services = build();
        EXPECT_EQ(services->speechPreferences().languageCode(), QStringLiteral("ja"));
        EXPECT_FALSE(defaults.isStored(kSpeechLanguage));
    }
    speechHelperPath = builtInEngine;
    {
        SCOPED_TRACE("next launch, on the built-in engine");
        auto services = build();
        ASSERT_EQ(services->models().speech().state(), ModelStore::State::Kind::Ready);
        EXPECT_EQ(services->speechPreferences().languageCode(), QStringLiteral("en"));
        EXPECT_FALSE(refusedForLanguage(*services));
        EXPECT_FALSE(defaults.isStored(kSpeechLanguage));
    }
    // What an earlier version left: the language it computed, stored at every launch.
    defaults.set(kSpeechLanguage, QStringLiteral("ja"));
    {
        SCOPED_TRACE("a launch after an earlier version's");
        auto services = build();
        EXPECT_EQ(services->speechPreferences().languageCode(), QStringLiteral("en"));
        EXPECT_FALSE(refusedForLanguage(*services));
        EXPECT_FALSE(defaults.isStored(kSpeechLanguage));
        // The user chooses Japanese, knowing the engine won't hear it.
        services->speechPreferences().setLanguageCode(QStringLiteral("ja"));
    }
    for (const QString &engine : {builtInEngine, standInEngine}) {
        SCOPED_TRACE("a launch after the choice");
        speechHelperPath = engine;
        auto services = build();
        EXPECT_EQ(services->speechPreferences().languageCode(), QStringLiteral("ja"));
        EXPECT_EQ(refusedForLanguage(*services), engine == builtInEngine);
    }
}

// The built-in engine hears English only. A new user is given a spoken language it hears, a
// Japanese one too (with the stand-in engine, which hears any, Japanese stays); a language the
// user chose stays as chosen. With it, a Right Ctrl tap records nothing and says why at once: in
// the pill, on the Dictation page (which says so before any tap) and under Home's box, whose
// dictate button says so too; the Get started step stays open. English again clears it all.
TEST_F(AppServicesTest, AnUnheardSpokenLanguageIsSaidBeforeRecordingAndIsNoNewUsersDefault) {
    const QString folder = home.path() + QStringLiteral("/pocketsphinx/en-us");
    for (const QString &file : BuiltInSpeechEngine::modelFiles())
        test::writeFile(folder + QLatin1Char('/') + file, "x");
    defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-speechEngineModel"), folder});
    defaults.set(kAppLanguage, QStringLiteral("ja"));
    {
        auto services = build();
        EXPECT_EQ(services->speechPreferences().languageCode(), QStringLiteral("ja")) << "the stand-in hears any";
    }
    defaults.reset(kSpeechLanguage);
    speechHelperPath = test::helperPath(QString::fromLatin1(SpeechHelperClient::kExecutableName));
    {
        auto services = build();
        EXPECT_EQ(services->speechPreferences().languageCode(), QStringLiteral("en"));
        EXPECT_FALSE(defaults.isStored(kSpeechLanguage));
    }
    defaults.set(kSpeechLanguage, QStringLiteral("ja"));
    defaults.set(kSpeechLanguageChosen, true);
    auto services = build();
    ASSERT_EQ(services->speechPreferences().languageCode(), QStringLiteral("ja")) << "the user's own choice";
    ASSERT_EQ(services->models().speech().state(), ModelStore::State::Kind::Ready);
    const QString message = DictationCoordinator::languageText();

    QWidget window;
    auto *page = qobject_cast<DictationView *>(
        services->pages().createPage(WorkspacePage::tool(WorkspaceTool::Dictation), &window));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->banner(), DictationView::Banner::Language);
    EXPECT_TRUE(page->setupBanner()->isShown());
    EXPECT_EQ(page->setupBanner()->messageLabel()->text(), message);
    auto *homePage = qobject_cast<HomeView *>(services->pages().createPage(WorkspacePage::home(), &window));
    ASSERT_NE(homePage, nullptr);
    HomeLaunchpad *launchpad = homePage->launchpad();
    EXPECT_EQ(launchpad->dictateButton()->toolTip(), message);
    EXPECT_TRUE(launchpad->notice()->isHidden());

    auto &taps = static_cast<FakeKeyEventTaps &>(*services->platform().keyTaps);
    DictationCoordinator &dictation = dictationOf(*services);
    SpeechReadinessMonitor monitor(services->speechPermissions(), &services->feature<DictationFeature>()->hotkeys(),
                                   &dictation, services->lifetime(), [](bool) {});
    monitor.start();
    DictationOverlay *overlay = services->feature<DictationFeature>()->overlay();
    ASSERT_NE(overlay, nullptr);
    QSignalSpy announced(overlay, &DictationOverlay::announced);
    taps.tapFn();
    ASSERT_TRUE(test::waitUntil([&] { return dictation.failure() == DictationCoordinator::Failure::Language; }));
    EXPECT_EQ(services->recorder().state(), SpeechRecorder::State::Idle);
    EXPECT_TRUE(overlay->isVisible());
    ASSERT_NE(overlay->panel()->content(), nullptr);
    ASSERT_NE(overlay->panel()->content()->pill()->line(), nullptr);
    EXPECT_EQ(overlay->panel()->content()->pill()->line()->text(), message);
    EXPECT_EQ(announced.value(0).value(0).toString(), message);
    EXPECT_FALSE(launchpad->notice()->isHidden());
    EXPECT_EQ(launchpad->notice()->text(), message);
    // Home on screen judges the Get started steps: a refusal is no dictation.
    ASSERT_NE(homePage->onboardingSignals(), nullptr);
    QSignalSpy reported(homePage->onboardingSignals(), &OnboardingSignals::reported);
    window.resize(1000, 800);
    window.show();
    homePage->resize(window.size());
    homePage->show();
    ASSERT_TRUE(reported.wait());
    QSignalSpy refused(&dictation, &DictationCoordinator::languageNotHeard);
    taps.tapFn();
    ASSERT_TRUE(refused.wait());
    // Coming back to Home judges the steps again.
    homePage->hide();
    homePage->show();
    ASSERT_TRUE(test::waitUntil([&] { return reported.count() >= 2; }));
    EXPECT_FALSE(services->onboarding().completed().contains(OnboardingStep::Dictate));

    // English: heard; what said otherwise goes.
    services->speechPreferences().setLanguageCode(QStringLiteral("en"));
    EXPECT_EQ(page->banner(), DictationView::Banner::None);
    EXPECT_EQ(dictation.failure(), std::nullopt);
    EXPECT_TRUE(launchpad->notice()->isHidden());
    EXPECT_EQ(launchpad->dictateButton()->toolTip(), launchpad->dictateButton()->text());
}

// "Dictate anywhere" on Home's Get started list is checked off by a dictation that left words in
// History, not by a Right Ctrl tap that was refused: a spoken language the engine doesn't hear
// and a microphone that gives no sound are refused before anything is kept, and a model the
// engine can't load fails a run that History keeps, without words.
TEST_F(AppServicesTest, OnlyADictationThatLeftWordsChecksOffTheDictateStep) {
    enum class Tap { LanguageNotHeard, ModelNotLoaded, NoMicrophone, Words };
    struct Case {
        const char *name;
        Tap tap;
        std::optional<DictationCoordinator::Failure> failure;
        bool listed; // History lists the run
    };
    const Case cases[] = {
        {"language-not-heard", Tap::LanguageNotHeard, DictationCoordinator::Failure::Language, false},
        {"model-not-loaded", Tap::ModelNotLoaded, DictationCoordinator::Failure::Model, true},
        {"no-microphone", Tap::NoMicrophone, DictationCoordinator::Failure::Capture, false},
        {"words", Tap::Words, std::nullopt, true},
    };
    // The built-in engine over files that are no model: it hears English only and can't load them.
    const QString engineModel = home.path() + QStringLiteral("/pocketsphinx/en-us");
    for (const QString &file : BuiltInSpeechEngine::modelFiles())
        test::writeFile(engineModel + QLatin1Char('/') + file, "x");
    const QString standInEngine = speechHelperPath;
    const QString builtInEngine = test::helperPath(QString::fromLatin1(SpeechHelperClient::kExecutableName));
    test::placeStandInModels();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each tap in a Library and a checklist of its own.
        root = home.dataHome() + QLatin1Char('/') + QLatin1String(c.name);
        defaults.reset(kOnboardingCompleted);
        defaults.reset(kOnboardingMarked);
        defaults.reset(kOnboardingFinished);
        const bool builtIn = c.tap == Tap::LanguageNotHeard || c.tap == Tap::ModelNotLoaded;
        speechHelperPath = builtIn ? builtInEngine : standInEngine;
        QStringList arguments{QStringLiteral("velmora"), QStringLiteral("-modelManifests"),
                              QLatin1String(StandIns::kModelSet)};
        if (builtIn)
            arguments << QStringLiteral("-speechEngineModel") << engineModel;
        defaults.setArguments(arguments);
        AppPlatform platform = fakeAppPlatform();
        auto *source = static_cast<FakeCaptureSource *>(platform.captureSource.get());
        if (c.tap == Tap::NoMicrophone) {
            platform.useMicrophoneFile(home.path() + QStringLiteral("/missing.wav"));
            source = nullptr;
        } else {
            test::speakInBursts(*source);
        }
        auto services = buildOpening(std::move(platform));
        test::run(services->libraryHandedOff());
        ASSERT_TRUE(test::waitUntil([&] {
            return services->models().speech().state().kind == ModelStore::State::Kind::Ready &&
                   services->models().text().state().kind == ModelStore::State::Kind::Ready;
        }));
        services->speechPreferences().setCleanupEnabled(false);
        // A modifier held past the wait: the paste fails soon, and the words are still the run's.
        static_cast<FakeKeyboardState &>(*services->platform().keyboardState).held = true;
        services->speechPreferences().setLanguageCode(c.tap == Tap::LanguageNotHeard ? QStringLiteral("ja")
                                                                                     : QStringLiteral("en"));
        auto &taps = static_cast<FakeKeyEventTaps &>(*services->platform().keyTaps);
        DictationCoordinator &dictation = dictationOf(*services);
        SpeechReadinessMonitor monitor(services->speechPermissions(), &services->feature<DictationFeature>()->hotkeys(),
                                       &dictation, services->lifetime(), [](bool) {});
        monitor.start();
        QSignalSpy saved(&dictation, &DictationCoordinator::historySaved);

        taps.tapFn();
        if (c.tap == Tap::Words) {
            ASSERT_TRUE(test::waitUntil([&] { return dictation.state() == DictationCoordinator::State::Recording; }))
                << dictation.failureText().value_or(QString()).toStdString();
            ASSERT_TRUE(source->deliver(40000));
            ASSERT_TRUE(test::waitUntil([&] { return !services->recorder().isModelLoading(); }));
            taps.tapFn();
        }
        ASSERT_TRUE(test::waitUntil([&] {
            return (c.failure ? dictation.failure() == c.failure : dictation.completed()) &&
                   services->recorder().owner() == nullptr && !services->isRecorderBusy();
        })) << dictation.failureText().value_or(QString()).toStdString();
        if (c.listed) {
            ASSERT_TRUE(test::waitUntil([&] { return saved.count() == 1; }));
        }
        EXPECT_EQ(test::run(services->history().usedTools()).contains(WorkspaceTool::Dictation), c.listed);

        // Home, coming on screen, judges the steps.
        QWidget window;
        auto *homePage = qobject_cast<HomeView *>(services->pages().createPage(WorkspacePage::home(), &window));
        ASSERT_NE(homePage, nullptr);
        ASSERT_NE(homePage->onboardingSignals(), nullptr);
        QSignalSpy reported(homePage->onboardingSignals(), &OnboardingSignals::reported);
        window.resize(1000, 800);
        homePage->resize(window.size());
        window.show();
        ASSERT_TRUE(test::waitUntil([&] { return reported.count() >= 1; }));
        EXPECT_EQ(services->onboarding().completed().contains(OnboardingStep::Dictate), c.tap == Tap::Words);
    }
}

// A sound file named as the microphone that gives no sound leaves the microphone without a device
// (the computer's own is not put in its place), and a recording names the file and the reason:
// Dictation's tap and Voice Compose's Record alike.
TEST_F(AppServicesTest, AMicrophoneFileThatGivesNoSoundIsNamedWithItsReason) {
    struct Case {
        const char *name;
        std::function<void(const QString &)> make;
        const char *why;
    };
    const Case cases[] = {
        {"missing.wav", [](const QString &) {}, "it doesn't exist"},
        {"garbage.wav", [](const QString &path) { test::writeFile(path, QByteArray(4096, 'x')); },
         "it isn't a sound file"},
        {"folder.wav", [](const QString &path) { QDir().mkpath(path); }, "it can't be read"},
    };
    test::placeStandInModels();
    defaults.setArguments(
        {QStringLiteral("velmora"), QStringLiteral("-modelManifests"), QLatin1String(StandIns::kModelSet)});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.path() + QLatin1Char('/') + QLatin1String(c.name);
        c.make(path);
        AppPlatform platform = fakeAppPlatform();
        platform.useMicrophoneFile(path);
        EXPECT_TRUE(platform.captureSource->devices().empty());
        auto services = buildOpening(std::move(platform));
        test::run(services->libraryHandedOff());
        ASSERT_TRUE(test::waitUntil([&] {
            return services->models().speech().state().kind == ModelStore::State::Kind::Ready &&
                   services->models().text().state().kind == ModelStore::State::Kind::Ready;
        }));
        const QString expected =
            QStringLiteral("Can't record from the sound file %1: %2.").arg(path, QLatin1String(c.why));

        DictationCoordinator &dictation = dictationOf(*services);
        dictation.toggle();
        ASSERT_TRUE(test::waitUntil([&] { return dictation.failure().has_value(); }));
        EXPECT_EQ(dictation.failure(), DictationCoordinator::Failure::Capture);
        EXPECT_EQ(dictation.failureText(), expected);
        ASSERT_TRUE(test::waitUntil([&] { return !services->isRecorderBusy(); }));

        VoiceComposeSession &session = services->feature<VoiceComposeFeature>()->session();
        session.setSpokenLanguage(QStringLiteral("en"));
        session.record();
        ASSERT_TRUE(test::waitUntil([&] { return session.failure().has_value(); }));
        EXPECT_EQ(session.failure(), VoiceComposeSession::Failure::Capture);
        ASSERT_TRUE(test::waitUntil([&] { return !services->isRecorderBusy(); }));
        QWidget window;
        auto *view = qobject_cast<VoiceComposeView *>(
            services->pages().createPage(WorkspacePage::tool(WorkspaceTool::VoiceCompose), &window));
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(test::waitUntil([&] { return view->promptText() == expected; }))
            << view->promptText().toStdString();
    }
}

// A dictation begun with a Right Ctrl tap while the Library is still opening is kept in History
// with its text and its recording once the hand-off comes, whether it ended before (the pill
// let go of it at once, not waiting for the Library) or the hand-off came while it recorded.
class AppServicesHandOffTest : public AppServicesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AppServicesHandOffTest, ADictationBegunBeforeTheHandOffIsKeptInHistory) {
    const bool handOffWhileRecording = GetParam();
    libraryBusyWait = 10min;
    ASSERT_TRUE(QDir().mkpath(root));
    LibraryLock lock(root + QStringLiteral("/Library.sqlite"));
    auto services = buildWithModels({}, false);
    services->speechPreferences().setCleanupEnabled(false);
    // A modifier held past the wait: the paste fails soon, and the text is still the run's.
    static_cast<FakeKeyboardState &>(*services->platform().keyboardState).held = true;
    auto &source = static_cast<FakeCaptureSource &>(*services->platform().captureSource);
    test::speakInBursts(source);
    auto &taps = static_cast<FakeKeyEventTaps &>(*services->platform().keyTaps);
    DictationCoordinator &dictation = dictationOf(*services);
    SpeechReadinessMonitor monitor(services->speechPermissions(), &services->feature<DictationFeature>()->hotkeys(),
                                   &dictation, services->lifetime(), [](bool) {});
    monitor.start();
    QSignalSpy saved(&dictation, &DictationCoordinator::historySaved);
    const qint64 revision = services->history().revision();

    taps.tapFn();
    ASSERT_TRUE(test::waitUntil([&] { return dictation.state() == DictationCoordinator::State::Recording; }))
        << dictation.failureText().value_or(QString()).toStdString();
    ASSERT_FALSE(services->isLibraryHandedOff());
    if (handOffWhileRecording) {
        lock.release();
        test::run(services->libraryHandedOff());
    }
    ASSERT_TRUE(source.deliver(40000));
    ASSERT_TRUE(test::waitUntil([&] { return !services->recorder().isModelLoading(); }));
    taps.tapFn();
    ASSERT_TRUE(test::waitUntil([&] {
        return dictation.completed() && services->recorder().owner() == nullptr && !services->isRecorderBusy();
    }));
    const std::optional<QString> text = dictation.latestText();
    ASSERT_TRUE(text && !text->isEmpty());
    if (!handOffWhileRecording) {
        EXPECT_FALSE(services->isLibraryHandedOff());
        EXPECT_EQ(saved.count(), 0);
        lock.release();
        test::run(services->libraryHandedOff());
    }

    ASSERT_TRUE(test::waitUntil([&] { return saved.count() == 1; }));
    EXPECT_FALSE(dictation.historySaveFailed());
    EXPECT_EQ(dictation.historyNote(), std::nullopt);
    EXPECT_GT(services->history().revision(), revision);
    const test::StoredRun run = test::onlyStoredRun(*services->library(), QStringLiteral("dictation"));
    EXPECT_EQ(run.output(), text);
    EXPECT_EQ(run.outcome(), ActivityEvent::Outcome::Completed);
    ASSERT_TRUE(run.audio() && run.audio()->filePath);
    EXPECT_TRUE(run.audio()->filePath->endsWith(QStringLiteral(".m4a")));
    EXPECT_TRUE(QFileInfo(root + QLatin1Char('/') + *run.audio()->filePath).size() > 0);
    EXPECT_EQ(strayRecordings(root), QStringList());
    EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services->lifetime()), 30s)).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Moments, AppServicesHandOffTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "HandOffWhileRecording" : "EndedBeforeTheHandOff";
                         });

// A Library that fails to open takes a run begun before it as it takes one begun after: nothing
// is saved and the page says why; the early run's samples and what it ended with wait beside
// the Library for a launch that can open it, and the later run leaves nothing behind.
TEST_F(AppServicesTest, ADictationBegunBeforeAFailedHandOffIsNotCalledSaved) {
    libraryBusyWait = 10min;
    LibraryLock lock(writeNewerLibrary());
    auto services = buildWithModels({}, false);
    services->speechPreferences().setCleanupEnabled(false);
    static_cast<FakeKeyboardState &>(*services->platform().keyboardState).held = true;
    auto &source = static_cast<FakeCaptureSource &>(*services->platform().captureSource);
    test::speakInBursts(source);
    DictationCoordinator &dictation = dictationOf(*services);
    const auto dictate = [&] {
        dictation.toggle();
        ASSERT_TRUE(test::waitUntil([&] { return dictation.state() == DictationCoordinator::State::Recording; }));
        ASSERT_TRUE(source.deliver(40000));
        ASSERT_TRUE(test::waitUntil([&] { return !services->recorder().isModelLoading(); }));
        dictation.toggle();
        ASSERT_TRUE(test::waitUntil([&] { return dictation.completed() && !services->isRecorderBusy(); }));
    };
    ASSERT_NO_FATAL_FAILURE(dictate());
    ASSERT_FALSE(services->isLibraryHandedOff());
    QSignalSpy saved(&dictation, &DictationCoordinator::historySaved);
    lock.release();
    test::run(services->libraryHandedOff());
    ASSERT_FALSE(services->library()->status().isReady());
    const QString note = QStringLiteral("History can't be opened. Update Velmora to save dictations.");
    ASSERT_TRUE(test::waitUntil([&] { return dictation.historySaveFailed(); }));
    EXPECT_EQ(dictation.historyNote(), note);
    const QStringList kept = strayRecordings(root);
    EXPECT_EQ(kept.size(), 2) << kept.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(test::run(services->history().entries(std::nullopt, std::nullopt, 12)).isEmpty());

    // A run after the hand-off: the same.
    ASSERT_NO_FATAL_FAILURE(dictate());
    EXPECT_TRUE(dictation.historySaveFailed());
    EXPECT_EQ(dictation.historyNote(), note);
    EXPECT_EQ(strayRecordings(root), kept);
    EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services->lifetime()), 30s)).isEmpty());
}

// A Library folder that cannot take a recording (turned read-only, or its disk full) costs a
// dictation its recording, not its words: it is transcribed and pasted, instead of blaming the
// microphone; while it records the Dictation page names the folder and says that History isn't
// kept, and once its text is in History, without the recording, it says that the recording
// wasn't kept.
class AppServicesUnwritableStagingTest : public AppServicesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AppServicesUnwritableStagingTest, DictationStillPastesAndKeepsItsTextWithoutTheRecording) {
    const bool full = GetParam();
    auto services = buildWithModels();
    services->speechPreferences().setCleanupEnabled(false);
    auto &source = static_cast<FakeCaptureSource &>(*services->platform().captureSource);
    test::speakInBursts(source);
    DictationCoordinator &dictation = dictationOf(*services);
    const QString staging = root + QStringLiteral("/Staging");
    std::optional<test::ReadOnlyFolder> readOnly;
    std::optional<test::SmallFileSystem> small;
    if (full) {
        small.emplace(staging, 64 * 1024);
        if (!small->mounted())
            GTEST_SKIP() << "no file system can be mounted here: " << small->error().toStdString();
        ASSERT_GT(small->fill(), 0);
    } else {
        readOnly.emplace(staging);
        if (!readOnly->ok())
            GTEST_SKIP() << "no read-only folder can be made here";
    }

    dictation.toggle();
    ASSERT_TRUE(test::waitUntil([&] { return dictation.state() == DictationCoordinator::State::Recording; }))
        << dictation.failureText().value_or(QString()).toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return dictation.historyNote().has_value(); }));
    const std::optional<QString> note = dictation.historyNote();
    EXPECT_TRUE(note->contains(root)) << note->toStdString();
    EXPECT_TRUE(note->contains(full ? QStringLiteral("full") : QStringLiteral("can't write"))) << note->toStdString();
    ASSERT_TRUE(source.deliver(40000));
    ASSERT_TRUE(test::waitUntil([&] { return !services->recorder().isModelLoading(); }));
    dictation.toggle();
    ASSERT_TRUE(
        test::waitUntil([&] { return !services->isRecorderBusy() && services->recorder().owner() == nullptr; }));
    // Transcribed and handed to the paste (which the test's desktop may refuse), not a capture failure.
    EXPECT_NE(dictation.failure(), DictationCoordinator::Failure::Capture);
    EXPECT_TRUE(dictation.completed());
    ASSERT_TRUE(dictation.latestText() && !dictation.latestText()->isEmpty());
    EXPECT_TRUE(dictation.measurements().delivery &&
                *dictation.measurements().delivery != DictationMeasurements::Delivery::None);
    const test::StoredRun textOnly = test::onlyStoredRun(*services->library(), QStringLiteral("dictation"));
    EXPECT_EQ(textOnly.output(), dictation.latestText());
    EXPECT_FALSE(textOnly.audio());
    EXPECT_EQ(dictation.historyNote(),
              QStringLiteral("The recording of this dictation wasn't kept; History keeps its text only."));
    EXPECT_EQ(QDir(SpeechCapture::defaultDirectory()).entryList(QDir::Files), QStringList());

    // The next run, once the folder takes files again, is kept as before.
    readOnly.reset();
    small.reset();
    dictation.toggle();
    ASSERT_TRUE(test::waitUntil([&] { return dictation.state() == DictationCoordinator::State::Recording; }));
    EXPECT_EQ(dictation.historyNote(), std::nullopt);
    ASSERT_TRUE(source.deliver(40000));
    dictation.toggle();
    ASSERT_TRUE(
        test::waitUntil([&] { return !services->isRecorderBusy() && services->recorder().owner() == nullptr; }));
    const QList<QUuid> runs = test::storedTasks(*services->library(), QStringLiteral("dictation"));
    ASSERT_EQ(runs.size(), 2);
    EXPECT_TRUE(test::storedRun(*services->library(), runs.last()).audio());
    EXPECT_EQ(dictation.historyNote(), std::nullopt);
    EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services->lifetime()), 30s)).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Faults, AppServicesUnwritableStagingTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "FullDisk" : "ReadOnlyFolder";
                         });

// The disk under the Library's folder fills up while the program runs, around the first
// recording after the launch: before it starts, while it records, or once it has stopped and
// before its transcription; the temporary folder (the capture's) on another disk or on the same
// one. Whatever happens to the recording's staging, all that was said is transcribed and shown
// (Voice Compose) or pasted (Dictation), and the page says that the run isn't kept in History,
// naming the folder and that its disk is full. Nothing is left in the capture's folders.
enum class DiskFills { BeforeTheRecording, WhileItRecords, AfterTheStop };

struct FullDiskRun {
    const char *name;
    const char *tool;
    DiskFills fills;
    bool tempOnTheSameDisk;
};

void PrintTo(const FullDiskRun &c, std::ostream *os) {
    *os << c.name;
}

class AppServicesFullDiskTest : public AppServicesTest, public ::testing::WithParamInterface<FullDiskRun> {};

TEST_P(AppServicesFullDiskTest, AllThatWasSaidIsTranscribedAndThePageSaysTheRunIsNotKept) {
    const FullDiskRun &c = GetParam();
    const bool composing = QLatin1String(c.tool) == QLatin1String("voiceCompose");
    // The Library's folder on a small disk of its own; the models stay on the big one.
    const QString disk = home.path() + QStringLiteral("/disk");
    test::SmallFileSystem small(disk, 8 * 1024 * 1024);
    if (!small.mounted())
        GTEST_SKIP() << "no file system can be mounted here: " << small.error().toStdString();
    root = disk + QStringLiteral("/com.velmora.app");
    if (c.tempOnTheSameDisk) {
        ASSERT_TRUE(QDir().mkpath(disk + QStringLiteral("/tmp")));
        qputenv("TMPDIR", QFile::encodeName(disk + QStringLiteral("/tmp")));
    }
    const test::OwnRuntimeFolder runtimeFolder(home.path() + QStringLiteral("/runtime"));
    auto services = buildWithModels();
    services->speechPreferences().setCleanupEnabled(false);
    auto &source = static_cast<FakeCaptureSource &>(*services->platform().captureSource);
    test::speakInBursts(source);
    // One word in every 16000 samples, which the stand-in speech helper hears as "w300".
    const SpeechAudioFormat mono16k{16000, 1, SpeechSampleFormat::Float32, true};
    source.setSignal(mono16k,
                     FakeCaptureSource::constant(mono16k, 0.3, 8000) + FakeCaptureSource::constant(mono16k, 0.0, 8000));
    DictationCoordinator &dictation = dictationOf(*services);
    VoiceComposeSession &session = services->feature<VoiceComposeFeature>()->session();
    session.setSpokenLanguage(QStringLiteral("en"));
    session.select(ComposeFormat::CleanText);
    QWidget window;
    auto *page = qobject_cast<VoiceComposeView *>(
        services->pages().createPage(WorkspacePage::tool(WorkspaceTool::VoiceCompose), &window));
    ASSERT_NE(page, nullptr);
    LogCapture logs;
    // The samples the recording's file holds, wherever the capture writes it.
    const auto recorded = [&] {
        qint64 bytes = 0;
        for (const QString &folder : {root + QStringLiteral("/Staging"), SpeechCapture::defaultDirectory()})
            for (const QFileInfo &file : QDir(folder).entryInfoList({QStringLiteral("*.f32")}, QDir::Files))
                bytes = std::max(bytes, file.size());
        return bytes / 4;
    };
    const auto fill = [&] { ASSERT_GT(small.fill(), 0); };

    if (c.fills == DiskFills::BeforeTheRecording) {
        ASSERT_NO_FATAL_FAILURE(fill());
    }
    if (composing) {
        session.record();
        ASSERT_TRUE(test::waitUntil([&] { return session.phase() == VoiceComposeSession::Phase::Listening; }))
            << (session.failure() ? VoiceComposeSession::message(*session.failure()).toStdString() : std::string());
    } else {
        dictation.toggle();
        ASSERT_TRUE(test::waitUntil([&] { return dictation.state() == DictationCoordinator::State::Recording; }))
            << dictation.failureText().value_or(QString()).toStdString();
    }
    ASSERT_TRUE(source.deliver(32000));
    ASSERT_TRUE(test::waitUntil([&] { return !services->recorder().isModelLoading(); }));
    if (c.fills == DiskFills::WhileItRecords) {
        ASSERT_TRUE(test::waitUntil([&] { return recorded() == 32000; }));
        ASSERT_NO_FATAL_FAILURE(fill());
    }
    ASSERT_TRUE(source.deliver(32000));
    ASSERT_EQ(services->recorder().state(), SpeechRecorder::State::Recording);
    if (c.fills == DiskFills::AfterTheStop) {
        ASSERT_TRUE(test::waitUntil([&] { return recorded() == 64000; }));
    }
    if (composing)
        services->recorder().stop();
    else
        dictation.toggle();
    if (c.fills == DiskFills::AfterTheStop) {
        ASSERT_NO_FATAL_FAILURE(fill());
    }
    ASSERT_TRUE(
        test::waitUntil([&] { return !services->isRecorderBusy() && services->recorder().owner() == nullptr; }, 60s));

    // Four words were said, and each one is in the text.
    const QString text = composing ? session.result() : dictation.latestText().value_or(QString());
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("\\b[wW]300\\b"))), 4)
        << text.toStdString() << "\n"
        << logs.messages(QStringLiteral("speech")).join('\n').toStdString();
    const QString folder = QDir::toNativeSeparators(root);
    if (composing) {
        EXPECT_EQ(session.failure(), std::nullopt)
            << VoiceComposeSession::message(session.failure().value_or(VoiceComposeSession::Failure::Helper))
                   .toStdString();
        const QStringList notes = page->pane()->notes();
        ASSERT_FALSE(notes.isEmpty());
        EXPECT_TRUE(notes.last().contains(folder) && notes.last().contains(QStringLiteral("full")))
            << notes.join(" | ").toStdString();
        // A quit asks about the result, with the cause.
        EXPECT_EQ(
            services->feature<VoiceComposeFeature>()->unsavedWork(),
            QStringLiteral("The result in Voice Compose isn't saved because the disk holding %1 is full.").arg(folder));
    } else {
        EXPECT_NE(dictation.failure(), DictationCoordinator::Failure::Capture);
    }
    // A dictation's text alone, once the samples that had to leave the staging are gone from the
    // disk, may fit in the room they leave: then it is in History already.
    const bool mayFitAlready = !composing && c.fills == DiskFills::WhileItRecords;
    if (!composing && !(mayFitAlready && !dictation.historySaveFailed())) {
        const std::optional<QString> note = dictation.historyNote();
        ASSERT_TRUE(note);
        EXPECT_TRUE(note->contains(folder) && note->contains(QStringLiteral("full"))) << note->toStdString();
    }
    // No run in History otherwise: a run whose recording left its staging has no record, and its
    // text waits; one whose save was refused stays a recording for the next launch to close.
    if (!mayFitAlready) {
        EXPECT_TRUE(test::run(services->history().entries(std::nullopt, std::nullopt, 12)).isEmpty());
    }
    for (const QString &folder : {SpeechCapture::defaultDirectory(), SpeechCapture::memoryDirectory()})
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList()) << folder.toStdString();

    // Once the disk has room again, left alone, the run is written with its text (one whose samples
    // left the staging without its recording), and the page stops saying it isn't kept; of a run
    // without its recording it says so.
    ASSERT_TRUE(QFile::remove(disk + QStringLiteral("/filler")));
    ASSERT_TRUE(test::waitUntil(
        [&] { return test::run(services->history().entries(std::nullopt, std::nullopt, 12)).size() == 1; }, 30s));
    const std::optional<LibraryArtifact> output =
        test::onlyStoredRun(*services->library(), QLatin1String(c.tool)).artifact(LibraryArtifact::Role::Output);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->text, text);
    const bool withRecording = test::onlyStoredRun(*services->library(), QLatin1String(c.tool)).audio().has_value();
    const QString notKept =
        composing ? QStringLiteral("The recording of this result wasn't kept; History keeps its text only.")
                  : QStringLiteral("The recording of this dictation wasn't kept; History keeps its text only.");
    if (composing) {
        EXPECT_TRUE(test::waitUntil([&] {
            const QStringList notes = page->pane()->notes();
            return services->feature<VoiceComposeFeature>()->unsavedWork() == std::nullopt &&
                   (notes.isEmpty() || !notes.last().contains(folder));
        })) << page->pane()->notes().join(" | ").toStdString();
        EXPECT_EQ(page->pane()->notes().contains(notKept), !withRecording)
            << page->pane()->notes().join(" | ").toStdString();
    } else {
        EXPECT_TRUE(test::waitUntil([&] {
            return dictation.historyNote() == (withRecording ? std::nullopt : std::optional(notKept));
        })) << dictation.historyNote().value_or(QString()).toStdString();
    }
    EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services->lifetime()), 30s)).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Orders, AppServicesFullDiskTest,
    ::testing::Values(FullDiskRun{"VoiceComposeFullBefore", "voiceCompose", DiskFills::BeforeTheRecording, false},
                      FullDiskRun{"VoiceComposeFullWhileRecording", "voiceCompose", DiskFills::WhileItRecords, false},
                      FullDiskRun{"VoiceComposeFullAfterTheStop", "voiceCompose", DiskFills::AfterTheStop, false},
                      FullDiskRun{"VoiceComposeFullBeforeTempToo", "voiceCompose", DiskFills::BeforeTheRecording, true},
                      FullDiskRun{"VoiceComposeFullWhileRecordingTempToo", "voiceCompose", DiskFills::WhileItRecords,
                                  true},
                      FullDiskRun{"VoiceComposeFullAfterTheStopTempToo", "voiceCompose", DiskFills::AfterTheStop, true},
                      FullDiskRun{"DictationFullBeforeTempToo", "dictation", DiskFills::BeforeTheRecording, true},
                      FullDiskRun{"DictationFullWhileRecordingTempToo", "dictation", DiskFills::WhileItRecords, true},
                      FullDiskRun{"DictationFullAfterTheStopTempToo", "dictation", DiskFills::AfterTheStop, true}),
    [](const ::testing::TestParamInfo<FullDiskRun> &info) { return info.param.name; });

namespace {

// The quit as the program runs it: the recording tools, then waiting for the Library's hand-off,
// then the other features.
std::unique_ptr<AppLifetime> programLifetime(AppServices &services, Defaults &defaults) {
    auto lifetime = std::make_unique<AppLifetime>(services.lifetime(), defaults);
    AppServices *app = &services;
    lifetime->setPreludeSteps({{QStringLiteral("library"), [app] { return app->libraryHandedOff(); }}});
    return lifetime;
}

// Starts a recording of the tool ("dictation" or "voiceCompose") and lets it hear some speech.
void startRecording(AppServices &services, const QString &tool) {
    auto &source = static_cast<FakeCaptureSource &>(*services.platform().captureSource);
    if (tool == QStringLiteral("dictation")) {
        DictationCoordinator &dictation = dictationOf(services);
        dictation.toggle();
        ASSERT_TRUE(test::waitUntil([&] { return dictation.state() == DictationCoordinator::State::Recording; }))
            << dictation.failureText().value_or(QString()).toStdString();
    } else {
        VoiceComposeSession &session = services.feature<VoiceComposeFeature>()->session();
        session.setSpokenLanguage(QStringLiteral("en"));
        session.record();
        ASSERT_TRUE(test::waitUntil([&] { return session.phase() == VoiceComposeSession::Phase::Listening; }));
    }
    ASSERT_TRUE(source.deliver(16000));
}

// A run still recording when the user quits is kept as a recording for the next launch, which
// closes it as interrupted with its audio, whichever tool's quit step comes after it: after the
// hand-off as an active record with its samples staged; before the hand-off (the recording
// tools' quit steps do not wait for the Library) with its samples and note beside the Library.
struct QuitWhileRecording {
    const char *name;
    const char *tool;
    bool handedOffFirst;
};

class AppServicesQuitWhileRecordingTest : public AppServicesTest,
                                          public ::testing::WithParamInterface<QuitWhileRecording> {};

} // namespace

TEST_P(AppServicesQuitWhileRecordingTest, TheRunIsKeptForTheNextLaunch) {
    const QuitWhileRecording c = GetParam();
    const QString tool = QLatin1String(c.tool);
    libraryBusyWait = 10min;
    ASSERT_TRUE(QDir().mkpath(root));
    LibraryLock lock(root + QStringLiteral("/Library.sqlite"));
    QUuid id;
    {
        auto services = buildWithModels({}, false);
        services->speechPreferences().setCleanupEnabled(false);
        test::speakInBursts(static_cast<FakeCaptureSource &>(*services->platform().captureSource));
        SpeechReadinessMonitor monitor(services->speechPermissions(), &services->feature<DictationFeature>()->hotkeys(),
                                       &dictationOf(*services), services->lifetime(), [](bool) {});
        monitor.start();
        const std::unique_ptr<AppLifetime> lifetime = programLifetime(*services, defaults);
        QSignalSpy confirmed(lifetime.get(), &AppLifetime::quitConfirmed);
        if (c.handedOffFirst) {
            lock.release();
            test::run(services->libraryHandedOff());
        }
        ASSERT_NO_FATAL_FAILURE(startRecording(*services, tool));

        lifetime->requestQuit();
        if (!c.handedOffFirst) {
            ASSERT_FALSE(services->isLibraryHandedOff());
            lock.release();
        }
        ASSERT_TRUE(test::waitUntil([&] { return confirmed.count() == 1; }, 60s));
        EXPECT_FALSE(lifetime->wasCutShort());
        EXPECT_FALSE(services->isRecorderBusy());
        EXPECT_FALSE(dictationOf(*services).historySaveFailed());
        EXPECT_FALSE(services->feature<VoiceComposeFeature>()->session().historySaveFailed());

        if (c.handedOffFirst) {
            const test::StoredRun run = test::onlyStoredRun(*services->library(), tool);
            // Left as the quit leaves a run: active, its samples staged, nothing in the capture's folder.
            ASSERT_TRUE(run.task);
            id = run.task->id;
            EXPECT_EQ(run.task->status, LibraryTask::Status::Active);
            EXPECT_EQ(strayRecordings(root), QStringList{uuidString(id) + QStringLiteral(".f32")});
            EXPECT_GT(QFileInfo(root + QStringLiteral("/Staging/") + uuidString(id) + QStringLiteral(".f32")).size(),
                      0);
        } else {
            // Its samples and note wait beside the Library.
            EXPECT_TRUE(test::storedTasks(*services->library(), tool).isEmpty());
            QStringList left = strayRecordings(root);
            ASSERT_EQ(left.size(), 2) << left.join(QLatin1Char(' ')).toStdString();
            left.sort();
            id = parseUuid(left.first().chopped(4));
            EXPECT_EQ(left,
                      (QStringList{uuidString(id) + QStringLiteral(".f32"), uuidString(id) + QStringLiteral(".json")}));
        }
    }

    // The next launch closes it as interrupted, with its recording.
    auto next = build();
    const test::StoredRun run = test::storedRun(*next->library(), id);
    ASSERT_TRUE(run.task);
    EXPECT_EQ(run.task->tool, tool);
    EXPECT_EQ(run.outcome(), ActivityEvent::Outcome::Interrupted);
    ASSERT_TRUE(run.audio() && run.audio()->filePath);
    EXPECT_TRUE(run.audio()->filePath->endsWith(QStringLiteral(".m4a")));
    EXPECT_GT(QFileInfo(root + QLatin1Char('/') + *run.audio()->filePath).size(), 0);
    EXPECT_EQ(strayRecordings(root), QStringList());
    EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(next->lifetime()), 30s)).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Moments, AppServicesQuitWhileRecordingTest,
                         ::testing::Values(QuitWhileRecording{"DictationAfterTheHandOff", "dictation", true},
                                           QuitWhileRecording{"DictationBeforeTheHandOff", "dictation", false},
                                           QuitWhileRecording{"VoiceComposeAfterTheHandOff", "voiceCompose", true},
                                           QuitWhileRecording{"VoiceComposeBeforeTheHandOff", "voiceCompose", false}),
                         [](const ::testing::TestParamInfo<QuitWhileRecording> &info) {
                             return std::string(info.param.name);
                         });

// A run recording when the user quits before a Library that then fails to open: the quit ends
// cleanly without waiting for the Library, nothing is called saved or failed, and the run's
// samples and note stay for a launch that can open the Library.
TEST_F(AppServicesTest, ARunRecordingAtQuitBeforeAFailedHandOffIsNotCalledSaved) {
    libraryBusyWait = 10min;
    LibraryLock lock(writeNewerLibrary());
    LogCapture logs;
    auto services = buildWithModels({}, false);
    services->speechPreferences().setCleanupEnabled(false);
    test::speakInBursts(static_cast<FakeCaptureSource &>(*services->platform().captureSource));
    DictationCoordinator &dictation = dictationOf(*services);
    SpeechReadinessMonitor monitor(services->speechPermissions(), &services->feature<DictationFeature>()->hotkeys(),
                                   &dictation, services->lifetime(), [](bool) {});
    monitor.start();
    const std::unique_ptr<AppLifetime> lifetime = programLifetime(*services, defaults);
    QSignalSpy confirmed(lifetime.get(), &AppLifetime::quitConfirmed);
    QSignalSpy saved(&dictation, &DictationCoordinator::historySaved);
    ASSERT_NO_FATAL_FAILURE(startRecording(*services, QStringLiteral("dictation")));

    lifetime->requestQuit();
    ASSERT_FALSE(services->isLibraryHandedOff());
    lock.release();
    ASSERT_TRUE(test::waitUntil([&] { return confirmed.count() == 1; }, 60s));
    EXPECT_FALSE(lifetime->wasCutShort());
    ASSERT_FALSE(services->library()->status().isReady());
    EXPECT_EQ(saved.count(), 0);
    QStringList left = strayRecordings(root);
    left.sort();
    ASSERT_EQ(left.size(), 2);
    EXPECT_TRUE(left.first().endsWith(QStringLiteral(".f32")));
    EXPECT_TRUE(left.last().endsWith(QStringLiteral(".json")));
}

// A run begun while the Library is still opening (a long migration) is not lost when the program
// ends before the hand-off: by a quit whose wait for the Library outlasts its deadline, or by a
// crash or kill. A finished run comes back at the next launch as it ended, with its text and
// recording; a run still recording as interrupted with its recording. Either tool.
struct EndBeforeTheHandOff {
    const char *name;
    const char *tool;
    bool finished; // the run ended before the program did
    bool quit;     // a quit cut short by its deadline; else a crash
};

class AppServicesEndBeforeTheHandOffTest : public AppServicesTest,
                                           public ::testing::WithParamInterface<EndBeforeTheHandOff> {};

TEST_P(AppServicesEndBeforeTheHandOffTest, TheNextLaunchRecoversTheRun) {
    const EndBeforeTheHandOff c = GetParam();
    const QString tool = QLatin1String(c.tool);
    libraryBusyWait = 10min;
    ASSERT_TRUE(QDir().mkpath(root));
    LibraryLock lock(root + QStringLiteral("/Library.sqlite"));
    std::optional<QString> text;
    LogCapture logs;
    {
        auto services = buildWithModels({}, false);
        services->speechPreferences().setCleanupEnabled(false);
        test::speakInBursts(static_cast<FakeCaptureSource &>(*services->platform().captureSource));
        DictationCoordinator &dictation = dictationOf(*services);
        SpeechReadinessMonitor monitor(services->speechPermissions(), &services->feature<DictationFeature>()->hotkeys(),
                                       &dictation, services->lifetime(), [](bool) {});
        monitor.start();
        VoiceComposeSession &session = services->feature<VoiceComposeFeature>()->session();
        session.select(ComposeFormat::CleanText);
        ASSERT_NO_FATAL_FAILURE(startRecording(*services, tool));
        if (c.finished) {
            auto &source = static_cast<FakeCaptureSource &>(*services->platform().captureSource);
            ASSERT_TRUE(source.deliver(40000));
            ASSERT_TRUE(test::waitUntil([&] { return !services->recorder().isModelLoading(); }));
            services->recorder().stop();
            ASSERT_TRUE(test::waitUntil([&] { return services->recorder().owner() == nullptr; }, 60s));
            text = tool == QStringLiteral("dictation") ? dictation.latestText() : std::optional(session.result());
            ASSERT_TRUE(text && !text->isEmpty());
        }
        if (c.quit) {
            const std::unique_ptr<AppLifetime> lifetime = programLifetime(*services, defaults);
            lifetime->setQuitDeadline(1s);
            QSignalSpy confirmed(lifetime.get(), &AppLifetime::quitConfirmed);
            lifetime->requestQuit();
            ASSERT_TRUE(test::waitUntil([&] { return confirmed.count() == 1; }, 60s));
            EXPECT_TRUE(lifetime->wasCutShort());
            // The recorders' quit ran in full: the recording stopped, the last transcript went.
            EXPECT_FALSE(services->isRecorderBusy());
            EXPECT_EQ(dictation.latestText(), std::nullopt);
        }
        ASSERT_FALSE(services->isLibraryHandedOff());
        // The program ends here, the Library still opening.
    }
    lock.release();
    // That opening goes on without its program; the next launch opens after it.
    ASSERT_TRUE(test::waitUntil([&] {
        const QStringList lines = logs.messages(QStringLiteral("library"));
        return lines.contains(QStringLiteral("Library opened")) ||
               lines.filter(QStringLiteral("Library unavailable")).size() > 0;
    }));

    auto next = build();
    const test::StoredRun run = test::onlyStoredRun(*next->library(), tool);
    ASSERT_TRUE(run.task);
    if (c.finished) {
        EXPECT_EQ(run.outcome(), ActivityEvent::Outcome::Completed);
        EXPECT_EQ(run.output(), text);
    } else {
        EXPECT_EQ(run.outcome(), ActivityEvent::Outcome::Interrupted);
    }
    ASSERT_TRUE(run.audio() && run.audio()->filePath);
    EXPECT_TRUE(run.audio()->filePath->endsWith(QStringLiteral(".m4a")));
    EXPECT_GT(QFileInfo(root + QLatin1Char('/') + *run.audio()->filePath).size(), 0);
    EXPECT_EQ(strayRecordings(root), QStringList());
    EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(next->lifetime()), 30s)).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Moments, AppServicesEndBeforeTheHandOffTest,
    ::testing::Values(EndBeforeTheHandOff{"DictationFinishedThenQuit", "dictation", true, true},
                      EndBeforeTheHandOff{"DictationRecordingAtQuit", "dictation", false, true},
                      EndBeforeTheHandOff{"DictationFinishedThenCrash", "dictation", true, false},
                      EndBeforeTheHandOff{"DictationRecordingAtCrash", "dictation", false, false},
                      EndBeforeTheHandOff{"VoiceComposeFinishedThenQuit", "voiceCompose", true, true},
                      EndBeforeTheHandOff{"VoiceComposeRecordingAtQuit", "voiceCompose", false, true},
                      EndBeforeTheHandOff{"VoiceComposeFinishedThenCrash", "voiceCompose", true, false},
                      EndBeforeTheHandOff{"VoiceComposeRecordingAtCrash", "voiceCompose", false, false}),
    [](const ::testing::TestParamInfo<EndBeforeTheHandOff> &info) { return std::string(info.param.name); });

namespace {

// Gives the verified stand-in speech model a script, in place: same size, file and dates, so
// its store still counts it as the model it checked.
void scriptSpeechModel(const QByteArray &script) {
    const QByteArray path = QFile::encodeName(modelsFolder(QStringLiteral("StandIn/Speech")) +
                                              QStringLiteral("/velmora-standin-speech.bin"));
    struct stat before {};
    ASSERT_EQ(::stat(path.constData(), &before), 0);
    {
        QFile file(QFile::decodeName(path));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(script), script.size());
    }
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
}

class AppServicesQuitWhileTranscribingTest : public AppServicesTest,
                                             public ::testing::WithParamInterface<const char *> {};

} // namespace

// A quit (SIGTERM) while a stopped recording is still being transcribed lets the transcription
// finish into History, within the quit's deadline: the words are kept with the recording,
// nothing is pasted into the program the user has left, and the next launch shows the run as it
// ended, not as interrupted.
TEST_P(AppServicesQuitWhileTranscribingTest, TheWordsAreKeptInHistory) {
    const QString tool = QLatin1String(GetParam());
    QUuid id;
    {
        auto services = buildWithModels();
        services->speechPreferences().setCleanupEnabled(false);
        ASSERT_NO_FATAL_FAILURE(scriptSpeechModel(R"({"transcribeDefault":[{"sleepMs":1500},{"result":true}]})"));
        auto &source = static_cast<FakeCaptureSource &>(*services->platform().captureSource);
        test::speakInBursts(source);
        DictationCoordinator &dictation = dictationOf(*services);
        SpeechReadinessMonitor monitor(services->speechPermissions(), &services->feature<DictationFeature>()->hotkeys(),
                                       &dictation, services->lifetime(), [](bool) {});
        monitor.start();
        VoiceComposeSession &session = services->feature<VoiceComposeFeature>()->session();
        session.select(ComposeFormat::CleanText);
        const std::unique_ptr<AppLifetime> lifetime = programLifetime(*services, defaults);
        // That the quit waits for the words is what counts here, not how long a loaded machine
        // takes to write them (the later steps' share of the deadline has a test of its own).
        lifetime->setQuitDeadline(60s);
        QSignalSpy confirmed(lifetime.get(), &AppLifetime::quitConfirmed);
        auto &keys = static_cast<FakeKeySender &>(*services->platform().keySender);

        ASSERT_NO_FATAL_FAILURE(startRecording(*services, tool));
        ASSERT_TRUE(source.deliver(40000));
        ASSERT_TRUE(test::waitUntil([&] { return !services->recorder().isModelLoading(); }));
        services->recorder().stop();
        ASSERT_TRUE(test::waitUntil([&] { return services->speechHelper().isBusy(); }));
        lifetime->requestQuit();
        ASSERT_TRUE(test::waitUntil([&] { return confirmed.count() == 1; }, 120s));
        EXPECT_FALSE(lifetime->wasCutShort());
        EXPECT_TRUE(keys.presses.empty());

        const test::StoredRun run = test::onlyStoredRun(*services->library(), tool);
        ASSERT_TRUE(run.task);
        id = run.task->id;
        EXPECT_NE(run.task->status, LibraryTask::Status::Active);
        EXPECT_TRUE(run.output() && run.output()->startsWith(QLatin1Char('w')))
            << run.output().value_or(QString()).toStdString();
        EXPECT_NE(run.outcome(), ActivityEvent::Outcome::Interrupted);
        ASSERT_TRUE(run.audio() && run.audio()->filePath);
        EXPECT_TRUE(run.audio()->filePath->endsWith(QStringLiteral(".m4a")));
    }
    auto next = build();
    const test::StoredRun run = test::storedRun(*next->library(), id);
    EXPECT_TRUE(run.output() && !run.output()->isEmpty());
    EXPECT_NE(run.outcome(), ActivityEvent::Outcome::Interrupted);
    EXPECT_EQ(strayRecordings(root), QStringList());
}

// A quit while a long stopped recording (40 s) is still far from transcribed keeps the steps
// after it their time: the wait for the transcription ends early enough that the Library
// hand-off, the text tools' last draft and Notes' last write run within the program's own
// deadline, so text edited in Notes and Translate just before the quit is kept. The recording stays
// for the next launch, which shows it as interrupted with its audio.
TEST_P(AppServicesQuitWhileTranscribingTest, ALongTranscriptionLeavesTheLaterStepsTheirTime) {
    const QString tool = QLatin1String(GetParam());
    const QString noteText = QStringLiteral("Plan\nThe last line typed before quitting.");
    const QString translateText = QStringLiteral("The sentence typed into Translate just before quitting.");
    QUuid noteId;
    {
        auto services = buildWithModels();
        services->speechPreferences().setCleanupEnabled(false);
        // A transcription that would take ten minutes.
        ASSERT_NO_FATAL_FAILURE(scriptSpeechModel(R"({"transcribeDefault":[{"sleepMs":600000},{"result":true}]})"));
        auto &source = static_cast<FakeCaptureSource &>(*services->platform().captureSource);
        test::speakInBursts(source);
        DictationCoordinator &dictation = dictationOf(*services);
        SpeechReadinessMonitor monitor(services->speechPermissions(), &services->feature<DictationFeature>()->hotkeys(),
                                       &dictation, services->lifetime(), [](bool) {});
        monitor.start();
        services->feature<VoiceComposeFeature>()->session().select(ComposeFormat::CleanText);
        NotesStore &notes = services->feature<NotesFeature>()->store();
        const std::optional<QUuid> created = notes.create(QStringLiteral("Plan"));
        ASSERT_TRUE(created);
        noteId = *created;
        ASSERT_TRUE(test::waitUntil([&] { return !notes.saveFailed() && !notes.isSavingQuickNote(); }));
        const std::unique_ptr<AppLifetime> lifetime = programLifetime(*services, defaults);
        QSignalSpy confirmed(lifetime.get(), &AppLifetime::quitConfirmed);

        ASSERT_NO_FATAL_FAILURE(startRecording(*services, tool));
        ASSERT_TRUE(source.deliver(40 * 48000));
        ASSERT_TRUE(test::waitUntil([&] { return !services->recorder().isModelLoading(); }));
        services->recorder().stop();
        ASSERT_TRUE(test::waitUntil([&] { return services->speechHelper().isBusy(); }));
        // Typed just before the quit: no write of either has started.
        notes.update(noteId, noteText);
        services->feature<TranslateFeature>()->session().setText(translateText);
        LogCapture logs;
        lifetime->requestQuit();
        ASSERT_TRUE(test::waitUntil([&] { return confirmed.count() == 1; }, 60s));
        EXPECT_FALSE(lifetime->wasCutShort()) << logs.messages(QStringLiteral("app")).join(' ').toStdString();
        EXPECT_FALSE(services->isRecorderBusy());
    }
    auto next = build();
    const test::StoredRun run = test::onlyStoredRun(*next->library(), tool);
    ASSERT_TRUE(run.task);
    EXPECT_EQ(run.outcome(), ActivityEvent::Outcome::Interrupted);
    ASSERT_TRUE(run.audio() && run.audio()->filePath);
    EXPECT_GT(QFileInfo(root + QLatin1Char('/') + *run.audio()->filePath).size(), 0);
    EXPECT_EQ(strayRecordings(root), QStringList());
    const QList<LibraryNote> stored =
        test::run(next->library()->read([](SQLite::Database &db) { return LibraryNote::fetchOrdered(db); }));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().text, noteText);
    EXPECT_EQ(next->feature<TranslateFeature>()->session().text(), translateText);
}

INSTANTIATE_TEST_SUITE_P(Tools, AppServicesQuitWhileTranscribingTest, ::testing::Values("dictation", "voiceCompose"));

// Voice Compose started while the Library is still opening: its run waits for the hand-off and
// is then in History with the result shown and its recording, and its result's id is the run's.
TEST_F(AppServicesTest, AVoiceComposeRunBegunBeforeTheHandOffIsKeptInHistory) {
    libraryBusyWait = 10min;
    ASSERT_TRUE(QDir().mkpath(root));
    LibraryLock lock(root + QStringLiteral("/Library.sqlite"));
    auto services = buildWithModels({}, false);
    auto &source = static_cast<FakeCaptureSource &>(*services->platform().captureSource);
    test::speakInBursts(source);
    VoiceComposeSession &session = services->feature<VoiceComposeFeature>()->session();
    session.setSpokenLanguage(QStringLiteral("en"));
    session.select(ComposeFormat::CleanText);
    session.record();
    ASSERT_TRUE(test::waitUntil([&] { return session.phase() == VoiceComposeSession::Phase::Listening; }))
        << (session.failure() ? VoiceComposeSession::message(*session.failure()).toStdString() : std::string());
    ASSERT_TRUE(source.deliver(40000));
    ASSERT_TRUE(test::waitUntil([&] { return !services->recorder().isModelLoading(); }));
    services->recorder().stop();
    ASSERT_TRUE(test::waitUntil([&] { return !session.result().isEmpty(); }));
    ASSERT_FALSE(services->isLibraryHandedOff());
    lock.release();
    test::run(services->libraryHandedOff());

    ASSERT_TRUE(test::waitUntil(
        [&] { return session.phase() == VoiceComposeSession::Phase::Idle && !services->isRecorderBusy(); }, 60s));
    // The recorder let the run go before the hand-off; its result is History's once saved.
    ASSERT_TRUE(test::waitUntil([&] { return session.taskId().has_value(); }));
    EXPECT_FALSE(session.historySaveFailed());
    const test::StoredRun run = test::storedRun(*services->library(), *session.taskId());
    ASSERT_TRUE(run.task);
    EXPECT_EQ(run.task->tool, QStringLiteral("voiceCompose"));
    EXPECT_EQ(run.output(), session.result());
    ASSERT_TRUE(run.audio() && run.audio()->filePath);
    EXPECT_TRUE(QFileInfo(root + QLatin1Char('/') + *run.audio()->filePath).size() > 0);
    EXPECT_EQ(strayRecordings(root), QStringList());
    EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services->lifetime()), 30s)).isEmpty());
}

// Two runs begun while the Library is still opening, the first of which can't be handed over (its
// samples can't be moved in): the first waits for the next launch. The second, the one the page
// shows, is called unsaved only when its own save failed, and only then does a quit ask about a
// Voice Compose result.
class AppServicesEarlierRunTest : public AppServicesTest,
                                  public ::testing::WithParamInterface<std::tuple<const char *, bool>> {};

TEST_P(AppServicesEarlierRunTest, OnlyTheRunShownNowSaysWhetherItWasSaved) {
    const QString tool = QLatin1String(std::get<0>(GetParam()));
    const bool secondFails = std::get<1>(GetParam());
    const bool dictating = tool == QLatin1String("dictation");
    libraryBusyWait = 10min;
    ASSERT_TRUE(QDir().mkpath(root));
    LibraryLock lock(root + QStringLiteral("/Library.sqlite"));
    auto services = buildWithModels({}, false);
    services->speechPreferences().setCleanupEnabled(false);
    static_cast<FakeKeyboardState &>(*services->platform().keyboardState).held = true;
    auto &source = static_cast<FakeCaptureSource &>(*services->platform().captureSource);
    test::speakInBursts(source);
    DictationCoordinator &dictation = dictationOf(*services);
    auto *voiceCompose = services->feature<VoiceComposeFeature>();
    VoiceComposeSession &session = voiceCompose->session();
    session.setSpokenLanguage(QStringLiteral("en"));
    session.select(ComposeFormat::CleanText);
    QSignalSpy saved(dictating ? static_cast<QObject *>(&dictation) : &session, SIGNAL(historySaved()));
    const auto runOnce = [&] {
        if (dictating) {
            dictation.toggle();
            ASSERT_TRUE(test::waitUntil([&] { return dictation.state() == DictationCoordinator::State::Recording; }));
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
        ASSERT_TRUE(test::waitUntil(
            [&] {
                return !services->isRecorderBusy() &&
                       (dictating ? dictation.completed() : session.phase() == VoiceComposeSession::Phase::Idle);
            },
            60s));
    };
    const auto pendingSamples = [&] {
        QStringList found;
        QDirIterator it(root + QStringLiteral("/Pending/") + tool, {QStringLiteral("*.f32")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next());
        found.sort();
        return found;
    };
    // Samples that can't be moved into the Library, even by root.
    std::list<test::UnwritableFile> blocked;
    const auto blockHandOver = [&](const QString &samples) { return blocked.emplace_back(samples).ok(); };

    ASSERT_NO_FATAL_FAILURE(runOnce());
    const QStringList first = pendingSamples();
    ASSERT_EQ(first.size(), 1);
    if (!blockHandOver(first.front()))
        GTEST_SKIP() << "no file can be made to refuse writes here";
    ASSERT_NO_FATAL_FAILURE(runOnce());
    const QStringList both = pendingSamples();
    ASSERT_EQ(both.size(), 2);
    if (secondFails) {
        for (const QString &samples : both)
            ASSERT_TRUE(samples == first.front() || blockHandOver(samples));
    }
    ASSERT_FALSE(services->isLibraryHandedOff());
    lock.release();
    test::run(services->libraryHandedOff());

    ASSERT_TRUE(test::waitUntil([&] { return saved.count() == 2; }));
    EXPECT_EQ(pendingSamples(), secondFails ? both : first);
    const bool failed = dictating ? dictation.historySaveFailed() : session.historySaveFailed();
    EXPECT_EQ(failed, secondFails);
    if (secondFails) {
        EXPECT_TRUE(test::storedTasks(*services->library(), tool).isEmpty());
        if (!dictating) {
            EXPECT_EQ(
                voiceCompose->unsavedWork(),
                QStringLiteral("The result in Voice Compose isn't saved because Velmora can't write to its folder %1.")
                    .arg(QDir::toNativeSeparators(root)));
        }
    } else {
        const test::StoredRun run = test::onlyStoredRun(*services->library(), tool);
        ASSERT_TRUE(run.task);
        EXPECT_EQ(run.output(), dictating ? dictation.latestText() : std::optional(session.result()));
        if (!dictating) {
            EXPECT_EQ(session.taskId(), run.task->id);
            EXPECT_EQ(voiceCompose->unsavedWork(), std::nullopt);
        }
    }
    test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services->lifetime()), 30s));
}

INSTANTIATE_TEST_SUITE_P(Tools, AppServicesEarlierRunTest,
                         ::testing::Combine(::testing::Values("dictation", "voiceCompose"), ::testing::Bool()),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "BothFail" : "OnlyTheFirstFails");
                         });
