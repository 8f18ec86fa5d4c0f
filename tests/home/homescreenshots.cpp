// Not a test: saves the Home banner's landscape for every time of day and season, light and
// dark, as PNGs for a person to look at.
//   home_screenshots OUTPUT_FOLDER   (QT_QPA_PLATFORM=offscreen or under Xvfb)

#include "home/seasonalartwork.h"

#include <QApplication>
#include <QDir>

using namespace velmora;

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);

    for (const auto time : HomeMoment::kTimes) {
        std::vector<std::optional<HomeMoment::Season>> seasons{std::nullopt};
        seasons.insert(seasons.end(), HomeMoment::kSeasons.begin(), HomeMoment::kSeasons.end());
        for (const auto season : seasons) {
            for (const bool dark : {false, true}) {
                const SeasonalArtwork::Scene scene{{time, season}, dark};
                const QString name = QStringLiteral("artwork-%1-%2-%3.png")
                                         .arg(HomeMoment::rawValue(time),
                                              season ? HomeMoment::rawValue(*season) : QStringLiteral("none"),
                                              dark ? QStringLiteral("dark") : QStringLiteral("light"));
                if (!SeasonalArtwork::render(QSize(1100, 380), 1, scene).save(QDir(out).filePath(name)))
                    return 1;
            }
        }
    }
    return 0;
}
