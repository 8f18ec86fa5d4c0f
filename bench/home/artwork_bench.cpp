// Draws the Home banner's landscape at 1920 × 380 points and a device pixel ratio of 2, for
// every time of day of every season, and beside it fills the same image with the sky's gradient
// alone: the floor under any picture. With --png FOLDER it also writes each picture there. Also a repaint of the
// banner's artwork view for a minute tick that leaves the moment as it was, which should reuse the picture, and the
// paints that such a tick of a banner on screen causes: none.
#include "home/homebanner.h"
#include "home/seasonalartwork.h"
#include "home/seasonalpalette.h"

#include "../support/eventwait.h"
#include "../support/summaryrow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace velmora;

namespace {

constexpr int kRounds = 40;
const QSize kSize(1920, 380);
constexpr qreal kRatio = 2;

// Counts the paints of the widgets it watches.
class PaintCount : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            ++total;
            ++byWidget[watched];
        }
        return QObject::eventFilter(watched, event);
    }
    int artwork(const HomeBanner *banner) const { return byWidget.value(banner->artwork()); }
    void reset() {
        total = 0;
        byWidget.clear();
    }
    int total = 0;
    QHash<QObject *, int> byWidget;
};

double medianMs(const std::function<void()> &pass) {
    pass(); // warm up: fonts, caches
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        pass();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return bench::median(times);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const std::string platform = QGuiApplication::platformName().toStdString();
    // Every moment, and the slowest time of day of each season as its row, beside the sky's
    // gradient alone: the floor no picture goes under.
    const QString pictures =
        argc > 2 && QLatin1String(argv[1]) == QLatin1String("--png") ? QString::fromLocal8Bit(argv[2]) : QString();
    std::vector<std::optional<HomeMoment::Season>> seasons{std::nullopt};
    for (const auto season : HomeMoment::kSeasons)
        seasons.push_back(season);
    for (const auto &season : seasons) {
        const std::string seasonName = season ? HomeMoment::rawValue(*season).toStdString() : "no season";
        double slowest = 0, slowestSky = NAN;
        std::string slowestTime;
        for (const auto time : HomeMoment::kTimes) {
            const SeasonalArtwork::Scene scene{{time, season}};
            const std::string timeName = HomeMoment::rawValue(time).toStdString();
            if (!pictures.isEmpty()) {
                SeasonalArtwork::render(kSize, kRatio, scene)
                    .save(pictures + QStringLiteral("/%1-%2.png")
                                         .arg(QString::fromStdString(seasonName).replace(' ', '-'),
                                              QString::fromStdString(timeName)));
            }
            QImage reused;
            const double artwork = medianMs([&] { SeasonalArtwork::render(reused, kSize, kRatio, scene); });
            const double fresh = medianMs([&] { SeasonalArtwork::render(kSize, kRatio, scene); });
            const SeasonalPalette palette(scene.moment, false);
            const double sky = medianMs([&] {
                QImage image((QSizeF(kSize) * kRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(kRatio);
                QPainter painter(&image);
                QLinearGradient gradient(0, 0, 0, 0.75 * kSize.height());
                gradient.setColorAt(0, palette.skyTop);
                gradient.setColorAt(1, palette.skyBottom);
                painter.fillRect(QRectF(QPointF(0, 0), QSizeF(kSize)), gradient);
            });
            std::printf("%s %s: pass %.2f ms into the kept buffer, %.2f ms into a fresh one; sky alone %.2f ms\n",
                        seasonName.c_str(), timeName.c_str(), artwork, fresh, sky);
            if (artwork > slowest) {
                slowest = artwork;
                slowestSky = sky;
                slowestTime = timeName;
            }
        }
        bench::row("Home artwork pass, slowest time of " + seasonName + " (" + slowestTime +
                       "), 1920x380 @2x vs floor: sky gradient alone (" + platform + ")",
                   slowest, slowestSky, "ms", bench::Aim::under(8));
    }

    const SeasonalArtwork::Scene fireflies{{HomeMoment::TimeOfDay::Evening, HomeMoment::Season::Summer}};
    const double summer = medianMs([&] { SeasonalArtwork::render(kSize, kRatio, fireflies); });
    // The minute tick within one moment: the view paints its kept picture.
    SeasonalArtwork view;
    view.resize(kSize);
    view.setScene(fireflies);
    view.grab();
    const double tick = medianMs([&] {
        view.setScene(fireflies);
        view.grab();
    });
    bench::row("Home artwork repaint on an unchanged minute vs a new pass (" + platform + ")", tick, summer, "ms");
    std::printf("passes drawn by the view: %d\n", view.passes());

    // The banner on screen at 10:30 and its tick at 10:31: the moment is the same, so nothing of
    // the window may be painted again, the landscape least of all.
    QDateTime now(QDate(2026, 4, 9), QTime(10, 30, 0));
    HomeBanner::Services services;
    services.now = [&now] { return now; };
    QWidget window;
    window.resize(1200, HomeBanner::kMinimumHeight);
    auto *banner = new HomeBanner(services, &window);
    banner->resize(window.size());
    PaintCount paints;
    window.installEventFilter(&paints);
    for (QWidget *child : window.findChildren<QWidget *>())
        child->installEventFilter(&paints);
    window.show();
    bench::waitFor("the banner's landscape painted", [&] { return paints.artwork(banner) > 0; });
    bench::untilIdle();
    const int passesBefore = banner->artwork()->passes();
    std::vector<double> ticks;
    int repainted = 0;
    for (int minute = 0; minute < 20; ++minute) {
        paints.reset();
        now = now.addSecs(60);
        QElapsedTimer timer;
        timer.start();
        banner->refresh();
        bench::untilIdle();
        ticks.push_back(double(timer.nsecsElapsed()) / 1e6);
        repainted += paints.total;
        // The next moment is 11:00.
        if (now.time() >= QTime(10, 50))
            now = now.addSecs(-20 * 60);
    }
    std::printf("minute ticks within the morning: %d paints in all, %d passes of the landscape\n", repainted,
                banner->artwork()->passes() - passesBefore);
    bench::row("Home banner minute tick leaving the moment as it was: widgets painted over 20 ticks", repainted, NAN,
               "paints", bench::Aim::under(1));
    bench::row("Home banner minute tick leaving the moment as it was: refresh and idle", bench::median(ticks), NAN,
               "ms");
    return 0;
}
