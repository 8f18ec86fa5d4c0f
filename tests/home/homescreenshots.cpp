// Not a test: saves the Home banner at every time of day and season, light and dark, and the
// Home page with its quick-start box and shelves, at the standard and largest text sizes, in
// English and Japanese, as PNGs for a person to look at.
//   home_screenshots OUTPUT_FOLDER   (QT_QPA_PLATFORM=offscreen or under Xvfb)

#include "core/coresettings.h"
#include "core/defaults.h"
#include "history/historyfeed.h"
#include "home/homebanner.h"
#include "home/homelaunchpad.h"
#include "home/homeview.h"
#include "home/zonelatitudes.h"
#include "library/library.h"
#include "library/records.h"
#include "library/texttaskhistory.h"
#include "notes/fakesleep.h"
#include "notes/notesstore.h"
#include "support/testsupport.h"
#include "ui/environment.h"
#include "workspace/handofffakes.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace velmora;

namespace {

// The table is parsed once and lives until the program ends, so the pointer to it that bannerSheet
// hands to each banner stays valid. Its single row names the same zone that the banner's zone
// function returns.
const ZoneLatitudes &paris() {
    static const ZoneLatitudes table = ZoneLatitudes::parse(QStringLiteral("FR\t+4852+00220\tEurope/Paris\n"));
    return table;
}

// The widget is shown first and pending events are run, so that layout is settled before the grab.
QImage shot(QWidget &widget) {
    widget.show();
    QApplication::processEvents();
    return widget.grab().toImage();
}

// Every landscape of one appearance, two to a row.
QImage bannerSheet(Defaults &defaults, ColorScheme scheme, TextSize size) {
    std::vector<QImage> banners;
    for (const auto time : HomeMoment::kTimes) {
        // The empty value comes first, so each time of day is also drawn without a season.
        std::vector<std::optional<HomeMoment::Season>> seasons{std::nullopt};
        seasons.insert(seasons.end(), HomeMoment::kSeasons.begin(), HomeMoment::kSeasons.end());
        for (const auto season : seasons) {
            defaults.setString(QStringLiteral("homeTime"), HomeMoment::rawValue(time));
            // The same settings serve every pass, so "none" has to be written: a key left alone
            // would still hold the last season of the time before.
            defaults.setString(QStringLiteral("homeSeason"),
                               season ? HomeMoment::rawValue(*season) : QStringLiteral("none"));
            QWidget page;
            Environment::applyAppearance(&page, scheme);
            Environment::setTextSize(&page, size);
            HomeBanner::Services services;
            services.defaults = &defaults;
            // A fixed moment keeps the sheets the same from one run to the next.
            services.now = [] { return QDateTime(QDate(2026, 12, 10), QTime(9, 41), QTimeZone("Europe/Paris")); };
            services.zone = [] { return QByteArray("Europe/Paris"); };
            services.latitudes = &paris();
            auto *banner = new HomeBanner(services, &page);
            page.resize(900, 400);
            // No layout manages the banner, so its height is set by hand: its hint, which may
            // exceed the minimum when the text is large.
            banner->resize(900, std::max(HomeBanner::kMinimumHeight, banner->sizeHint().height()));
            // The grab is in device pixels, so the crop is scaled too: at a ratio of 2, a banner
            // 900 wide is cut at 1800.
            banners.push_back(shot(page).copy(QRect(QPoint(0, 0), banner->size() * page.devicePixelRatio())));
        }
    }
    const int w = banners.front().width(), h = banners.front().height();
    // The row count rounds up, so 5 banners would get 3 rows. The first banner's size sets the
    // grid for all of them.
    QImage sheet(2 * w + 8, int(banners.size() + 1) / 2 * (h + 8), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so the gaps and an unused last cell need this fill.
    sheet.fill(Qt::gray);
    QPainter painter(&sheet);
    // Even indexes go left and odd ones right: index 3 lands in the second column of the second
    // row.
    for (size_t i = 0; i < banners.size(); ++i)
        painter.drawImage(int(i % 2) * (w + 8), int(i / 2) * (h + 8), banners[i]);
    return sheet;
}

} // namespace

// Fills one Library, then goes through language, text size and appearance. That gives eight banner
// sheets and, in light appearance only, four pages. The first picture that cannot be saved ends
// the run with 1.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    // Saving an image does not create folders, so the output folder must exist beforehand.
    QDir().mkpath(out);
    // Declared before the library, so the folder is removed only after the library variable is
    // gone.
    QTemporaryDir home;

    // A Library with a few notes and runs for the shelves.
    auto library = Library::open(home.filePath(QStringLiteral("Library")));
    if (!library)
        return 1;
    const QDateTime now = QDateTime::currentDateTime();
    const QStringList notes{QStringLiteral("Groceries\n- milk\n- *fresh* bread\n- [coffee](https://example.com)"),
                            QStringLiteral("Meeting notes\nThe quarterly review moved to Thursday. Bring the budget."),
                            QStringLiteral("旅行の計画\n京都で二泊、奈良で一泊。"),
                            QStringLiteral("Ideas for the garden")};
    test::run(library->write([&](SQLite::Database &db) {
        for (int i = 0; i < notes.size(); ++i) {
            // The notes are dated 0, 4, 8 and 12 days back, newest first, to give the cards dates
            // of different ages.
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
    // English has to come first: the translators and the default locale set for Japanese stay in
    // place until the end.
    for (const char *language : {"en", "ja"}) {
        if (QLatin1String(language) == QLatin1String("ja")) {
            japanese.emplace();
            QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        }
        for (const TextSize size : {TextSize::Standard, TextSize::Largest}) {
            const QString sizeName =
                size == TextSize::Standard ? QStringLiteral("standard") : QStringLiteral("largest");
            for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
                // New settings for each sheet, since bannerSheet leaves its last time and season
                // in the ones it is given. The page below has its own for the same reason.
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
            // Declared after the settings, fakes, feed and store, so it is destroyed before them,
            // and the view with it. The view is given pointers to those objects.
            QWidget window;
            Environment::applyAppearance(&window, ColorScheme::Light);
            Environment::setTextSize(&window, size);
            HomeView::Services services;
            services.banner.defaults = &defaults;
            services.notes = &store;
            services.feed = &feed;
            services.navigation = &fakes.navigation;
            services.handoff = &fakes.handoff;
            auto *view = new HomeView(services, &window);

            window.resize(1100, 1300);
            // The view is in no layout, so it does not take the window's size by itself.
            view->resize(window.size());
            window.show();
            // The picture must wait for the recent items, or that shelf could be saved empty.
            // Events are then run once more so the new content is laid out.
            test::waitUntil([&] { return !view->recent().isEmpty(); });
            QApplication::processEvents();
            // Grabs the view's inner widget and not the window, so the picture has that widget's
            // full size even where it is taller than the window.
            if (!view->widget()->grab().toImage().save(
                    QDir(out).filePath(QStringLiteral("page-%1-%2.png").arg(QLatin1String(language), sizeName))))
                return 1;
            // Run while the store and its library are still alive, as both the store and the feed
            // end with this pass.
            test::run(store.flush());
        }
    }
    return 0;
}
