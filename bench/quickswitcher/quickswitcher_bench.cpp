// The quick switcher as the user types over 10,000 notes of about 5 KB and 100,000 runs.
// For a rare and a common term: the first character typed into the empty field (everything
// setText does timed) and the term's last keystroke, each until the list is painted with the
// notes found and until it is painted again with History's newest runs, beside the plain SQL a
// careful developer would write against the same file for those runs (FTS5 over the search
// shards, newest first, or LIKE for a term too short for the index); the notes matched alone
// (the results built for the Notes chip). Then Ctrl+K until the panel is painted with its field
// focused, beside the same window painted without the panel (a floor).
//
// Usage: bench_quickswitcher [FOLDER]: a folder that holds a Library already (bench_library's
// kept folder, say) keeps its runs; otherwise 100,000 runs are written first. The notes are added
// on the first use of a folder. Run with QT_QPA_PLATFORM=offscreen.

#include "core/defaults.h"
#include "history/historyfeed.h"
#include "library/seededrun.h"
#include "notes/notesaver.h"
#include "notes/notesstore.h"
#include "quickswitcher/quickswitcher.h"
#include "quickswitcher/quickswitcherfield.h"
#include "quickswitcher/quickswitcherheader.h"
#include "quickswitcher/quickswitcherlist.h"
#include "quickswitcher/quickswitcheroverlay.h"
#include "quickswitcher/quickswitcherresults.h"
#include "ui/sectionedlistview.h"
#include "workspace/appnavigation.h"
#include "workspace/pinnedtools.h"
#include "workspace/workspacenotes.h"

#include "../support/benchfigures.h"
#include "../support/nonotes.h"
#include "../support/openlibrary.h"
#include "../support/plainsql.h"

#include <QApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace velmora;
using namespace velmora::bench;

namespace {

// Terms of the runs: one in a thousand holds the rare one, most the common one (as in the runs
// bench_library writes).
const QString kRare = QStringLiteral("zephyrine");
const QString kCommon = QStringLiteral("meeting");
// Writing the runs takes a minute or two on an idle machine.
constexpr std::chrono::minutes kSeedLimit{30};

// 5 KB of words, a title line first; one note in a thousand holds the rare term.
QString noteText(QRandomGenerator &random, int i) {
    static const QStringList words = {"the",     "team",   "shared",   "draft",   "quarter",  "review", "numbers",
                                      "agreed",  "launch", "customer", "meeting", "schedule", "office", "slides",
                                      "summary", "action", "items",    "会議",    "資料",     "予定",   "café"};
    QString text = QStringLiteral("# Note %1\n").arg(i);
    while (text.size() < 5 * 1024)
        text += words.at(int(random.bounded(quint32(words.size())))) + QStringLiteral(" ");
    if (i % 1000 == 500)
        text.insert(text.size() / 2, QStringLiteral(" ") + kRare + QStringLiteral(" "));
    return text;
}

// About 1 KB of words; most runs hold the common term, one in a thousand the rare one.
QString runText(QRandomGenerator &random, int i) {
    static const QStringList words = {"the",    "team",   "shared",   "draft",    "quarter", "review", "numbers",
                                      "agreed", "launch", "customer", "schedule", "office",  "slides", "summary"};
    QString text;
    while (text.size() < 1024)
        text += words.at(int(random.bounded(quint32(words.size())))) + QStringLiteral(" ");
    if (random.bounded(10) < 8)
        text.insert(int(random.bounded(quint32(text.size()))), QStringLiteral(" ") + kCommon + QStringLiteral(" "));
    if (i % 1000 == 999)
        text += kRare;
    return text;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    removeOnFailure(scratch.path().toStdString());
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    const bool hasRuns = QFileInfo::exists(root + QStringLiteral("/Library.sqlite"));
    auto library = openLibrary(root);
    if (!library->status().isReady()) {
        failedRow("the Library did not open");
        return 1;
    }
    if (!hasRuns) {
        std::fprintf(stderr, "writing 100,000 runs\n");
        QRandomGenerator random(11);
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-60 * 100000);
        run(library->write([&](SQLite::Database &db) {
            for (int i = 0; i < 100000; ++i) {
                test::SeededRun run;
                run.tool = QStringLiteral("translate");
                run.at = start.addSecs(60 * i);
                run.output = runText(random, i);
                run.insert(db);
            }
        }),
            kSeedLimit);
    }
    const bool hasNotes =
        run(library->read([](SQLite::Database &db) { return !LibraryNote::fetchOrdered(db).isEmpty(); }));
    if (!hasNotes) {
        QRandomGenerator random(7);
        QList<LibraryNote> notes;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < 10000; ++i)
            notes.append({QUuid::createUuid(), noteText(random, i), now.addSecs(-i), now.addSecs(-i)});
        run(library->write([notes](SQLite::Database &db) {
            for (const LibraryNote &note : notes)
                note.upsert(db);
        }),
            kSeedLimit);
    }

    Defaults defaults{QString()};
    NoNotes selection;
    AppNavigation navigation(defaults, selection);
    PinnedTools pins(defaults);
    HistoryFeed feed;
    feed.setLibrary(library);
    NotesStore notes(defaults);
    run(notes.load(library, NotesStore::kInterval, NoteSaver::continuousSleep(), [] {}));
    std::printf("quick switcher over %lld notes of ~5 KB and 100,000 runs\n", qlonglong(notes.notes().size()));

    QuickSwitcher switcher(defaults, {&navigation, &notes, &feed, &pins});
    QWidget window;
    window.resize(1200, 760);
    auto *overlay = new QuickSwitcherOverlay(switcher, &window);
    window.show();
    settle();
    QuickSwitcherField *field = overlay->panel()->header()->field();
    QWidget *rows = overlay->panel()->list()->view()->viewport();
    FrameWatch listPainted(rows);
    FrameWatch panelPainted(overlay->panel());
    FrameWatch windowPainted(&window);

    // Ctrl+K: the panel painted and the field focused, beside a plain repaint of the window.
    {
        std::vector<double> opening, plain;
        for (int round = 0; round < 20; ++round) {
            panelPainted.arm();
            switcher.toggle();
            waitFor("the quick switcher's panel painted and its field focused",
                    [&] { return panelPainted.done && field->hasFocus(); });
            opening.push_back(double(panelPainted.clock.nsecsElapsed()) / 1e6);
            switcher.close();
            settle();
            windowPainted.arm();
            window.update();
            waitFor("the window repainted", [&] { return windowPainted.done; });
            plain.push_back(windowPainted.ms);
        }
        std::printf("Ctrl+K to the panel painted with the field focused (aim: under 30 ms)\n");
        print("open the panel", opening);
        print("floor: repaint the window", plain);
        row("Quick switcher Ctrl+K to panel painted, field focused vs window repaint (floor)", median(opening),
            median(plain), "ms", Aim::under(30));
    }

    // Each round starts from the empty field: the first character is timed with all that setText
    // does, then the term's last keystroke.
    int loads = 0;
    QObject::connect(&switcher, &QuickSwitcher::historyLoaded, [&loads] { ++loads; });
    switcher.toggle();
    waitFor("the quick switcher's field focused", [&] { return field->hasFocus(); });
    QuickSwitcherResults results;
    // The keystroke until the notes are painted, then until History's answer is painted.
    const auto keystroke = [&](const QString &text) {
        const int before = loads;
        listPainted.arm();
        QElapsedTimer clock;
        clock.start();
        field->setText(text);
        waitFor(
            "the quick switcher's list painted after a keystroke", [&] { return listPainted.done; },
            std::chrono::minutes(10));
        const double shown = double(clock.nsecsElapsed()) / 1e6;
        waitFor(
            "History's answer to a keystroke", [&] { return loads > before; }, std::chrono::minutes(10));
        listPainted.arm();
        rows->update();
        waitFor(
            "the quick switcher's list painted with History", [&] { return listPainted.done; },
            std::chrono::minutes(10));
        return std::pair(shown, double(clock.nsecsElapsed()) / 1e6);
    };
    for (const QString &term : {kRare, kCommon}) {
        std::vector<double> firstNotes, firstWhole, firstSql, painted, complete, sql, matched;
        qsizetype runsFound = 0;
        for (int round = 0; round < 7; ++round) {
            field->clear();
            settle();
            waitFor(
                "the quick switcher's History load to end", [&] { return !switcher.isLoadingHistory(); },
                std::chrono::minutes(10));
            settle();
            // The plain SQL runs before ours in odd rounds and after it in even ones: the pages
            // warm up round by round, and whichever ran first would be slower.
            std::pair<double, qsizetype> firstReference, reference;
            if (round % 2 == 1)
                firstReference = plainNewestRuns(*library, term.left(1), QuickSwitcher::kHistoryPage);
            const auto [firstShown, firstDone] = keystroke(term.left(1));
            if (round % 2 == 0)
                firstReference = plainNewestRuns(*library, term.left(1), QuickSwitcher::kHistoryPage);
            // The keys between, each answered before the next.
            field->setText(term.chopped(1));
            waitFor(
                "the quick switcher's History load to end", [&] { return !switcher.isLoadingHistory(); },
                std::chrono::minutes(10));
            settle();
            if (round % 2 == 1)
                reference = plainNewestRuns(*library, term, QuickSwitcher::kHistoryPage);
            const auto [shown, whole] = keystroke(term);
            if (round % 2 == 0)
                reference = plainNewestRuns(*library, term, QuickSwitcher::kHistoryPage);
            runsFound = reference.second;
            firstNotes.push_back(firstShown);
            firstWhole.push_back(firstDone);
            firstSql.push_back(firstReference.first);
            painted.push_back(shown);
            complete.push_back(whole);
            sql.push_back(reference.first);

            // As the switcher keeps it: the term grown from its last keystroke.
            results.build(term.chopped(1), QuickSwitcherScope::Notes, {}, notes.notes(), {});
            QElapsedTimer match;
            match.start();
            const QList<QuickSwitcherSection> found =
                results.build(term, QuickSwitcherScope::Notes, {}, notes.notes(), {});
            matched.push_back(double(match.nsecsElapsed()) / 1e6);
            if (round == 0)
                std::printf("term \"%s\": %lld notes, the newest %lld runs shown first\n", qPrintable(term),
                            qlonglong(found.isEmpty() ? 0 : found.first().items.size()), qlonglong(runsFound));
        }
        const std::string which = term == kRare ? "rare" : "common";
        const std::string first = "\"" + term.left(1).toStdString() + "\"";
        print("first character to notes painted", firstNotes);
        print("first character to list painted with History", firstWhole);
        print("reference: plain SQL, first character", firstSql);
        print("last keystroke to notes painted", painted);
        print("last keystroke to list painted with History", complete);
        print("reference: plain SQL, the term", sql);
        print("notes matched (aim: 10 ms)", matched);
        row("Quick switcher first character " + first + " to list painted with History (" + which +
                " term) vs plain SQL of the newest runs",
            median(firstWhole), median(firstSql), "ms", Aim::addedUnder(16));
        row("Quick switcher first character " + first + " to list painted with History (" + which + " term)",
            median(firstWhole), NAN, "ms", Aim::under(100));
        row("Quick switcher keystroke to notes painted (" + which + " term)", median(painted), NAN, "ms",
            Aim::under(100));
        row("Quick switcher keystroke to list painted with History (" + which +
                " term) vs plain FTS5 SQL of the newest runs",
            median(complete), median(sql), "ms", Aim::addedUnder(16));
        row("Quick switcher keystroke to list painted with History (" + which + " term)", median(complete), NAN, "ms",
            Aim::under(100));
        row("Quick switcher notes matched (" + which + " term)", median(matched), NAN, "ms", Aim::under(10));
    }
    return 0;
}
