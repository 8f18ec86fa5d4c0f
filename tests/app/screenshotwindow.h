#pragma once

// What the screenshot programs share: their start, the main window as the program assembles it,
// on the fake platform services, and the pass over both interface languages at the standard and
// the largest text size. Not a test: the programs write PNG files for a person to look at.

#include "app/appcommands.h"
#include "app/applanguage.h"
#include "app/appplatform.h"
#include "app/appservices.h"
#include "app/fakeappplatform.h"
#include "app/mainwindow.h"
#include "app/standinmodels.h"
#include "app/updater.h"
#include "core/defaults.h"
#include "ui/textsize.h"
#include "ui/textsizeenvironment.h"
#include "ui/uisettings.h"
#include "workspace/workspaceview.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <optional>

namespace velmora::test {

// Lets loads, layouts and the panels' animations finish.
inline void settleFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Saves the image and prints where it went.
inline void saveShot(const QPixmap &pixmap, const QString &path) {
    pixmap.save(path);
    std::printf("%s\n", qPrintable(path));
}

// What every screenshot program starts with: the application, the folder the pictures go to (the
// first argument, "screenshots" without one), and a scratch folder removed at the end.
class ScreenshotProgram {
public:
    ScreenshotProgram(int &argc, char **argv)
        : app(argc, argv), out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots")) {
        QDir().mkpath(out);
    }

    // Makes the scratch folder the data folder, so that nothing of the user's is read or written.
    void keepDataInScratch() { qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.path())); }

    // Keeps the data in the scratch folder, with the stand-in models where a program launched with
    // "-modelManifests standIn" finds them.
    void placeStandInModels() {
        keepDataInScratch();
        test::placeStandInModels();
    }

    QApplication app;
    const QString out;
    QTemporaryDir scratch;
};

class ScreenshotWindow {
public:
    ScreenshotWindow(Defaults &defaults, const AppServices::Options &options, AppPlatform platform = fakeAppPlatform())
        : defaults(defaults), services(defaults, std::move(platform), options) {
        new TextSizeEnvironment(&window, defaults);
        window.setContent(new WorkspaceView(services.navigation(), services.pins(), defaults, &services.pages(),
                                            &services.settingsAttention()));
        // The menus exist as the program makes them, after the window's content.
        commands.emplace(window, updater, AppCommands::Actions{[] {}, [] {}});
        window.resize(MainWindow::kDefaultSize);
        window.show();
    }

    // Shows the window in English and in Japanese, each at the standard and the largest text
    // size, and calls shoot with where it is ("en-standard" … "ja-largest").
    void eachLanguageAndSize(const std::function<void(const QString &at, TextSize size)> &shoot) {
        for (const auto preference : {AppLanguage::Preference::English, AppLanguage::Preference::Japanese}) {
            services.language().setPreference(preference);
            const QString code = services.language().isJapanese() ? QStringLiteral("ja") : QStringLiteral("en");
            for (const TextSize size : {TextSize::Standard, TextSize::Largest}) {
                defaults.set(kTextSize, toString(size));
                shoot(code + QLatin1Char('-') + toString(size), size);
            }
        }
    }

    Defaults &defaults;
    AppServices services;
    MainWindow window;
    Updater updater{QString()};
    std::optional<AppCommands> commands;
};

} // namespace velmora::test
