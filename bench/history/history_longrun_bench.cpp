// History opened on a long run: the application built as main builds it (Application with its
// AppServices, the window shown by launch()), the newest run a Translate of 1.4 million
// characters (a flood cut at its bound, or a whole book translated), beside the same page opened
// on a run of 600 characters, in the same launch:
// - from opening the History page on the run until the entry page is painted with its sections;
// - the longest the event loop waited meanwhile (a turn that holds the window).
//
// Usage: bench_history_long_run [ROUNDS]. Runs offscreen.

#include "app/application.h"
#include "app/appservices.h"
#include "app/fakeappplatform.h"
#include "app/mainwindow.h"
#include "core/defaults.h"
#include "history/historyentrypage.h"
#include "history/historyview.h"
#include "library/library.h"
#include "library/seededrun.h"
#include "workspace/appnavigation.h"

#include "../support/benchfigures.h"
#include "../support/loopgaps.h"
#include "../support/openlibrary.h"
#include "../support/paintedwhen.h"
#include "../support/programhome.h"
#include "../support/searchtyped.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

using namespace velmora;
using namespace velmora::bench;

namespace {

constexpr qsizetype kLong = 1'400'000;

QString words(qsizetype length) {
    static const QStringList list = {"the",    "team",   "shared",   "draft",    "quarter", "review", "numbers",
                                     "agreed", "launch", "customer", "schedule", "office",  "slides", "summary"};
    QString text;
    text.reserve(length + 16);
    for (int i = 0; text.size() < length; ++i)
        text += list.at(i * 7 % list.size()) + QStringLiteral(" ");
    text.truncate(length);
    return text;
}

struct Seeded {
    QUuid longRun;
    QUuid shortRun;
};

Seeded seed(const QString &root) {
    auto library = openLibrary(root);
    if (!library->status().isReady())
        qFatal("the Library did not open");
    Seeded seeded;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    run(library->write([&](SQLite::Database &db) {
        for (int i = 0; i < 30; ++i) {
            test::SeededRun older;
            older.tool = QStringLiteral("translate");
            older.at = now.addSecs(-600 * (i + 1));
            older.input = words(800);
            older.output = words(600);
            const QUuid id = older.insert(db);
            if (i == 0)
                seeded.shortRun = id;
        }
        test::SeededRun newest;
        newest.tool = QStringLiteral("translate");
        newest.at = now;
        newest.input = words(5000);
        newest.output = words(kLong);
        newest.outcome = ActivityEvent::Outcome::Failed;
        seeded.longRun = newest.insert(db);
    }),
        std::chrono::minutes(10));
    return seeded;
}

struct Opened {
    double ms = 0;
    double longestTurn = 0;
};

// Opens History on the run from Home: the time until its entry page is painted with its sections.
Opened open(Application &application, const QUuid &id) {
    AppNavigation &navigation = application.services().navigation();
    navigation.open(WorkspacePage::home());
    settle();
    navigation.setHistorySelection(id);
    LoopGaps gaps;
    QElapsedTimer clock;
    clock.start();
    gaps.start();
    navigation.open(WorkspacePage::history());
    HistoryEntryPage *page = shownHistoryView(application)->entryPage();
    // The window's next frame once the page holds the run's sections: the entry's own widgets may
    // cover the page's whole viewport, so any paint counts.
    PaintedWhen painted(qApp, clock, [&] { return page->isLoaded() && page->entry()->id == id && page->sections(); });
    waitFor(
        "the entry page painted with its sections", [&] { return painted.isDone(); }, std::chrono::minutes(5));
    gaps.stop();
    return {painted.at, gaps.longest};
}

} // namespace

int main(int argc, char **argv) {
    const ProgramBench benchmark(argc, argv);
    const QString root = benchmark.home() + QStringLiteral("/library");
    const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 7;
    const Seeded seeded = seed(root);

    Defaults defaults{QString()};
    AppServices::Options options;
    options.libraryRoot = root;
    std::vector<double> longMs, shortMs, longTurns, shortTurns;
    {
        Application application(defaults, fakeAppPlatform(), std::move(options), {});
        application.launch();
        waitFor(
            "the Library handed off", [&] { return application.services().isLibraryHandedOff(); },
            std::chrono::minutes(5));
        application.window().resize(MainWindow::kDefaultSize);
        settle();
        for (int round = 0; round < rounds; ++round) {
            // The short run first in odd rounds, the long one in even ones.
            const bool shortFirst = round % 2 == 1;
            for (int i = 0; i < 2; ++i) {
                const bool isLong = (i == 0) != shortFirst;
                const Opened opened = open(application, isLong ? seeded.longRun : seeded.shortRun);
                std::fprintf(stderr, "round %d, %s run: %.1f ms, longest turn %.1f ms\n", round,
                             isLong ? "long" : "short", opened.ms, opened.longestTurn);
                // The first round reads the file into the page cache: left out.
                if (round == 0)
                    continue;
                (isLong ? longMs : shortMs).push_back(opened.ms);
                (isLong ? longTurns : shortTurns).push_back(opened.longestTurn);
            }
        }
        quitProgram(application.services());
    }
    print("long run: open to painted", longMs);
    print("short run: open to painted", shortMs);
    print("long run: longest turn", longTurns);
    print("short run: longest turn", shortTurns);
    row("History opened on a newest run of 1.4 million characters to its entry page painted with its sections, vs "
        "a run of 600 characters",
        median(longMs), median(shortMs), "ms", Aim::addedUnder(100));
    row("History opened on a run of 1.4 million characters: the longest event-loop turn meanwhile, vs a run of 600 "
        "characters",
        median(longTurns), median(shortTurns), "ms", Aim::addedUnder(50));
    return 0;
}
