// A heavy user's first seconds: the application built as main builds it (Application with its
// AppServices, the window shown by launch()) on a Library of 100,000 runs, with the launch's
// house-keeping to do while the user starts (a file in Staging that no run refers to, so the sweep
// walks the whole artifact table, and the check of the whole file). Each launch, during that work:
// - the History page opened at the window's first frame, until its first rows are painted;
// - Ctrl+K opened at the window's first frame and a word typed, from the keystroke until the
//   switcher's list is painted with History's runs for it;
// beside the same query of the Library's on a fresh SQLite connection to the same file, in the
// same run (while the program is closed, alternating with the launches).
//
// Usage: bench_startup_history [FOLDER] [LAUNCHES]: a folder that holds a Library already keeps its
// runs; otherwise 100,000 runs are written first, through the Library's own triggers. Runs offscreen.

#include "app/application.h"
#include "app/appservices.h"
#include "app/fakeappplatform.h"
#include "app/mainwindow.h"
#include "core/defaults.h"
#include "history/historylist.h"
#include "history/historyview.h"
#include "library/library.h"
#include "library/seededrun.h"
#include "quickswitcher/quickswitcher.h"
#include "ui/sectionedlistview.h"
#include "workspace/appnavigation.h"

#include "../support/benchfigures.h"
#include "../support/openlibrary.h"
#include "../support/paintedwhen.h"
#include "../support/programhome.h"
#include "../support/searchtyped.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUuid>

#include <cstdio>
#include <cstdlib>

using namespace velmora;
using namespace velmora::bench;

namespace {

// Most runs hold it, as in the runs bench_library writes.
const QString kTyped = QStringLiteral("meeting");
constexpr int kRuns = 100000;

QString words(QRandomGenerator &random, int chars) {
    static const QStringList list = {"the",    "team",   "shared",   "draft",    "quarter", "review", "numbers",
                                     "agreed", "launch", "customer", "schedule", "office",  "slides", "summary",
                                     "Tokyo",  "update", "partners", "feedback", "会議",    "資料",   "予定"};
    QString text;
    while (text.size() < chars)
        text += list.at(int(random.bounded(quint32(list.size())))) + QStringLiteral(" ");
    if (random.bounded(10) < 8)
        text.insert(int(random.bounded(quint32(text.size()))), QStringLiteral(" ") + kTyped + QStringLiteral(" "));
    return text;
}

// 100,000 finished runs of the text tools, one minute apart, written as the tools leave them.
void seed(const QString &root) {
    std::fprintf(stderr, "writing %d runs\n", kRuns);
    auto library = openLibrary(root);
    if (!library->status().isReady())
        qFatal("the Library did not open");
    QRandomGenerator random(90);
    const QStringList tools = {"translate", "summarize", "proofread"};
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-60 * qint64(kRuns));
    run(library->write([&](SQLite::Database &db) {
        for (int i = 0; i < kRuns; ++i) {
            test::SeededRun seeded;
            seeded.tool = tools.at(i % tools.size());
            seeded.at = start.addSecs(60 * qint64(i));
            seeded.input = words(random, 600);
            seeded.output = words(random, 400);
            seeded.insert(db);
        }
    }),
        std::chrono::minutes(30));
}

enum class Road { History, CtrlK };

// One launch until the road's rows are painted: the time from the first frame (History) or from
// the keystroke (Ctrl+K), in ms.
double launch(Defaults &defaults, const QString &root, Road road) {
    // Left by a crash of an earlier launch: the sweep has to walk the table to know it is nobody's.
    QDir().mkpath(root + QStringLiteral("/Staging"));
    QFile orphan(root + QStringLiteral("/Staging/") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                 QStringLiteral(".f32"));
    if (!orphan.open(QIODevice::WriteOnly) || orphan.write(QByteArray(64, '\0')) != 64)
        qFatal("could not write the orphan recording");
    orphan.close();

    QElapsedTimer clock;
    clock.start();
    AppServices::Options options;
    options.libraryRoot = root;
    double result = -1;
    {
        Application application(defaults, fakeAppPlatform(), std::move(options), {});
        PaintedWhen frame(&application.window(), clock);
        application.launch();
        waitFor("the window's first frame", [&] { return frame.at >= 0; });
        AppServices &services = application.services();
        if (road == Road::History) {
            services.navigation().open(WorkspacePage::history());
            HistoryView *view = shownHistoryView(application);
            QAbstractItemView *list = view->list()->listView();
            PaintedWhen painted(list->viewport(), clock, [list] { return hasRows(list); });
            view->list()->listView()->viewport()->update();
            waitFor(
                "the History page's first rows painted", [&] { return painted.at >= 0; }, std::chrono::minutes(2));
            result = painted.at - frame.at;
        } else {
            result = ctrlKTyped(application, kTyped);
        }
        // The launch's work (the sweep, the check) ends before the quit, as it would for a user
        // who stays; the next launch starts on a closed file.
        waitFor(
            "the Library handed off", [&] { return services.isLibraryHandedOff(); }, std::chrono::minutes(5));
        quitProgram(services);
    }
    return result;
}

// The Library's own query for the road's rows on a fresh connection with SQLite's defaults.
double reference(const QString &root, Road road) {
    QElapsedTimer clock;
    clock.start();
    SQLite::Database db((root + QStringLiteral("/Library.sqlite")).toStdString(), SQLite::OPEN_READONLY);
    const std::optional<QStringList> terms = road == Road::History ? std::nullopt : Library::searchTerms(kTyped);
    const int limit = road == Road::History ? 200 : QuickSwitcher::kHistoryPage;
    const auto rows = HistoryEntry::fetchAll(db, terms, Library::Tasks, std::nullopt, limit);
    if (rows.isEmpty())
        qFatal("the reference found no runs");
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv) {
    const ProgramBench benchmark(argc, argv);
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : benchmark.home() + QStringLiteral("/library");
    const int launches = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (!QFileInfo::exists(root + QStringLiteral("/Library.sqlite")))
        seed(root);
    Defaults defaults{QString()};

    std::vector<double> history, historyReference, search, searchReference;
    for (int i = 0; i < launches; ++i) {
        // The reference before the launch in odd rounds and after it in even ones.
        for (const Road road : {Road::History, Road::CtrlK}) {
            auto &ours = road == Road::History ? history : search;
            auto &plain = road == Road::History ? historyReference : searchReference;
            if (i % 2 == 1)
                plain.push_back(reference(root, road));
            ours.push_back(launch(defaults, root, road));
            if (i % 2 == 0)
                plain.push_back(reference(root, road));
            std::fprintf(stderr, "launch %d %s: %.1f ms (reference %.1f ms)\n", i,
                         road == Road::History ? "History" : "Ctrl+K", ours.back(), plain.back());
        }
    }
    print("History first rows after first frame", history);
    print("reference: its query, fresh connection", historyReference);
    print("Ctrl+K keystroke to History runs", search);
    print("reference: its query, fresh connection", searchReference);
    row("Launch on 100,000 runs: History page opened at the first frame to its first rows painted, during the "
        "start-up work, vs its query on a fresh SQLite connection",
        median(history), median(historyReference), "ms", Aim::under(200));
    row("Launch on 100,000 runs: Ctrl+K at the first frame, keystroke \"" + kTyped.toStdString() +
            "\" to History runs painted, during the start-up work, vs its query on a fresh SQLite connection",
        median(search), median(searchReference), "ms", Aim::under(100));
    return 0;
}
