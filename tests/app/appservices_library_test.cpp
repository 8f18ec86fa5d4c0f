// The Library as the program opens it and hands it to the features, when the storage under it
// fails: a file or folder that can't be written, before the launch or while the program runs, a
// damaged database file, and a file another program holds.

#include "app/applifetime.h"
#include "app/appservices.h"
#include "app/draftowners.h"
#include "app/standinoptions.h"
#include "core/defaults.h"
#include "core/log.h"
#include "dictation/dictationcoordinator.h"
#include "dictation/dictationfeature.h"
#include "fakeappplatform.h"
#include "history/historyfeed.h"
#include "history/historylist.h"
#include "history/historyview.h"
#include "library/checkedrows.h"
#include "library/heldstatement.h"
#include "library/library.h"
#include "library/libraryfixture.h"
#include "library/seededrun.h"
#include "notes/columntextview.h"
#include "notes/notesfeature.h"
#include "notes/notesstore.h"
#include "notes/notesview.h"
#include "notes/notetextview.h"
#include "quickswitcher/quickswitcher.h"
#include "support/readonlyfolder.h"
#include "support/smallfilesystem.h"
#include "support/testsupport.h"
#include "support/unwritablefile.h"
#include "tools/proofread/proofreadfeature.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/summarize/summarizefeature.h"
#include "tools/summarize/summarizesession.h"
#include "tools/translate/translatefeature.h"
#include "tools/translate/translatesession.h"
#include "ui/sectionedlistview.h"
#include "ui/styledlabel.h"
#include "velmoraprocess.h"
#include "workspace/appnavigation.h"
#include "workspace/commandregistry.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <list>

#include <atomic>
#include <functional>
#include <iterator>
#include <tuple>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

class AppServicesLibraryTest : public ::testing::Test {
protected:
    test::TempHome home;
    Defaults defaults{QString()};
    QString root = home.dataHome() + QStringLiteral("/com.velmora.app");
    QString database = root + QStringLiteral("/Library.sqlite");
    std::chrono::milliseconds libraryBusyWait = Library::kBusyWait;

    // handedOff: returns once the Library has been handed to every feature.
    std::unique_ptr<AppServices> build(bool handedOff = true) {
        AppServices::Options options = test::standInOptions(root);
        options.libraryBusyWait = libraryBusyWait;
        auto services = std::make_unique<AppServices>(defaults, fakeAppPlatform(), options);
        if (handedOff)
            test::run(services->libraryHandedOff());
        return services;
    }

    static void quit(AppServices &services) {
        EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services.lifetime()), 10s)).isEmpty());
    }

    // A Library left by an earlier launch: notes, one run and a Summarize draft, closed cleanly.
    QList<LibraryNote> seedLibrary(int notes) {
        QList<LibraryNote> written;
        auto services = build();
        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
        for (int i = 0; i < notes; ++i) {
            // Long enough that the notes fill many pages of the file.
            const QString text = QStringLiteral("Note %1\n").arg(i) + QString(600, QChar(u'a' + i % 26));
            written.append({QUuid::createUuid(), text, base, base.addSecs(i)});
        }
        test::run(services->library()->write([written](SQLite::Database &db) {
            for (const LibraryNote &note : written)
                note.upsert(db);
        }));
        test::seedRun(
            *services->library(),
            {.tool = QStringLiteral("translate"), .at = base, .output = QStringLiteral("the kept translation")});
        services->feature<SummarizeFeature>()->session().setText(QStringLiteral("the summarize draft"));
        quit(*services);
        return written;
    }

    QByteArray databaseHash() const {
        return QCryptographicHash::hash(test::readFile(database), QCryptographicHash::Sha256);
    }

    // The database and its log (and the log's index, where there is one) as they are on disk now.
    QHash<QString, QByteArray> files() const {
        QHash<QString, QByteArray> out;
        for (const QString &file : {database, database + QStringLiteral("-wal"), database + QStringLiteral("-shm")})
            if (QFile::exists(file))
                out.insert(file, test::readFile(file));
        return out;
    }
    void restore(const QHash<QString, QByteArray> &saved) const {
        for (const QString &file : {database, database + QStringLiteral("-wal"), database + QStringLiteral("-shm")})
            QFile::remove(file);
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            test::writeFile(it.key(), it.value());
    }

    // Whether the note written last before a crash ("Written just before the crash") has reached
    // the log beside the file.
    bool loggedNewestNote() const {
        return test::readFile(database + QStringLiteral("-wal")).contains("Written just before the crash");
    }

    // Whether the program has the log's index file mapped into its memory.
    bool mapsTheLogIndex() const {
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no /proc/self/maps";
            return true;
        }
        return maps.readAll().contains(QFile::encodeName(database + QStringLiteral("-shm")));
    }

    // The History page as the program makes it, loaded.
    static HistoryView *historyPage(AppServices &services, QWidget &window) {
        auto *page = qobject_cast<HistoryView *>(services.pages().createPage(WorkspacePage::history(), &window));
        return page;
    }
};

// Makes the files that exist refuse writes while it lives (test::UnwritableFile): files the
// program has open for writing only where the test may set the immutable flag.
class UnwritableFiles {
public:
    explicit UnwritableFiles(const QStringList &files) {
        for (const QString &file : files) {
            if (!QFile::exists(file))
                continue;
            if (!m_files.emplace_back(file).ok()) {
                m_ok = false;
                return;
            }
        }
    }
    bool ok() const { return m_ok && !m_files.empty(); }
    void release() { m_files.clear(); }

private:
    std::list<test::UnwritableFile> m_files;
    bool m_ok = true;
};

void typeAtEnd(ColumnTextView *editor, const QString &text) {
    QTextCursor end = editor->textCursor();
    end.movePosition(QTextCursor::End);
    editor->setTextCursor(end);
    QTest::keyClicks(editor, text);
}

} // namespace

// The database, its log and its index made immutable while a note is typed: the next write fails
// like any other (the process lives on), the text stays in memory and says why it isn't saved,
// and it is written once the files take writes again. At the first launch, and at a later one,
// which opens the Library an earlier one made.
class AppServicesLaunchTest : public AppServicesLibraryTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AppServicesLaunchTest, AFileMadeUnwritableWhileTypingFailsTheWriteAndKeepsTheText) {
    if (GetParam())
        quit(*build());
    auto services = build();
    NotesStore &store = services->feature<NotesFeature>()->store();
    QWidget window;
    auto *page = qobject_cast<NotesView *>(services->pages().createPage(WorkspacePage::notes(), &window));
    ASSERT_NE(page, nullptr);
    window.resize(1000, 700);
    window.show();
    services->navigation().newNote();
    ASSERT_TRUE(test::waitUntil([&] { return store.selectedNote().has_value(); }));
    const QUuid id = store.selectedNote()->id;
    ASSERT_TRUE(test::waitUntil([&] { return page->editor()->noteID() == id; }));
    ColumnTextView *editor = page->editor()->editor();
    typeAtEnd(editor, QStringLiteral("First sentence."));
    store.leaveSelectedNote();
    ASSERT_TRUE(test::waitUntil([&] { return store.isStored(id) && !store.saveFailed(); }));
    // A History read too: the log and its index are in use.
    test::run(services->history().entries(std::nullopt, QStringLiteral("sentence"), 10));

    QWidget historyWindow;
    HistoryView *history = historyPage(*services, historyWindow);
    ASSERT_NE(history, nullptr);
    historyWindow.resize(1000, 700);
    historyWindow.show();
    EXPECT_FALSE(history->list()->noticeLabel()->isVisibleTo(history));

    UnwritableFiles immutable({database, database + QStringLiteral("-wal"), database + QStringLiteral("-shm")});
    if (!immutable.ok())
        GTEST_SKIP() << "only root may make a file that is open for writing refuse writes (the immutable flag)";
    typeAtEnd(editor, QStringLiteral(" The sentence typed since."));
    store.leaveSelectedNote();
    ASSERT_TRUE(test::waitUntil([&] { return store.saveFailed(); }));
    // History says why nothing new is saved.
    ASSERT_TRUE(test::waitUntil([&] { return history->list()->noticeLabel()->isVisibleTo(history); }));
    EXPECT_TRUE(history->list()->noticeLabel()->text().contains(QDir::toNativeSeparators(root)));
    EXPECT_EQ(store.selectedNote()->text, QStringLiteral("First sentence. The sentence typed since."));
    EXPECT_EQ(services->library()->writeFailure(), Library::UnavailableReason::NotWritable);
    // Reading goes on.
    EXPECT_EQ(test::run(services->history().entries(std::nullopt, std::nullopt, 10)).size(), 0);
    EXPECT_TRUE(services->library()->isReadable());

    immutable.release();
    typeAtEnd(editor, QStringLiteral(" And more."));
    test::run(store.flush());
    EXPECT_FALSE(services->library()->writeFailure());
    EXPECT_TRUE(test::waitUntil([&] { return !history->list()->noticeLabel()->isVisibleTo(history); }));
    const QString stored = test::run(services->library()->read([id](SQLite::Database &db) {
        for (const LibraryNote &note : LibraryNote::fetchOrdered(db))
            if (note.id == id)
                return note.text;
        return QString();
    }));
    EXPECT_EQ(stored, QStringLiteral("First sentence. The sentence typed since. And more."));
}

INSTANTIATE_TEST_SUITE_P(Launches, AppServicesLaunchTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Later" : "First"; });

namespace {

// The owner, and whether the program quits after the disk takes writes again (else it ends
// without a quit, once another write went through).
class AppServicesDraftRetryTest : public AppServicesLibraryTest,
                                  public ::testing::WithParamInterface<std::tuple<int, bool>> {};

} // namespace

// Text typed while the Library's files refuse writes, on a page kept as a draft, and then left
// alone: once the files take writes again the draft is written after the next write that goes
// through, and at the latest by the quit, so the next launch finds the text. For every page kept
// as a draft, in a Library an earlier launch made.
TEST_P(AppServicesDraftRetryTest, ADraftTypedWhileWritesFailIsWrittenOnceTheyWork) {
    const test::DraftOwner &owner = test::kDraftOwners[std::get<0>(GetParam())];
    const bool quits = std::get<1>(GetParam());
    const QString text = QStringLiteral("Typed while the disk refused writes");
    quit(*build());
    {
        auto services = build();
        UnwritableFiles immutable({database, database + QStringLiteral("-wal"), database + QStringLiteral("-shm")});
        if (!immutable.ok())
            GTEST_SKIP() << "only root may make a file that is open for writing refuse writes (the immutable flag)";
        owner.type(*services, text);
        ASSERT_TRUE(test::waitUntil([&] { return owner.unsaved(*services); }));
        EXPECT_EQ(services->library()->writeFailure(), Library::UnavailableReason::NotWritable);
        immutable.release();
        if (quits) {
            quit(*services);
        } else {
            // Another page's write goes through.
            ASSERT_TRUE(services->feature<NotesFeature>()->store().create(QStringLiteral("A note")));
            ASSERT_TRUE(test::waitUntil([&] { return !owner.unsaved(*services); }));
        }
        const QString tool = QLatin1String(owner.tool);
        const std::optional<LibraryDraft> row = test::run(
            services->library()->read([tool](SQLite::Database &db) { return LibraryDraft::fetch(db, tool); }));
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->content.contains(text)) << row->content.toStdString();
        EXPECT_FALSE(owner.unsaved(*services));
    }
    auto next = build();
    EXPECT_EQ(owner.shown(*next), text);
}

INSTANTIATE_TEST_SUITE_P(Owners, AppServicesDraftRetryTest,
                         ::testing::Combine(::testing::Range(0, int(std::size(test::kDraftOwners))), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>> &info) {
                             return std::string(test::kDraftOwners[std::get<0>(info.param)].tool) +
                                    (std::get<1>(info.param) ? "ThenQuit" : "ThenAnotherWrite");
                         });

// Every launch keeps the log's index in the program's own memory, never in a file mapped into it
// (which would end the program with SIGBUS once it turned unwritable): a later launch that opens
// the Library an earlier one made, through a session's reads and writes, and the roads that only
// read, a damaged file and a folder made read-only after a crash, also where an earlier build left
// an index file there.
TEST_F(AppServicesLibraryTest, NoLaunchMapsAnIndexFileOfTheLog) {
    seedLibrary(3);
    {
        SCOPED_TRACE("a later launch");
        auto services = build();
        ASSERT_TRUE(services->library()->status().isReady());
        EXPECT_EQ(test::run(services->history().entries(std::nullopt, QStringLiteral("translation"), 10)).size(), 1);
        NotesStore &store = services->feature<NotesFeature>()->store();
        const std::optional<QUuid> id = store.create(QStringLiteral("Written at a later launch"));
        ASSERT_TRUE(id);
        ASSERT_TRUE(test::waitUntil([&] { return store.isStored(*id); }));
        EXPECT_FALSE(mapsTheLogIndex());
        quit(*services);
    }
    const QHash<QString, QByteArray> closed = files();
    {
        SCOPED_TRACE("an index file left by an earlier build, the folder and files made read-only");
        // The log and its index as a connection that maps the index leaves them when it ends
        // unexpectedly.
        QHash<QString, QByteArray> crashed;
        {
            SQLite::Database db(database.toStdString(), SQLite::OPEN_READWRITE);
            db.exec("PRAGMA wal_autocheckpoint = 0");
            db.exec("UPDATE note SET text = text || ' (edited)'");
            crashed = files();
        }
        ASSERT_TRUE(crashed.contains(database + QStringLiteral("-shm")));
        restore(crashed);
        test::ReadOnlyFolder folder(root);
        UnwritableFiles immutable(crashed.keys());
        if (!folder.ok() || !immutable.ok())
            GTEST_SKIP() << "the file system can't refuse writes here";
        auto services = build();
        EXPECT_EQ(services->library()->status(), Library::Status::unavailable(Library::UnavailableReason::NotWritable));
        EXPECT_TRUE(services->library()->isReadable());
        EXPECT_FALSE(mapsTheLogIndex());
        quit(*services);
    }
    restore(closed);
}

// A Library the program may read but not write (its folder refuses new files, or its database
// file is immutable): the notes and History are shown, the pages say that nothing new can be
// saved and where, New Note opens the page that says it, and the file stays as it was.
TEST_F(AppServicesLibraryTest, AReadOnlyLibraryShowsWhatItHoldsAndSaysNothingNewIsSaved) {
    const QList<LibraryNote> notes = seedLibrary(3);
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "read-only folder" : "immutable database file");
        const QByteArray before = databaseHash();
        std::optional<test::ReadOnlyFolder> readOnlyFolder;
        std::optional<test::UnwritableFile> unwritable;
        if (folder)
            readOnlyFolder.emplace(root);
        else
            unwritable.emplace(database);
        if (folder ? !readOnlyFolder->ok() : !unwritable->ok())
            GTEST_SKIP() << "the file system can't refuse writes here";
        {
            auto services = build();
            const std::shared_ptr<Library> library = services->library();
            EXPECT_EQ(library->status(), Library::Status::unavailable(Library::UnavailableReason::NotWritable));
            EXPECT_TRUE(library->isReadable());

            NotesStore &store = services->feature<NotesFeature>()->store();
            EXPECT_EQ(store.state(), NotesStore::State::readOnly(Library::UnavailableReason::NotWritable));
            ASSERT_EQ(store.notes().size(), notes.size());
            EXPECT_EQ(store.notes().first().text, notes.last().text);

            QWidget window;
            auto *notesPage = qobject_cast<NotesView *>(services->pages().createPage(WorkspacePage::notes(), &window));
            ASSERT_NE(notesPage, nullptr);
            window.resize(1000, 700);
            window.show();
            services->navigation().open(WorkspacePage::notes());
            ASSERT_TRUE(test::waitUntil([&] { return notesPage->area() == NotesView::Area::Note; }));
            EXPECT_TRUE(notesPage->notice().contains(QDir::toNativeSeparators(root)))
                << notesPage->notice().toStdString();
            EXPECT_TRUE(notesPage->notice().startsWith(QStringLiteral("Nothing new can be saved")));
            EXPECT_TRUE(notesPage->editor()->editor()->isReadOnly());

            // New Note is there, and leads to the page that says why nothing new is made.
            services->navigation().open(WorkspacePage::home());
            ASSERT_TRUE(services->commands().run(QStringLiteral("notes.newNote")));
            EXPECT_EQ(services->navigation().page(), WorkspacePage::notes());
            EXPECT_EQ(store.notes().size(), notes.size());

            QWidget historyWindow;
            HistoryView *history = historyPage(*services, historyWindow);
            ASSERT_NE(history, nullptr);
            historyWindow.resize(1000, 700);
            historyWindow.show();
            services->navigation().open(WorkspacePage::history());
            ASSERT_TRUE(test::waitUntil([&] { return history->list()->listView()->model()->rowCount() > 0; }));
            EXPECT_TRUE(history->list()->noticeLabel()->isVisibleTo(history));
            EXPECT_TRUE(history->list()->noticeLabel()->text().contains(QDir::toNativeSeparators(root)));
            const QList<HistoryEntry> runs = test::run(services->history().entries(std::nullopt, std::nullopt, 10));
            ASSERT_EQ(runs.size(), 1);
            EXPECT_EQ(runs.first().text, QStringLiteral("the kept translation"));

            // The drafts come back; nothing is written.
            EXPECT_EQ(services->feature<SummarizeFeature>()->session().text(), QStringLiteral("the summarize draft"));
            services->feature<SummarizeFeature>()->session().setText(QStringLiteral("typed now"));
            EXPECT_FALSE(store.create(QStringLiteral("A new note")));
            quit(*services);
        }
        readOnlyFolder.reset();
        unwritable.reset();
        EXPECT_EQ(databaseHash(), before);
    }
}

// A database with garbage in the middle of its notes: the program says the Library is damaged,
// naming its folder, shows the notes and History it can still read, brings back the drafts it
// can read, and writes nothing more into the file.
TEST_F(AppServicesLibraryTest, ADamagedLibraryShowsWhatCanBeReadAndWritesNothingMore) {
    const QList<LibraryNote> notes = seedLibrary(60);
    // Garbage over each page that holds one note's text (the note's own and the search
    // index's), well inside the file.
    ASSERT_GT(test::damagePagesHolding(database, "Note 30\n"), 0);
    const QByteArray damaged = databaseHash();

    {
        auto services = build();
        NotesStore &store = services->feature<NotesFeature>()->store();
        EXPECT_EQ(store.state(), NotesStore::State::readOnly(Library::UnavailableReason::Damaged));
        EXPECT_EQ(services->library()->status(), Library::Status::unavailable(Library::UnavailableReason::Damaged));
        // The notes outside the damaged page are read; at least those of the other pages.
        EXPECT_GT(store.notes().size(), notes.size() / 2);
        EXPECT_LT(store.notes().size(), notes.size());

        QWidget window;
        auto *notesPage = qobject_cast<NotesView *>(services->pages().createPage(WorkspacePage::notes(), &window));
        ASSERT_NE(notesPage, nullptr);
        window.resize(1000, 700);
        window.show();
        services->navigation().open(WorkspacePage::notes());
        ASSERT_TRUE(test::waitUntil([&] { return notesPage->area() == NotesView::Area::Note; }));
        EXPECT_TRUE(notesPage->notice().contains(QStringLiteral("damaged")));
        EXPECT_TRUE(notesPage->notice().contains(QDir::toNativeSeparators(root)));

        QWidget historyWindow;
        HistoryView *history = historyPage(*services, historyWindow);
        ASSERT_NE(history, nullptr);
        historyWindow.resize(1000, 700);
        historyWindow.show();
        services->navigation().open(WorkspacePage::history());
        ASSERT_TRUE(test::waitUntil([&] { return history->list()->listView()->model()->rowCount() > 0; }));
        EXPECT_TRUE(history->list()->noticeLabel()->text().contains(QStringLiteral("damaged")));

        EXPECT_EQ(services->feature<SummarizeFeature>()->session().text(), QStringLiteral("the summarize draft"));

        // Nothing more goes into the file: not an edit, not a new note, not a draft, not at quit.
        EXPECT_FALSE(store.create(QStringLiteral("A new note")));
        store.update(store.notes().first().id, QStringLiteral("edited"));
        services->feature<SummarizeFeature>()->session().setText(QStringLiteral("typed now"));
        EXPECT_THROW(test::run(services->library()->write([](SQLite::Database &db) { db.exec("DELETE FROM draft"); })),
                     Library::UnavailableError);
        quit(*services);
    }
    EXPECT_EQ(databaseHash(), damaged);

    // The next launch finds it damaged again.
    auto again = build();
    EXPECT_EQ(again->feature<NotesFeature>()->store().state(),
              NotesStore::State::readOnly(Library::UnavailableReason::Damaged));
    quit(*again);
    EXPECT_EQ(databaseHash(), damaged);
}

// A Library whose folder, or folder and files, turned read-only after the program ended
// unexpectedly (a file system remounted read-only after a crash): the note and the run written
// last, still only in the log beside the file, are shown, and no index file of the log is mapped.
// Files that can't be written stay as they were.
TEST_F(AppServicesLibraryTest, ALibraryReadOnlyAfterACrashShowsItsNewestWrites) {
    const QList<LibraryNote> notes = seedLibrary(3);
    QHash<QString, QByteArray> crashed;
    {
        auto services = build();
        NotesStore &store = services->feature<NotesFeature>()->store();
        const std::optional<QUuid> id = store.create(QStringLiteral("Written just before the crash"));
        ASSERT_TRUE(id);
        ASSERT_TRUE(test::waitUntil([&] { return store.isStored(*id); }));
        test::seedRun(*services->library(), {.tool = QStringLiteral("summarize"),
                                             .at = QDateTime::currentDateTimeUtc(),
                                             .output = QStringLiteral("the newest summary")});
        // What the program leaves when it ends here: the file and its log as they are now.
        crashed = files();
        quit(*services);
    }
    ASSERT_GT(crashed.value(database + QStringLiteral("-wal")).size(), 0);
    for (const bool filesToo : {false, true}) {
        SCOPED_TRACE(filesToo ? "folder and files read-only" : "folder read-only");
        restore(crashed);
        test::ReadOnlyFolder folder(root);
        std::optional<UnwritableFiles> immutable;
        if (filesToo)
            immutable.emplace(crashed.keys());
        if (!folder.ok() || (immutable && !immutable->ok()))
            GTEST_SKIP() << "the file system can't refuse writes here";
        LogCapture capture;
        auto services = build();
        EXPECT_TRUE(services->library()->isReadable());
        if (filesToo) {
            EXPECT_EQ(services->library()->status(),
                      Library::Status::unavailable(Library::UnavailableReason::NotWritable));
        }
        NotesStore &store = services->feature<NotesFeature>()->store();
        ASSERT_EQ(store.notes().size(), notes.size() + 1);
        EXPECT_EQ(store.notes().first().text, QStringLiteral("Written just before the crash"));
        const QList<HistoryEntry> runs = test::run(services->history().entries(std::nullopt, std::nullopt, 10));
        ASSERT_EQ(runs.size(), 2);
        EXPECT_EQ(runs.first().text, QStringLiteral("the newest summary"));
        EXPECT_FALSE(mapsTheLogIndex());
        // The check reads the file the pages read.
        EXPECT_TRUE(test::waitUntil([&] {
            return !capture.messages(QStringLiteral("library")).filter(QStringLiteral("Library check")).isEmpty();
        }));
        const QStringList lines = capture.messages(QStringLiteral("library"));
        EXPECT_EQ(lines.filter(QStringLiteral("Library checked: ")).size(), 1) << lines.join(u'\n').toStdString();
        quit(*services);
        if (filesToo) {
            EXPECT_EQ(files(), crashed);
        }
    }
}

namespace {

const QString kNewestNotShown = QStringLiteral("The Library's newest changes aren't shown");

} // namespace

// A Library whose folder and files turned read-only after a crash, its log holding the newest
// writes, when the temporary folder has no room for the copy through which the log is read (and a
// margin besides): the notes and History of the file alone are shown, and the History and Notes
// pages say that the newest changes aren't, naming the temporary folder; with room, they are shown
// and nothing is said.
TEST_F(AppServicesLibraryTest, ALibraryReadOnlyWithoutRoomForItsCopySaysItsNewestChangesArentShown) {
    const QList<LibraryNote> notes = seedLibrary(3);
    QHash<QString, QByteArray> crashed;
    {
        auto services = build();
        NotesStore &store = services->feature<NotesFeature>()->store();
        const std::optional<QUuid> id = store.create(QStringLiteral("Written just before the crash"));
        ASSERT_TRUE(id);
        ASSERT_TRUE(test::waitUntil([&] { return loggedNewestNote(); }));
        crashed = files();
        quit(*services);
    }
    const qint64 copy = crashed.value(database).size() + crashed.value(database + QStringLiteral("-wal")).size();
    for (const bool room : {true, false}) {
        SCOPED_TRACE(room ? "room for the copy" : "no room for the copy and the margin");
        restore(crashed);
        const test::SmallFileSystem temp(home.tempDir(), copy + LibraryFile::kCopyRoomMargin + (room ? 4 : -4) * 4096);
        if (!temp.mounted())
            GTEST_SKIP() << "no small file system here: " << temp.error().toStdString();
        test::ReadOnlyFolder folder(root);
        UnwritableFiles immutable(crashed.keys());
        if (!folder.ok() || !immutable.ok())
            GTEST_SKIP() << "the file system can't refuse writes here";
        auto services = build();
        EXPECT_EQ(services->library()->status(), Library::Status::unavailable(Library::UnavailableReason::NotWritable));
        NotesStore &store = services->feature<NotesFeature>()->store();
        ASSERT_EQ(store.notes().size(), notes.size() + (room ? 1 : 0));

        QWidget window;
        auto *notesPage = qobject_cast<NotesView *>(services->pages().createPage(WorkspacePage::notes(), &window));
        ASSERT_NE(notesPage, nullptr);
        window.resize(1000, 700);
        window.show();
        services->navigation().open(WorkspacePage::notes());
        ASSERT_TRUE(test::waitUntil([&] { return notesPage->area() == NotesView::Area::Note; }));
        EXPECT_TRUE(notesPage->notice().startsWith(QStringLiteral("Nothing new can be saved")));
        EXPECT_EQ(notesPage->notice().contains(kNewestNotShown), !room) << notesPage->notice().toStdString();

        QWidget historyWindow;
        HistoryView *history = historyPage(*services, historyWindow);
        ASSERT_NE(history, nullptr);
        historyWindow.resize(1000, 700);
        historyWindow.show();
        services->navigation().open(WorkspacePage::history());
        ASSERT_TRUE(test::waitUntil([&] { return history->list()->noticeLabel()->isVisibleTo(history); }));
        const QString notice = history->list()->noticeLabel()->text();
        EXPECT_TRUE(notice.startsWith(QStringLiteral("Nothing new is saved to History"))) << notice.toStdString();
        EXPECT_EQ(notice.contains(kNewestNotShown), !room) << notice.toStdString();
        if (!room) {
            EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(home.tempDir()))) << notice.toStdString();
        }
        quit(*services);
    }
}

// A read-only launch killed while it reads its Library through a private copy leaves the copy in
// the temporary folder; the next launch removes it, and a launch after that keeps the copy of the
// one still running.
TEST_F(AppServicesLibraryTest, TheCopyOfAKilledReadOnlyLaunchIsRemovedByTheNextAndARunningOnesKept) {
    const QList<LibraryNote> notes = seedLibrary(3);
    QHash<QString, QByteArray> crashed;
    {
        auto services = build();
        NotesStore &store = services->feature<NotesFeature>()->store();
        const std::optional<QUuid> id = store.create(QStringLiteral("Written just before the crash"));
        ASSERT_TRUE(id);
        ASSERT_TRUE(test::waitUntil([&] { return loggedNewestNote(); }));
        crashed = files();
        quit(*services);
    }
    restore(crashed);
    test::ReadOnlyFolder folder(root);
    UnwritableFiles immutable(crashed.keys());
    if (!folder.ok() || !immutable.ok())
        GTEST_SKIP() << "the file system can't refuse writes here";
    const QDir temp(home.tempDir());
    const auto copies = [&temp] {
        return temp.entryList({QStringLiteral("velmora-library-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    };
    const QString reading = QStringLiteral("Library read from a private copy of the file and its log");

    test::VelmoraProcess killed(home);
    killed.start();
    ASSERT_TRUE(killed.waitForStarted());
    ASSERT_TRUE(killed.waitForLine(reading)) << killed.output().toStdString();
    const QStringList left = copies();
    ASSERT_EQ(left.size(), 1);
    killed.signal(SIGKILL);
    killed.waitForExit();
    EXPECT_EQ(copies(), left);

    test::VelmoraProcess running(home);
    running.start();
    ASSERT_TRUE(running.waitForStarted());
    ASSERT_TRUE(running.waitForLine(reading)) << running.output().toStdString();
    const QStringList runningCopy = copies();
    ASSERT_EQ(runningCopy.size(), 1) << runningCopy.join(' ').toStdString();
    EXPECT_NE(runningCopy, left);

    auto services = build();
    EXPECT_EQ(services->feature<NotesFeature>()->store().notes().size(), notes.size() + 1);
    const QStringList now = copies();
    EXPECT_TRUE(now.contains(runningCopy.first())) << now.join(' ').toStdString();
    // Its own besides.
    EXPECT_EQ(now.size(), 2) << now.join(' ').toStdString();
    quit(*services);
    EXPECT_TRUE(running.isRunning());
}

// Damage the opening itself finds, while the log beside the file holds the newest writes: the
// pages say the Library is damaged and name the log and what it is kept as; nothing is written into
// the file or the log, at quit neither, nor at the next launch; and a good copy put in its place
// opens as usual, without the damaged file's log, which is kept under the name the pages gave.
TEST_F(AppServicesLibraryTest, DamageTheOpeningFindsKeepsTheLogAsItWasAndThePagesNameIt) {
    const QList<LibraryNote> notes = seedLibrary(3);
    const QByteArray good = test::readFile(database);
    QByteArray log;
    {
        auto services = build();
        NotesStore &store = services->feature<NotesFeature>()->store();
        const std::optional<QUuid> id = store.create(QStringLiteral("Written just before the crash"));
        ASSERT_TRUE(id);
        ASSERT_TRUE(test::waitUntil([&] { return loggedNewestNote(); }));
        log = test::readFile(database + QStringLiteral("-wal"));
        quit(*services);
    }
    ASSERT_FALSE(log.isEmpty());
    test::writeFile(database, good);
    test::writeFile(database + QStringLiteral("-wal"), log);
    ASSERT_GT(test::damageTable(database, LibraryMigrations::kTrackingTable), 0);
    const QByteArray damaged = databaseHash();
    const QString keptAs = QStringLiteral("Library.sqlite-wal.damaged");

    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch == 0 ? "the launch that finds it" : "the next launch");
        {
            auto services = build();
            EXPECT_EQ(services->library()->status(), Library::Status::unavailable(Library::UnavailableReason::Damaged));
            const QString notesText = services->feature<NotesFeature>()->store().noticeText();
            EXPECT_TRUE(notesText.contains(QStringLiteral("damaged")) && notesText.contains(keptAs))
                << notesText.toStdString();
            QWidget historyWindow;
            HistoryView *history = historyPage(*services, historyWindow);
            ASSERT_NE(history, nullptr);
            historyWindow.show();
            ASSERT_TRUE(test::waitUntil([&] { return history->list()->messageLabel()->isVisibleTo(history); }));
            EXPECT_TRUE(history->list()->messageLabel()->text().contains(keptAs))
                << history->list()->messageLabel()->text().toStdString();
            quit(*services);
        }
        EXPECT_EQ(databaseHash(), damaged);
        EXPECT_EQ(test::readFile(database + QStringLiteral("-wal")), log);
    }

    test::writeFile(database, good);
    auto services = build();
    EXPECT_TRUE(services->library()->status().isReady());
    EXPECT_EQ(services->feature<NotesFeature>()->store().notes().size(), notes.size());
    EXPECT_EQ(test::readFile(database + QStringLiteral("-wal.damaged")), log);
    quit(*services);
}

namespace {

const QString kGoBack = QStringLiteral("To go back to a good copy of the Library, quit Velmora and put it in place of "
                                       "Library.sqlite");

} // namespace

// A damaged Library says how to go back to a good copy; put back over the same file (as `cp`
// writes it), the copy opens as usual at the next launch, whole and writable.
TEST_F(AppServicesLibraryTest, AGoodCopyPutInPlaceOfADamagedLibraryOpensAsUsual) {
    const QList<LibraryNote> notes = seedLibrary(60);
    const QByteArray good = test::readFile(database);
    ASSERT_GT(test::damagePagesHolding(database, "Note 30\n"), 0);
    {
        auto services = build();
        EXPECT_EQ(services->library()->status(), Library::Status::unavailable(Library::UnavailableReason::Damaged));
        NotesStore &store = services->feature<NotesFeature>()->store();
        EXPECT_TRUE(store.unavailableText().contains(kGoBack)) << store.unavailableText().toStdString();
        QWidget historyWindow;
        HistoryView *history = historyPage(*services, historyWindow);
        ASSERT_NE(history, nullptr);
        historyWindow.show();
        ASSERT_TRUE(test::waitUntil([&] { return history->list()->noticeLabel()->isVisibleTo(history); }));
        EXPECT_TRUE(history->list()->noticeLabel()->text().contains(kGoBack));
        quit(*services);
    }
    ASSERT_TRUE(QFile::exists(database + QStringLiteral("-damaged")));

    test::writeFile(database, good);
    auto services = build();
    EXPECT_TRUE(services->library()->status().isReady());
    NotesStore &store = services->feature<NotesFeature>()->store();
    EXPECT_EQ(store.notes().size(), notes.size());
    const std::optional<QUuid> id = store.create(QStringLiteral("Written into the good copy"));
    ASSERT_TRUE(id);
    EXPECT_TRUE(test::waitUntil([&] { return store.isStored(*id); }));
    EXPECT_FALSE(QFile::exists(database + QStringLiteral("-damaged")));
    quit(*services);
}

// Damage where neither the opening nor the pages read (the search index) is found by the check
// each launch runs after the hand-off: the program takes the road of a read that finds damage (the
// History and Notes pages say so, nothing new is written into the file, nor at quit), and the next
// launch knows it at once.
TEST_F(AppServicesLibraryTest, DamageNoPageReadsIsFoundByTheCheckAfterTheHandOff) {
    seedLibrary(60);
    ASSERT_GT(test::damageSearchShard(database), 0);
    const QByteArray damaged = databaseHash();
    {
        auto services = build();
        NotesStore &store = services->feature<NotesFeature>()->store();
        QWidget historyWindow;
        HistoryView *history = historyPage(*services, historyWindow);
        ASSERT_NE(history, nullptr);
        historyWindow.resize(1000, 700);
        historyWindow.show();
        ASSERT_TRUE(test::waitUntil([&] { return history->list()->noticeLabel()->isVisibleTo(history); }));
        EXPECT_TRUE(history->list()->noticeLabel()->text().contains(QStringLiteral("damaged")));
        EXPECT_EQ(services->library()->status(), Library::Status::unavailable(Library::UnavailableReason::Damaged));
        ASSERT_TRUE(test::waitUntil(
            [&] { return store.state() == NotesStore::State::readOnly(Library::UnavailableReason::Damaged); }));
        EXPECT_FALSE(store.create(QStringLiteral("A new note")));
        EXPECT_FALSE(mapsTheLogIndex());
        quit(*services);
    }
    EXPECT_EQ(databaseHash(), damaged);
    auto again = build();
    EXPECT_EQ(again->library()->status(), Library::Status::unavailable(Library::UnavailableReason::Damaged));
    quit(*again);
    EXPECT_EQ(databaseHash(), damaged);
}

// The History page asked for while the check of the whole file, which a launch runs after the
// hand-off, is in the middle of a large table (held there at its first row) is answered at once:
// it doesn't wait for that table's check, which then goes on and ends.
TEST_F(AppServicesLibraryTest, TheHistoryPageDoesntWaitForTheCheckOfALargeTable) {
    std::atomic<bool> checking{false};
    QSemaphore reached, resume;
    test::CheckedRows rows([&](qint64 row) {
        if (checking && row == 1) {
            reached.release();
            resume.acquire();
        }
        return true;
    });
    seedLibrary(3);
    {
        SQLite::Database db(database.toStdString(), SQLite::OPEN_READWRITE);
        test::CheckedRows::create(db, 3000);
    }
    // However the test ends, the check goes on, so that the quit doesn't wait for ever.
    const auto release = qScopeGuard([&] { resume.release(); });
    LogCapture capture;
    checking = true;
    auto services = build();
    ASSERT_TRUE(reached.tryAcquire(1, test::kPatienceMs));

    std::optional<QList<HistoryEntry>> runs;
    auto page = [&]() -> QCoro::Task<> {
        auto reading = services->history().entries(std::nullopt, std::nullopt, 200);
        runs = co_await std::move(reading);
    };
    auto shown = page();
    // Nothing the page's coroutine uses goes before it has ended, however the test ends.
    const auto pageEnds = qScopeGuard([&] {
        resume.release();
        test::waitUntil([&] { return runs.has_value(); });
    });
    ASSERT_TRUE(test::waitUntil([&] { return runs.has_value(); }));
    ASSERT_EQ(runs->size(), 1);
    EXPECT_EQ(runs->first().text, QStringLiteral("the kept translation"));
    EXPECT_TRUE(capture.messages(QStringLiteral("library")).filter(QStringLiteral("Library checked: ")).isEmpty());

    resume.release();
    EXPECT_TRUE(test::waitUntil([&] {
        return !capture.messages(QStringLiteral("library")).filter(QStringLiteral("Library checked: ")).isEmpty();
    }));
    quit(*services);
}

// The launch's house-keeping (the sweep of files no run refers to, here held in its walk of the
// whole artifact table, as a heavy user's Library keeps it busy for seconds) goes after what the
// user waits for: a History page and a Ctrl+K search answer while it is held, and it still
// removes what it removes once it goes on.
TEST_F(AppServicesLibraryTest, HistoryAndCtrlKAnswerWhileTheLaunchsHouseKeepingIsHeld) {
    seedLibrary(1);
    const QString orphan = root + QStringLiteral("/Assets/") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                           QStringLiteral("/left.m4a");
    test::writeFile(orphan, "x");
    test::HeldStatement sweep(QStringLiteral("FROM artifact WHERE filePath IS NOT NULL"));
    auto services = build(false);
    // The opening goes on through the main thread's event loop.
    ASSERT_TRUE(test::waitUntil([&] { return sweep.reached(std::chrono::milliseconds(0)); }));

    std::optional<QList<HistoryEntry>> runs;
    auto page = [&]() -> QCoro::Task<> {
        auto reading = services->history().entries(std::nullopt, std::nullopt, 200);
        runs = co_await std::move(reading);
    };
    auto shown = page();
    // Nothing the page's coroutine uses goes before it has ended, however the test ends.
    const auto pageEnds = qScopeGuard([&] {
        sweep.release();
        test::waitUntil([&] { return runs.has_value(); });
    });
    ASSERT_TRUE(test::waitUntil([&] { return runs.has_value(); }));
    ASSERT_EQ(runs->size(), 1);
    EXPECT_EQ(runs->first().text, QStringLiteral("the kept translation"));

    QuickSwitcher &switcher = services->quickSwitcher();
    switcher.toggle();
    switcher.setQuery(QStringLiteral("kept"));
    EXPECT_TRUE(test::waitUntil([&] { return !switcher.isLoadingHistory() && switcher.history().size() == 1; }))
        << switcher.history().size();
    EXPECT_TRUE(QFile::exists(orphan));
    EXPECT_FALSE(services->isLibraryHandedOff());

    sweep.release();
    test::run(services->libraryHandedOff());
    EXPECT_FALSE(QFile::exists(orphan));
    quit(*services);
}

// A Library another program holds (here the sqlite3 shell, in the exclusive locking mode: it holds
// the file alone, as another copy of Velmora does): every page says that another program has it
// open and what to do.
TEST_F(AppServicesLibraryTest, ALibraryAnotherProgramHoldsIsSaidToBeOpenElsewhere) {
    seedLibrary(1);
    QProcess holder;
    holder.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), database});
    ASSERT_TRUE(holder.waitForStarted()) << "sqlite3 is not installed";
    holder.write("PRAGMA locking_mode = EXCLUSIVE;\nSELECT 'held' FROM note LIMIT 1;\n");
    QByteArray said;
    ASSERT_TRUE(test::waitUntil([&] {
        said += holder.readAllStandardOutput();
        return said.contains("held");
    })) << said.toStdString();
    libraryBusyWait = 100ms;
    {
        auto services = build();
        EXPECT_EQ(services->library()->status(), Library::Status::unavailable(Library::UnavailableReason::InUse));
        const QString folder = QDir::toNativeSeparators(root);
        const QString notes = services->feature<NotesFeature>()->store().unavailableText();
        EXPECT_TRUE(notes.contains(QStringLiteral("another program")) && notes.contains(folder)) << notes.toStdString();
        QWidget historyWindow;
        HistoryView *history = historyPage(*services, historyWindow);
        ASSERT_NE(history, nullptr);
        historyWindow.show();
        ASSERT_TRUE(test::waitUntil([&] { return history->list()->messageLabel()->isVisibleTo(history); }));
        EXPECT_TRUE(history->list()->messageLabel()->text().contains(QStringLiteral("another program")));
        const QString dictation =
            services->feature<DictationFeature>()->coordinator().historyNote().value_or(QString());
        EXPECT_TRUE(dictation.contains(QStringLiteral("another program"))) << dictation.toStdString();
        quit(*services);
    }
    holder.closeWriteChannel();
    EXPECT_TRUE(holder.waitForFinished());
}
