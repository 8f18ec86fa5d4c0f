// Not a test: renders what the pages say when the Library refuses writes while the program runs
// (its disk full, its files made unwritable): under a note, under Translate's, Summarize's and
// Proofread's text, under Home's box while its text isn't kept and after Save Note, above
// History's list, on the Dictation and Voice Compose pages after a run recorded during the fault
// (while it waits, and once it is written without its recording), and the quit question, in the
// window at its default size, at the standard and
// the largest text size, in English and Japanese, as PNG files for a person to look at. Needs root
// (it mounts a small disk and makes files immutable).
//   savefailure_screenshots OUTPUT_FOLDER   (run under Xvfb with QT_QPA_PLATFORM=xcb, or offscreen)

#include "app/application.h"
#include "app/screenshotwindow.h"
#include "app/standinoptions.h"
#include "dictation/dictationcoordinator.h"
#include "dictation/dictationfeature.h"
#include "home/homelaunchpad.h"
#include "home/homeview.h"
#include "library/library.h"
#include "models/modelstore.h"
#include "notes/columntextview.h"
#include "notes/notesfeature.h"
#include "notes/notesstore.h"
#include "notes/notesview.h"
#include "notes/notetextview.h"
#include "speech/fakecapturesource.h"
#include "speech/recordersetup.h"
#include "speech/speechpreferences.h"
#include "support/readonlyfolder.h"
#include "support/smallfilesystem.h"
#include "support/testsupport.h"
#include "tools/proofread/proofreadfeature.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/summarize/summarizefeature.h"
#include "tools/summarize/summarizesession.h"
#include "tools/translate/translatefeature.h"
#include "tools/translate/translatesession.h"
#include "tools/voicecompose/voicecomposefeature.h"
#include "tools/voicecompose/voicecomposesession.h"
#include "ui/button.h"
#include "ui/styledlabel.h"
#include "workspace/appnavigation.h"
#include "workspace/workspaceview.h"

#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <cstdio>

using namespace velmora;

namespace {

// Callers change the page and come straight here, so the wait of 600 ms gives layout and painting
// time to finish before the grab.
void save(QWidget *widget, const QString &path) {
    test::settleFor(600);
    test::saveShot(widget->grab(), path);
}

// Types through key events, so the text takes the path of a person's typing. "\nUmbrella" splits
// into an empty line and "Umbrella": nothing is typed for the first, then come Return and the
// word.
void typeAtEnd(ColumnTextView *editor, const QString &text) {
    // textCursor() returns a copy; moving it has no effect on the editor until setTextCursor()
    // puts it back.
    QTextCursor end = editor->textCursor();
    end.movePosition(QTextCursor::End);
    editor->setTextCursor(end);
    // QTest types no line break from text: each one is a Return key.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Return comes before each line but the first, so four lines take three Returns and no
        // empty line is left at the end.
        if (i > 0)
            QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, lines.at(i));
    }
}

// One pass: the program on a Library whose storage starts refusing writes once some work is
// saved; fault() makes it refuse and returns false when this machine can't.
void shoot(const QString &out, const QString &name, const QString &root, const std::function<bool()> &fault) {
    // The pass has three stages: a note is stored while writes still work, the fault is made and
    // new work is added that can't be saved, and then the pages are pictured.
    Defaults defaults{QString()};
    AppServices::Options options = test::standInOptions(root);
    test::ScreenshotWindow shots(defaults, options);
    AppServices &services = shots.services;
    // The Library opens while events are processed, so they are pumped here until it is handed
    // over. The note below has to reach storage, which needs an open Library.
    while (!services.isLibraryHandedOff())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    AppNavigation &navigation = services.navigation();
    NotesStore &notes = services.feature<NotesFeature>()->store();
    MainWindow &window = shots.window;

    navigation.newNote();
    // The selection may come later than newNote() returns, and the next line reads its id without
    // a check.
    test::waitUntil([&] { return notes.selectedNote().has_value(); });
    const QUuid note = notes.selectedNote()->id;
    auto *workspace = window.findChild<WorkspaceView *>();
    auto *notesPage = qobject_cast<NotesView *>(workspace->page());
    // The keys go to whatever the editor shows, so it must have taken up the new note before
    // typing starts.
    test::waitUntil([&] { return notesPage->editor()->noteID() == note; });
    typeAtEnd(notesPage->editor()->editor(), QStringLiteral("Packing list\n\n- Passport\nCharger"));
    // Leaving the note lets its text be written. The wait makes sure this first version is stored
    // before the fault, so that a later failure comes from the fault alone.
    notes.leaveSelectedNote();
    test::waitUntil([&] { return notes.isStored(note) && !notes.saveFailed(); });

    // Without a fault the pictures would show pages with nothing wrong, so the pass ends with a
    // message and writes none.
    if (!fault()) {
        std::fprintf(stderr, "%s: the fault can't be made here\n", qPrintable(name));
        return;
    }
    // Adds a line to the stored note, now that writes are refused. Leaving the note sets off the
    // save that fails, and opening it again brings it back on the page where the failure is to be
    // seen.
    navigation.openNote(note);
    test::waitUntil([&] { return notesPage->editor()->noteID() == note; });
    typeAtEnd(notesPage->editor()->editor(), QStringLiteral("\nUmbrella"));
    notes.leaveSelectedNote();
    navigation.openNote(note);
    test::waitUntil([&] { return notes.saveFailed(); }, std::chrono::seconds(10));
    // The tools get their texts through their sessions, so their pages needn't be open. No run is
    // started: it is the unsaved text that matters.
    services.feature<TranslateFeature>()->session().setText(
        QStringLiteral("The delivery was delayed because of the storm. We expect it on Friday."));
    services.feature<SummarizeFeature>()->session().setText(
        QStringLiteral("The meeting moved to Thursday. Bring the revised budget and the schedule."));
    ProofreadSession &proofread = services.feature<ProofreadFeature>()->session();
    const QString proofreadText = QStringLiteral("Thank you for you quick reply.");
    // The range covers whatever the session holds, so the edit replaces all of it; with an empty
    // session it is 0 to 0, a plain insertion.
    proofread.applyUserEdit(TextRange{0, proofread.text().size()}, proofreadText, proofreadText);
    // The sessions report a failed save some time after the text is set. Pictures taken earlier
    // could miss the note under the text.
    test::waitUntil([&] {
        return services.feature<SummarizeFeature>()->session().saveNote().has_value() &&
               services.feature<TranslateFeature>()->session().saveNote().has_value();
    });
    notes.setQuickNote(QStringLiteral("Call the printer about the invoice"));

    // The failed state is made once and holds for all rounds; each round reopens the pages and
    // writes one set of files, named by the fault, the page and the language and size in at.
    shots.eachLanguageAndSize([&](const QString &at, TextSize) {
        const QString prefix = out + QLatin1Char('/') + name + QLatin1Char('-');
        navigation.open(WorkspacePage::notes());
        navigation.openNote(note);
        save(&window, prefix + QStringLiteral("notes-") + at + QStringLiteral(".png"));
        for (const WorkspaceTool tool :
             {WorkspaceTool::Translate, WorkspaceTool::Summarize, WorkspaceTool::Proofread}) {
            navigation.open(WorkspacePage::tool(tool));
            save(&window, prefix + toString(tool) + QLatin1Char('-') + at + QStringLiteral(".png"));
        }
        navigation.open(WorkspacePage::home());
        save(&window, prefix + QStringLiteral("home-box-") + at + QStringLiteral(".png"));
        // The "home-box" picture is taken before Save Note is pressed and "home" after it, which
        // shows the failure in both stages.
        if (auto *home = qobject_cast<HomeView *>(workspace->page())) {
            home->launchpad()->saveButton()->click();
            // The click only starts the save. Its attempt has to end and the notice has to appear
            // before the picture is worth taking.
            test::waitUntil([&] { return !notes.isSavingQuickNote() && home->launchpad()->notice()->isVisible(); });
        }
        save(&window, prefix + QStringLiteral("home-") + at + QStringLiteral(".png"));
        navigation.open(WorkspacePage::history());
        save(&window, prefix + QStringLiteral("history-") + at + QStringLiteral(".png"));
    });
}

// A dictation and a Voice Compose run recorded while the storage refuses writes: their pages while
// the runs wait for the Library, and once the fault has ended and they are written without their
// recordings.
void shootRecorded(const QString &out, const QString &name, const QString &root, const std::function<bool()> &fault,
                   const std::function<void()> &unfault) {
    Defaults defaults{QString()};
    defaults.setArguments({"velmora", "-modelManifests", QLatin1String(StandIns::kModelSet)});
    AppServices::Options options = test::standInOptions(root);
    test::ScreenshotWindow shots(defaults, options);
    AppServices &services = shots.services;
    const auto ready = [](ModelStore &store) { return store.state().kind == ModelStore::State::Kind::Ready; };
    // Recording needs the speech model and Voice Compose the text model as well, so both must be
    // ready, along with the Library, before the fault is made.
    test::waitUntil([&] {
        return services.isLibraryHandedOff() && ready(services.models().speech()) && ready(services.models().text());
    });
    services.speechPreferences().setCleanupEnabled(false);
    auto &source = static_cast<FakeCaptureSource &>(*services.platform().captureSource);
    test::speakInBursts(source);
    // A word in every second, so the texts are short lines.
    const SpeechAudioFormat mono16k{16000, 1, SpeechSampleFormat::Float32, true};
    // At 16000 samples a second, 8000 loud samples followed by 8000 silent ones are half a second
    // of sound and half a second of quiet.
    source.setSignal(mono16k,
                     FakeCaptureSource::constant(mono16k, 0.3, 8000) + FakeCaptureSource::constant(mono16k, 0.0, 8000));
    DictationCoordinator &dictation = services.feature<DictationFeature>()->coordinator();
    VoiceComposeSession &session = services.feature<VoiceComposeFeature>()->session();
    session.setSpokenLanguage(QStringLiteral("en"));
    session.select(ComposeFormat::CleanText);
    // The fault comes after the models and settings are ready, so it meets the recorded runs and
    // not the preparations.
    if (!fault()) {
        std::fprintf(stderr, "%s: the fault can't be made here\n", qPrintable(name));
        return;
    }
    // Both recordings go through the one recorder. It counts as free once it is neither busy nor
    // owned, and the second recording has to wait for that.
    const auto idle = [&] { return !services.isRecorderBusy() && services.recorder().owner() == nullptr; };
    // The same call starts and stops a dictation. Sound is delivered after the state has become
    // Recording, and the second toggle waits until the speech model is loaded.
    dictation.toggle();
    test::waitUntil([&] { return dictation.state() == DictationCoordinator::State::Recording; });
    // Three seconds at 16000 samples a second.
    source.deliver(48000);
    test::waitUntil([&] { return !services.recorder().isModelLoading(); });
    dictation.toggle();
    test::waitUntil(idle, std::chrono::seconds(60));
    // Voice Compose follows the same steps on the recorder the dictation has given back, but is
    // stopped through the recorder itself.
    session.record();
    test::waitUntil([&] { return session.phase() == VoiceComposeSession::Phase::Listening; });
    source.deliver(48000);
    services.recorder().stop();
    // A free recorder doesn't yet mean a finished text, so the result is waited for too.
    test::waitUntil([&] { return idle() && !session.result().isEmpty(); }, std::chrono::seconds(60));
    // The "waiting" pictures need both runs to have been refused by the Library; either flag may
    // come later than the other.
    test::waitUntil([&] { return session.historySaveFailed() && dictation.historySaveFailed(); });

    // Used twice, with when telling the two sets of files apart: "waiting" during the fault and
    // "written" after it.
    const auto shootPages = [&](const QString &when) {
        shots.eachLanguageAndSize([&](const QString &at, TextSize) {
            for (const WorkspaceTool tool : {WorkspaceTool::Dictation, WorkspaceTool::VoiceCompose}) {
                services.navigation().open(WorkspacePage::tool(tool), true);
                save(&shots.window, out + QLatin1Char('/') + name + QLatin1Char('-') + toString(tool) +
                                        QLatin1Char('-') + when + QLatin1Char('-') + at + QStringLiteral(".png"));
            }
        });
    };
    shootPages(QStringLiteral("waiting"));
    unfault();
    // Nothing here asks for another save. The wait gives the program up to 30 seconds to write the
    // held runs by itself and clear both flags.
    test::waitUntil([&] { return !session.historySaveFailed() && !dictation.historySaveFailed(); },
                    std::chrono::seconds(30));
    shootPages(QStringLiteral("written"));
    services.navigation().open(WorkspacePage::home(), true);
}

// The quit question the program asks while the texts of every page couldn't be written.
void shootQuitQuestion(const QString &out, const QString &name, const QString &root,
                       const std::function<bool()> &fault) {
    // Builds the whole Application instead of a ScreenshotWindow, because the quit question
    // belongs to it.
    Defaults defaults{QString()};
    AppServices::Options options = test::standInOptions(root);
    Application application(defaults, fakeAppPlatform(), options,
                            Application::Options{QStringLiteral("1.0"), QStringLiteral("1"), QString()});
    AppServices &services = application.services();
    while (!services.isLibraryHandedOff())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    application.launch();
    NotesStore &notes = services.feature<NotesFeature>()->store();
    // The note is made in the store without a page. It has to be stored first, so that the later
    // update is the change that fails.
    const std::optional<QUuid> note = notes.create(QStringLiteral("Packing list\n\n- Passport"));
    test::waitUntil([&] { return note && notes.isStored(*note) && !notes.saveFailed(); });
    // The check of the note comes first, so no fault is made when there is none to work with.
    if (!note || !fault()) {
        std::fprintf(stderr, "%s: the fault can't be made here\n", qPrintable(name));
        return;
    }
    services.feature<TranslateFeature>()->session().setText(
        QStringLiteral("The delivery was delayed because of the storm. We expect it on Friday."));
    services.feature<SummarizeFeature>()->session().setText(
        QStringLiteral("The meeting moved to Thursday. Bring the revised budget and the schedule."));
    ProofreadSession &proofread = services.feature<ProofreadFeature>()->session();
    const QString proofreadText = QStringLiteral("Thank you for you quick reply.");
    proofread.applyUserEdit(TextRange{0, proofread.text().size()}, proofreadText, proofreadText);
    notes.setQuickNote(QStringLiteral("Call the printer about the invoice"));
    // The new text differs from the stored one by a line, which leaves the note with something
    // unsaved.
    notes.update(*note, QStringLiteral("Packing list\n\n- Passport\n- Umbrella"));
    notes.leaveSelectedNote();
    // The question is about work that couldn't be written, so the failures of the note, the quick
    // note and the translation must be known before it is asked for.
    test::waitUntil([&] {
        return notes.saveFailed() && notes.quickNoteUnsaved() &&
               services.feature<TranslateFeature>()->unsavedWork().has_value();
    });
    // Two languages and two sizes make four pictures, each of a question asked afresh.
    for (const auto preference : {AppLanguage::Preference::English, AppLanguage::Preference::Japanese}) {
        services.language().setPreference(preference);
        const QString code = services.language().isJapanese() ? QStringLiteral("ja") : QStringLiteral("en");
        for (const TextSize size : {TextSize::Standard, TextSize::Largest}) {
            // Language and size are set before the question is asked, so that it is built with
            // them.
            defaults.set(kTextSize, toString(size));
            application.quitAsked();
            test::waitUntil([&] { return application.quitQuestion() && application.quitQuestion()->isVisible(); });
            // The wait can run out without a question; then this round has no picture.
            if (QMessageBox *question = application.quitQuestion()) {
                save(question, out + QLatin1Char('/') + name + QStringLiteral("-quit-") + code + QLatin1Char('-') +
                                   toString(size) + QStringLiteral(".png"));
                // Turning the question down keeps the program running for the next round. The wait
                // until it is gone keeps that round from picturing the old one.
                question->reject();
                test::waitUntil([&] { return !application.quitQuestion(); });
            }
        }
    }
}

} // namespace

// Runs five passes, each in its own block with a new home folder, so that no pass sees another's
// Library. Within a block the small disk is declared after the folder it lies in and is therefore
// destroyed before it. A disk that can't be mounted skips its pass, and the rest still run.
int main(int argc, char **argv) {
    test::ScreenshotProgram program(argc, argv);
    const QString &out = program.out;
    {
        QTemporaryDir home;
        const QString root = home.path() + QStringLiteral("/com.velmora.app");
        // The disk is mounted at the Library's own root and holds 16 MiB, small enough to fill
        // quickly.
        test::SmallFileSystem disk(root, 16 * 1024 * 1024);
        if (disk.mounted())
            shoot(out, QStringLiteral("full-disk"), root, [&disk] { return disk.fill() > 0; });
        else
            std::fprintf(stderr, "no small disk: %s\n", qPrintable(disk.error()));
    }
    {
        QTemporaryDir home;
        const QString root = home.path() + QStringLiteral("/com.velmora.app");
        const QString database = root + QStringLiteral("/Library.sqlite");
        QStringList immutable;
        shoot(out, QStringLiteral("unwritable"), root, [&] {
            // SQLite can keep recent writes in the -wal file beside the database, so locking the
            // main file alone could still let them through. The side files are there only in some
            // states, hence the check. Only files that were really locked are listed, and one is
            // enough to count as a fault.
            for (const QString &file : {database, database + QStringLiteral("-wal"), database + QStringLiteral("-shm")})
                if (QFile::exists(file) && test::setImmutable(file, true))
                    immutable.append(file);
            return !immutable.isEmpty();
        });
        // An immutable file can't be deleted, even by root. The marks have to come off before home
        // goes out of scope, or its folder would be left behind.
        for (const QString &file : std::as_const(immutable))
            test::setImmutable(file, false);
    }
    // The stand-in models, for the recorded runs.
    program.placeStandInModels();
    // Set for the passes that follow, so their runtime files go to the scratch folder and not to
    // the user's session.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(program.scratch.path() + QStringLiteral("/runtime")));
    {
        QTemporaryDir home;
        const QString root = home.path() + QStringLiteral("/com.velmora.app");
        test::SmallFileSystem disk(root, 16 * 1024 * 1024);
        // The second callback ends the fault while the program is still running: removing the
        // filler file gives the disk its free space back.
        if (disk.mounted())
            shootRecorded(
                out, QStringLiteral("full-disk"), root, [&disk] { return disk.fill() > 0; },
                [&root] { QFile::remove(root + QStringLiteral("/filler")); });
    }
    {
        QTemporaryDir home;
        const QString root = home.path() + QStringLiteral("/com.velmora.app");
        const QString database = root + QStringLiteral("/Library.sqlite");
        QStringList immutable;
        // Called once from shootRecorded() to end the fault and again at the end of the block.
        // Clearing the list makes the second call do nothing once the files are unlocked.
        const auto unfault = [&] {
            for (const QString &file : std::as_const(immutable))
                test::setImmutable(file, false);
            immutable.clear();
        };
        shootRecorded(
            out, QStringLiteral("unwritable"), root,
            [&] {
                for (const QString &file : {database, database + QStringLiteral("-wal")})
                    if (QFile::exists(file) && test::setImmutable(file, true))
                        immutable.append(file);
                return !immutable.isEmpty();
            },
            unfault);
        // Comes before home is removed, for the same reason as in the earlier unwritable pass.
        unfault();
    }
    {
        QTemporaryDir home;
        const QString root = home.path() + QStringLiteral("/com.velmora.app");
        test::SmallFileSystem disk(root, 16 * 1024 * 1024);
        if (disk.mounted())
            shootQuitQuestion(out, QStringLiteral("full-disk"), root, [&disk] { return disk.fill() > 0; });
    }
    return 0;
}
