// What the pages say when the Library refuses a write while the program runs, in the window as
// the program assembles it at its default size: under a note, under a writing tool's text, above
// History's list, and under Home's box after Save Note. Each names the cause, in whole
// sentences, and says what helps: where writes can come back, what to do and to keep Velmora
// open; where nothing more can be saved in this run, to copy the text elsewhere.

#include "app/applifetime.h"
#include "app/fakeappplatform.h"
#include "app/screenshotwindow.h"
#include "app/standinoptions.h"
#include "app/storagefault.h"
#include "dictation/dictationcoordinator.h"
#include "dictation/dictationfeature.h"
#include "history/historyfeed.h"
#include "history/historylist.h"
#include "history/historyview.h"
#include "home/homelaunchpad.h"
#include "home/homeview.h"
#include "library/library.h"
#include "library/seededrun.h"
#include "models/localmodels.h"
#include "notes/columntextview.h"
#include "notes/notebottombar.h"
#include "notes/notesfeature.h"
#include "notes/notesstore.h"
#include "notes/notesview.h"
#include "notes/notetextview.h"
#include "support/readonlyfolder.h"
#include "support/smallfilesystem.h"
#include "support/testsupport.h"
#include "tools/proofread/proofreadfeature.h"
#include "tools/proofread/proofreadpanes.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/proofread/proofreadview.h"
#include "tools/summarize/summarizefeature.h"
#include "tools/summarize/summarizepanes.h"
#include "tools/summarize/summarizesession.h"
#include "tools/summarize/summarizetextpane.h"
#include "tools/summarize/summarizeview.h"
#include "ui/button.h"
#include "ui/styledlabel.h"
#include "ui/workspacepane.h"
#include "workspace/appnavigation.h"
#include "workspace/feature.h"
#include "workspace/savefailure.h"
#include "workspace/workspaceview.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QFile>
#include <QRegion>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

using Cause = SaveFailure::Cause;
using test::DamagedFiles;
using test::FullDisk;
using test::StorageFault;
using test::UnwritableFiles;

struct FaultCase {
    const char *name;
    Cause cause;
    // What the pages say of it.
    const char *says;
};

void PrintTo(const FaultCase &c, std::ostream *os) {
    *os << c.name;
}

class AppServicesSaveFailureTest : public ::testing::TestWithParam<FaultCase> {
protected:
    test::TempHome home;
    Defaults defaults{QString()};
    QString root = home.dataHome() + QStringLiteral("/com.velmora.app");
    QString database = root + QStringLiteral("/Library.sqlite");

    AppServices::Options options() const { return test::standInOptions(root); }

    std::unique_ptr<StorageFault> fault(AppServices *&services) {
        switch (GetParam().cause) {
        case Cause::DiskFull: return std::make_unique<FullDisk>(root);
        case Cause::NotWritable: return std::make_unique<UnwritableFiles>(database);
        default: return std::make_unique<DamagedFiles>(database, [&services] { return services->library(); });
        }
    }
};

// The page the window shows now, as its type.
template <typename View>
View *shownPage(MainWindow &window) {
    auto *workspace = window.findChild<WorkspaceView *>();
    return workspace ? qobject_cast<View *>(workspace->page()) : nullptr;
}

// A label that shows its whole text: on screen, as wide as a word at least, and as tall as its
// lines at its width.
testing::AssertionResult showsWhole(const StyledLabel *label) {
    if (!label || !label->isVisible())
        return testing::AssertionFailure() << "not shown";
    // One line that is not wrapped is cut short (with an ellipsis) unless it fits.
    const bool cutShort = !label->wordWrap() && label->idealTextWidth() > label->width();
    if (label->width() < 40 || cutShort || label->height() < label->heightForWidth(label->width()))
        return testing::AssertionFailure()
               << label->width() << "x" << label->height() << " for " << label->heightForWidth(label->width())
               << " px of text: " << label->text().toStdString();
    // Nothing that holds it clips it.
    if (label->visibleRegion() != QRegion(label->rect()))
        return testing::AssertionFailure() << "only " << label->visibleRegion().boundingRect().height() << " of "
                                           << label->height() << " px in view: " << label->text().toStdString();
    return testing::AssertionSuccess();
}

// The first note in a workspace pane's footer (the count comes first).
StyledLabel *footerNote(const WorkspacePane *pane) {
    const QList<StyledLabel *> labels = pane->footer()->findChildren<StyledLabel *>(Qt::FindDirectChildrenOnly);
    // Sentences that follow each other share one label.
    for (StyledLabel *label : labels) {
        for (const QString &note : pane->notes())
            if (label->text().contains(note))
                return label;
    }
    return nullptr;
}

// Replaces Proofread's text as an edit in its text view does.
void replaceText(ProofreadSession &session, const QString &text) {
    session.applyUserEdit(TextRange{0, session.text().size()}, text, text);
}

// The quit, as the program runs it at the end: what still waits to be written is tried once more.
void quit(AppServices &services) {
    EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services.lifetime()), 30s)).isEmpty());
}

void typeAtEnd(ColumnTextView *editor, const QString &text) {
    QTextCursor end = editor->textCursor();
    end.movePosition(QTextCursor::End);
    editor->setTextCursor(end);
    QTest::keyClicks(editor, text);
}

// Another page's draft written once the storage takes writes again.
void writeAnotherPagesDraft(AppServices &services) {
    SummarizeSession &summarize = services.feature<SummarizeFeature>()->session();
    summarize.setText(QStringLiteral("Typed once it works."));
    EXPECT_TRUE(test::run(summarize.keepDraft()));
}

} // namespace

TEST_P(AppServicesSaveFailureTest, ThePagesNameTheCauseWholeAndSayWhatHelps) {
    const FaultCase &c = GetParam();
    AppServices *services = nullptr;
    const std::unique_ptr<StorageFault> storage = fault(services);
    if (!storage->prepare())
        GTEST_SKIP() << "no file system can be mounted here";
    test::ScreenshotWindow shown(defaults, options());
    services = &shown.services;
    test::run(services->libraryHandedOff());
    ASSERT_TRUE(services->library()->status().isReady());
    MainWindow &window = shown.window;
    ASSERT_EQ(window.size(), MainWindow::kDefaultSize);
    AppNavigation &navigation = services->navigation();
    NotesStore &notes = services->feature<NotesFeature>()->store();
    SummarizeSession &summarize = services->feature<SummarizeFeature>()->session();
    ProofreadSession &proofread = services->feature<ProofreadFeature>()->session();

    // Work saved before the fault: a note, and the two tools' drafts.
    navigation.newNote();
    ASSERT_TRUE(test::waitUntil([&] { return shownPage<NotesView>(window) && notes.selectedNote(); }));
    NotesView *notesPage = shownPage<NotesView>(window);
    const QUuid note = notes.selectedNote()->id;
    ASSERT_TRUE(test::waitUntil([&] { return notesPage->editor()->noteID() == note; }));
    typeAtEnd(notesPage->editor()->editor(), QStringLiteral("First sentence."));
    notes.leaveSelectedNote();
    ASSERT_TRUE(test::waitUntil([&] { return notes.isStored(note) && !notes.saveFailed(); }));
    summarize.setText(QStringLiteral("Text to summarize."));
    replaceText(proofread, QStringLiteral("Text to proofread."));
    test::run(summarize.keepDraft());
    test::run(proofread.keepDraft());
    ASSERT_FALSE(summarize.drafts()->saveFailed());

    ASSERT_TRUE(storage->start()) << "the fault can't be made here";
    const SaveFailure failure{c.cause, QDir::toNativeSeparators(root)};
    const QString textNote = failure.textNote();
    const auto saysWhatHelps = [&](const QString &text) {
        EXPECT_TRUE(text.contains(QLatin1String(c.says))) << text.toStdString();
        // Keeping the program open saves the text only where writes can come back.
        EXPECT_EQ(text.contains(QStringLiteral("keep Velmora open")), failure.mayRecover()) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Copy your text elsewhere")), !failure.mayRecover())
            << text.toStdString();
    };

    {
        SCOPED_TRACE("Notes");
        navigation.open(WorkspacePage::notes());
        notesPage = shownPage<NotesView>(window);
        ASSERT_NE(notesPage, nullptr);
        navigation.openNote(note);
        ASSERT_TRUE(test::waitUntil([&] { return notesPage->editor()->noteID() == note; }));
        typeAtEnd(notesPage->editor()->editor(), QStringLiteral(" Typed while it fails."));
        notes.leaveSelectedNote();
        ASSERT_TRUE(test::waitUntil([&] { return notes.saveFailed(); }));
        const StyledLabel *warning = notesPage->bottomBar()->warning();
        ASSERT_TRUE(test::waitUntil([&] { return warning->isVisible(); }));
        EXPECT_EQ(warning->text().toStdString(), textNote.toStdString());
        saysWhatHelps(warning->text());
        EXPECT_TRUE(test::waitUntil([&] { return showsWhole(warning); }, 20s)) << showsWhole(warning).message();
    }
    {
        SCOPED_TRACE("Summarize");
        navigation.open(WorkspacePage::tool(WorkspaceTool::Summarize));
        auto *page = shownPage<SummarizeView>(window);
        ASSERT_NE(page, nullptr);
        summarize.setText(QStringLiteral("Typed while it fails."));
        ASSERT_TRUE(test::waitUntil([&] { return summarize.drafts()->saveFailed(); }));
        const WorkspacePane *pane = page->panes()->textPane();
        ASSERT_TRUE(test::waitUntil([&] { return pane->notes() == QStringList{textNote}; }))
            << pane->notes().join(u'|').toStdString();
        EXPECT_TRUE(test::waitUntil([&] { return showsWhole(footerNote(pane)); }, 20s))
            << showsWhole(footerNote(pane)).message();
    }
    {
        SCOPED_TRACE("Proofread");
        navigation.open(WorkspacePage::tool(WorkspaceTool::Proofread));
        auto *page = shownPage<ProofreadView>(window);
        ASSERT_NE(page, nullptr);
        replaceText(proofread, QStringLiteral("Typed while it fails."));
        ASSERT_TRUE(test::waitUntil([&] { return proofread.drafts()->saveFailed(); }));
        const WorkspacePane *pane = page->panes()->textPane();
        ASSERT_TRUE(test::waitUntil([&] { return pane->notes() == QStringList{textNote}; }))
            << pane->notes().join(u'|').toStdString();
        EXPECT_TRUE(test::waitUntil([&] { return showsWhole(footerNote(pane)); }, 20s))
            << showsWhole(footerNote(pane)).message();
    }
    {
        SCOPED_TRACE("Home");
        navigation.open(WorkspacePage::home());
        auto *page = shownPage<HomeView>(window);
        ASSERT_NE(page, nullptr);
        const StyledLabel *notice = page->launchpad()->notice();
        notes.setQuickNote(QStringLiteral("Typed into the box while it fails."));
        ASSERT_TRUE(test::waitUntil([&] { return notes.quickNoteUnsaved() && notice->isVisible(); }));
        // A store that takes nothing more says so in its own words.
        if (notes.state().isReady()) {
            EXPECT_EQ(notice->text().toStdString(), textNote.toStdString());
        }
        EXPECT_TRUE(notice->text().contains(QLatin1String(c.says))) << notice->text().toStdString();
        EXPECT_TRUE(test::waitUntil([&] { return showsWhole(notice); }, 20s)) << showsWhole(notice).message();
    }
    {
        SCOPED_TRACE("History");
        navigation.open(WorkspacePage::history());
        auto *page = shownPage<HistoryView>(window);
        ASSERT_NE(page, nullptr);
        const StyledLabel *notice = page->list()->noticeLabel();
        ASSERT_TRUE(test::waitUntil([&] { return notice->isVisible(); }));
        EXPECT_TRUE(notice->text().contains(QLatin1String(c.says))) << notice->text().toStdString();
        EXPECT_TRUE(showsWhole(notice)) << showsWhole(notice).message();
    }

    {
        SCOPED_TRACE("the quit question");
        QStringList lines;
        for (const std::unique_ptr<Feature> &feature : services->features()) {
            if (const std::optional<QString> work = feature->unsavedWork())
                lines.append(*work);
        }
        EXPECT_FALSE(lines.isEmpty());
        for (const QString &line : std::as_const(lines))
            EXPECT_TRUE(line.contains(QLatin1String(c.says))) << line.toStdString();
    }
    if (c.cause == Cause::NotWritable) {
        // The folder takes files; the files refuse: they are named, the folder isn't blamed.
        EXPECT_EQ(SaveFailure::refusingFiles(QDir::toNativeSeparators(root)),
                  QStringLiteral("Library.sqlite, Library.sqlite-wal"));
        EXPECT_TRUE(textNote.contains(QStringLiteral("(Library.sqlite, Library.sqlite-wal)")))
            << textNote.toStdString();
    }

    if (!failure.mayRecover()) {
        quit(*services);
        return;
    }
    // Once the storage takes writes again, what waited is written and the notes go.
    storage->end();
    navigation.open(WorkspacePage::notes());
    notesPage = shownPage<NotesView>(window);
    navigation.openNote(note);
    ASSERT_TRUE(test::waitUntil([&] { return notesPage->editor()->noteID() == note; }));
    typeAtEnd(notesPage->editor()->editor(), QStringLiteral(" And more."));
    notes.leaveSelectedNote();
    ASSERT_TRUE(test::waitUntil([&] { return !notes.saveFailed(); }));
    EXPECT_FALSE(notesPage->bottomBar()->showsWarning());
    summarize.setText(QStringLiteral("Typed once it works."));
    EXPECT_TRUE(test::run(summarize.keepDraft()));
    EXPECT_FALSE(summarize.saveNote().has_value());
    // The box's text, left alone, is written by its next try.
    navigation.open(WorkspacePage::home());
    auto *home = shownPage<HomeView>(window);
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(
        test::waitUntil([&] { return !notes.quickNoteUnsaved() && !home->launchpad()->notice()->isVisible(); }));
    navigation.open(WorkspacePage::history());
    auto *history = shownPage<HistoryView>(window);
    ASSERT_NE(history, nullptr);
    EXPECT_FALSE(history->list()->noticeLabel()->isVisibleTo(history));
    quit(*services);
}

// Save Note on Home while the storage refuses writes: the text stays in the box, and the note under
// it names the cause and what to do before saving again (or, where nothing more can be saved, the
// store's own words say so).
TEST_P(AppServicesSaveFailureTest, HomesSaveNoteNamesTheCauseWhole) {
    const FaultCase &c = GetParam();
    AppServices *services = nullptr;
    const std::unique_ptr<StorageFault> storage = fault(services);
    if (!storage->prepare())
        GTEST_SKIP() << "no file system can be mounted here";
    test::ScreenshotWindow shown(defaults, options());
    services = &shown.services;
    test::run(services->libraryHandedOff());
    MainWindow &window = shown.window;
    AppNavigation &navigation = services->navigation();
    NotesStore &notes = services->feature<NotesFeature>()->store();
    navigation.open(WorkspacePage::home());
    auto *page = shownPage<HomeView>(window);
    ASSERT_NE(page, nullptr);
    HomeLaunchpad *launchpad = page->launchpad();
    ASSERT_TRUE(storage->start()) << "the fault can't be made here";
    if (c.cause == Cause::Damaged) {
        // The damage is found by the next read or write; a note's save is one.
        notes.create(QStringLiteral("A note"));
        ASSERT_TRUE(test::waitUntil([&] { return notes.state().isReadOnly(); }));
    }
    const SaveFailure failure{c.cause, QDir::toNativeSeparators(root)};
    notes.setQuickNote(QStringLiteral("A quick note typed while it fails."));
    launchpad->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return launchpad->notice()->isVisible() && !notes.isSavingQuickNote(); }));
    const QString notice = launchpad->notice()->text();
    EXPECT_TRUE(notice.contains(QLatin1String(c.says))) << notice.toStdString();
    if (failure.mayRecover()) {
        EXPECT_EQ(notice.toStdString(), failure.quickNoteNote().toStdString());
    }
    EXPECT_EQ(notes.quickNote(), QStringLiteral("A quick note typed while it fails."));
    EXPECT_TRUE(test::waitUntil([&] { return showsWhole(launchpad->notice()); }, 20s))
        << showsWhole(launchpad->notice()).message();
    if (!failure.mayRecover()) {
        quit(*services);
        return;
    }
    // Once writes go through again, saving it again saves it.
    storage->end();
    launchpad->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !notes.isSavingQuickNote() && notes.quickNote().isEmpty(); }));
    EXPECT_FALSE(launchpad->notice()->isVisible());
    quit(*services);
}

// Save Note on Home while the storage refuses writes: the sentence under the box saying why goes
// once the Library is written again, without another press, whichever write it is: the box's own
// text tried again, or another page's draft. While the storage still refuses, it stays.
TEST_P(AppServicesSaveFailureTest, HomesSaveNoteSentenceGoesOnceTheLibraryIsWrittenAgain) {
    const FaultCase &c = GetParam();
    if (c.cause == Cause::Damaged)
        GTEST_SKIP() << "a damaged Library is written no more in the run";
    struct WriteCase {
        const char *name;
        // Whether the box's text is typed while the storage refuses (its draft then waits for a try).
        bool typedDuringTheFault;
        std::function<void(AppServices &)> write;
    };
    const std::vector<WriteCase> writes{
        {"the box's own text, tried again", true, [](AppServices &) {}},
        {"another page's draft", false, writeAnotherPagesDraft},
    };
    for (const WriteCase &w : writes) {
        SCOPED_TRACE(w.name);
        AppServices *services = nullptr;
        const std::unique_ptr<StorageFault> storage = fault(services);
        if (!storage->prepare())
            GTEST_SKIP() << "no file system can be mounted here";
        test::ScreenshotWindow shown(defaults, options());
        services = &shown.services;
        test::run(services->libraryHandedOff());
        NotesStore &notes = services->feature<NotesFeature>()->store();
        services->navigation().open(WorkspacePage::home());
        auto *page = shownPage<HomeView>(shown.window);
        ASSERT_NE(page, nullptr);
        HomeLaunchpad *launchpad = page->launchpad();
        const QString text = QStringLiteral("A quick note saved while it fails");
        if (!w.typedDuringTheFault) {
            notes.setQuickNote(text);
            ASSERT_TRUE(test::waitUntil([&] {
                const DraftStoreBase *drafts = notes.quickNoteDrafts();
                return drafts && !drafts->hasUnwritten() && !drafts->isWriting() && !drafts->timerRunning();
            }));
            ASSERT_FALSE(notes.quickNoteUnsaved());
        }
        ASSERT_TRUE(storage->start()) << "the fault can't be made here";
        if (w.typedDuringTheFault) {
            notes.setQuickNote(text);
            ASSERT_TRUE(test::waitUntil([&] { return notes.quickNoteSaveFailed(); }));
        }
        launchpad->saveButton()->click();
        ASSERT_TRUE(test::waitUntil([&] { return !notes.isSavingQuickNote() && launchpad->notice()->isVisible(); }));
        const SaveFailure failure{c.cause, QDir::toNativeSeparators(root)};
        EXPECT_EQ(launchpad->notice()->text().toStdString(), failure.quickNoteNote().toStdString());
        // A write the storage refuses leaves it as it is.
        services->feature<SummarizeFeature>()->session().setText(QStringLiteral("Typed while it fails."));
        EXPECT_FALSE(test::run(services->feature<SummarizeFeature>()->session().keepDraft()));
        test::drainPostedEvents();
        EXPECT_EQ(launchpad->notice()->text().toStdString(), failure.quickNoteNote().toStdString());

        storage->end();
        w.write(*services);
        EXPECT_TRUE(test::waitUntil([&] { return !launchpad->notice()->isVisible(); }))
            << launchpad->notice()->text().toStdString();
        EXPECT_EQ(notes.quickNote(), text);
        quit(*services);
    }
}

// A run deleted from History while the storage refuses writes stays, and the notice above the list
// names the cause. The deletion is not tried again, but once the storage takes writes again the
// notice goes: left alone with nothing else to write, or at another page's draft written.
TEST_P(AppServicesSaveFailureTest, HistorysNoticeGoesOnceTheLibraryTakesWritesAgainAfterARefusedDelete) {
    const FaultCase &c = GetParam();
    if (c.cause == Cause::Damaged)
        GTEST_SKIP() << "a damaged Library is written no more in the run";
    struct WriteCase {
        const char *name;
        std::function<void(AppServices &)> write;
    };
    const std::vector<WriteCase> writes{
        {"nothing else written", [](AppServices &) {}},
        {"another page's draft", writeAnotherPagesDraft},
    };
    for (const WriteCase &w : writes) {
        SCOPED_TRACE(w.name);
        AppServices *services = nullptr;
        const std::unique_ptr<StorageFault> storage = fault(services);
        if (!storage->prepare())
            GTEST_SKIP() << "no file system can be mounted here";
        test::ScreenshotWindow shown(defaults, options());
        services = &shown.services;
        test::run(services->libraryHandedOff());
        const QUuid run = test::seedRun(*services->library(), {.tool = QStringLiteral("translate"),
                                                               .at = QDateTime::currentDateTimeUtc(),
                                                               .output = QStringLiteral("A run to delete")});
        services->history().historyWritten();
        services->navigation().open(WorkspacePage::history());
        auto *page = shownPage<HistoryView>(shown.window);
        ASSERT_NE(page, nullptr);
        const auto listed = [page, run] {
            const QList<HistoryEntry> entries = page->entries();
            return page->isLoaded() &&
                   std::any_of(entries.cbegin(), entries.cend(), [run](const HistoryEntry &e) { return e.id == run; });
        };
        ASSERT_TRUE(test::waitUntil(listed));
        const StyledLabel *notice = page->list()->noticeLabel();
        EXPECT_FALSE(notice->isVisible());

        ASSERT_TRUE(storage->start()) << "the fault can't be made here";
        // As the page's Delete does once confirmed.
        test::run(services->history().deleteEntry(run));
        ASSERT_TRUE(test::waitUntil([&] { return notice->isVisible(); }));
        const QString folder = QDir::toNativeSeparators(root);
        EXPECT_EQ(
            notice->text().toStdString(),
            HistoryList::writeFailureText(int(c.cause == Cause::DiskFull ? Library::UnavailableReason::DiskFull
                                                                         : Library::UnavailableReason::NotWritable),
                                          folder)
                .toStdString());
        EXPECT_TRUE(test::waitUntil(listed));

        storage->end();
        w.write(*services);
        EXPECT_TRUE(test::waitUntil([&] { return !notice->isVisible(); }, 20s)) << notice->text().toStdString();
        EXPECT_EQ(services->library()->writeFailure(), std::nullopt);
        quit(*services);
    }
}

// Save Note on Home while the storage refuses writes and an edit of another note waits for its next
// try: the box says so at the new note's first failed write, naming the cause; the text stays in
// the box and no note is listed for it; a second press tries again at once; once the storage takes
// writes, a press saves the note.
TEST_P(AppServicesSaveFailureTest, HomesSaveNoteSaysSoAtItsFirstFailedWriteWhileAnotherNoteIsTriedAgain) {
    const FaultCase &c = GetParam();
    if (c.cause == Cause::Damaged)
        GTEST_SKIP() << "a damaged Library takes no note at all: HomesSaveNoteNamesTheCauseWhole shows it";
    AppServices *services = nullptr;
    const std::unique_ptr<StorageFault> storage = fault(services);
    if (!storage->prepare())
        GTEST_SKIP() << "no file system can be mounted here";
    test::ScreenshotWindow shown(defaults, options());
    services = &shown.services;
    test::run(services->libraryHandedOff());
    NotesStore &notes = services->feature<NotesFeature>()->store();
    const std::optional<QUuid> note = notes.create(QStringLiteral("A note"));
    ASSERT_TRUE(note);
    ASSERT_TRUE(test::waitUntil([&] { return notes.isStored(*note) && !notes.saveFailed(); }));
    const test::TriedWrites tried(*services->library());
    services->navigation().open(WorkspacePage::home());
    auto *page = shownPage<HomeView>(shown.window);
    ASSERT_NE(page, nullptr);
    HomeLaunchpad *launchpad = page->launchpad();

    ASSERT_TRUE(storage->start()) << "the fault can't be made here";
    notes.update(*note, QStringLiteral("A note, edited while it fails"));
    notes.leaveSelectedNote();
    ASSERT_TRUE(test::waitUntil([&] { return notes.saveFailed(); }));
    const QString text = QStringLiteral("A quick note saved while it fails");
    notes.setQuickNote(text);
    launchpad->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !notes.isSavingQuickNote() && launchpad->notice()->isVisible(); }));
    const SaveFailure failure{c.cause, QDir::toNativeSeparators(root)};
    EXPECT_EQ(launchpad->notice()->text().toStdString(), failure.quickNoteNote().toStdString());
    EXPECT_EQ(notes.quickNote(), text);
    EXPECT_FALSE(std::any_of(notes.notes().cbegin(), notes.notes().cend(),
                             [&](const LibraryNote &n) { return n.text.contains(text); }));

    const qsizetype tries = tried.count(QStringLiteral("note"), text);
    EXPECT_EQ(tries, 1);
    launchpad->saveButton()->click();
    ASSERT_TRUE(test::waitUntil(
        [&] { return !notes.isSavingQuickNote() && tried.count(QStringLiteral("note"), text) == tries + 1; }));
    EXPECT_EQ(notes.quickNote(), text);
    EXPECT_TRUE(launchpad->notice()->isVisible());

    storage->end();
    launchpad->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !notes.isSavingQuickNote() && notes.quickNote().isEmpty(); }));
    EXPECT_TRUE(std::any_of(notes.notes().cbegin(), notes.notes().cend(),
                            [&](const LibraryNote &n) { return n.text.contains(text); }));
    EXPECT_TRUE(test::waitUntil([&] { return !notes.saveFailed(); }));
    quit(*services);
}

INSTANTIATE_TEST_SUITE_P(Faults, AppServicesSaveFailureTest,
                         ::testing::Values(FaultCase{"FullDisk", Cause::DiskFull, "the disk holding"},
                                           FaultCase{"UnwritableFiles", Cause::NotWritable,
                                                     "can't write to its files in"},
                                           FaultCase{"DamagedFile", Cause::Damaged, "is damaged"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A Library that can't be written at the launch: where its files refuse writes while its folder takes
// files, every text that says so names the files, not the folder; where the folder refuses, the
// folder; in English and in Japanese. Under a text, in the quit question, on the History page and
// above its list, on the Notes page and on Dictation's page.
TEST(AppServicesRefusedWritesTextTest, EveryTextNamesTheFilesThatRefuseWritesOrElseTheFolder) {
    struct Case {
        const char *name;
        bool files;
    };
    for (const Case &c : {Case{"the folder refuses", false}, Case{"the files refuse, the folder takes files", true}}) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        Defaults defaults{QString()};
        const QString root = home.dataHome() + QStringLiteral("/com.velmora.app");
        const QString database = root + QStringLiteral("/Library.sqlite");
        AppServices::Options options = test::standInOptions(root);
        {
            // A launch before leaves the Library with a note in it, and its log beside it.
            AppServices services(defaults, fakeAppPlatform(), options);
            test::run(services.libraryHandedOff());
            ASSERT_TRUE(services.feature<NotesFeature>()->store().create(QStringLiteral("A note")));
            ASSERT_TRUE(test::waitUntil([&] { return !services.feature<NotesFeature>()->store().notes().isEmpty(); }));
            quit(services);
        }
        std::optional<test::UnwritableFiles> files;
        std::optional<test::ReadOnlyFolder> folder;
        if (c.files) {
            // The log a launch leaves beside the file, made immutable with it.
            test::writeFile(database + QStringLiteral("-wal"), QByteArray());
            files.emplace(database);
            if (!files->start())
                GTEST_SKIP() << "the immutable flag needs root";
        } else {
            folder.emplace(root);
            if (!folder->ok())
                GTEST_SKIP() << "the folder can't refuse writes here";
        }
        AppServices services(defaults, fakeAppPlatform(), options);
        test::run(services.libraryHandedOff());
        ASSERT_EQ(services.library()->status(), Library::Status::unavailable(Library::UnavailableReason::NotWritable));
        const QString shown = QDir::toNativeSeparators(root);
        const int notWritable = int(Library::UnavailableReason::NotWritable);
        const std::optional<SaveFailure> failure = SaveFailure::of(*services.library());
        ASSERT_TRUE(failure);
        const std::vector<std::pair<const char *, std::function<QString()>>> texts{
            {"under a text", [&] { return failure->textNote(); }},
            {"in the quit question", [&] { return failure->quitNote(QStringLiteral("The text in Translate")); }},
            {"in the quit question, from the Library's refusal",
             [&] {
                 return SaveFailure::quitNote(QStringLiteral("The text in Translate"),
                                              Library::UnavailableReason::NotWritable, false, shown);
             }},
            {"on the History page", [&] { return HistoryList::unavailableText(notWritable, shown); }},
            {"above History's list", [&] { return HistoryList::readOnlyText(notWritable, shown); }},
            {"above History's list while writes fail",
             [&] { return HistoryList::writeFailureText(notWritable, shown); }},
            {"on the Notes page", [&] { return services.feature<NotesFeature>()->store().unavailableText(); }},
            {"on Dictation's page",
             [&] { return services.feature<DictationFeature>()->coordinator().historyNote().value_or(QString()); }},
        };
        for (const bool japanese : {false, true}) {
            std::optional<test::JapaneseTranslators> translators;
            if (japanese)
                translators.emplace();
            for (const auto &[where, text] : texts) {
                SCOPED_TRACE(std::string(where) + (japanese ? " (ja)" : " (en)"));
                const QString said = text();
                EXPECT_TRUE(said.contains(shown)) << said.toStdString();
                EXPECT_EQ(said.contains(QStringLiteral("(Library.sqlite, Library.sqlite-wal)")), c.files)
                    << said.toStdString();
            }
        }
    }
}

// Every text that says the Library's disk is full names it by the Library's folder, as the texts of
// a folder that can't be written do, in English and in Japanese: under a text, under Home's box,
// in the quit question, on the History page and above its list, on the Notes page, on
// Dictation's page and in the models' download that finds no room.
TEST(AppServicesDiskFullTextTest, EveryDiskFullTextNamesTheFolderInBothLanguages) {
    test::TempHome home;
    Defaults defaults{QString()};
    const QString root = home.dataHome() + QStringLiteral("/com.velmora.app");
    test::FullDisk disk(root);
    if (!disk.prepare())
        GTEST_SKIP() << "no file system can be mounted here";
    ASSERT_TRUE(disk.start());
    AppServices services(defaults, fakeAppPlatform(), test::standInOptions(root));
    test::run(services.libraryHandedOff());
    ASSERT_EQ(services.library()->status(), Library::Status::unavailable(Library::UnavailableReason::DiskFull));
    const QString folder = QDir::toNativeSeparators(root);
    const SaveFailure failure{Cause::DiskFull, folder};
    const int full = int(Library::UnavailableReason::DiskFull);
    const std::vector<std::pair<const char *, std::function<QString()>>> texts{
        {"under a text", [&] { return failure.textNote(); }},
        {"under Home's box", [&] { return failure.quickNoteNote(); }},
        {"in the quit question", [&] { return failure.quitNote(QStringLiteral("The text in Translate")); }},
        {"on the History page", [&] { return HistoryList::unavailableText(full, folder); }},
        {"above History's list", [&] { return HistoryList::writeFailureText(full, folder); }},
        {"on the Notes page", [&] { return services.feature<NotesFeature>()->store().unavailableText(); }},
        {"on Dictation's page",
         [&] { return services.feature<DictationFeature>()->coordinator().historyNote().value_or(QString()); }},
        {"in the models' download", [&] { return services.models().failureMessage().value_or(QString()); }},
    };
    // The models go into the Library's folder, whose disk has no room for them.
    services.models().download();
    ASSERT_TRUE(test::waitUntil([&] { return services.models().failureMessage().has_value(); }));
    // Each store's download ends before the services go: the other may still be under way when the
    // first finds no room.
    const auto ended = [](const ModelStore &store) {
        const auto kind = store.state().kind;
        return kind != ModelStore::StateKind::Downloading && kind != ModelStore::StateKind::Verifying;
    };
    ASSERT_TRUE(test::waitUntil([&] { return ended(services.models().speech()) && ended(services.models().text()); }));
    for (const bool japanese : {false, true}) {
        std::optional<test::JapaneseTranslators> translators;
        if (japanese)
            translators.emplace();
        for (const auto &[where, text] : texts) {
            SCOPED_TRACE(std::string(where) + (japanese ? " (ja)" : " (en)"));
            EXPECT_TRUE(text().contains(folder)) << text().toStdString();
        }
    }
}
