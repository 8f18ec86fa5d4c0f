// The History page over 100,000 runs, each beside the plain SQL a careful developer would write
// against the same file for the same rows, timed in the same run:
// - each keystroke of "tokyo meeting" until the list is painted with the first rows of its
//   search, beside FTS5 over the search shards for the newest page (LIKE for short words), each
//   keystroke's medians reported;
// - a keystroke overtaken by the next one while its search runs: the next one's rows painted,
//   beside the Library's query for its text alone (the overtaken search must be given up in the
//   Library, not waited for), and the overtaken loads the list showed (none);
// - the page opened on a run 50,000 back until its row is painted, beside plain reads of the
//   newest page, the count of runs newer than it and a page around it.
//
// Usage: bench_history [FOLDER]: a folder that holds a Library already (bench_library's or
// bench_quickswitcher's kept folder, say) keeps its runs; otherwise 100,000 runs are written
// first. Run with QT_QPA_PLATFORM=offscreen.

#include "core/defaults.h"
#include "history/historyfeed.h"
#include "history/historylist.h"
#include "history/historyview.h"
#include "library/history.h"
#include "library/seededrun.h"
#include "ui/searchfield.h"
#include "ui/sectionedlistmodel.h"
#include "ui/sectionedlistview.h"
#include "workspace/appnavigation.h"
#include "workspace/workspacenotes.h"

#include "../support/benchfigures.h"
#include "../support/nonotes.h"
#include "../support/openlibrary.h"
#include "../support/plainsql.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

using namespace velmora;
using namespace velmora::bench;

namespace {

constexpr int kRuns = 100000;
constexpr int kBack = 50000;
// Writing the runs takes a minute or two on an idle machine.
constexpr std::chrono::minutes kSeedLimit{30};
const QString kTyped = QStringLiteral("tokyo meeting");

// About 600 characters of words; "meeting" in most runs, "tokyo" in about one in four.
QString runText(QRandomGenerator &random) {
    static const QStringList words = {"the",    "team",   "shared",   "draft",    "quarter", "review",  "numbers",
                                      "agreed", "launch", "customer", "schedule", "office",  "slides",  "summary",
                                      "travel", "to",     "kyoto",    "notes",    "action",  "partners"};
    QString text;
    while (text.size() < 600)
        text += words.at(int(random.bounded(quint32(words.size())))) + QStringLiteral(" ");
    if (random.bounded(10) < 8)
        text.insert(int(random.bounded(quint32(text.size()))), QStringLiteral(" meeting "));
    if (random.bounded(4) == 0)
        text.insert(int(random.bounded(quint32(text.size()))), QStringLiteral(" Tokyo "));
    return text;
}

// One key typed into the search field, as the keyboard sends it.
void typeKey(QLineEdit *field, QChar key) {
    QKeyEvent press(QEvent::KeyPress, key == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A + (key.unicode() - 'a'),
                    Qt::NoModifier, QString(key));
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(key));
    QApplication::sendEvent(field, &release);
}

double msSince(const QElapsedTimer &clock) {
    return double(clock.nsecsElapsed()) / 1e6;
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
        std::fprintf(stderr, "writing %d runs\n", kRuns);
        QRandomGenerator random(17);
        static const QString tools[] = {QStringLiteral("translate"), QStringLiteral("dictation"),
                                        QStringLiteral("summarize"), QStringLiteral("proofread")};
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-60 * qint64(kRuns));
        run(library->write([&](SQLite::Database &db) {
            for (int i = 0; i < kRuns; ++i) {
                test::SeededRun seeded;
                seeded.tool = tools[i % 4];
                seeded.at = start.addSecs(60 * qint64(i));
                seeded.output = runText(random);
                seeded.insert(db);
            }
        }),
            kSeedLimit);
    }
    const QList<HistoryEntry> all = run(library->historyEntries(Library::Tasks, std::nullopt, QString(), kBack + 1));
    if (all.size() <= kBack) {
        failedRow("the Library holds " + std::to_string(all.size()) + " runs, fewer than " + std::to_string(kBack + 1));
        return 1;
    }
    const QUuid farBack = all.last().id;
    std::printf("History page over %s runs\n", hasRuns ? "the folder's" : "100,000");

    Defaults defaults{QString()};
    NoNotes notes;
    AppNavigation navigation(defaults, notes);
    navigation.open(WorkspacePage::history());
    navigation.setWindowWidth(1200);
    navigation.updateLayout();
    HistoryFeed feed;
    feed.setLibrary(library);
    const HistoryView::Services services{
        &feed, &navigation, nullptr, [](const QString &) -> Feature * { return nullptr; }, {}, nullptr};

    // Every load the list shows, with the query it was asked for; while timing, when it was
    // shown and the paint that follows it.
    struct Shown {
        QStringList queries;
        QList<int> limits;
        QString query() const { return queries.isEmpty() ? QString() : queries.last(); }
        const QElapsedTimer *clock = nullptr;
        double at = 0;
        FrameWatch *paint = nullptr;
        void time(const QElapsedTimer &from, FrameWatch &frame) {
            clock = &from;
            at = 0;
            paint = &frame;
            frame.done = false;
        }
        // Waits for the next load shown and its paint; the time from the clock's start.
        double painted() {
            waitFor(
                "the History list's next load painted", [this] { return at > 0 && paint->done; },
                std::chrono::minutes(5));
            clock = nullptr;
            return at + paint->ms;
        }
    };
    const auto open = [&](Shown &shown) {
        auto view = std::make_unique<HistoryView>(services);
        QObject::connect(view->model(), &SectionedListModel::loaded, view.get(), [&shown, v = view.get()] {
            shown.queries.append(v->loadKey().query);
            shown.limits.append(v->loadKey().limit);
            if (shown.clock && shown.at == 0) {
                shown.at = msSince(*shown.clock);
                shown.paint->arm();
            }
        });
        view->resize(1200, 760);
        return view;
    };

    // Each keystroke of the search, the field starting empty each round.
    {
        Shown shown;
        std::unique_ptr<HistoryView> view = open(shown);
        QLineEdit *field = view->list()->searchField()->lineEdit();
        FrameWatch painted(view->list()->listView()->viewport());
        view->show();
        waitFor("the History list's first load", [&] { return !shown.queries.isEmpty(); });
        settle();

        std::map<int, std::vector<double>> ours, reference;
        std::vector<double> allOurs, allReference;
        std::map<int, qsizetype> found;
        for (int round = 0; round < 6; ++round) {
            field->clear();
            waitFor("the History list loaded without a search",
                    [&] { return shown.query().isEmpty() && !view->model()->isLoading(); });
            settle();
            for (int typed = 1; typed <= kTyped.size(); ++typed) {
                const QString text = kTyped.left(typed);
                // White space at the end is no other search: nothing loads.
                if (text.trimmed() == text.chopped(1).trimmed()) {
                    typeKey(field, text.back());
                    settle();
                    continue;
                }
                QElapsedTimer clock;
                clock.start();
                shown.time(clock, painted);
                typeKey(field, text.back());
                const double ms = shown.painted();
                const auto [libraryMs, count] = plainNewestRuns(*library, text.trimmed(), HistoryView::kPageSize);
                settle();
                // The first round reads the files into the page cache: left out.
                if (round == 0)
                    continue;
                ours[typed].push_back(ms);
                reference[typed].push_back(libraryMs);
                allOurs.push_back(ms);
                allReference.push_back(libraryMs);
                found[typed] = count;
            }
        }
        std::printf("each keystroke of \"%s\" to the first rows painted, beside plain SQL of the same page\n",
                    qPrintable(kTyped));
        for (const auto &[typed, times] : ours) {
            std::printf("  %-16s %4lld rows: ours median %.2f ms (worst %.2f), plain SQL %.2f ms\n",
                        qPrintable(QLatin1Char('"') + kTyped.left(typed) + QLatin1Char('"')), qlonglong(found[typed]),
                        median(times), *std::max_element(times.begin(), times.end()), median(reference[typed]));
        }
        print("keystroke to rows painted", allOurs);
        print("reference: plain SQL", allReference);
        row("History keystroke to first rows painted (\"tokyo meeting\", every keystroke) vs plain FTS5 SQL",
            median(allOurs), median(allReference), "ms", Aim::addedUnder(16));
        // Each keystroke's own medians, so no one keystroke hides behind the others.
        for (const auto &[typed, times] : ours)
            row(("History keystroke \"" + kTyped.left(typed) + "\" to first rows painted vs plain SQL").toStdString(),
                median(times), median(reference[typed]), "ms", Aim::addedUnder(16));

        // The last keystroke typed while the one before still searches: that search is given up,
        // so the last one's rows come as soon as the Library answers it alone.
        const QString overtaken = kTyped.chopped(1);
        std::vector<double> last, alone, both;
        int overtakenShown = 0, rounds = 0, missed = 0;
        while (rounds < 6 && missed < 20) {
            field->setText(overtaken.chopped(1));
            waitFor("the History list loaded for \"" + overtaken.chopped(1).toStdString() + "\"",
                    [&] { return shown.query() == overtaken.chopped(1) && !view->model()->isLoading(); });
            settle();
            const double overtakenMs = plainNewestRuns(*library, overtaken, HistoryView::kPageSize).first;
            settle();
            typeKey(field, overtaken.back());
            // Half way through the overtaken search in the Library.
            sleepIn(std::chrono::milliseconds(std::max(1, int(overtakenMs / 2))));
            if (!view->model()->isLoading()) {
                // Answered already: nothing was overtaken this time.
                ++missed;
                continue;
            }
            const qsizetype before = shown.queries.size();
            QElapsedTimer clock;
            clock.start();
            shown.time(clock, painted);
            typeKey(field, kTyped.back());
            const double ms = shown.painted();
            settle();
            if (shown.queries.mid(before) != QStringList{kTyped})
                ++overtakenShown;
            const double lastMs = plainNewestRuns(*library, kTyped, HistoryView::kPageSize).first;
            settle();
            if (rounds++ == 0)
                continue;
            last.push_back(ms);
            alone.push_back(lastMs);
            both.push_back(overtakenMs / 2 + lastMs);
        }
        if (last.empty()) {
            // Nothing to time: every search was answered within half the plain SQL's time.
            std::printf("no keystroke was overtaken: every search was answered within half its time\n");
        } else {
            std::printf("a keystroke overtaken half way through its search (%d answered too soon to be overtaken)\n",
                        missed);
            print("last keystroke to rows painted", last);
            print("reference: plain SQL, last alone", alone);
            print("the overtaken half left to run, then the last", both);
            row("History keystroke after an overtaken one to rows painted vs plain SQL of the last text alone",
                median(last), median(alone), "ms", Aim::addedUnder(16));
            row("History overtaken keystrokes whose rows were shown", overtakenShown, NAN, "loads", Aim::under(1));
        }
    }

    // The page opened on a run 50,000 back (from Home or the quick switcher): the first page, then
    // straight to the page that holds it.
    {
        navigation.setHistoryQuery(QString());
        std::vector<double> ours, reference;
        qsizetype listed = 0;
        for (int round = 0; round < 12; ++round) {
            navigation.setHistorySelection(farBack);
            Shown shown;
            QElapsedTimer clock;
            clock.start();
            std::unique_ptr<HistoryView> view = open(shown);
            FrameWatch painted(view->list()->listView()->viewport());
            double settledAt = 0;
            QObject::connect(view.get(), &HistoryView::settled, view.get(), [&] {
                settledAt = msSince(clock);
                painted.arm();
            });
            view->show();
            waitFor(
                "the History page on a run 50,000 back painted", [&] { return settledAt > 0 && painted.done; },
                std::chrono::minutes(5));
            const double ms = settledAt + painted.ms;
            if (round == 0)
                for (int limit : std::as_const(shown.limits))
                    std::printf("  a page of %d runs shown\n", limit);
            const bool onIt = navigation.historySelection() == farBack &&
                              view->list()->listView()->currentId() == farBack.toString(QUuid::WithoutBraces);
            listed = view->model()->itemCount();
            view.reset();
            settle();
            if (!onIt) {
                failedRow("the run 50,000 back was not selected");
                return 1;
            }

            const double libraryMs = plainWindowAround(*library, farBack, HistoryView::kPageSize).first;
            if (round == 0)
                continue;
            ours.push_back(ms);
            reference.push_back(libraryMs);
        }
        std::printf("the page opened on a run %d back (%lld runs listed)\n", kBack, qlonglong(listed));
        print("open to its row painted", ours);
        print("reference: plain SQL reads", reference);
        row("History page opened on a run 50,000 back to its row painted vs plain SQL (count, page around)",
            median(ours), median(reference), "ms", Aim::under(100));
    }

    // The same under a search for a word found in most runs, on a run about 50,000 matches back.
    {
        const QString query = QStringLiteral("meeting");
        const QList<HistoryEntry> matches =
            run(library->historyEntries(Library::Tasks, std::nullopt, query, kBack + 1));
        const QUuid target = matches.last().id;
        navigation.setHistoryQuery(query);
        std::vector<double> ours, reference;
        for (int round = 0; round < 6; ++round) {
            navigation.setHistorySelection(target);
            Shown shown;
            QElapsedTimer clock;
            clock.start();
            std::unique_ptr<HistoryView> view = open(shown);
            FrameWatch painted(view->list()->listView()->viewport());
            double settledAt = 0;
            QObject::connect(view.get(), &HistoryView::settled, view.get(), [&] {
                settledAt = msSince(clock);
                painted.arm();
            });
            view->show();
            waitFor(
                "the searched History page on a run far back painted", [&] { return settledAt > 0 && painted.done; },
                std::chrono::minutes(5));
            const double ms = settledAt + painted.ms;
            const bool onIt = navigation.historySelection() == target &&
                              view->list()->listView()->currentId() == target.toString(QUuid::WithoutBraces);
            view.reset();
            settle();
            if (!onIt) {
                failedRow("the searched run " + std::to_string(matches.size() - 1) + " matches back was not selected");
                return 1;
            }
            const double libraryMs = plainSearchedWindowAround(*library, query, target, HistoryView::kPageSize).first;
            if (round == 0)
                continue;
            ours.push_back(ms);
            reference.push_back(libraryMs);
        }
        navigation.setHistoryQuery(QString());
        std::printf("the page searched for \"%s\" opened on a run %lld matches back\n", qPrintable(query),
                    qlonglong(matches.size() - 1));
        print("open to its row painted", ours);
        print("reference: plain FTS5 SQL reads", reference);
        row("History page searched for a common word opened on a run 50,000 matches back to its row painted vs "
            "plain FTS5 SQL (count, page around)",
            median(ours), median(reference), "ms", Aim::under(100));
    }
    return 0;
}
