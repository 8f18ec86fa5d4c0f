// Ctrl+K as the composition root wires it: the switcher lists the notes the notes store has
// folded for search and the runs History's search in the Library finds, each answering on a turn
// of its own. What the panel shows at every turn while a search is out, and once all answered.

#include "app/applifetime.h"
#include "app/appservices.h"
#include "app/fakeappplatform.h"
#include "app/standinoptions.h"
#include "core/defaults.h"
#include "library/busyconnection.h"
#include "library/seededrun.h"
#include "notes/notesfeature.h"
#include "notes/notesstore.h"
#include "quickswitcher/quickswitcher.h"
#include "quickswitcher/quickswitcherfield.h"
#include "quickswitcher/quickswitcherheader.h"
#include "quickswitcher/quickswitcheritem.h"
#include "quickswitcher/quickswitcherlist.h"
#include "quickswitcher/quickswitcheroverlay.h"
#include "support/testsupport.h"
#include "ui/sectionedlistmodel.h"
#include "ui/styledlabel.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

struct SearchOut {
    const char *name;
    bool historyHeld; // the Library is busy with other work until after the query is typed
    bool notesCold;   // a long note was edited since it was folded for search
    bool finds;       // the query is in the note and the run, or in nothing
};

void PrintTo(const SearchOut &c, std::ostream *os) {
    *os << c.name;
}

class AppServicesQuickSwitcherTest : public ::testing::TestWithParam<SearchOut> {};

} // namespace

// "No matches" is said only once History's search and the notes' have both answered: while one
// is out (the Library busy, or a long note still folded a slice a turn), the list shows no
// message and no row the query doesn't find, at the key's turn and every turn after; a row
// found is shown at once. Then the rows found, or "No matches".
TEST_P(AppServicesQuickSwitcherTest, SaysNoMatchesOnlyOnceEverySearchHasAnswered) {
    const SearchOut &c = GetParam();
    test::TempHome home;
    Defaults defaults{QString()};
    const AppServices::Options options = test::standInOptions(home);
    // Folded over several turns.
    const QString noteText =
        QStringLiteral("Quarterly plan\n") +
        QStringLiteral("stripes on the long road north ").repeated(int(NotesStore::kFoldSlice / 10));
    const QUuid noteId = QUuid::createUuid();
    QUuid runId;
    {
        auto library = Library::open(options.libraryRoot);
        ASSERT_TRUE(library->status().isReady());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        test::run(library->write([&](SQLite::Database &db) {
            LibraryNote{noteId, noteText, now, now}.upsert(db);
            runId = test::SeededRun{.tool = QStringLiteral("translate"),
                                    .at = now.addSecs(-60),
                                    .output = QStringLiteral("The quarterly report is due on Friday")}
                        .insert(db);
        }));
    }
    AppServices services(defaults, fakeAppPlatform(), options);
    test::run(services.libraryHandedOff());
    NotesStore &notes = services.feature<NotesFeature>()->store();
    ASSERT_TRUE(test::waitUntil([&] { return notes.notes().size() == 1 && notes.isSearchWarm(); }));
    QuickSwitcher &switcher = services.quickSwitcher();

    QWidget window;
    window.resize(1200, 760);
    auto *overlay = new QuickSwitcherOverlay(switcher, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(test::waitUntil([&] { return overlay->panel() != nullptr; }));
    QuickSwitcherList *list = overlay->panel()->list();
    QuickSwitcherField *field = overlay->panel()->header()->field();

    const QString query = c.finds ? QStringLiteral("quarterly") : QStringLiteral("zephyr");
    const auto idOf = [](QuickSwitcherItem::Kind kind) {
        return QuickSwitcherItem{.kind = kind, .title = {}, .detail = {}, .date = {}, .noteText = {}}.id();
    };
    QStringList found;
    if (c.finds)
        found = {idOf(QuickSwitcherItem::Kind::note(noteId)),
                 idOf(QuickSwitcherItem::Kind::history(WorkspaceTool::Translate, runId))};
    QSignalSpy answered(&switcher, &QuickSwitcher::historyLoaded);
    // What the user sees at a turn: the message only once both searches answered, and, for the
    // whole query, no row it doesn't find.
    int turns = 0;
    int saidEarly = 0;
    int strayRows = 0;
    const auto look = [&] {
        const bool out = answered.isEmpty() || !notes.isSearchWarm();
        if (out && list->emptyState()->isVisible())
            ++saidEarly;
        if (switcher.query() != query)
            return;
        SectionedListModel *model = list->model();
        for (int i = 0; i < model->itemCount(); ++i) {
            if (!found.contains(model->idAt(i)))
                ++strayRows;
        }
    };

    // Ctrl+K and the query typed at once, as a user does who knows what to look for.
    std::optional<test::BusyConnection> busy;
    if (c.historyHeld)
        busy.emplace(*services.library());
    switcher.toggle();
    ASSERT_TRUE(list->isVisible());
    if (c.notesCold)
        notes.update(noteId, noteText + QStringLiteral(" edited"));
    for (const QChar key : query) {
        QTest::keyClick(field, key.toLatin1());
        look();
    }
    ASSERT_EQ(switcher.query(), query);
    EXPECT_EQ(saidEarly, 0) << "at the keys' turn";
    if (c.finds && !c.notesCold) {
        // A note found is listed at once, whatever is still out.
        EXPECT_GE(list->model()->rowOf(found.first()), 0);
    }

    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ++turns;
        look();
    });
    probe.start();
    if (busy) {
        // Turns pass (the long note folded meanwhile) while History can't answer.
        ASSERT_TRUE(test::waitUntil([&] { return turns >= 8 && notes.isSearchWarm(); }));
        EXPECT_TRUE(answered.isEmpty());
        EXPECT_FALSE(list->emptyState()->isVisible());
        if (c.finds) {
            EXPECT_EQ(list->model()->rowOf(found.at(1)), -1);
        }
        busy.reset();
    }
    ASSERT_TRUE(test::waitUntil([&] { return !answered.isEmpty() && notes.isSearchWarm(); }, 5min));
    // The list is told on the answer's own turn; one turn more to be sure nothing follows.
    const int answeredAt = turns;
    ASSERT_TRUE(test::waitUntil([&] { return turns > answeredAt; }));
    probe.stop();
    EXPECT_GT(turns, 0);
    EXPECT_EQ(saidEarly, 0);
    EXPECT_EQ(strayRows, 0);

    if (c.finds) {
        EXPECT_FALSE(list->emptyState()->isVisible());
        for (const QString &id : found)
            EXPECT_GE(list->model()->rowOf(id), 0) << id.toStdString();
        EXPECT_EQ(list->model()->itemCount(), found.size());
    } else {
        EXPECT_TRUE(list->emptyState()->isVisible());
        EXPECT_EQ(list->emptyState()->text(), QStringLiteral("No matches for “zephyr”"));
        EXPECT_EQ(list->model()->itemCount(), 0);
    }

    switcher.toggle();
    EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services.lifetime()), 10s)).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Searches, AppServicesQuickSwitcherTest,
                         ::testing::Values(SearchOut{"NeitherFinds", false, false, true},
                                           SearchOut{"NeitherFindsNothing", false, false, false},
                                           SearchOut{"HistoryHeldFinds", true, false, true},
                                           SearchOut{"HistoryHeldFindsNothing", true, false, false},
                                           SearchOut{"NotesColdFinds", false, true, true},
                                           SearchOut{"NotesColdFindsNothing", false, true, false},
                                           SearchOut{"BothFinds", true, true, true},
                                           SearchOut{"BothFindsNothing", true, true, false}),
                         [](const ::testing::TestParamInfo<SearchOut> &info) { return std::string(info.param.name); });
