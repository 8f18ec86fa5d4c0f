// The first seconds beside big notes: the application built as main builds it (Application with
// its AppServices, the window shown by launch()) on a Library of 2,000 runs and four notes of
// 2 MB, which the notes store folds for search once they are loaded. Each launch, from the
// window's first frame:
// - as the notes arrive, Ctrl+K opened and a word typed, from the keystroke until the switcher's
//   list is painted with History's runs for it; or the History page opened and the word typed
//   into its search, from the keystroke until its list is painted with the runs found;
// - the longest the event loop waited from the notes' arrival until every note is folded for
//   search (the road's own turns among them);
// beside the same launches on a Library of the same runs and four notes of 1 KB, alternating.
//
// Usage: bench_startup_notes [LAUNCHES] (of each kind and road, 5). Runs offscreen.

#include "app/application.h"
#include "app/appservices.h"
#include "app/fakeappplatform.h"
#include "app/mainwindow.h"
#include "core/defaults.h"
#include "library/library.h"
#include "library/records.h"
#include "library/seededrun.h"
#include "notes/notesfeature.h"
#include "notes/notesstore.h"

#include "../support/benchfigures.h"
#include "../support/loopgaps.h"
#include "../support/markdownnote.h"
#include "../support/openlibrary.h"
#include "../support/paintedwhen.h"
#include "../support/programhome.h"
#include "../support/searchtyped.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QUuid>

#include <cstdio>
#include <cstdlib>

using namespace velmora;
using namespace velmora::bench;

namespace {

// Most runs and every note hold it.
const QString kTyped = QStringLiteral("meeting");
constexpr int kRuns = 2000;
constexpr int kNotes = 4;

// The runs of the text tools, one minute apart, and the notes, each made of `noteSize` characters.
void seed(const QString &root, qsizetype noteSize) {
    auto library = openLibrary(root);
    if (!library->status().isReady())
        failBenchmark("the Library did not open");
    const QStringList tools = {"translate", "summarize", "proofread"};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<LibraryNote> notes;
    for (int i = 0; i < kNotes; ++i) {
        const QString title = QStringLiteral("# Meeting notes %1\n").arg(i + 1);
        notes.append({QUuid::createUuid(), title + markdownNote(noteSize - title.size()), now.addSecs(-60 * i),
                      now.addSecs(-60 * i)});
    }
    run(library->write([&](SQLite::Database &db) {
        for (int i = 0; i < kRuns; ++i) {
            test::SeededRun seeded;
            seeded.tool = tools.at(i % tools.size());
            seeded.at = now.addSecs(-60 * qint64(kRuns - i));
            const QString held = i % 5 == 4 ? QString() : QStringLiteral(" at the ") + kTyped;
            seeded.input =
                QStringLiteral("Run %1: the team shared the draft of the quarter's review%2.").arg(i).arg(held);
            seeded.output =
                QStringLiteral("Run %1: the numbers were agreed%2, the slides come next week.").arg(i).arg(held);
            seeded.insert(db);
        }
        for (const LibraryNote &note : notes)
            note.upsert(db);
    }),
        std::chrono::minutes(10));
}

enum class Road { CtrlK, History };

struct Launched {
    double typed = 0;       // ms from the keystroke to the road's runs painted
    double longestWait = 0; // ms, from the notes' arrival until they are folded for search
    double folding = 0;     // ms, the same stretch
};

// One launch: the road taken as the notes arrive, until they are all folded for search.
Launched launch(Defaults &defaults, const QString &root, Road road) {
    QElapsedTimer clock;
    clock.start();
    AppServices::Options options;
    options.libraryRoot = root;
    Launched launched;
    {
        Application application(defaults, fakeAppPlatform(), std::move(options), {});
        AppServices &services = application.services();
        NotesStore &store = services.feature<NotesFeature>()->store();
        PaintedWhen frame(&application.window(), clock);
        LoopGaps gaps;
        application.launch();
        waitFor("the window's first frame", [&] { return frame.isDone(); });
        waitFor(
            "the notes loaded", [&] { return store.state().isReady() && store.notes().size() == kNotes; },
            std::chrono::minutes(2));
        const double loadedAt = double(clock.nsecsElapsed()) / 1e6;
        const qsizetype folded = store.foldedCharacters();
        gaps.start();
        launched.typed =
            road == Road::CtrlK ? ctrlKTyped(application, kTyped) : historySearchTyped(application, kTyped);
        waitFor(
            "the notes folded for search", [&] { return store.isSearchWarm(); }, std::chrono::minutes(2));
        gaps.stop();
        launched.longestWait = gaps.longest;
        launched.folding = double(clock.nsecsElapsed()) / 1e6 - loadedAt;
        std::fprintf(stderr, "  notes loaded %.0f ms after the first frame, %lld characters folded by then\n",
                     loadedAt - frame.at, qint64(folded));
        waitFor(
            "the Library handed off", [&] { return services.isLibraryHandedOff(); }, std::chrono::minutes(5));
        quitProgram(services);
    }
    return launched;
}

} // namespace

int main(int argc, char **argv) {
    const ProgramBench benchmark(argc, argv);
    const int launches = argc > 1 ? std::max(2, std::atoi(argv[1])) : 5;
    const QString large = benchmark.home() + QStringLiteral("/large");
    const QString small = benchmark.home() + QStringLiteral("/small");
    seed(large, 2 * 1024 * 1024);
    seed(small, 1024);
    Defaults defaults{QString()};

    struct Series {
        std::vector<double> typed, waits;
    };
    // By road, then notes of 2 MB and of 1 KB.
    Series series[2][2];
    for (int i = 0; i < launches + 1; ++i) {
        for (const Road road : {Road::CtrlK, Road::History}) {
            // The small notes first in odd rounds, the large ones in even ones.
            for (int k = 0; k < 2; ++k) {
                const bool isLarge = (k == 0) != (i % 2 == 1);
                const Launched launched = launch(defaults, isLarge ? large : small, road);
                std::fprintf(stderr,
                             "launch %d, %s, notes of %s: typed to shown %.1f ms, folded and shown %.1f ms after the "
                             "notes came, "
                             "longest wait %.1f ms\n",
                             i, road == Road::CtrlK ? "Ctrl+K" : "History search", isLarge ? "2 MB" : "1 KB",
                             launched.typed, launched.folding, launched.longestWait);
                // The first round reads the files into the page cache: left out.
                if (i == 0)
                    continue;
                Series &into = series[int(road)][isLarge ? 0 : 1];
                into.typed.push_back(launched.typed);
                into.waits.push_back(launched.longestWait);
            }
        }
    }
    const Series &ctrlK = series[int(Road::CtrlK)][0], &ctrlKSmall = series[int(Road::CtrlK)][1];
    const Series &history = series[int(Road::History)][0], &historySmall = series[int(Road::History)][1];
    print("Ctrl+K, 2 MB notes", ctrlK.typed);
    print("Ctrl+K, 1 KB notes", ctrlKSmall.typed);
    print("History search, 2 MB notes", history.typed);
    print("History search, 1 KB notes", historySmall.typed);
    std::vector<double> waits = ctrlK.waits, smallWaits = ctrlKSmall.waits;
    waits.insert(waits.end(), history.waits.begin(), history.waits.end());
    smallWaits.insert(smallWaits.end(), historySmall.waits.begin(), historySmall.waits.end());
    print("longest wait, 2 MB notes", waits);
    print("longest wait, 1 KB notes", smallWaits);
    row("Launch beside four 2 MB notes: Ctrl+K's keystroke \"" + kTyped.toStdString() +
            "\" as the notes arrive to History runs painted, vs four 1 KB notes",
        median(ctrlK.typed), median(ctrlKSmall.typed), "ms", Aim::addedUnder(50));
    row("Launch beside four 2 MB notes: History search \"" + kTyped.toStdString() +
            "\" as the notes arrive to its runs painted, vs four 1 KB notes",
        median(history.typed), median(historySmall.typed), "ms", Aim::addedUnder(50));
    row("Launch beside four 2 MB notes: the longest event-loop wait from their arrival until they are folded for "
        "search, the road's own turns among them, vs four 1 KB notes",
        median(waits), median(smallWaits), "ms", Aim::addedUnder(16));
    return 0;
}
