#pragma once

// What the screenshot programs share: the main window as the program assembles it, on the fake
// platform services, and the pass over both interface languages at the standard and the largest
// text size. Not a test: the programs write PNG files for a person to look at.

#include "app/appcommands.h"
#include "app/applanguage.h"
#include "app/appplatform.h"
#include "app/appservices.h"
#include "app/fakeappplatform.h"
#include "app/mainwindow.h"
#include "app/screenshotprogram.h"
#include "app/updater.h"
#include "core/defaults.h"
#include "ui/textsize.h"
#include "ui/textsizeenvironment.h"
#include "ui/uisettings.h"
#include "workspace/workspaceview.h"

#include <QEventLoop>
#include <QPixmap>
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
