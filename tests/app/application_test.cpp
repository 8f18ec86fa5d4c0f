#include "app/application.h"
#include "app/fakeappplatform.h"

#include "app/appcommands.h"
#include "app/applanguage.h"
#include "app/applifetime.h"
#include "app/mainwindow.h"
#include "app/menubarcontent.h"
#include "app/standinmodels.h"
#include "app/standinoptions.h"
#include "app/storagefault.h"
#include "core/defaults.h"
#include "core/log.h"
#include "dictation/dictationcoordinator.h"
#include "dictation/dictationfeature.h"
#include "history/historylist.h"
#include "history/historyview.h"
#include "home/homehistorycard.h"
#include "home/homelaunchpad.h"
#include "home/homenotecard.h"
#include "home/homeview.h"
#include "home/launchpadeditor.h"
#include "home/onboardingprogress.h"
#include "library/library.h"
#include "notes/notelist.h"
#include "notes/notesfeature.h"
#include "notes/notesstore.h"
#include "notes/notesummary.h"
#include "platform/accessibilitytrust.h"
#include "platform/fakeaccessibilitytrust.h"
#include "platform/fakemicrophoneaccess.h"
#include "platform/microphoneaccess.h"
#include "quickswitcher/quickswitcher.h"
#include "quickswitcher/quickswitcherlist.h"
#include "quickswitcher/quickswitcheroverlay.h"
#include "settings/appappearance.h"
#include "support/readonlyfolder.h"
#include "support/testsupport.h"
#include "tools/proofread/proofreadfeature.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/summarize/summarizefeature.h"
#include "tools/summarize/summarizesession.h"
#include "tools/texttool/texttoolrunbutton.h"
#include "tools/translate/translatefeature.h"
#include "tools/translate/translatesession.h"
#include "ui/button.h"
#include "ui/focusring.h"
#include "ui/sectionedlistmodel.h"
#include "ui/styledlabel.h"
#include "ui/typography.h"
#include "ui/uisettings.h"
#include "workspace/appnavigation.h"
#include "workspace/commandregistry.h"
#include "workspace/homeshelf.h"
#include "workspace/navigationcommands.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// Dictation's coordinator, reached as the program reaches it: through its feature.
DictationCoordinator &dictationOf(AppServices &services) {
    return services.feature<DictationFeature>()->coordinator();
}

// Sees the events of the objects it is installed on, and lets them through.
class EventWatch : public QObject {
public:
    explicit EventWatch(std::function<void(QObject *, QEvent *)> seen) : m_seen(std::move(seen)) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        m_seen(watched, event);
        return false;
    }

private:
    std::function<void(QObject *, QEvent *)> m_seen;
};

class ApplicationTest : public ::testing::Test {
protected:
    test::TempHome home;
    Defaults defaults{QString()};

    std::unique_ptr<Application> build(AppPlatform platform = fakeAppPlatform()) {
        AppServices::Options options = test::standInOptions(home);
        auto application =
            std::make_unique<Application>(defaults, std::move(platform), std::move(options),
                                          Application::Options{QStringLiteral("1.2"), QStringLiteral("34"), QString()});
        // Nothing may outlive the test still opening the Library.
        test::run(application->services().libraryHandedOff());
        return application;
    }

    static QAction *action(QMenu *menu, const QString &name) {
        for (QAction *item : menu->actions()) {
            if (item->objectName() == name)
                return item;
        }
        return nullptr;
    }

    // Makes the running program's Library refuse (or take again) every write of these tables'
    // rows, as a full disk does.
    static void refuseWrites(Library &library, const QStringList &tables, bool refuse) {
        test::run(library.write([tables, refuse](SQLite::Database &db) {
            for (const QString &table : tables) {
                for (const char *event : {"INSERT", "UPDATE", "DELETE"}) {
                    const std::string name = "refuse_" + table.toStdString() + "_" + event;
                    db.exec(refuse ? "CREATE TEMP TRIGGER " + name + " BEFORE " + event + " ON " + table.toStdString() +
                                         " BEGIN SELECT RAISE(ABORT, 'full'); END"
                                   : "DROP TRIGGER temp." + name);
                }
            }
        }));
    }

    // Asks to quit from the File menu; the question's text, or none when it quit without one.
    static std::optional<QString> askToQuit(Application &application) {
        action(application.commands().fileMenu(), QStringLiteral("quit"))->trigger();
        // What couldn't be written is tried once more before anything is asked.
        EXPECT_TRUE(test::waitUntil([&] { return !application.isCheckingUnsavedWork(); }));
        QMessageBox *question = application.quitQuestion();
        if (!question || !question->isVisible())
            return std::nullopt;
        return question->informativeText();
    }
    // Answers the open quit question with the button of this title.
    static bool answer(Application &application, const QString &button) {
        QMessageBox *question = application.quitQuestion();
        if (!question || !question->isVisible())
            return false;
        for (QAbstractButton *b : question->buttons()) {
            if (b->text() == button) {
                b->click();
                return true;
            }
        }
        return false;
    }
};

} // namespace

// Launching shows the window and logs the launch line once, on the event loop's next turn.
TEST_F(ApplicationTest, LaunchShowsTheWindowAndLogsTheVersion) {
    LogCapture log;
    auto application = build();
    application->launch();
    EXPECT_TRUE(application->window().isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return log.contains("app", "Launched 1.2 (34)"); }));
    EXPECT_EQ(log.messages("app").count(QStringLiteral("Launched 1.2 (34)")), 1);
}

// What the window's first frame doesn't show is made only once that frame is up: the Quick
// Switcher's panel built ahead of its first use, the tray item and the window's icon, each drawn
// from a vector image. Then all of them follow at once.
TEST_F(ApplicationTest, WhatTheFirstFrameDoesNotShowFollowsIt) {
    auto application = build();
    MainWindow &window = application->window();
    struct State {
        bool panel = false;
        bool tray = false;
        bool icon = false;
    };
    const auto now = [&] {
        return State{window.findChild<QuickSwitcherPanel *>() != nullptr, application->tray().isShown(),
                     !QApplication::windowIcon().isNull()};
    };
    std::optional<State> atFirstPaint;
    EventWatch firstPaint([&](QObject *, QEvent *event) {
        if (event->type() == QEvent::Paint && !atFirstPaint)
            atFirstPaint = now();
    });
    window.installEventFilter(&firstPaint);
    application->launch();
    ASSERT_TRUE(test::waitUntil([&] { return atFirstPaint.has_value(); }));
    EXPECT_FALSE(atFirstPaint->panel);
    EXPECT_FALSE(atFirstPaint->tray);
    EXPECT_FALSE(atFirstPaint->icon);
    ASSERT_TRUE(test::waitUntil([&] {
        const State after = now();
        return after.panel && after.tray && after.icon;
    }));
}

// Quit from the File menu runs the one quit sequence and confirms it once, however often it is
// asked; the tray's Quit is the same request.
TEST_F(ApplicationTest, QuitFromTheMenuOrTheTrayRunsOneSequence) {
    auto application = build();
    QSignalSpy confirmed(application.get(), &Application::quitConfirmed);
    QAction *quit = action(application->commands().fileMenu(), QStringLiteral("quit"));
    ASSERT_NE(quit, nullptr);
    quit->trigger();
    EXPECT_TRUE(application->lifetime().isTerminating());
    application->tray().menu()->actions().constLast()->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return confirmed.count() == 1; }));
    quit->trigger();
    test::spin(50ms);
    EXPECT_EQ(confirmed.count(), 1);
    EXPECT_TRUE(application->services().llm().isQuitting());
}

// The File menu ends, as on Linux desktops, with Close Window (Ctrl+W) and then Quit, below the
// features' items; Close Window closes the window as its title bar's button does. Every menu
// title keeps a mnemonic in Japanese as in English.
TEST_F(ApplicationTest, TheFileMenuEndsWithCloseAndQuitAndEveryMenuHasAMnemonic) {
    auto application = build();
    application->launch();
    QList<QAction *> items;
    for (QAction *item : application->commands().fileMenu()->actions()) {
        if (!item->isSeparator())
            items.append(item);
    }
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items.constLast()->objectName(), QStringLiteral("quit"));
    QAction *close = items.at(items.size() - 2);
    EXPECT_EQ(close->objectName(), QStringLiteral("closeWindow"));
    EXPECT_EQ(close->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    EXPECT_NE(action(application->commands().fileMenu(), QStringLiteral("notes.newNote")), nullptr);

    application->services().language().setPreference(AppLanguage::Preference::Japanese);
    ASSERT_TRUE(
        test::waitUntil([&] { return application->commands().fileMenu()->title() != QStringLiteral("&File"); }));
    for (QAction *menu : application->window().menuBar()->actions())
        EXPECT_TRUE(menu->text().contains(QLatin1Char('&'))) << menu->text().toStdString();
    application->services().language().setPreference(AppLanguage::Preference::English);

    ASSERT_FALSE(application->tray().isTrayAvailable());
    QSignalSpy confirmed(application.get(), &Application::quitConfirmed);
    close->trigger();
    EXPECT_FALSE(application->window().isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return confirmed.count() == 1; }));
}

// A Library folder that refuses writes: Home says that nothing is being saved and names the
// folder; Save Note, by button or Ctrl+Return, says it failed and keeps the text; a quit from
// the menu or the tray asks before the text goes, and only "Quit Anyway" quits.
TEST_F(ApplicationTest, AnUnwritableLibraryFolderIsNamedAndItsTextNeverGoesSilently) {
    const QString root = home.dataHome() + QStringLiteral("/com.velmora.app");
    QDir().mkpath(root);
    test::ReadOnlyFolder locked(root);
    if (!locked.ok())
        GTEST_SKIP() << "the file system can't make a folder read-only";
    LogCapture log;
    auto application = build();
    EXPECT_TRUE(log.contains("library", "Library unavailable: notWritable"));
    application->launch();
    application->window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&application->window()));
    auto *box = application->window().findChild<HomeLaunchpad *>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->notice()->isVisibleTo(box));
    EXPECT_TRUE(box->notice()->text().contains(root)) << box->notice()->text().toStdString();
    // The History page names it too.
    QWidget pages;
    auto *history =
        qobject_cast<HistoryView *>(application->services().pages().createPage(WorkspacePage::history(), &pages));
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->list()->messageLabel()->text().contains(root))
        << history->list()->messageLabel()->text().toStdString();

    NotesStore &notes = application->services().feature<NotesFeature>()->store();
    box->editor()->setFocus();
    QTest::keyClicks(box->editor(), QStringLiteral("Call the printer"));
    ASSERT_EQ(notes.quickNote(), QStringLiteral("Call the printer"));
    QTest::keyClick(box->editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(notes.quickNote(), QStringLiteral("Call the printer"));
    EXPECT_TRUE(box->notice()->text().startsWith(QStringLiteral("Couldn't save the note. Your text stays in the box.")))
        << box->notice()->text().toStdString();
    EXPECT_TRUE(box->notice()->text().contains(root));
    box->saveButton()->click();
    EXPECT_EQ(notes.quickNote(), QStringLiteral("Call the printer"));
    EXPECT_FALSE(box->saved());

    QSignalSpy confirmed(application.get(), &Application::quitConfirmed);
    QAction *quit = action(application->commands().fileMenu(), QStringLiteral("quit"));
    ASSERT_NE(quit, nullptr);
    const auto answer = [&](const QString &button) {
        QMessageBox *question = application->quitQuestion();
        if (!question || !question->isVisible())
            return false;
        for (QAbstractButton *b : question->buttons()) {
            if (b->text() == button) {
                b->click();
                return true;
            }
        }
        return false;
    };
    quit->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return application->quitQuestion() != nullptr; }));
    EXPECT_TRUE(application->quitQuestion()->informativeText().contains(root));
    EXPECT_FALSE(application->lifetime().isTerminating());
    ASSERT_TRUE(answer(QStringLiteral("Don't Quit")));
    test::spin(50ms);
    EXPECT_FALSE(application->lifetime().isTerminating());
    EXPECT_EQ(notes.quickNote(), QStringLiteral("Call the printer"));

    application->tray().menu()->actions().constLast()->trigger();
    EXPECT_FALSE(application->lifetime().isTerminating());
    ASSERT_TRUE(
        test::waitUntil([&] { return application->quitQuestion() && application->quitQuestion()->isVisible(); }));
    ASSERT_TRUE(answer(QStringLiteral("Quit Anyway")));
    EXPECT_TRUE(application->lifetime().isTerminating());
    ASSERT_TRUE(test::waitUntil([&] { return confirmed.count() == 1; }));
    EXPECT_TRUE(log.contains("notes", "Quick note lost at quit: notWritable"));
}

// The disk refuses writes while the program runs: Save Note on Home keeps the text in the box
// and says it couldn't save (never "Saved to Notes."), no note stays behind as if saved, the
// Notes page does not go on saying a save failed, and a quit asks about the box's text, whose
// draft couldn't be written either. Once the disk takes writes again, Save Note saves, empties
// the box and says so, and a quit asks nothing.
TEST_F(ApplicationTest, SaveNoteOnARefusingDiskKeepsTheTextAndTheStatusFollowsTheDisk) {
    auto application = build();
    application->launch();
    application->window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&application->window()));
    auto *box = application->window().findChild<HomeLaunchpad *>();
    ASSERT_NE(box, nullptr);
    NotesStore &notes = application->services().feature<NotesFeature>()->store();
    Library &library = *application->services().library();
    const QStringList tables{QStringLiteral("note"), QStringLiteral("draft")};
    const auto stored = [&] {
        return test::run(library.read([](SQLite::Database &db) { return LibraryNote::fetchOrdered(db); }));
    };

    refuseWrites(library, tables, true);
    box->editor()->setFocus();
    QTest::keyClicks(box->editor(), QStringLiteral("Call the printer"));
    QTest::keyClick(box->editor(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(test::waitUntil([&] { return !notes.isSavingQuickNote(); }));
    EXPECT_EQ(notes.quickNote(), QStringLiteral("Call the printer"));
    EXPECT_EQ(box->editor()->toPlainText(), QStringLiteral("Call the printer"));
    EXPECT_FALSE(box->saved());
    EXPECT_TRUE(box->notice()->isVisibleTo(box));
    EXPECT_EQ(box->notice()->text(), QStringLiteral("Couldn't save the note. Your text stays in the box."));
    EXPECT_TRUE(notes.notes().isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return !notes.saveFailed(); }));
    EXPECT_TRUE(stored().isEmpty());
    // Nor does Home's list of first steps take it for a saved note.
    test::spin(100ms);
    EXPECT_FALSE(application->services().onboarding().completed().contains(OnboardingStep::SaveNote));

    ASSERT_TRUE(test::waitUntil([&] { return notes.quickNoteUnsaved(); }));
    const std::optional<QString> question = askToQuit(*application);
    ASSERT_TRUE(question);
    EXPECT_EQ(*question, QStringLiteral("The text in Quick start on Home couldn't be saved."));
    ASSERT_TRUE(answer(*application, QStringLiteral("Don't Quit")));
    EXPECT_FALSE(application->lifetime().isTerminating());

    refuseWrites(library, tables, false);
    box->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return notes.quickNote().isEmpty(); }));
    EXPECT_TRUE(box->saved());
    EXPECT_EQ(box->editor()->status(), QStringLiteral("Saved to Notes."));
    EXPECT_FALSE(box->notice()->isVisibleTo(box));
    ASSERT_EQ(notes.notes().size(), 1);
    EXPECT_FALSE(notes.saveFailed());
    EXPECT_EQ(stored().size(), 1);
    EXPECT_TRUE(test::waitUntil(
        [&] { return application->services().onboarding().completed().contains(OnboardingStep::SaveNote); }));
    QSignalSpy confirmed(application.get(), &Application::quitConfirmed);
    EXPECT_EQ(askToQuit(*application), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return confirmed.count() == 1; }));
}

// Beside four notes of 2 MB (pasted in one paragraph, in many, and after a title line), Home's
// Save Note and then Ctrl+K name every note by its start: Home's cards, the note list's rows and
// the quick switcher's rows hold a line's start of each note and a few lines after it, never the
// whole note, so the new note's arrival copies, strips and lays out no other note whole.
TEST_F(ApplicationTest, SaveNoteBesideNotesOfMegabytesShowsEachByItsStart) {
    constexpr qsizetype kSize = 2 * 1024 * 1024;
    const QString sentence = QStringLiteral("Plain text with **bold**, *italic* and a [link](https://example.com) "
                                            "running on and on. ");
    QString paragraph;
    while (paragraph.size() < kSize)
        paragraph += sentence;
    QString paragraphs = QStringLiteral("# Minutes\n");
    while (paragraphs.size() < kSize)
        paragraphs += QStringLiteral("- ") + sentence + QStringLiteral("\n");
    const QString titled = QStringLiteral("Pasted\n") + paragraph;
    const QStringList texts{paragraph, paragraphs, titled, QStringLiteral("Agenda\n") + paragraphs};
    {
        auto library = Library::open(home.dataHome() + QStringLiteral("/com.velmora.app"));
        ASSERT_TRUE(library->status().isReady());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        test::run(library->write([&](SQLite::Database &db) {
            for (qsizetype i = 0; i < texts.size(); ++i)
                LibraryNote{QUuid::createUuid(), texts.at(i), now.addSecs(-60 * i), now.addSecs(-60 * i)}.upsert(db);
        }));
    }
    auto application = build();
    application->launch();
    application->window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&application->window()));
    NotesStore &notes = application->services().feature<NotesFeature>()->store();
    ASSERT_TRUE(test::waitUntil([&] { return notes.notes().size() == texts.size(); }));
    auto *box = application->window().findChild<HomeLaunchpad *>();
    ASSERT_NE(box, nullptr);
    box->editor()->setFocus();
    QTest::keyClicks(box->editor(), QStringLiteral("Call the printer"));
    QTest::keyClick(box->editor(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(test::waitUntil([&] { return notes.quickNote().isEmpty(); }));
    ASSERT_EQ(notes.notes().size(), texts.size() + 1);
    QuickSwitcher &switcher = application->services().quickSwitcher();
    // As Ctrl+K's command opens it.
    switcher.toggle();
    ASSERT_TRUE(test::waitUntil([&] { return switcher.isOpen(); }));

    // A line's start and the lines a card shows after it, with room to spare.
    const qsizetype most =
        NoteSummary::kLongestLine + HomeHistoryCard::kShownCharacters + 2 * NoteSummary::kLongestLine;
    const auto shows = [&](const QString &where, const QString &shown, const QString &start) {
        EXPECT_LE(shown.size(), most) << where.toStdString();
        EXPECT_TRUE(shown.startsWith(start)) << where.toStdString() << ": " << shown.left(80).toStdString();
    };
    const QList<HomeNoteCard *> cards = application->window().findChildren<HomeNoteCard *>();
    ASSERT_EQ(cards.size(), texts.size() + 1);
    for (HomeNoteCard *card : cards) {
        const QString title = card->titleLabel()->text();
        if (title == QStringLiteral("Call the printer"))
            continue;
        const QString start =
            title.startsWith(QStringLiteral("Plain")) ? QStringLiteral("Plain text with **bold**") : QString();
        shows(QStringLiteral("a card's title"), title, start);
        shows(QStringLiteral("a card's excerpt"), card->excerptLabel()->text(), QString());
        shows(QStringLiteral("a card's spoken text"), card->text(), title.left(40));
    }
    for (NoteList *list : application->window().findChildren<NoteList *>()) {
        SectionedListModel *model = list->model();
        ASSERT_EQ(model->itemCount(), texts.size() + 1);
        for (int i = 0; i < model->itemCount(); ++i) {
            shows(QStringLiteral("a note list row"), model->item(i).title, QString());
            shows(QStringLiteral("a note list row's second line"), model->item(i).subtitle, QString());
        }
    }
    const auto switcherRows = [&] {
        int count = 0;
        for (QuickSwitcherList *list : application->window().findChildren<QuickSwitcherList *>())
            count += list->model()->itemCount();
        return count;
    };
    ASSERT_TRUE(test::waitUntil([&] { return switcherRows() > 0; }));
    int rows = 0;
    for (QuickSwitcherList *list : application->window().findChildren<QuickSwitcherList *>()) {
        SectionedListModel *model = list->model();
        for (int i = 0; i < model->itemCount(); ++i, ++rows) {
            shows(QStringLiteral("a quick switcher row"), model->item(i).title, QString());
            shows(QStringLiteral("a quick switcher row's detail"), model->item(i).subtitle, QString());
        }
    }
    EXPECT_GT(rows, 0);

    // The drafts' last writes end before the program does.
    switcher.toggle();
    QSignalSpy confirmed(application.get(), &Application::quitConfirmed);
    EXPECT_EQ(askToQuit(*application), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return confirmed.count() == 1; }));
}

// A ready Library whose drafts can't be written: the quit question names each page whose text
// it would lose (Translate, Summarize, Proofread and Home's quick start), and nothing of an
// empty page.
TEST_F(ApplicationTest, AQuitNamesEveryPageWhoseTextCouldNotBeWritten) {
    auto application = build();
    AppServices &services = application->services();
    ASSERT_TRUE(services.library()->status().isReady());
    refuseWrites(*services.library(), {QStringLiteral("draft")}, true);
    services.feature<TranslateFeature>()->session().setText(QStringLiteral("Bonjour"));
    services.feature<SummarizeFeature>()->session().setText(QStringLiteral("A long text to summarize."));
    services.feature<ProofreadFeature>()->session().applyUserEdit({0, 0}, QStringLiteral("A text to check."),
                                                                  QStringLiteral("A text to check."));
    NotesStore &notes = services.feature<NotesFeature>()->store();
    notes.setQuickNote(QStringLiteral("Call the printer"));
    ASSERT_TRUE(test::waitUntil([&] {
        return notes.quickNoteUnsaved() && services.feature<TranslateFeature>()->unsavedWork() &&
               services.feature<SummarizeFeature>()->unsavedWork() &&
               services.feature<ProofreadFeature>()->unsavedWork();
    }));
    const std::optional<QString> question = askToQuit(*application);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->split(QStringLiteral("\n\n")),
              QStringList({QStringLiteral("The text in Translate couldn't be saved."),
                           QStringLiteral("The text in Summarize couldn't be saved."),
                           QStringLiteral("The text in Proofread couldn't be saved."),
                           QStringLiteral("The text in Quick start on Home couldn't be saved.")}));
    ASSERT_TRUE(answer(*application, QStringLiteral("Don't Quit")));

    // Emptied pages lose nothing.
    services.feature<TranslateFeature>()->session().setText(QString());
    services.feature<SummarizeFeature>()->session().setText(QString());
    services.feature<ProofreadFeature>()->session().applyUserEdit({0, 16}, QString(), QString());
    notes.setQuickNote(QString());
    QSignalSpy confirmed(application.get(), &Application::quitConfirmed);
    EXPECT_EQ(askToQuit(*application), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return confirmed.count() == 1; }));
}

namespace {

// How the Library refuses writes: its folder or its files, from the launch on, or its files from a
// moment while the program runs.
enum class Refusal { Folder, Files, FilesWhileRunning };

class ApplicationRefusedWritesTest : public ApplicationTest, public ::testing::WithParamInterface<Refusal> {
protected:
    QString root = home.dataHome() + QStringLiteral("/com.velmora.app");
    QStringList immutable;

    ~ApplicationRefusedWritesTest() override {
        for (const QString &file : std::as_const(immutable))
            test::setImmutable(file, false);
    }
    bool makeFilesImmutable() {
        for (const QString &file :
             {root + QStringLiteral("/Library.sqlite"), root + QStringLiteral("/Library.sqlite-wal")}) {
            if (!QFile::exists(file))
                continue;
            if (!test::setImmutable(file, true))
                return false;
            immutable.append(file);
        }
        return !immutable.isEmpty();
    }
};

} // namespace

// A Library that refuses writes: a quit asks only about the text changed since it was last
// written, and names the real cause. Drafts an earlier launch stored come back from a Library
// that can only be read and are asked about only once changed; the cause is the folder that
// can't be written, or the files that refuse writes in a folder that takes them (History itself
// opens), whether the refusal came before the launch or while the program runs.
TEST_P(ApplicationRefusedWritesTest, AQuitAsksOnlyAboutChangedTextWithTheRealCause) {
    const Refusal refusal = GetParam();
    const QString translate = QStringLiteral("Bonjour tout le monde");
    const QString summarize = QStringLiteral("A long text to summarize.");
    const QString proofread = QStringLiteral("A text to check.");
    {
        auto earlier = build();
        AppServices &services = earlier->services();
        services.feature<TranslateFeature>()->session().setText(translate);
        services.feature<SummarizeFeature>()->session().setText(summarize);
        services.feature<ProofreadFeature>()->session().applyUserEdit({0, 0}, proofread, proofread);
        EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services.lifetime()), 10s)).isEmpty());
    }
    std::optional<test::ReadOnlyFolder> lockedFolder;
    if (refusal == Refusal::Folder) {
        lockedFolder.emplace(root);
        if (!lockedFolder->ok())
            GTEST_SKIP() << "the file system can't make a folder read-only";
    } else if (refusal == Refusal::Files && !makeFilesImmutable()) {
        GTEST_SKIP() << "the file system can't make files immutable";
    }
    auto application = build();
    AppServices &services = application->services();
    TranslateSession &translation = services.feature<TranslateFeature>()->session();
    EXPECT_EQ(translation.text(), translate);
    EXPECT_EQ(services.feature<SummarizeFeature>()->session().text(), summarize);
    EXPECT_EQ(services.feature<ProofreadFeature>()->session().text(), proofread);
    if (refusal == Refusal::FilesWhileRunning) {
        ASSERT_TRUE(services.library()->status().isReady());
        if (!makeFilesImmutable())
            GTEST_SKIP() << "the file system can't make files immutable";
    } else {
        ASSERT_FALSE(services.library()->status().isReady());
        ASSERT_TRUE(services.library()->isReadable());
    }
    // Nothing changed since the drafts were stored: nothing is lost.
    for (Feature *feature :
         std::initializer_list<Feature *>{services.feature<TranslateFeature>(), services.feature<SummarizeFeature>(),
                                          services.feature<ProofreadFeature>()})
        EXPECT_EQ(feature->unsavedWork(), std::nullopt) << feature->id().toStdString();

    translation.setText(translate + QStringLiteral(", encore"));
    ASSERT_TRUE(test::waitUntil([&] { return services.feature<TranslateFeature>()->unsavedWork().has_value(); }));
    const std::optional<QString> question = askToQuit(*application);
    ASSERT_TRUE(question);
    // The folder, where it refuses; else the files that refuse while the folder takes files.
    QStringList files;
    for (const QString &file : std::as_const(immutable))
        files.append(QFileInfo(file).fileName());
    EXPECT_EQ(*question,
              refusal == Refusal::Folder
                  ? QStringLiteral("The text in Translate isn't saved because Velmora can't write to its folder %1.")
                        .arg(QDir::toNativeSeparators(root))
                  : QStringLiteral("The text in Translate isn't saved because Velmora can't write to its files in "
                                   "%1 (%2).")
                        .arg(QDir::toNativeSeparators(root), files.join(QStringLiteral(", "))));
    ASSERT_TRUE(answer(*application, QStringLiteral("Don't Quit")));
    EXPECT_FALSE(application->lifetime().isTerminating());
}

INSTANTIATE_TEST_SUITE_P(Refusals, ApplicationRefusedWritesTest,
                         ::testing::Values(Refusal::Folder, Refusal::Files, Refusal::FilesWhileRunning),
                         [](const ::testing::TestParamInfo<Refusal> &info) {
                             switch (info.param) {
                             case Refusal::Folder: return std::string("Folder");
                             case Refusal::Files: return std::string("Files");
                             case Refusal::FilesWhileRunning: return std::string("FilesWhileRunning");
                             }
                             return std::string();
                         });

namespace {

enum class StorageRefusal { FullDisk, UnwritableFiles };

void PrintTo(StorageRefusal refusal, std::ostream *os) {
    *os << (refusal == StorageRefusal::FullDisk ? "FullDisk" : "UnwritableFiles");
}

// A Library an earlier launch made, on the machine's disk or on a small disk of its own.
class ApplicationStorageTest : public ApplicationTest {
protected:
    QString root = home.dataHome() + QStringLiteral("/com.velmora.app");
    QString database = root + QStringLiteral("/Library.sqlite");
    test::FullDisk disk{root};

    // Quits an earlier launch that left a note, on the small disk when asked; the note's id.
    std::optional<QUuid> earlierLaunch(bool onSmallDisk) {
        if (onSmallDisk && !disk.prepare())
            return std::nullopt;
        auto earlier = build();
        NotesStore &notes = earlier->services().feature<NotesFeature>()->store();
        const std::optional<QUuid> note = notes.create(QStringLiteral("A note of an earlier launch"));
        EXPECT_TRUE(note && test::waitUntil([&] { return notes.isStored(*note) && !notes.saveFailed(); }));
        QSignalSpy confirmed(earlier.get(), &Application::quitConfirmed);
        EXPECT_EQ(askToQuit(*earlier), std::nullopt);
        EXPECT_TRUE(test::waitUntil([&] { return confirmed.count() == 1; }));
        return note;
    }

    // The drafts' contents by tool and the notes' texts, read from the file once the program is gone.
    QHash<QString, QString> stored() const {
        SQLite::Database db(database.toStdString(), SQLite::OPEN_READWRITE);
        QHash<QString, QString> out;
        for (const char *tool : {"translate", "summarize", "proofread", "quickNote"})
            if (const std::optional<LibraryDraft> row = LibraryDraft::fetch(db, QLatin1String(tool)))
                out.insert(QLatin1String(tool), row->content);
        for (const LibraryNote &note : LibraryNote::fetchOrdered(db))
            out.insert(note.id.toString(), note.text);
        return out;
    }
};

class ApplicationQuitAfterRefusalTest : public ApplicationStorageTest,
                                        public ::testing::WithParamInterface<StorageRefusal> {};

// Every page that keeps text, as the program reaches it.
void typeEverywhere(AppServices &services, const QUuid &note, const QString &text) {
    services.feature<TranslateFeature>()->session().setText(text + QStringLiteral(" (Translate)"));
    services.feature<SummarizeFeature>()->session().setText(text + QStringLiteral(" (Summarize)"));
    services.feature<ProofreadFeature>()->session().applyUserEdit({0, 0}, text + QStringLiteral(" (Proofread)"),
                                                                  text + QStringLiteral(" (Proofread)"));
    NotesStore &notes = services.feature<NotesFeature>()->store();
    notes.setQuickNote(text + QStringLiteral(" (Home)"));
    notes.update(note, text + QStringLiteral(" (note)"));
    notes.leaveSelectedNote();
}

testing::AssertionResult nothingWritten(AppServices &services) {
    const NotesStore &notes = services.feature<NotesFeature>()->store();
    const bool unwritten[] = {notes.saveFailed(), notes.quickNoteUnsaved(),
                              services.feature<TranslateFeature>()->unsavedWork().has_value(),
                              services.feature<SummarizeFeature>()->unsavedWork().has_value(),
                              services.feature<ProofreadFeature>()->unsavedWork().has_value()};
    if (std::all_of(std::begin(unwritten), std::end(unwritten), [](bool b) { return b; }))
        return testing::AssertionSuccess();
    auto failure = testing::AssertionFailure() << "unwritten: notes, Home, Translate, Summarize, Proofread:";
    for (const bool b : unwritten)
        failure << ' ' << b;
    return failure;
}

} // namespace

// Text typed into every page while the storage refused writes; the storage takes writes again and
// the user quits at once, before any retry: everything is tried once more first, so the quit asks
// nothing (it would have named a cause that no longer holds) and keeps every text.
TEST_P(ApplicationQuitAfterRefusalTest, AQuitRightAfterTheDiskTakesWritesAgainAsksNothingAndKeepsEveryText) {
    const bool full = GetParam() == StorageRefusal::FullDisk;
    const std::optional<QUuid> note = earlierLaunch(full);
    if (!note)
        GTEST_SKIP() << "no file system can be mounted here";
    test::UnwritableFiles immutable(database);
    test::StorageFault &fault = full ? static_cast<test::StorageFault &>(disk) : immutable;
    const QString text = QStringLiteral("Typed while the storage refused writes");
    {
        auto application = build();
        AppServices &services = application->services();
        // Something written first, as in any session: the Library's log is there to refuse too.
        NotesStore &notes = services.feature<NotesFeature>()->store();
        notes.update(*note, QStringLiteral("Edited before the fault"));
        notes.leaveSelectedNote();
        ASSERT_TRUE(test::waitUntil([&] {
            const QList<LibraryNote> rows =
                test::run(services.library()->read([](SQLite::Database &db) { return LibraryNote::fetchOrdered(db); }));
            return !rows.isEmpty() && rows.first().text == QStringLiteral("Edited before the fault");
        }));
        if (!fault.start())
            GTEST_SKIP() << "the fault can't be made here (the immutable flag needs root)";
        typeEverywhere(services, *note, text);
        ASSERT_TRUE(test::waitUntil([&] { return bool(nothingWritten(services)); }))
            << nothingWritten(services).message();
        fault.end();
        QSignalSpy confirmed(application.get(), &Application::quitConfirmed);
        const std::optional<QString> question = askToQuit(*application);
        EXPECT_EQ(question, std::nullopt) << question.value_or(QString()).toStdString();
        if (question) {
            ASSERT_TRUE(answer(*application, QStringLiteral("Quit Anyway")));
        }
        ASSERT_TRUE(test::waitUntil([&] { return confirmed.count() == 1; }));
    }
    const QHash<QString, QString> kept = stored();
    for (const QString &key : {QStringLiteral("translate"), QStringLiteral("summarize"), QStringLiteral("proofread"),
                               QStringLiteral("quickNote"), note->toString()})
        EXPECT_TRUE(kept.value(key).contains(text)) << key.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Refusals, ApplicationQuitAfterRefusalTest,
                         ::testing::Values(StorageRefusal::FullDisk, StorageRefusal::UnwritableFiles),
                         [](const ::testing::TestParamInfo<StorageRefusal> &info) {
                             return std::string(info.param == StorageRefusal::FullDisk ? "FullDisk"
                                                                                       : "UnwritableFiles");
                         });

// The files refused writes while long texts were typed into Translate, Home's box and a note and
// short ones into Summarize and Proofread; then the files take writes again but the Library has
// room for the short ones only (SQLite's page limit stands in for the disk, reporting it full as a
// full disk does). The quit tries everything once more and asks about what still fails, each with
// the cause of that try, naming the Library's folder: not the short texts, written now, and not the
// files that no longer refuse.
TEST_F(ApplicationStorageTest, AQuitAsksOnlyAboutWhatStillFailsWithTheCauseOfItsLastTry) {
    const std::optional<QUuid> note = earlierLaunch(false);
    ASSERT_TRUE(note);
    test::UnwritableFiles immutable(database);
    auto application = build();
    AppServices &services = application->services();
    NotesStore &notes = services.feature<NotesFeature>()->store();
    notes.update(*note, QStringLiteral("A long note\nEdited before the fault"));
    notes.leaveSelectedNote();
    ASSERT_TRUE(test::waitUntil([&] {
        const QList<LibraryNote> rows =
            test::run(services.library()->read([](SQLite::Database &db) { return LibraryNote::fetchOrdered(db); }));
        return !rows.isEmpty() && rows.first().text.endsWith(QStringLiteral("Edited before the fault"));
    }));
    if (!immutable.start())
        GTEST_SKIP() << "only root may make a file that is open for writing refuse writes (the immutable flag)";
    const QString longText = QStringLiteral("A long text. ").repeated(50'000);
    services.feature<TranslateFeature>()->session().setText(longText);
    services.feature<SummarizeFeature>()->session().setText(QStringLiteral("A short text to summarize."));
    services.feature<ProofreadFeature>()->session().applyUserEdit({0, 0}, QStringLiteral("A short text to check."),
                                                                  QStringLiteral("A short text to check."));
    notes.setQuickNote(longText);
    notes.update(*note, QStringLiteral("A long note\n") + longText);
    notes.leaveSelectedNote();
    ASSERT_TRUE(test::waitUntil([&] { return bool(nothingWritten(services)); })) << nothingWritten(services).message();
    ASSERT_EQ(services.library()->writeFailure(), Library::UnavailableReason::NotWritable);

    test::run(services.library()->read([](SQLite::Database &db) {
        const int pages = db.execAndGet("PRAGMA page_count").getInt();
        db.exec("PRAGMA max_page_count = " + std::to_string(pages + 16));
    }));
    immutable.end();
    const std::optional<QString> question = askToQuit(*application);
    ASSERT_TRUE(question);
    const QString folder = QDir::toNativeSeparators(root);
    EXPECT_EQ(question->split(QStringLiteral("\n\n")).join(u'\n').split(u'\n'),
              QStringList(
                  {QStringLiteral("The text in Translate isn't saved because the disk holding %1 is full.").arg(folder),
                   QStringLiteral("The text in Quick start on Home isn't saved because the disk holding %1 is "
                                  "full.")
                       .arg(folder),
                   QStringLiteral("The text of the note “A long note” isn't saved because the disk holding %1 "
                                  "is full.")
                       .arg(folder)}));
    EXPECT_EQ(services.feature<SummarizeFeature>()->unsavedWork(), std::nullopt);
    EXPECT_EQ(services.feature<ProofreadFeature>()->unsavedWork(), std::nullopt);
    ASSERT_TRUE(answer(*application, QStringLiteral("Don't Quit")));
    EXPECT_FALSE(application->lifetime().isTerminating());
}

// Without a tray to bring it back (as under the offscreen platform), closing the window quits.
TEST_F(ApplicationTest, ClosingTheWindowWithoutATrayQuits) {
    auto application = build();
    application->launch();
    ASSERT_FALSE(application->tray().isTrayAvailable());
    QSignalSpy confirmed(application.get(), &Application::quitConfirmed);
    application->window().close();
    ASSERT_TRUE(test::waitUntil([&] { return confirmed.count() == 1; }));
}

// A dictation refused for want of readiness brings the window forward on the pane that helps:
// Models when both grants are there (the speech model is missing), else Permissions.
TEST_F(ApplicationTest, ARefusedDictationOpensThePaneThatHelps) {
    struct Case {
        bool microphone;
        bool trusted;
        SettingsCategory expected;
    };
    for (const Case &c : {Case{true, true, SettingsCategory::Models}, Case{true, false, SettingsCategory::Permissions},
                          Case{false, true, SettingsCategory::Permissions}}) {
        AppPlatform platform = fakeAppPlatform();
        static_cast<FakeAccessibilityTrust &>(*platform.accessibility).trusted = c.trusted;
        static_cast<FakeMicrophoneAccess &>(*platform.microphone).current =
            c.microphone ? MicrophoneAccess::Status::Authorized : MicrophoneAccess::Status::Denied;
        auto application = build(std::move(platform));
        application->launch();
        AppNavigation &navigation = application->services().navigation();
        ASSERT_NE(navigation.page(), WorkspacePage::settings());
        application->window().hide();
        emit dictationOf(application->services()).needsSettings();
        EXPECT_EQ(navigation.page(), WorkspacePage::settings());
        EXPECT_EQ(navigation.settingsCategory(), c.expected) << c.microphone << c.trusted;
        EXPECT_TRUE(application->window().isVisible());
    }
}

// The tray's "Settings…" and the Edit menu's open the page on the pane shown last.
TEST_F(ApplicationTest, SettingsFromTheTrayAndTheMenuKeepThePane) {
    auto application = build();
    AppNavigation &navigation = application->services().navigation();
    navigation.setSettingsCategory(SettingsCategory::Shortcuts);
    application->tray().refresh();
    application->tray().menu()->actions().value(1)->trigger();
    EXPECT_EQ(navigation.page(), WorkspacePage::settings());
    EXPECT_EQ(navigation.settingsCategory(), SettingsCategory::Shortcuts);
    EXPECT_TRUE(application->window().isVisible());

    navigation.open(WorkspacePage::home());
    ASSERT_TRUE(application->services().commands().run(QStringLiteral("settings")));
    EXPECT_EQ(navigation.page(), WorkspacePage::settings());
    EXPECT_EQ(navigation.settingsCategory(), SettingsCategory::Shortcuts);
}

// Every named menu item is in the one command registry, running as the menu item does.
TEST_F(ApplicationTest, TheMenusCommandsAreRegistered) {
    auto application = build();
    const CommandRegistry &commands = application->services().commands();
    for (const char *id : {"quit", "settings", "checkForUpdates"})
        EXPECT_NE(commands.find(QString::fromLatin1(id)), nullptr) << id;
    const AppCommand *quit = commands.find(QStringLiteral("quit"));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->menu, AppCommand::Menu::File);
    EXPECT_EQ(quit->title(), QStringLiteral("Quit Velmora"));
    // The update check is disabled in a build without an updater: the registry will not run it.
    EXPECT_FALSE(commands.run(QStringLiteral("checkForUpdates")));
    EXPECT_FALSE(commands.run(QStringLiteral("noSuchCommand")));
}

// The Go menu's Quick Switcher (Ctrl+K) brings the window back and opens the switcher; again, it
// closes it and keeps the window.
TEST_F(ApplicationTest, TheGoMenusQuickSwitcherOpensTheWindowAndToggles) {
    auto application = build();
    QuickSwitcher &switcher = application->services().quickSwitcher();
    const AppCommand *command = application->services().commands().find(QStringLiteral("go.quickSwitcher"));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->menu, AppCommand::Menu::Go);
    EXPECT_EQ(command->title(), QStringLiteral("Quick Switcher"));
    EXPECT_EQ(command->shortcut, QKeySequence(Qt::CTRL | Qt::Key_K));

    // Closed as the window closes when a tray keeps the program going.
    application->window().hide();
    ASSERT_FALSE(application->window().isVisible());
    QSignalSpy loaded(&switcher, &QuickSwitcher::historyLoaded);
    ASSERT_TRUE(application->services().commands().run(QStringLiteral("go.quickSwitcher")));
    EXPECT_TRUE(application->window().isVisible());
    EXPECT_TRUE(switcher.isOpen());
    // The Library opens beside the first read, which can take a while on a loaded machine.
    ASSERT_TRUE(test::waitUntil([&] { return loaded.count() > 0; }, std::chrono::seconds(60)));
    const qsizetype before = loaded.count();
    switcher.setQuery(QStringLiteral("plan"));
    ASSERT_TRUE(test::waitUntil([&] { return loaded.count() > before; }, std::chrono::seconds(60)));
    ASSERT_TRUE(application->services().commands().run(QStringLiteral("go.quickSwitcher")));
    EXPECT_FALSE(switcher.isOpen());
    EXPECT_TRUE(application->window().isVisible());
    EXPECT_EQ(switcher.query(), QStringLiteral("plan"));
}

// At the default window size Translate's and Summarize's run buttons show their whole title
// beside the key hint, also once a run has come and gone ("Stop" is shorter than their titles).
TEST_F(ApplicationTest, TheRunButtonsKeepTheirWholeTitleAfterARun) {
    test::placeStandInModels();
    defaults.setArguments(
        QStringList{QStringLiteral("velmora"), QStringLiteral("-modelManifests"), QLatin1String(StandIns::kModelSet)});
    auto application = build();
    application->launch();
    AppServices &services = application->services();
    ASSERT_EQ(application->window().size(), MainWindow::kDefaultSize);
    ASSERT_TRUE(
        test::waitUntil([&] { return services.models().text().state().kind == ModelStore::State::Kind::Ready; }));
    const std::pair<WorkspaceTool, TextToolSession *> tools[] = {
        {WorkspaceTool::Translate, &services.feature<TranslateFeature>()->session()},
        {WorkspaceTool::Summarize, &services.feature<SummarizeFeature>()->session()},
    };
    for (const auto &[tool, session] : tools) {
        SCOPED_TRACE(toString(tool).toStdString());
        services.navigation().open(WorkspacePage::tool(tool));
        session->setText(QStringLiteral("The the plan is simple. We ship on Friday."));
        TextToolRunButton *button = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            for (TextToolRunButton *candidate : application->window().findChildren<TextToolRunButton *>()) {
                if (candidate->isVisible())
                    button = candidate;
            }
            return button && button->isEnabled();
        }));
        const QString title = button->text();
        EXPECT_GE(button->width(), button->sizeHint().width()) << title.toStdString();
        button->click();
        ASSERT_TRUE(test::waitUntil([&] { return session->isRunning(); }));
        ASSERT_TRUE(test::waitUntil([&] { return !session->isRunning(); }));
        ASSERT_EQ(button->text(), title);
        EXPECT_TRUE(test::waitUntil([&] { return button->width() >= button->sizeHint().width(); }))
            << title.toStdString() << " " << button->width() << " < " << button->sizeHint().width();
    }
}

// In Settings › Models the first Tab lands on "Download All", which shows the focus ring (the
// pixels around it change), and the next Tab moves the ring along; a click leaves no ring.
TEST_F(ApplicationTest, TabShowsWhereTheFocusIsFromTheFirstStop) {
    auto application = build();
    application->launch();
    application->openSettings(SettingsCategory::Models);
    MainWindow &window = application->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Button *download = nullptr;
    for (Button *button : window.findChildren<Button *>()) {
        if (button->text() == QStringLiteral("Download All"))
            download = button;
    }
    ASSERT_NE(download, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return download->isVisible(); }));
    QWidget *around = download->parentWidget();
    const QRect band =
        download->geometry().adjusted(-FocusRing::kBand, -FocusRing::kBand, FocusRing::kBand, FocusRing::kBand);
    // Seen in the window: the band may be drawn by an ancestor of the button's parent.
    const QRect seen = band.translated(around->mapTo(&window, QPoint()));
    const QImage before = window.grab(seen).toImage();

    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), download)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    FocusRing *ring = FocusRing::of(download);
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isShown());
    // The band may live in an ancestor with room for it; it lies just outside the button.
    EXPECT_EQ(QRect(ring->ringWidget()->mapTo(&window, QPoint()), ring->ringWidget()->size()), seen);
    EXPECT_NE(window.grab(seen).toImage(), before);

    QTest::keyClick(download, Qt::Key_Tab);
    QWidget *next = QApplication::focusWidget();
    ASSERT_NE(next, download);
    EXPECT_FALSE(ring->isShown());
    ASSERT_NE(FocusRing::of(next), nullptr) << next->metaObject()->className();
    EXPECT_TRUE(FocusRing::of(next)->isShown());
    EXPECT_EQ(window.grab(seen).toImage(), before);

    // Focus that a click gives shows no ring.
    download->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), download);
    EXPECT_FALSE(ring->isShown());
    // Back by Shift+Tab: the category list shows the ring around its chosen row.
    QTest::keyClick(download, Qt::Key_Backtab);
    QWidget *list = QApplication::focusWidget();
    ASSERT_NE(FocusRing::of(list), nullptr) << list->metaObject()->className();
    EXPECT_TRUE(FocusRing::of(list)->isShown());
}

// Tab on Home goes through what the page holds: no scroll area, the page's or a shelf's, is a stop.
TEST_F(ApplicationTest, TabOnHomeNeverStopsOnAScrollArea) {
    auto application = build();
    application->launch();
    MainWindow &window = application->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    NotesStore &notes = application->services().feature<NotesFeature>()->store();
    ASSERT_TRUE(test::waitUntil([&] { return notes.state().isReady(); }));
    ASSERT_TRUE(notes.create(QStringLiteral("Plans for Friday")));
    application->services().navigation().open(WorkspacePage::home());
    HomeView *home = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        home = window.findChild<HomeView *>();
        return home && home->isVisible() && home->notesShelf()->isVisible();
    }));

    QList<QWidget *> stops;
    for (int i = 0; i < 100; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        if (stops.contains(focus))
            break;
        stops.append(focus);
        EXPECT_EQ(qobject_cast<QScrollArea *>(focus), nullptr)
            << focus->metaObject()->className() << " " << focus->objectName().toStdString();
    }
    // The round went through the page's own controls, the shelf's card among them.
    EXPECT_TRUE(std::any_of(stops.cbegin(), stops.cend(),
                            [&](QWidget *stop) { return home->notesShelf()->isAncestorOf(stop); }));
}

// Export All Notes' folder dialog carries a short title, shows the explanation inside, and is
// dark while the program is.
TEST_F(ApplicationTest, TheExportFolderDialogHasAShortTitleAndTheProgramsAppearance) {
    auto application = build();
    application->launch();
    application->services().appearance().choose(AppAppearance::Choice::Dark);
    application->window().activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &application->window(); }));
    NotesStore &notes = application->services().feature<NotesFeature>()->store();
    ASSERT_TRUE(test::waitUntil([&] { return notes.state().isReady(); }));
    ASSERT_TRUE(notes.create(QStringLiteral("Plans for Friday")));
    ASSERT_TRUE(application->services().commands().run(QStringLiteral("notes.exportAll")));
    QFileDialog *dialog = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        dialog = application->window().findChild<QFileDialog *>(QStringLiteral("noteExportFolderDialog"));
        return dialog && dialog->isVisible();
    }));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Export All Notes"));
    auto *message = dialog->findChild<QLabel *>(QStringLiteral("noteExportMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->text().startsWith(QStringLiteral("Each note is saved as a Markdown file.")));
    EXPECT_LT(dialog->palette().color(QPalette::Window).lightness(), 100);
    dialog->reject();
}

// The menus and the tray's menu are windows of their own (and the menu bar is styled apart): at the text size the
// launch asks for they are drawn larger with the rest of the program, and follow a change of the size.
TEST_F(ApplicationTest, MenusAndTheTrayMenuTakeTheTextSize) {
    defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-textSizeOverride"), QStringLiteral("largest")});
    auto application = build();
    application->launch();
    const auto points = [](TextSize size) {
        return QApplication::font("QMenu").pointSizeF() * pointSize(Typography::Body, size) /
               pointSize(Typography::Body, TextSize::Standard);
    };
    QMenu *file = application->commands().fileMenu();
    QMenu *tray = application->tray().menu();
    for (QMenu *menu : {file, tray}) {
        menu->ensurePolished();
        EXPECT_DOUBLE_EQ(menu->font().pointSizeF(), points(TextSize::Largest)) << menu->objectName().toStdString();
    }
    EXPECT_GT(application->window().menuBar()->font().pointSizeF(), QApplication::font("QMenuBar").pointSizeF());
    defaults.setArguments({QStringLiteral("velmora")});
    defaults.set(kTextSize, QStringLiteral("large"));
    for (QMenu *menu : {file, tray})
        EXPECT_DOUBLE_EQ(menu->font().pointSizeF(), points(TextSize::Large)) << menu->objectName().toStdString();
}
