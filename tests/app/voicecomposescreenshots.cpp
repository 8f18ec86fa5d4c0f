// Not a test: renders the Voice Compose page in each of its sample states (the stored
// "voiceComposePreviewState"), at the standard and the largest text size, in English and
// Japanese, as PNG files for a person to look at.
//   voicecompose_screenshots OUTPUT_FOLDER   (run under Xvfb with QT_QPA_PLATFORM=xcb, or offscreen)

#include "app/screenshotwindow.h"
#include "app/standinmodels.h"
#include "workspace/appnavigation.h"

#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

using namespace velmora;

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    // Only the "missing" state shows a setup banner.
    test::placeStandInModels();
    const QStringList states = {"empty",     "missing", "listening", "transcribing", "cleaning",
                                "streaming", "done",    "edited",    "failed",       "busy"};
    for (const QString &state : states) {
        QTemporaryDir library;
        Defaults defaults{QString()};
        defaults.setArguments(
            {"velmora", "-voiceComposePreviewState", state, "-modelManifests", QLatin1String(StandIns::kModelSet)});
        AppServices::Options options;
        options.libraryRoot = library.path();
        options.llmServerPath = test::helperPath(QStringLiteral("llm-helper"));
        options.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
        test::ScreenshotWindow shots(defaults, options);
        shots.services.navigation().open(WorkspacePage::tool(WorkspaceTool::VoiceCompose), true);
        shots.eachLanguageAndSize([&](const QString &at, TextSize) {
            test::settleFor(500);
            test::saveShot(shots.window.grab(), out + QStringLiteral("/voicecompose-") + state + QLatin1Char('-') + at +
                                                    QStringLiteral(".png"));
        });
    }
    return 0;
}
