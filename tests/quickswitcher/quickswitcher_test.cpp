#include "quickswitcher/quickswitcher.h"

#include "core/defaults.h"
#include "history/historyfeed.h"
#include "library/fakesleep.h"
#include "library/libraryfixture.h"
#include "library/seededrun.h"
#include "notes/notesstore.h"
#include "notes/notesummary.h"
#include "quickswitcher/quickswitcherlist.h"
#include "quickswitcher/quickswitcherresults.h"
#include "ui/sectionedlistmodel.h"
#include "ui/sectionedlistview.h"
#include "workspace/appnavigation.h"
#include "workspace/pinnedtools.h"
#include "workspace/workspacenotes.h"
#include "workspace/workspacesettings.h"

#include "support/testsupport.h"
#include "support/turnprobe.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <future>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// The notes as navigation sees them: every note is listed, and selecting one is remembered.
class ListedNotes : public WorkspaceNotes {
public:
    std::optional<QUuid> selected;
    std::optional<QUuid> selectedNoteId() const override { return selected; }
    bool containsNote(const QUuid &) const override { return true; }
    bool listsNote(const QUuid &) const override { return true; }
    void clearSearch() override {}
    void selectNote(const std::optional<QUuid> &id) override { selected = id; }
    void newNote() override {}
    std::optional<QUuid> createNote(const QString &) override { return std::nullopt; }
};

// Runs what starts History loads and waits until one has written and none is left running. A
// read of a small Library may end inside the call that started it, before QSignalSpy::wait()
// would begin to listen, so the loads are counted instead.
template <typename Start>
[[nodiscard]] bool loadsAfter(const QuickSwitcher &switcher, const QSignalSpy &loaded, Start start) {
    const qsizetype before = loaded.size();
    start();
    return test::waitUntil([&] { return loaded.size() > before && !switcher.isLoadingHistory(); });
}

QStringList idsOf(const QList<QuickSwitcherItem> &items) {
    QStringList ids;
    for (const QuickSwitcherItem &item : items)
        ids.append(item.id());
    return ids;
}

class QuickSwitcherTest : public test::LibraryTest {
protected:
    Defaults defaults{QString()};
    ListedNotes workspaceNotes;
    AppNavigation navigation{defaults, workspaceNotes};
    PinnedTools pins{defaults};
    HistoryFeed feed;
    std::unique_ptr<NotesStore> notes;

    std::unique_ptr<QuickSwitcher> make(bool withNotes = true) {
        return std::make_unique<QuickSwitcher>(
            defaults, QuickSwitcher::Services{&navigation, withNotes ? notes.get() : nullptr, &feed, &pins});
    }

    // A Library with these notes and runs, handed to a notes store and the feed.
    std::shared_ptr<Library> library(const QList<QString> &noteTexts, const QList<test::SeededRun> &runs) {
        auto opened = openReady();
        // A note of megabytes takes minutes to write and read on a loaded machine under the sanitisers.
        test::run(opened->write([noteTexts](SQLite::Database &db) {
            const QDateTime base(QDate(2026, 1, 28), QTime(12, 0), Qt::UTC);
            for (int i = 0; i < noteTexts.size(); ++i)
                LibraryNote{QUuid::createUuid(), noteTexts[i], base, base.addSecs(-i)}.upsert(db);
        }),
                  5min);
        for (const test::SeededRun &run : runs)
            test::seedRun(*opened, run);
        notes = std::make_unique<NotesStore>(defaults);
        test::run(notes->load(opened, 10s, test::FakeSleep::function(std::make_shared<test::FakeSleep>()), [] {}),
                  5min);
        feed.setLibrary(opened);
        return opened;
    }

    static test::SeededRun run(const QString &tool, int minute, const QString &output) {
        return {.tool = tool,
                .at = QDateTime(QDate(2026, 1, 28), QTime(10, 0), Qt::UTC).addSecs(60 * minute),
                .output = output};
    }

    void TearDown() override {
        // History reads a test left running end before the Library goes: the Library reads one
        // at a time, and a load reads at most twice.
        if (feed.library()) {
            for (int i = 0; i < 3; ++i)
                test::run(feed.recentTools(1));
        }
        if (notes)
            test::run(notes->flush());
    }
};

TEST_F(QuickSwitcherTest, OpeningClosingChipsAndSelection) {
    auto switcher = make(false);
    EXPECT_FALSE(switcher->isOpen());
    switcher->toggle();
    EXPECT_TRUE(switcher->isOpen());
    EXPECT_EQ(switcher->scope(), QuickSwitcherScope::All);
    // Empty query on All: the three suggested tools only, without a Library.
    ASSERT_EQ(switcher->items().size(), 3);

    switcher->moveSelection(-1);
    EXPECT_EQ(switcher->selection(), 0);
    switcher->moveSelection(+1);
    switcher->moveSelection(+5);
    EXPECT_EQ(switcher->selection(), 2);
    EXPECT_EQ(switcher->selectedItem()->id(), switcher->items().last().id());

    // Chips reset the selection and wrap at both ends.
    struct Step {
        int by;
        QuickSwitcherScope scope;
    };
    for (const Step &step :
         {Step{-1, QuickSwitcherScope::History}, Step{+1, QuickSwitcherScope::All}, Step{+1, QuickSwitcherScope::Tools},
          Step{+2, QuickSwitcherScope::History}, Step{+1, QuickSwitcherScope::All}}) {
        switcher->moveSelection(+1);
        switcher->cycleScope(step.by);
        EXPECT_EQ(switcher->scope(), step.scope);
        EXPECT_EQ(switcher->selection(), 0);
    }

    // Typing resets the selection; the same query again does not.
    switcher->setScope(QuickSwitcherScope::Tools);
    switcher->moveSelection(+3);
    switcher->setQuery("a");
    EXPECT_EQ(switcher->selection(), 0);
    switcher->moveSelection(+1);
    QSignalSpy queries(switcher.get(), &QuickSwitcher::queryChanged);
    switcher->setQuery("a");
    EXPECT_EQ(switcher->selection(), 1);
    EXPECT_EQ(queries.count(), 0);

    switcher->select("page-translate");
    EXPECT_EQ(switcher->selectedItem()->id(), "page-translate");
    switcher->select("page-nothing");
    EXPECT_EQ(switcher->selectedItem()->id(), "page-translate");

    // Toggling closes and keeps the query; toggling again starts afresh.
    switcher->toggle();
    EXPECT_FALSE(switcher->isOpen());
    EXPECT_EQ(switcher->query(), "a");
    EXPECT_EQ(switcher->scope(), QuickSwitcherScope::Tools);
    switcher->toggle();
    EXPECT_EQ(switcher->query(), "");
    EXPECT_EQ(switcher->scope(), QuickSwitcherScope::All);
    EXPECT_EQ(switcher->selection(), 0);
}

TEST_F(QuickSwitcherTest, ASelectionPastShrunkResultsOpensNothingUntilMovedBack) {
    library({}, {run("translate", 1, "first"), run("summarize", 2, "second")});
    auto switcher = make();
    QSignalSpy loaded(switcher.get(), &QuickSwitcher::historyLoaded);
    ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] { switcher->toggle(); }));
    ASSERT_EQ(switcher->items().size(), 5); // three suggested tools and two runs
    switcher->moveSelection(+4);
    const QuickSwitcherItem last = *switcher->selectedItem();

    // The reload the deletion starts may end while the deletion is awaited.
    const qsizetype loads = loaded.size();
    test::run(feed.deleteEntry(last.kind.id()));
    ASSERT_TRUE(test::waitUntil([&] { return loaded.size() > loads; }));
    ASSERT_EQ(switcher->items().size(), 4);
    EXPECT_EQ(switcher->selection(), 4);
    EXPECT_FALSE(switcher->selectedItem().has_value());
    const WorkspacePage page = navigation.page();
    switcher->openSelection();
    EXPECT_TRUE(switcher->isOpen());
    EXPECT_EQ(navigation.page(), page);
    switcher->moveSelection(+1);
    EXPECT_EQ(switcher->selection(), 3);
}

TEST_F(QuickSwitcherTest, SuggestedToolsAreRecentThenPinnedThenTheCatalogue) {
    auto switcher = make(false);
    EXPECT_EQ(switcher->suggestedTools(),
              (QList<WorkspaceTool>{WorkspaceTool::Dictation, WorkspaceTool::ExtractText, WorkspaceTool::Translate}));
    for (WorkspaceTool tool : PinnedTools::defaultTools())
        pins.unpin(tool);
    EXPECT_EQ(switcher->suggestedTools(), (QList<WorkspaceTool>{WorkspaceTool::Dictation, WorkspaceTool::VoiceCompose,
                                                                WorkspaceTool::TranscribeFile}));
    pins.pin(WorkspaceTool::Humanize);
    pins.pin(WorkspaceTool::Summarize);

    library({}, {run("summarize", 2, "newest"), run("proofread", 1, "older"), run("gone", 3, "an unknown tool")});
    QSignalSpy loaded(switcher.get(), &QuickSwitcher::historyLoaded);
    ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] { switcher->toggle(); }));
    // A recent tool that is also pinned is listed once, at its recent place.
    EXPECT_EQ(switcher->suggestedTools(),
              (QList<WorkspaceTool>{WorkspaceTool::Summarize, WorkspaceTool::Proofread, WorkspaceTool::Humanize}));
    // The run of a tool no longer in the catalogue is left out.
    EXPECT_EQ(switcher->history().size(), 2);
}

TEST_F(QuickSwitcherTest, RecentToolsFollowEachHistoryRevisionNotEachKeystroke) {
    const std::shared_ptr<Library> opened = library({}, {run("summarize", 1, "older"), run("proofread", 2, "newer")});
    auto switcher = make(false);
    QSignalSpy loaded(switcher.get(), &QuickSwitcher::historyLoaded);
    ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] { switcher->toggle(); }));
    const QList<WorkspaceTool> before{WorkspaceTool::Proofread, WorkspaceTool::Summarize};
    EXPECT_EQ(switcher->recentTools(), before);

    // A run stored without telling the feed is not read by typing: the revision's tools stand.
    test::seedRun(*opened, run("translate", 3, "newest"));
    ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] { switcher->setQuery("new"); }));
    EXPECT_EQ(switcher->history().size(), 2);
    EXPECT_EQ(switcher->recentTools(), before);
    // The next revision reads them again, whatever the query.
    ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] { feed.historyWritten(); }));
    EXPECT_EQ(switcher->recentTools(),
              (QList<WorkspaceTool>{WorkspaceTool::Translate, WorkspaceTool::Proofread, WorkspaceTool::Summarize}));
    ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] { switcher->setQuery(""); }));
    EXPECT_EQ(switcher->suggestedTools().first(), WorkspaceTool::Translate);
}

TEST_F(QuickSwitcherTest, LaunchOverridesOpenWithTheirQueryAndChip) {
    struct Case {
        QStringList arguments;
        bool open;
        QString query;
        QuickSwitcherScope scope;
    };
    const QList<Case> cases{
        {{}, false, "", QuickSwitcherScope::All},
        {{"-quickSwitcher", "YES"}, true, "", QuickSwitcherScope::All},
        {{"-quickSwitcher", "YES", "-quickSwitcherQuery", "plan", "-quickSwitcherScope", "notes"},
         true,
         "plan",
         QuickSwitcherScope::Notes},
        {{"-quickSwitcherScope", "Notes"}, false, "", QuickSwitcherScope::All},
        {{"-quickSwitcherScope", "history"}, false, "", QuickSwitcherScope::History},
    };
    for (const Case &c : cases) {
        defaults.setArguments(QStringList{"velmora"} + c.arguments);
        auto switcher = make(false);
        EXPECT_EQ(switcher->isOpen(), c.open) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(switcher->query(), c.query) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(switcher->scope(), c.scope) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(switcher->selection(), 0);
    }
}

TEST_F(QuickSwitcherTest, TypingQuicklyShowsOnlyTheLastQuerysHistory) {
    const std::shared_ptr<Library> opened =
        library({}, {run("translate", 1, "plan the trip"), run("summarize", 2, "pleasant weather"),
                     run("proofread", 3, "apple pie"), run("dictation", 4, "zebra")});
    auto switcher = make();
    QSignalSpy loaded(switcher.get(), &QuickSwitcher::historyLoaded);
    ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] { switcher->toggle(); }));
    EXPECT_EQ(switcher->history().size(), 4);

    // The Library is kept busy while the three keys are typed, so the loads for "p" and "pl"
    // are overtaken while they wait, as they are when a large History answers slowly.
    loaded.clear();
    std::promise<void> release;
    auto busy = opened->read([gate = release.get_future().share()](SQLite::Database &) { gate.wait(); });
    ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] {
        switcher->setQuery("p");
        switcher->setQuery("pl");
        switcher->setQuery("pla");
        release.set_value();
    }));
    test::run(std::move(busy));
    const QList<HistoryEntry> expected = test::run(feed.entries(std::nullopt, QStringLiteral("pla"), std::nullopt));
    ASSERT_EQ(expected.size(), 1);
    ASSERT_EQ(switcher->history().size(), 1);
    EXPECT_EQ(switcher->history().first().kind.id(), expected.first().id);
    EXPECT_EQ(switcher->history().first().kind.tool(), WorkspaceTool::Translate);
    EXPECT_EQ(switcher->history().first().id(),
              "history-" + expected.first().id.toString(QUuid::WithoutBraces).toUpper());
    // The overtaken loads for "p" and "pl" never wrote, before or after.
    EXPECT_EQ(loaded.count(), 1);
    // A read of the same revision and query again is not started.
    switcher->setQuery("pla");
    EXPECT_FALSE(switcher->isLoadingHistory());

    // Closing with a word drops the results; the next opening loads afresh.
    switcher->close();
    EXPECT_TRUE(switcher->history().isEmpty());
}

// A run's title is its text as its tool's page draws it: the bullets of a Summarize result (its
// feature registers that with the feed), a dictation's hyphen as said.
TEST_F(QuickSwitcherTest, HistoryTitlesShowTheBulletsTheirPagesDraw) {
    feed.addBulletedTool(QStringLiteral("summarize"));
    library({}, {run("summarize", 1, "- first point\n- second point"), run("dictation", 2, "- said aloud")});
    auto switcher = make();
    QSignalSpy loaded(switcher.get(), &QuickSwitcher::historyLoaded);
    ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] { switcher->toggle(); }));
    QStringList titles;
    for (const QuickSwitcherItem &item : switcher->history())
        titles.append(item.title);
    EXPECT_EQ(titles, (QStringList{"- said aloud", QStringLiteral("\u2022 first point\n\u2022 second point")}));
    ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] { switcher->setQuery("point"); }));
    ASSERT_EQ(switcher->history().size(), 1);
    EXPECT_EQ(switcher->history().first().title, QStringLiteral("\u2022 first point\n\u2022 second point"));
}

TEST_F(QuickSwitcherTest, AHistoryChangeElsewhereReloadsTheOpenList) {
    auto opened = library({}, {run("translate", 1, "first"), run("summarize", 2, "second")});
    auto switcher = make();
    QSignalSpy loaded(switcher.get(), &QuickSwitcher::historyLoaded);
    ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] { switcher->toggle(); }));
    ASSERT_EQ(switcher->history().size(), 2);
    // A run is selected by its id; a note's id with the run's UUID names nothing.
    const QString runId = switcher->history().last().id();
    ASSERT_NE(switcher->selectedItem()->id(), runId);
    switcher->select(runId);
    EXPECT_EQ(switcher->selectedItem()->id(), runId);
    switcher->moveSelection(-1);
    const int before = switcher->selection();
    switcher->select(QStringLiteral("note-") + runId.sliced(QStringLiteral("history-").size()));
    EXPECT_EQ(switcher->selection(), before);
    const QuickSwitcherItem newest = switcher->history().first();
    EXPECT_EQ(newest.title, "second");

    QSignalSpy sections(switcher.get(), &QuickSwitcher::sectionsChanged);
    // The reload the deletion starts may end while the deletion is awaited.
    const qsizetype loads = loaded.size();
    test::run(feed.deleteEntry(newest.kind.id()));
    ASSERT_TRUE(test::waitUntil([&] { return loaded.size() > loads; }));
    EXPECT_EQ(idsOf(switcher->history()).size(), 1);
    EXPECT_FALSE(idsOf(switcher->items()).contains(newest.id()));
    EXPECT_GE(sections.count(), 1);

    // While closed nothing is read.
    switcher->close();
    loaded.clear();
    test::seedRun(*opened, run("proofread", 3, "third"));
    feed.historyWritten();
    EXPECT_FALSE(switcher->isLoadingHistory());
    // Opening reads the change.
    ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] { switcher->toggle(); }));
    EXPECT_EQ(switcher->history().first().title, "third");
}

TEST_F(QuickSwitcherTest, FindsNotesByTheirBodyAndOpensWhatIsChosen) {
    library({"Groceries\nmilk and eggs", "Trip plan\nbook the night train", "# Ideas\n- a kite"},
            {run("translate", 1, "the night sky")});
    auto switcher = make();
    QSignalSpy loaded(switcher.get(), &QuickSwitcher::historyLoaded);
    ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] { switcher->toggle(); }));
    ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] { switcher->setQuery("night"); }));
    ASSERT_EQ(switcher->sections().size(), 2);
    EXPECT_EQ(switcher->sections().at(0).id, "notes");
    ASSERT_EQ(switcher->sections().at(0).items.size(), 1);
    EXPECT_EQ(switcher->sections().at(0).items.first().summarized().title, "Trip plan");
    EXPECT_EQ(switcher->sections().at(1).id, "history");

    // Return opens the selected note, closing first.
    const QUuid note = switcher->selectedItem()->kind.id();
    switcher->openSelection();
    EXPECT_FALSE(switcher->isOpen());
    EXPECT_EQ(navigation.page(), WorkspacePage::notes());
    EXPECT_EQ(workspaceNotes.selected, note);

    // A run opens its History entry; a tool its page.
    ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] {
        switcher->toggle();
        switcher->setQuery("sky");
    }));
    const QuickSwitcherItem entry = switcher->items().last();
    switcher->open(entry);
    EXPECT_EQ(navigation.page(), WorkspacePage::history());
    EXPECT_EQ(navigation.historySelection(), entry.kind.id());
    switcher->toggle();
    switcher->setScope(QuickSwitcherScope::Tools);
    switcher->select("page-redact");
    switcher->openSelection();
    EXPECT_EQ(navigation.page(), WorkspacePage::tool(WorkspaceTool::Redact));

    // A note edited while listed is found by its new words at once. The History results of the
    // last query stay until the next load replaces them, so only the Notes chip is looked at.
    switcher->toggle();
    switcher->setScope(QuickSwitcherScope::Notes);
    switcher->setQuery("kite");
    ASSERT_EQ(switcher->items().size(), 1);
    const QUuid ideas = switcher->items().first().kind.id();
    notes->update(ideas, "# Ideas\n- a balloon");
    EXPECT_TRUE(switcher->items().isEmpty());
    switcher->setQuery("balloon");
    EXPECT_EQ(switcher->items().size(), 1);
    // Edited down to block markers it has no title, and leaves the list though it holds the term.
    notes->update(ideas, "- [ ] a balloon");
    switcher->setQuery("[");
    EXPECT_EQ(switcher->items().size(), 1);
    notes->update(ideas, "- [ ] ");
    EXPECT_TRUE(switcher->items().isEmpty());
    notes->update(ideas, "# Ideas\n- a balloon");
    switcher->setQuery("balloon");
    EXPECT_EQ(switcher->items().size(), 1);
    // A note deleted while listed leaves the list at once; one deleted just before it is
    // opened still goes to navigation unchanged, which decides what the Notes page shows.
    const QuickSwitcherItem listed = switcher->items().first();
    notes->remove(ideas);
    EXPECT_TRUE(switcher->items().isEmpty());
    switcher->open(listed);
    EXPECT_FALSE(switcher->isOpen());
    EXPECT_EQ(navigation.page(), WorkspacePage::notes());
    EXPECT_EQ(workspaceNotes.selected, ideas);
    switcher->toggle();
    switcher->setQuery("balloon");
    EXPECT_TRUE(switcher->items().isEmpty());

    // A run deleted just before it is opened goes to its History entry all the same.
    ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] { switcher->setQuery("sky"); }));
    const QuickSwitcherItem run = switcher->items().last();
    ASSERT_EQ(run.kind.type(), QuickSwitcherItem::Kind::Type::History);
    test::run(feed.deleteEntry(run.kind.id()));
    switcher->open(run);
    EXPECT_EQ(navigation.page(), WorkspacePage::history());
    EXPECT_EQ(navigation.historySelection(), run.kind.id());
}

// A search beside a long note edited since it was folded never folds it in the key's turn: the
// store folds it a slice a turn, and the Notes section comes whole once it is folded.
TEST_F(QuickSwitcherTest, ASearchBesideABigEditedNoteFoldsItASliceATurn) {
    QString big = QStringLiteral("Zebra crossings\n");
    while (big.size() < 2'000'000)
        big += QStringLiteral("stripes and caf\u00e9s on the long road north ");
    library({big, "Zoo plan\nthe zebra house"}, {});
    ASSERT_TRUE(test::waitUntil([&] { return notes->isSearchWarm(); }, 5min));
    auto switcher = make();
    switcher->toggle();
    switcher->setScope(QuickSwitcherScope::Notes);
    const QUuid edited = notes->notes().first().id;
    notes->update(edited, big + QStringLiteral(" and a zebra at the end"));

    const qsizetype before = notes->foldedCharacters();
    switcher->setQuery("zebra");
    EXPECT_TRUE(switcher->items().isEmpty());
    EXPECT_LE(notes->foldedCharacters() - before, NotesStore::kFoldSlice);

    test::TurnProbe folding([&] { return notes->foldedCharacters(); });
    QSignalSpy sections(switcher.get(), &QuickSwitcher::sectionsChanged);
    ASSERT_TRUE(test::waitUntil([&] { return switcher->items().size() == 2; }, 5min));
    EXPECT_LE(folding.mostInATurn(), NotesStore::kFoldSlice);
    EXPECT_GE(folding.turns(), int(big.size() / NotesStore::kFoldSlice));
    EXPECT_EQ(switcher->items().first().kind.id(), edited);
    // Told once, when every note is folded.
    EXPECT_GE(sections.count(), 1);
}

namespace {

struct Arrival {
    std::string name;
    bool notesFirst; // the notes are read before History's runs come, or after
    bool moved;      // the user moved the selection before the later section came
    bool retyped;    // the query changed between the two
};

std::vector<Arrival> arrivals() {
    std::vector<Arrival> all;
    for (const bool notesFirst : {true, false}) {
        for (const bool moved : {false, true}) {
            for (const bool retyped : {false, true}) {
                all.push_back({std::string(notesFirst ? "NotesFirst" : "HistoryFirst") + (moved ? "Moved" : "") +
                                   (retyped ? "Retyped" : ""),
                               notesFirst, moved, retyped});
            }
        }
    }
    return all;
}

struct LateSectionTest : QuickSwitcherTest, ::testing::WithParamInterface<Arrival> {};

} // namespace

// A section that arrives late (the notes read after History's runs came, or the runs after the
// notes) leaves the row the user sees selected selected, and Return opens it, in every order.
TEST_P(LateSectionTest, LeavesTheSelectedRowSelected) {
    const Arrival &c = GetParam();
    auto opened = openReady();
    test::run(opened->write([](SQLite::Database &db) {
        const QDateTime base(QDate(2026, 1, 28), QTime(12, 0), Qt::UTC);
        int i = 0;
        // The first long enough to be folded over several turns: its section comes turns after the load.
        const QString filler = QStringLiteral(" stripes on the road").repeated(int(NotesStore::kFoldSlice / 20 * 3));
        for (const QString &text : {"Zebra notes\nstripes" + filler, QStringLiteral("Zoo plan\nthe zebra house")}) {
            LibraryNote{QUuid::createUuid(), text, base, base.addSecs(-i)}.upsert(db);
            ++i;
        }
    }));
    // More runs than the list shows: it can keep a row's place by scrolling.
    for (int minute = 1; minute <= 10; ++minute)
        test::seedRun(*opened, run("translate", minute, QStringLiteral("zebra run %1").arg(minute)));
    notes = std::make_unique<NotesStore>(defaults);
    auto switcher = make();
    // The list as the panel shows it, short enough that the rows below the selection fall out of view.
    QuickSwitcherList list(*switcher);
    list.resize(600, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QSignalSpy loaded(switcher.get(), &QuickSwitcher::historyLoaded);
    ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] {
        switcher->toggle();
        switcher->setQuery(c.retyped ? "zebr" : "zebra");
    }));
    const auto notesCome = [&] {
        test::run(notes->load(opened, 10s, test::FakeSleep::function(std::make_shared<test::FakeSleep>()), [] {}));
        ASSERT_TRUE(test::waitUntil([&] { return notes->isSearchWarm(); }));
        QCoreApplication::processEvents();
    };
    const auto runsCome = [&] { ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] { feed.setLibrary(opened); })); };
    if (c.notesFirst)
        notesCome();
    else
        runsCome();
    if (c.retyped)
        switcher->setQuery("zebra");
    if (c.moved)
        switcher->moveSelection(+1);
    ASSERT_EQ(switcher->sections().size(), 1);
    const std::optional<QuickSwitcherItem> seen = switcher->selectedItem();
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->kind.type(),
              c.notesFirst ? QuickSwitcherItem::Kind::Type::Note : QuickSwitcherItem::Kind::Type::History);

    // Where the selected row stands on screen once the first section is drawn.
    const auto selectedRect = [&] {
        const int row = list.model()->rowOf(switcher->selectedItem()->id());
        return row < 0 ? QRect() : list.view()->visualRect(list.model()->index(row));
    };
    QCoreApplication::processEvents();
    const QRect before = selectedRect();
    ASSERT_TRUE(list.view()->viewport()->rect().contains(before));
    // Whether the list draws any row at a turn: a picture of it in a single colour draws none.
    const auto drawsRows = [&] {
        const QImage shot = list.view()->viewport()->grab().toImage();
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (shot.pixel(x, y) != shot.pixel(0, 0))
                    return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(drawsRows());
    int blankTurns = 0;
    int emptyTurns = 0;
    int turns = 0;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ++turns;
        emptyTurns += list.model()->rowCount() == 0 ? 1 : 0;
        blankTurns += drawsRows() ? 0 : 1;
    });
    probe.start();

    if (c.notesFirst)
        runsCome();
    else
        notesCome();
    // Long notes are folded a slice a turn first.
    ASSERT_TRUE(test::waitUntil([&] { return !switcher->isLoadingHistory() && switcher->sections().size() == 2; }));
    QCoreApplication::processEvents();
    probe.stop();
    // At no turn between the first section and the second is the list without rows.
    EXPECT_GT(turns, 0);
    EXPECT_EQ(emptyTurns, 0);
    EXPECT_EQ(blankTurns, 0);
    ASSERT_EQ(switcher->sections().size(), 2);
    // The selected row stays where the user saw it, whatever came above it (only narrower, should
    // the rows now need a scroll bar).
    EXPECT_EQ(selectedRect().top(), before.top());
    EXPECT_EQ(selectedRect().height(), before.height());
    EXPECT_TRUE(drawsRows());
    EXPECT_EQ(switcher->sections().at(0).id, "notes");
    EXPECT_EQ(switcher->sections().at(1).id, "history");
    ASSERT_TRUE(switcher->selectedItem().has_value());
    EXPECT_EQ(switcher->selectedItem()->id(), seen->id());

    switcher->openSelection();
    if (c.notesFirst) {
        EXPECT_EQ(navigation.page(), WorkspacePage::notes());
        EXPECT_EQ(workspaceNotes.selected, seen->kind.id());
    } else {
        EXPECT_EQ(navigation.page(), WorkspacePage::history());
        EXPECT_EQ(navigation.historySelection(), seen->kind.id());
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, LateSectionTest, ::testing::ValuesIn(arrivals()),
                         [](const ::testing::TestParamInfo<Arrival> &info) { return info.param.name; });

TEST_F(QuickSwitcherTest, EachKeystrokeFindsTheNotesAFreshSearchFinds) {
    // Notes listed newest first: case and accents aside, anywhere in the text.
    const QStringList texts{"Café menu\nthe cafe by the station", "# Meeting notes\n- **Agenda**: CAFÉ budget",
                            "Trip plan\nbook the train",          "   \n  ",
                            "Meet at noon\ncafeteria lunch",      "Ideas\na kite, a café au lait",
                            "Cafes of Rome\nmeet there"};
    library(texts, {});
    auto switcher = make();
    switcher->toggle();
    switcher->setScope(QuickSwitcherScope::Notes);
    const auto noteIds = [](const QList<QuickSwitcherItem> &items) {
        QList<QUuid> ids;
        for (const QuickSwitcherItem &item : items)
            ids.append(item.kind.id());
        return ids;
    };
    // Typed a key at a time, then taken back, then replaced by words the last query did not hold.
    const QStringList typed{"c",        "ca",   "caf", "cafe", "CAFÉ",      "cafe ", "cafe m", "cafe me", "cafe m",
                            "cafe mee", "cafe", "ca",  "meet", "meet cafe", "a",     "kite",   "zebra",   "c"};
    for (const QString &query : typed) {
        switcher->setQuery(query);
        const QList<QuickSwitcherItem> found = switcher->items();
        QList<QUuid> expected;
        const QStringList terms = Library::searchTerms(query).value_or(QStringList());
        for (const LibraryNote &note : notes->notes()) {
            const QString folded = NotesStore::folded(note.text);
            if (NoteSummary::isBlank(note.text))
                continue;
            if (std::all_of(terms.cbegin(), terms.cend(),
                            [&](const QString &term) { return folded.contains(NotesStore::folded(term)); }))
                expected.append(note.id);
        }
        EXPECT_EQ(noteIds(found), expected) << query.toStdString();
        // A switcher that never saw the earlier keys finds the same.
        QuickSwitcherResults fresh;
        const QList<QuickSwitcherSection> sections =
            fresh.build(query, QuickSwitcherScope::Notes, {}, notes->notes(), {});
        EXPECT_EQ(noteIds(sections.isEmpty() ? QList<QuickSwitcherItem>() : sections.first().items), expected)
            << query.toStdString();
    }
    EXPECT_FALSE(switcher->items().isEmpty());

    // The rows show each note's summary: its title and the flattened rest.
    switcher->setQuery("agenda");
    ASSERT_EQ(switcher->items().size(), 1);
    const QuickSwitcherItem meeting = switcher->items().first().summarized();
    EXPECT_EQ(meeting.title, "Meeting notes");
    EXPECT_EQ(meeting.detail, "Agenda: CAFÉ budget");
    EXPECT_EQ(meeting.date, notes->notes().at(1).updatedAt);
}

// History's runs as the user types, the first character on: the runs whose texts hold every term
// as LIKE finds it (ASCII letters in any case, any other character as written), wherever it
// stands, in texts shorter than three characters too.
TEST_F(QuickSwitcherTest, EachKeystrokeFindsTheRunsWhoseTextsHoldTheTerms) {
    const QStringList outputs{"Zebra crossing", "a lazy day", "the quiz", "z",  "Az",         "ze",
                              "au café",        "AU CAFÉ",    "会議",     "議", "明日の会議", "ſtraße",
                              "smile 🙂",     "🙂",       "a_b 50%"};
    QList<test::SeededRun> runs;
    for (int i = 0; i < outputs.size(); ++i)
        runs.append(run("translate", i, outputs[i]));
    library({}, runs);
    auto switcher = make();
    QSignalSpy loaded(switcher.get(), &QuickSwitcher::historyLoaded);
    ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] { switcher->toggle(); }));
    switcher->setScope(QuickSwitcherScope::History);
    // ASCII letters folded alone, as LIKE folds them.
    const auto asciiFolded = [](const QString &text) {
        QString out = text;
        for (QChar &c : out)
            if (c.unicode() < 0x80)
                c = c.toLower();
        return out;
    };
    const QStringList typed{"z", "ze", "zeb", "z", "Z", "é", "É", "caf", "会", "会議", "s", "🙂", "_", "a z", "q"};
    for (const QString &query : typed) {
        SCOPED_TRACE(query.toStdString());
        ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] { switcher->setQuery(query); }));
        const QStringList terms = Library::searchTerms(query).value_or(QStringList());
        QStringList expected;
        // A run is found by one of its texts (its output or its input) holding every term.
        const auto holdsAll = [&](const QString &text) {
            return std::all_of(terms.cbegin(), terms.cend(),
                               [&](const QString &term) { return asciiFolded(text).contains(asciiFolded(term)); });
        };
        for (qsizetype i = outputs.size() - 1; i >= 0; --i) {
            if (holdsAll(outputs[i]) || holdsAll(runs[i].input))
                expected.append(outputs[i]);
        }
        QStringList found;
        for (const QuickSwitcherItem &item : switcher->history())
            found.append(item.summarized().title);
        EXPECT_EQ(found, expected);
    }
}

TEST_F(QuickSwitcherTest, ATermHoldingANulFindsNothing) {
    // No stored text holds a NUL: SQLite and the index would read such a term only up to it.
    library({"team meeting notes", "eggs"}, {run("translate", 1, "the meeting"), run("summarize", 2, "e")});
    auto switcher = make();
    QSignalSpy loaded(switcher.get(), &QuickSwitcher::historyLoaded);
    ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] { switcher->toggle(); }));
    ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] { switcher->setQuery("e"); }));
    ASSERT_EQ(switcher->history().size(), 2);
    const QChar nul(0);
    for (const QString &query : {QString("e") + nul, QString(nul), nul + QString("e"), QString("meeting") + nul,
                                 QString("me") + nul + "eting", QString("e ") + nul, QString(" ") + nul + " "}) {
        SCOPED_TRACE(QString(query).replace(nul, QStringLiteral("\\0")).toStdString());
        ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] { switcher->setQuery(query); }));
        EXPECT_TRUE(switcher->history().isEmpty());
        EXPECT_TRUE(switcher->items().isEmpty());
    }
}

TEST_F(QuickSwitcherTest, ScrollingToTheEndPagesThroughEveryMatchingRunOnce) {
    // A few thousand runs, most holding the word; one more is written while the list is read.
    const std::shared_ptr<Library> opened = library({}, {});
    constexpr int kRuns = 2 * QuickSwitcher::kHistoryPage + 450;
    // Thousands of runs take a while to write on a machine loaded with other sanitised tests.
    test::run(opened->write([](SQLite::Database &db) {
        for (int i = 0; i < kRuns; ++i)
            run("translate", i, i % 5 == 4 ? QStringLiteral("lunch %1").arg(i) : QStringLiteral("meeting %1").arg(i))
                .insert(db);
    }),
              std::chrono::minutes(4));
    feed.historyWritten();
    auto switcher = make();
    QuickSwitcherList list(*switcher);
    list.resize(600, 400);
    list.show();
    QSignalSpy loaded(switcher.get(), &QuickSwitcher::historyLoaded);
    ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] {
        switcher->toggle();
        switcher->setScope(QuickSwitcherScope::History);
        switcher->setQuery("meeting");
    }));
    // The newest page at once.
    ASSERT_EQ(switcher->history().size(), QuickSwitcher::kHistoryPage);
    EXPECT_EQ(switcher->history().first().title, QStringLiteral("meeting %1").arg(kRuns - 2));
    EXPECT_TRUE(switcher->hasMoreHistory());

    QUuid added;
    for (int pages = 1; switcher->hasMoreHistory(); ++pages) {
        ASSERT_LT(pages, 10);
        const qsizetype shown = switcher->history().size();
        if (pages == 2) {
            // Written while the list is scrolled: it comes first, and nothing is skipped below it.
            ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] {
                added = test::seedRun(*opened, run("summarize", kRuns, "the meeting after"));
                feed.historyWritten();
            }));
            ASSERT_EQ(switcher->history().size(), shown);
            EXPECT_EQ(switcher->history().first().kind.id(), added);
        }
        ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] { list.view()->scrollToBottom(); })) << pages;
        EXPECT_GT(switcher->history().size(), shown);
    }
    EXPECT_FALSE(switcher->isLoadingHistory());

    // Every matching run, newest first, each once: as a search without a limit finds them.
    const QList<HistoryEntry> every = test::run(feed.entries(std::nullopt, QStringLiteral("meeting"), std::nullopt));
    ASSERT_EQ(every.size(), kRuns - kRuns / 5 + 1);
    QList<QUuid> expected;
    for (const HistoryEntry &entry : every)
        expected.append(entry.id);
    QList<QUuid> listed;
    for (const QuickSwitcherItem &item : switcher->history())
        listed.append(item.kind.id());
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(QSet<QUuid>(listed.cbegin(), listed.cend()).size(), listed.size());
    EXPECT_EQ(list.model()->itemCount(), expected.size());

    // Another query starts again from its newest page.
    ASSERT_TRUE(loadsAfter(*switcher, loaded, [&] { switcher->setQuery("meet"); }));
    EXPECT_EQ(switcher->history().size(), QuickSwitcher::kHistoryPage);
    EXPECT_TRUE(switcher->hasMoreHistory());
}

} // namespace
