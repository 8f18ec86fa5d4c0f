// Not a test: saves the Home banner at every time of day and season, light and dark, and the
// Home page with its quick-start box, the Get started checklist and the shelves, and the
// checklist's states, at the standard and largest text sizes, in English and Japanese, as PNGs
// for a person to look at.
//   home_screenshots OUTPUT_FOLDER   (QT_QPA_PLATFORM=offscreen or under Xvfb)

#include "app/screenshotwindow.h"
#include "core/coresettings.h"
#include "core/defaults.h"
#include "history/historyfeed.h"
#include "home/homebanner.h"
#include "home/homelaunchpad.h"
#include "home/homeonboarding.h"
#include "home/homeview.h"
#include "home/onboardingfixture.h"
#include "home/onboardingsteprow.h"
#include "home/zonelatitudes.h"
#include "library/fakesleep.h"
#include "library/library.h"
#include "library/records.h"
#include "library/texttaskhistory.h"
#include "notes/notesstore.h"
#include "settings/modelprogressbar.h"
#include "support/testsupport.h"
#include "ui/environment.h"
#include "workspace/handofffakes.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cstdio>

using namespace velmora;

namespace {

const ZoneLatitudes &paris() {
    static const ZoneLatitudes table = ZoneLatitudes::parse(QStringLiteral("FR\t+4852+00220\tEurope/Paris\n"));
    return table;
}

QImage shot(QWidget &widget) {
    widget.show();
    QApplication::processEvents();
    return widget.grab().toImage();
}

// Every landscape of one appearance, two to a row.
QImage bannerSheet(Defaults &defaults, ColorScheme scheme, TextSize size) {
    std::vector<QImage> banners;
    for (const auto time : HomeMoment::kTimes) {
        std::vector<std::optional<HomeMoment::Season>> seasons{std::nullopt};
        seasons.insert(seasons.end(), HomeMoment::kSeasons.begin(), HomeMoment::kSeasons.end());
        for (const auto season : seasons) {
            defaults.setString(QStringLiteral("homeTime"), HomeMoment::rawValue(time));
            defaults.setString(QStringLiteral("homeSeason"),
                               season ? HomeMoment::rawValue(*season) : QStringLiteral("none"));
            QWidget page;
            Environment::applyAppearance(&page, scheme);
            Environment::setTextSize(&page, size);
            HomeBanner::Services services;
            services.defaults = &defaults;
            services.now = [] { return QDateTime(QDate(2026, 12, 10), QTime(9, 41), QTimeZone("Europe/Paris")); };
            services.zone = [] { return QByteArray("Europe/Paris"); };
            services.latitudes = &paris();
            auto *banner = new HomeBanner(services, &page);
            page.resize(900, 400);
            banner->resize(900, std::max(HomeBanner::kMinimumHeight, banner->sizeHint().height()));
            banners.push_back(shot(page).copy(QRect(QPoint(0, 0), banner->size() * page.devicePixelRatio())));
        }
    }
    const int w = banners.front().width(), h = banners.front().height();
    QImage sheet(2 * w + 8, int(banners.size() + 1) / 2 * (h + 8), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::gray);
    QPainter painter(&sheet);
    for (size_t i = 0; i < banners.size(); ++i)
        painter.drawImage(int(i % 2) * (w + 8), int(i / 2) * (h + 8), banners[i]);
    return sheet;
}

// The services of the checklist: the speech model on disk, the writing model (of a real one's
// size) still to fetch, the microphone allowed and Accessibility not yet.
struct Checklist : test::OnboardingFakes {
    Checklist(Defaults &defaults, const QString &folder, double memoryGigabytes = 32, const QString &from = {})
        : OnboardingFakes(defaults) {
        if (!from.isEmpty())
            hub = from;
        makeModels(folder, true, false, memoryGigabytes, 4'680'000'000);
        makeServices(false);
    }

    // With the download bar the program gives the checklist.
    OnboardingServices services(AppNavigation &navigation) {
        OnboardingServices s = OnboardingFakes::services(navigation);
        LocalModels *shown = models.get();
        s.progressBar = [shown](QWidget *parent) {
            return new ModelProgressBar(
                *shown, [] { return QLocale(); }, parent);
        };
        return s;
    }
};

// One card on a page of its own, as tall as it needs at the page's width.
QImage cardShot(Checklist &checklist, ColorScheme scheme, TextSize size,
                const std::function<void(Checklist &)> &whileShown = {}) {
    test::HandoffFakes fakes;
    QWidget page;
    Environment::applyAppearance(&page, scheme);
    Environment::setTextSize(&page, size);
    // Each state as it ends, not half way through its change.
    Environment::setReduceMotion(&page, true);
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(new HomeOnboarding(checklist.services(fakes.navigation)));
    page.setFixedWidth(760);
    page.show();
    if (whileShown)
        whileShown(checklist);
    // The rows are built again just after the page first lays out.
    test::spin(std::chrono::milliseconds(100));
    page.setFixedHeight(layout->totalHeightForWidth(760));
    QApplication::processEvents();
    return page.grab().toImage();
}

// A model hub that takes every connection and never answers: a download stays at its start.
const QString &silentHub() {
    static QTcpServer server;
    static QList<QTcpSocket *> held;
    static const QString address = [] {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [] { held.append(server.nextPendingConnection()); });
        return QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
    }();
    return address;
}

bool modelsIdle(const Checklist &c) {
    return !c.models->speech().hasOperation() && !c.models->text().hasOperation();
}

// The checklist alone in each of its states, one under the other: fresh with the writing model
// to fetch, downloading it, its download failed, some steps done and one marked, all set, and a
// machine with too little memory.
QImage checklistSheet(const QString &folder, ColorScheme scheme, TextSize size) {
    std::vector<QImage> cards;
    struct State {
        QString hub;
        std::function<void(Checklist &)> whileShown;
    };
    const State states[] = {
        {},
        {silentHub(),
         [](Checklist &c) {
             c.models->download();
             test::waitUntil([&] { return c.models->text().state().kind == ModelStore::State::Kind::Downloading; });
         }},
        // Nothing listens at the default hub: the download fails at once.
        {{},
         [](Checklist &c) {
             c.models->download();
             test::waitUntil([&] { return c.models->failureMessage().has_value() && modelsIdle(c); });
         }},
        {{},
         [](Checklist &c) {
             c.progress->signal({OnboardingStep::Access, OnboardingStep::SaveNote});
             c.progress->markDone(OnboardingStep::TryTool);
         }},
    };
    int index = 0;
    for (const State &state : states) {
        Defaults defaults{QString()};
        Checklist checklist(defaults, folder + QStringLiteral("/state%1").arg(index++), 32, state.hub);
        cards.push_back(cardShot(checklist, scheme, size, state.whileShown));
        checklist.models->cancel();
        test::waitUntil([&] { return modelsIdle(checklist); });
    }
    {
        // The last step done while the card is on screen: it says so until Home comes again.
        Defaults defaults{QString()};
        Checklist checklist(defaults, folder + QStringLiteral("/allSet"));
        checklist.progress->signal(
            {OnboardingStep::Download, OnboardingStep::Access, OnboardingStep::Dictate, OnboardingStep::TryTool});
        cards.push_back(
            cardShot(checklist, scheme, size, [](Checklist &c) { c.progress->markDone(OnboardingStep::SaveNote); }));
    }
    Defaults defaults{QString()};
    defaults.setInteger(QStringLiteral("fakeMemoryGB"), 8);
    Checklist small(defaults, folder + QStringLiteral("/memory"));
    cards.push_back(cardShot(small, scheme, size));

    int height = 0;
    for (const QImage &card : cards)
        height += card.height();
    QImage sheet(cards.front().width(), height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::gray);
    QPainter painter(&sheet);
    int y = 0;
    for (const QImage &card : cards) {
        painter.drawImage(0, y, card);
        y += card.height();
    }
    return sheet;
}

} // namespace

int main(int argc, char **argv) {
    test::ScreenshotProgram program(argc, argv);
    const QString &out = program.out;

    // A Library with a few notes and runs for the shelves.
    auto library = Library::open(program.scratch.filePath(QStringLiteral("Library")));
    if (!library)
        return 1;
    const QDateTime now = QDateTime::currentDateTime();
    const QStringList notes{QStringLiteral("Groceries\n- milk\n- *fresh* bread\n- [coffee](https://example.com)"),
                            QStringLiteral("Meeting notes\nThe quarterly review moved to Thursday. Bring the budget."),
                            QStringLiteral("旅行の計画\n京都で二泊、奈良で一泊。"),
                            QStringLiteral("Ideas for the garden")};
    test::run(library->write([&](SQLite::Database &db) {
        for (int i = 0; i < notes.size(); ++i) {
            const QDateTime at = now.addDays(-i * 4);
            LibraryNote{QUuid::createUuid(), notes[i], at, at}.upsert(db);
        }
    }));
    for (const auto &[tool, output] : {std::pair{"translate", "Bonjour à tous, la réunion est déplacée à jeudi."},
                                       std::pair{"summarize", "The review moves to Thursday; bring the budget."},
                                       std::pair{"proofread", "Their going to the station tomorrow."}}) {
        TextTaskHistory::Run run;
        run.input = QStringLiteral("input");
        run.output = QString::fromUtf8(output);
        run.outcome = ActivityEvent::Outcome::Completed;
        test::run(TextTaskHistory(library, QString::fromLatin1(tool)).record(run, std::nullopt));
    }

    std::optional<test::JapaneseTranslators> japanese;
    for (const char *language : {"en", "ja"}) {
        if (QLatin1String(language) == QLatin1String("ja")) {
            japanese.emplace();
            QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        }
        for (const TextSize size : {TextSize::Standard, TextSize::Largest}) {
            const QString sizeName =
                size == TextSize::Standard ? QStringLiteral("standard") : QStringLiteral("largest");
            for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
                Defaults defaults{QString()};
                defaults.set(kNickname, QStringLiteral("Ann"));
                const QString name =
                    QStringLiteral("banners-%1-%2-%3.png")
                        .arg(QLatin1String(language), sizeName,
                             scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
                if (!bannerSheet(defaults, scheme, size).save(QDir(out).filePath(name)))
                    return 1;
            }

            // The page, with its shelves.
            Defaults defaults{QString()};
            defaults.set(kNickname, QStringLiteral("Ann"));
            test::HandoffFakes fakes;
            HistoryFeed feed;
            feed.setLibrary(library);
            NotesStore store(defaults);
            auto sleeper = std::make_shared<test::FakeSleep>();
            test::run(store.load(library, std::chrono::seconds(10), test::FakeSleep::function(sleeper), [] {}));
            QWidget window;
            Environment::applyAppearance(&window, ColorScheme::Light);
            Environment::setTextSize(&window, size);
            HomeView::Services services;
            services.banner.defaults = &defaults;
            services.notes = &store;
            services.feed = &feed;
            services.navigation = &fakes.navigation;
            services.handoff = &fakes.handoff;
            Checklist checklist(defaults, program.scratch.filePath(
                                              QStringLiteral("Models-%1-%2").arg(QLatin1String(language), sizeName)));
            services.onboarding = checklist.services(fakes.navigation);
            auto *view = new HomeView(services, &window);

            // The page as it settles, not half way through the checklist's change.
            Environment::setReduceMotion(&window, true);
            window.resize(1100, 1900);
            view->resize(window.size());
            window.show();
            test::waitUntil([&] { return !view->recent().isEmpty(); });
            // The steps the signals find done, and the rows built again for them.
            test::waitUntil([&] {
                const QList<OnboardingStepRow *> rows = view->onboarding()->rows();
                return checklist.progress->completed().size() >= 2 && rows.size() == 5 &&
                       std::all_of(rows.begin(), rows.end(), [](QWidget *row) { return row->isVisible(); });
            });
            test::spin(std::chrono::milliseconds(100));
            if (!view->widget()->grab().toImage().save(
                    QDir(out).filePath(QStringLiteral("page-%1-%2.png").arg(QLatin1String(language), sizeName))))
                return 1;
            // A nickname of one long word wraps inside the banner of a narrower window, which it
            // never widens.
            defaults.set(kNickname, QStringLiteral("Wolfeschlegelsteinhausenbergerdorffvoralternwarengewissenhaft"));
            window.resize(760, 1900);
            view->resize(window.size());
            test::spin(std::chrono::milliseconds(100));
            std::fprintf(stderr, "long nickname, %s %s: window %d, page %d, its least %d\n", language,
                         qPrintable(sizeName), window.width(), view->width(), view->minimumSizeHint().width());
            if (!view->widget()->grab().toImage().save(QDir(out).filePath(
                    QStringLiteral("page-long-nickname-%1-%2.png").arg(QLatin1String(language), sizeName))))
                return 1;
            test::run(store.flush());

            for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
                const QString name =
                    QStringLiteral("checklist-%1-%2-%3.png")
                        .arg(QLatin1String(language), sizeName,
                             scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
                if (!checklistSheet(program.scratch.filePath(QStringLiteral("States-") + name), scheme, size)
                         .save(QDir(out).filePath(name)))
                    return 1;
            }
        }
    }
    return 0;
}
