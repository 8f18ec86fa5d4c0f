// Going to Home over a full Library: 10,000 notes of about 2 KB and 100,000 runs. From the page
// being made, as the workspace makes it on each visit, to its first frame painted, beside the
// same over an empty Library in the same run; then to the History shelf painted with the newest
// runs, which the page loads after its first frame.
//
// Usage: bench_home_homepage [FOLDER]: a folder that holds a Library already keeps its runs and
// notes; otherwise they are written first. Run with QT_QPA_PLATFORM=offscreen.

#include "core/defaults.h"
#include "history/historyfeed.h"
#include "home/homeview.h"
#include "home/seasonalartwork.h"
#include "library/seededrun.h"
#include "notes/notesaver.h"
#include "notes/notesstore.h"
#include "workspace/appnavigation.h"
#include "workspace/homeshelf.h"
#include "workspace/workspacenotes.h"

#include "../support/benchfigures.h"
#include "../support/nonotes.h"
#include "../support/openlibrary.h"

#include <QApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

using namespace velmora;
using namespace velmora::bench;

namespace {

constexpr int kNotes = 10000;
constexpr int kRuns = 100000;
constexpr int kRounds = 20;
// Writing the runs and notes takes a minute or two on an idle machine.
constexpr std::chrono::minutes kSeedLimit{30};

QString words(QRandomGenerator &random, int size) {
    static const QStringList list = {"the",     "team",   "shared",   "draft",   "quarter",  "review", "numbers",
                                     "agreed",  "launch", "customer", "meeting", "schedule", "office", "slides",
                                     "summary", "action", "items",    "会議",    "資料",     "予定",   "café"};
    QString text;
    while (text.size() < size)
        text += list.at(int(random.bounded(quint32(list.size())))) + QStringLiteral(" ");
    return text;
}

// Fills a Library that has nothing yet; every fiftieth note is blank, as a note left empty is.
void fill(Library &library) {
    std::fprintf(stderr, "writing %d runs and %d notes\n", kRuns, kNotes);
    QRandomGenerator random(11);
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-60 * qint64(kRuns));
    static const QString tools[] = {QStringLiteral("translate"), QStringLiteral("summarize"),
                                    QStringLiteral("proofread"), QStringLiteral("dictation")};
    run(library.write([&](SQLite::Database &db) {
        for (int i = 0; i < kRuns; ++i) {
            test::SeededRun run;
            run.tool = tools[i % 4];
            run.at = start.addSecs(60 * qint64(i));
            run.output = words(random, 1024);
            run.insert(db);
        }
    }),
        kSeedLimit);
    QList<LibraryNote> notes;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < kNotes; ++i) {
        const QString text =
            i % 50 == 0 ? QStringLiteral(" \n") : QStringLiteral("Note %1\n").arg(i) + words(random, 2048);
        notes.append({QUuid::createUuid(), text, now.addSecs(-i), now.addSecs(-i)});
    }
    run(library.write([notes](SQLite::Database &db) {
        for (const LibraryNote &note : notes)
            note.upsert(db);
    }),
        kSeedLimit);
}

// What Home reads, over one Library, in a window of its own that shows another page meanwhile.
// The window is as tall as a large screen's, so the whole page is on it: below the banner, the
// quick-start box and the notes shelf, the History shelf starts some 860 px down, and a shelf
// outside the window is never painted.
struct Setting {
    explicit Setting(const QString &root) : library(openLibrary(root)) {
        feed.setLibrary(library);
        run(notes.load(library, NotesStore::kInterval, NoteSaver::continuousSleep(), [] {}));
        window.resize(1200, 1200);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(other);
        window.show();
        settle();
    }

    HomeView::Services services() {
        HomeView::Services s;
        s.banner.defaults = &defaults;
        s.banner.lastPicture = &landscape;
        s.notes = &notes;
        s.feed = &feed;
        s.navigation = &navigation;
        return s;
    }

    struct Visit {
        double painted = 0;
        // To the History shelf painted with its runs; none when there are none.
        std::optional<double> shelf;
    };

    // One visit: the page made in place of the other, to its first frame, then to the History
    // shelf's; the page is taken down again, as leaving Home does.
    Visit visit() {
        Visit result;
        QElapsedTimer clock;
        clock.start();
        auto *home = new HomeView(services(), &window);
        // The watches start their clocks once the page is made: its making is added to theirs.
        const double made = double(clock.nsecsElapsed()) / 1e6;
        FrameWatch painted(home->banner()->artwork());
        FrameWatch shelf(home->historyShelf());
        painted.arm();
        shelf.arm();
        other->hide();
        window.layout()->addWidget(home);
        home->show();
        waitFor("Home's first frame", [&] { return painted.done; });
        result.painted = made + painted.ms;
        waitFor("Home's History shelf loaded", [&] { return home->recentLoads() > 0; });
        if (!home->recent().isEmpty()) {
            // Asked once everything queued has been handled, the page laid out: a shelf that lies
            // outside the window then will never be painted.
            bool outside = false;
            waitFor("Home's History shelf painted", [&] {
                outside = !shelf.done && home->historyShelf()->visibleRegion().isEmpty();
                return shelf.done || outside;
            });
            if (outside) {
                const QPoint at = home->historyShelf()->mapTo(home->viewport(), QPoint(0, 0));
                failBenchmark("Home's History shelf lies outside the window (at " + std::to_string(at.y()) + " px of " +
                              std::to_string(home->viewport()->height()) + "): it is never painted");
            }
            result.shelf = made + shelf.ms;
        }
        delete home;
        other->show();
        settle();
        return result;
    }

    std::shared_ptr<Library> library;
    Defaults defaults{QString()};
    NoNotes selection;
    AppNavigation navigation{defaults, selection};
    HistoryFeed feed;
    NotesStore notes{defaults};
    // Kept across visits, as the workspace keeps it.
    SeasonalArtwork::LastPicture landscape;
    QWidget window;
    QWidget *other = new QWidget;
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QTemporaryDir scratch, emptyScratch;
    removeOnFailure(scratch.path().toStdString());
    removeOnFailure(emptyScratch.path().toStdString());
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    if (!QFileInfo::exists(root + QStringLiteral("/Library.sqlite"))) {
        auto library = openLibrary(root);
        if (!library->status().isReady()) {
            failedRow("the Library did not open");
            return 1;
        }
        fill(*library);
    }
    Setting full(root);
    Setting empty(emptyScratch.path());
    if (!full.library->status().isReady() || !empty.library->status().isReady()) {
        failedRow("the Library did not open");
        return 1;
    }
    std::printf("Home over %lld notes and %d runs, and over an empty Library\n", qlonglong(full.notes.notes().size()),
                kRuns);

    // The first visit of each makes the fonts and styles ready.
    full.visit();
    empty.visit();
    std::vector<double> fullPainted, emptyPainted, shelf;
    for (int round = 0; round < kRounds; ++round) {
        const Setting::Visit visit = full.visit();
        fullPainted.push_back(visit.painted);
        if (visit.shelf)
            shelf.push_back(*visit.shelf);
        emptyPainted.push_back(empty.visit().painted);
    }
    if (shelf.size() != fullPainted.size()) {
        failedRow("the History shelf was missing on a visit");
        return 1;
    }
    print("full: first frame", fullPainted);
    print("full: History shelf painted", shelf);
    print("reference: empty, first frame", emptyPainted);
    row("Home shown to first frame, 10,000 notes and 100,000 runs vs empty Library", median(fullPainted),
        median(emptyPainted), "ms", Aim::under(50));
    row("Home shown to History shelf painted, 100,000 runs vs empty Library first frame", median(shelf),
        median(emptyPainted), "ms");
    return 0;
}
