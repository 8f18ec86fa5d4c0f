// A quit the user asks for right after typing, while the text still waits for its delay (a draft's
// or a note's throttle, a History edit's): the waiting text is written before the quit decides,
// so a Library that refuses it is asked about, and one that takes it is not. The program as the
// composition root builds it, its Library on a disk of its own.

#include "app/appcommands.h"
#include "app/application.h"
#include "app/applifetime.h"
#include "app/fakeappplatform.h"
#include "app/mainwindow.h"
#include "app/standinmodels.h"
#include "app/standinoptions.h"
#include "app/storagefault.h"
#include "core/defaults.h"
#include "library/library.h"
#include "library/records.h"
#include "models/localmodels.h"
#include "notes/notesfeature.h"
#include "notes/notesstore.h"
#include "speech/fakecapturesource.h"
#include "speech/recordersetup.h"
#include "speech/speechpreferences.h"
#include "speech/speechrecorder.h"
#include "support/ownruntimefolder.h"
#include "support/testsupport.h"
#include "text/textrange.h"
#include "tools/proofread/proofreadfeature.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/summarize/summarizefeature.h"
#include "tools/texttool/texttoolfeature.h"
#include "tools/translate/translatefeature.h"
#include "tools/voicecompose/voicecomposefeature.h"
#include "tools/voicecompose/voicecomposesession.h"
#include "workspace/savefailure.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

enum class Fault { None, FullDisk, UnwritableFiles };
// Whose text waits: Home's box, an existing note, the edited result of Translate, Summarize,
// Proofread or Voice Compose.
enum class Owner { HomeBox, Note, TranslateEdit, SummarizeEdit, ProofreadEdit, VoiceComposeEdit };
// When Ctrl+Q comes: at once after the last key, or after the event loop's next turn, while the
// delay runs.
enum class Quit { AtOnce, WithinTheDelay };

struct QuitCase {
    Fault fault;
    Owner owner;
    Quit quit;
};

std::string nameOf(const QuitCase &c) {
    std::string name;
    switch (c.fault) {
    case Fault::None: name = "NoFault"; break;
    case Fault::FullDisk: name = "FullDisk"; break;
    case Fault::UnwritableFiles: name = "UnwritableFiles"; break;
    }
    switch (c.owner) {
    case Owner::HomeBox: name += "HomeBox"; break;
    case Owner::Note: name += "Note"; break;
    case Owner::TranslateEdit: name += "TranslateEdit"; break;
    case Owner::SummarizeEdit: name += "SummarizeEdit"; break;
    case Owner::ProofreadEdit: name += "ProofreadEdit"; break;
    case Owner::VoiceComposeEdit: name += "VoiceComposeEdit"; break;
    }
    return name + (c.quit == Quit::AtOnce ? "QuitAtOnce" : "QuitWithinTheDelay");
}

void PrintTo(const QuitCase &c, std::ostream *os) {
    *os << nameOf(c);
}

// What the Library's file holds of each owner's text, read once the program is gone.
struct Stored {
    QString quickNote;
    QStringList notes;
    QStringList outputs;

    static Stored read(const QString &database) {
        SQLite::Database db(database.toStdString(), SQLite::OPEN_READWRITE);
        Stored stored;
        if (const std::optional<LibraryDraft> row = LibraryDraft::fetch(db, QStringLiteral("quickNote")))
            stored.quickNote = row->content;
        for (const LibraryNote &note : LibraryNote::fetchOrdered(db))
            stored.notes.append(note.text);
        SQLite::Statement query(db, "SELECT text FROM artifact WHERE role = 'output' AND text IS NOT NULL");
        while (query.executeStep())
            stored.outputs.append(QString::fromStdString(query.getColumn(0).getString()));
        return stored;
    }
};

class ApplicationQuitTest : public ::testing::TestWithParam<QuitCase> {
protected:
    test::TempHome home;
    Defaults defaults{QString()};
    // The Library's folder on a small disk of its own; the models stay on the big one.
    QString root = home.path() + QStringLiteral("/disk/com.velmora.app");
    QString database = root + QStringLiteral("/Library.sqlite");

    // The program with the stand-in models in place, as a user's with both models downloaded.
    std::unique_ptr<Application> build() {
        test::placeStandInModels();
        defaults.setArguments(QStringList{QStringLiteral("velmora"), QStringLiteral("-modelManifests"),
                                          QLatin1String(StandIns::kModelSet)});
        auto application =
            std::make_unique<Application>(defaults, fakeAppPlatform(), test::standInOptions(root),
                                          Application::Options{QStringLiteral("1.2"), QStringLiteral("34"), QString()});
        AppServices &services = application->services();
        test::run(services.libraryHandedOff());
        const auto ready = [](ModelStore &store) { return store.state().kind == ModelStore::State::Kind::Ready; };
        EXPECT_TRUE(
            test::waitUntil([&] { return ready(services.models().speech()) && ready(services.models().text()); }));
        return application;
    }

    // Ctrl+Q, pressed again while the writes before the decision run: the question's text once
    // they ended, or none when it quit without one.
    static std::optional<QString> askToQuit(Application &application) {
        QAction *quit = nullptr;
        for (QAction *item : application.commands().fileMenu()->actions())
            if (item->objectName() == QLatin1String("quit"))
                quit = item;
        EXPECT_NE(quit, nullptr);
        if (!quit)
            return std::nullopt;
        quit->trigger();
        EXPECT_TRUE(application.lifetime().isTerminating() || application.isCheckingUnsavedWork());
        quit->trigger();
        EXPECT_TRUE(test::waitUntil([&] { return !application.isCheckingUnsavedWork(); }));
        // One question at most, for both presses.
        EXPECT_LE(application.window().findChildren<QMessageBox *>(QStringLiteral("quitQuestion")).size(), 1);
        QMessageBox *question = application.quitQuestion();
        if (!question || !question->isVisible())
            return std::nullopt;
        return question->informativeText();
    }

    static void answer(Application &application, const QString &button) {
        QMessageBox *question = application.quitQuestion();
        ASSERT_TRUE(question && question->isVisible());
        for (QAbstractButton *b : question->buttons()) {
            if (b->text() == button) {
                b->click();
                return;
            }
        }
        FAIL() << "no button " << button.toStdString();
    }

    // A Voice Compose run of a few spoken words, kept as said.
    static void compose(AppServices &services) {
        auto &source = static_cast<FakeCaptureSource &>(*services.platform().captureSource);
        test::speakInBursts(source);
        services.speechPreferences().setCleanupEnabled(false);
        VoiceComposeSession &session = services.feature<VoiceComposeFeature>()->session();
        session.setSpokenLanguage(QStringLiteral("en"));
        session.select(ComposeFormat::CleanText);
        session.record();
        ASSERT_TRUE(test::waitUntil([&] { return session.phase() == VoiceComposeSession::Phase::Listening; }));
        ASSERT_TRUE(source.deliver(40000));
        ASSERT_TRUE(test::waitUntil([&] { return !services.recorder().isModelLoading(); }));
        services.recorder().stop();
        ASSERT_TRUE(test::waitUntil(
            [&] {
                return session.phase() == VoiceComposeSession::Phase::Idle && !session.result().isEmpty() &&
                       !services.isRecorderBusy();
            },
            60s));
    }
};

} // namespace

// Text typed into Home's box or a note, or a result edited in Translate, Summarize, Proofread or
// Voice Compose, and Ctrl+Q at once after the last key or while the text still waits for its
// delay. With the Library on a full disk or its files refusing writes, the quit writes the text
// first and, refused, asks, naming the text and the cause with the folder; kept open and the
// storage taking writes again, a quit asks nothing and the text is on disk. Without a fault the
// quit asks nothing and the text is on disk.
TEST_P(ApplicationQuitTest, AQuitWritesWhatWaitsBeforeItDecides) {
    const QuitCase c = GetParam();
    std::unique_ptr<test::StorageFault> fault;
    if (c.fault == Fault::FullDisk)
        fault = std::make_unique<test::FullDisk>(root);
    else if (c.fault == Fault::UnwritableFiles)
        fault = std::make_unique<test::UnwritableFiles>(database);
    if (fault && !fault->prepare())
        GTEST_SKIP() << "no file system can be mounted here";
    const test::OwnRuntimeFolder runtimeFolder(home.path() + QStringLiteral("/runtime"));

    const QString typed = QStringLiteral("Typed just before the quit");
    // The text as the file must come to hold it.
    QString kept;
    std::function<bool(const Stored &)> holds;
    {
        auto application = build();
        AppServices &services = application->services();
        ASSERT_TRUE(services.library()->status().isReady());
        NotesStore &notes = services.feature<NotesFeature>()->store();
        // Something written first, as in any session: the Library's log is there to refuse too.
        const std::optional<QUuid> note = notes.create(QStringLiteral("Groceries\nMilk"));
        ASSERT_TRUE(note && test::waitUntil([&] { return notes.isStored(*note) && !notes.saveFailed(); }));
        // Nothing of it waits any more.
        test::run(notes.writeAgain());
        ASSERT_FALSE(notes.saveFailed());

        // The owner's page, up to the last key.
        std::function<void()> type;
        QString work;
        switch (c.owner) {
        case Owner::HomeBox:
            kept = typed;
            type = [&] { notes.setQuickNote(typed); };
            holds = [&kept](const Stored &s) { return s.quickNote.contains(kept); };
            work = QStringLiteral("The text in Quick start on Home");
            break;
        case Owner::Note:
            kept = QStringLiteral("Groceries\nMilk\n") + typed;
            type = [&] { notes.update(*note, kept); };
            holds = [&kept](const Stored &s) { return s.notes.contains(kept); };
            work = QStringLiteral("The text of the note “Groceries”");
            break;
        case Owner::TranslateEdit:
        case Owner::SummarizeEdit: {
            TextToolFeature *tool = c.owner == Owner::TranslateEdit
                                        ? static_cast<TextToolFeature *>(services.feature<TranslateFeature>())
                                        : services.feature<SummarizeFeature>();
            TextToolSession &session = tool->textSession();
            session.setText(QStringLiteral("The plan is simple and clear, and the team agreed on it today."));
            session.start();
            ASSERT_TRUE(test::waitUntil([&] { return !session.isRunning(); }, 60s));
            ASSERT_FALSE(session.result().isEmpty());
            ASSERT_TRUE(test::waitUntil([&] { return session.taskId().has_value(); }));
            kept = session.result() + u' ' + typed;
            type = [&session, &kept] { session.editResult(kept); };
            work = QStringLiteral("The text in ") +
                   (c.owner == Owner::TranslateEdit ? QStringLiteral("Translate") : QStringLiteral("Summarize"));
            break;
        }
        case Owner::ProofreadEdit: {
            ProofreadSession &session = services.feature<ProofreadFeature>()->session();
            test::run(session.receive(QStringLiteral("Tiny modle reply."), true));
            ASSERT_TRUE(test::waitUntil([&] { return session.phase() == ProofreadSession::Phase::Done; }, 60s));
            ASSERT_TRUE(test::waitUntil([&] { return session.taskId().has_value(); }));
            kept = session.text() + u' ' + typed;
            // As an edit in its text view does it: the whole text replaced.
            type = [&session, &kept] { session.applyUserEdit(TextRange{0, session.text().size()}, kept, kept); };
            work = QStringLiteral("The text in Proofread");
            break;
        }
        case Owner::VoiceComposeEdit: {
            VoiceComposeSession &session = services.feature<VoiceComposeFeature>()->session();
            ASSERT_NO_FATAL_FAILURE(compose(services));
            ASSERT_TRUE(test::waitUntil([&] { return session.taskId().has_value(); }));
            kept = session.result() + u' ' + typed;
            type = [&session, &kept] { session.editResult(kept); };
            work = QStringLiteral("The result in Voice Compose");
            break;
        }
        }
        if (!holds)
            holds = [&kept](const Stored &s) { return s.outputs.contains(kept); };

        if (fault && !fault->start())
            GTEST_FAIL() << "the fault can't be made here (the immutable flag needs root)";
        type();
        if (c.quit == Quit::WithinTheDelay)
            QCoreApplication::processEvents();
        QSignalSpy confirmed(application.get(), &Application::quitConfirmed);
        const std::optional<QString> question = askToQuit(*application);
        if (fault) {
            const SaveFailure failure{c.fault == Fault::FullDisk ? SaveFailure::Cause::DiskFull
                                                                 : SaveFailure::Cause::NotWritable,
                                      QDir::toNativeSeparators(root)};
            EXPECT_EQ(question.value_or(QString()).toStdString(), failure.quitNote(work).toStdString());
            if (question) {
                ASSERT_NO_FATAL_FAILURE(answer(*application, QStringLiteral("Don't Quit")));
            }
            EXPECT_FALSE(application->lifetime().isTerminating());
            // Kept open, the text is written once the storage takes writes again, so the next quit
            // asks nothing.
            fault->end();
            EXPECT_EQ(askToQuit(*application), std::nullopt);
        } else {
            EXPECT_EQ(question, std::nullopt) << question.value_or(QString()).toStdString();
        }
        ASSERT_TRUE(test::waitUntil([&] { return confirmed.count() == 1; }));
    }
    const Stored stored = Stored::read(database);
    EXPECT_TRUE(holds(stored)) << stored.quickNote.toStdString() << "|" << stored.notes.join(u'|').toStdString() << "|"
                               << stored.outputs.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Owners, ApplicationQuitTest, ::testing::ValuesIn([] {
                             std::vector<QuitCase> cases;
                             for (const Fault fault : {Fault::FullDisk, Fault::UnwritableFiles, Fault::None})
                                 for (const Owner owner :
                                      {Owner::HomeBox, Owner::Note, Owner::TranslateEdit, Owner::SummarizeEdit,
                                       Owner::ProofreadEdit, Owner::VoiceComposeEdit})
                                     for (const Quit quit : {Quit::AtOnce, Quit::WithinTheDelay})
                                         cases.push_back({fault, owner, quit});
                             return cases;
                         }()),
                         [](const ::testing::TestParamInfo<QuitCase> &info) { return nameOf(info.param); });
