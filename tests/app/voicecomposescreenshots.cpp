// Not a test: renders the Voice Compose page in each of its sample states (the stored
// "voiceComposePreviewState"), at the standard and the largest text size, in English and
// Japanese, as PNG files for a person to look at.
//   voicecompose_screenshots OUTPUT_FOLDER   (run under Xvfb with QT_QPA_PLATFORM=xcb, or offscreen)

#include "app/appcommands.h"
#include "app/applanguage.h"
#include "app/appplatform.h"
#include "app/appservices.h"
#include "app/mainwindow.h"
#include "app/updater.h"
#include "core/defaults.h"
#include "ui/textsize.h"
#include "ui/textsizeenvironment.h"
#include "ui/uisettings.h"
#include "workspace/appnavigation.h"
#include "workspace/pinnedtools.h"
#include "workspace/workspaceview.h"

#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace velmora;

namespace {

void settle() {
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    const QStringList states = {"empty",     "missing", "listening", "transcribing", "cleaning",
                                "streaming", "done",    "edited",    "failed",       "busy"};
    for (const QString &state : states) {
        QTemporaryDir library;
        Defaults defaults{QString()};
        defaults.setArguments({"velmora", "-voiceComposePreviewState", state});
        AppServices::Options options;
        options.libraryRoot = library.path();
        options.llmServerPath = test::helperPath(QStringLiteral("llm-helper"));
        options.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
        AppServices services(defaults, AppPlatform::fakes(), options);
        MainWindow window;
        new TextSizeEnvironment(&window, defaults);
        window.setContent(new WorkspaceView(services.navigation(), services.pins(), defaults, &services.pages(),
                                            &services.settingsAttention()));
        Updater updater{QString()};
        AppCommands commands(window, updater, {[] {}, [] {}});
        window.resize(MainWindow::kDefaultSize);
        window.show();
        services.navigation().open(WorkspacePage::tool(WorkspaceTool::VoiceCompose), true);
        for (const auto preference : {AppLanguage::Preference::English, AppLanguage::Preference::Japanese}) {
            services.language().setPreference(preference);
            const QString code = services.language().isJapanese() ? QStringLiteral("ja") : QStringLiteral("en");
            for (const TextSize size : {TextSize::Standard, TextSize::Largest}) {
                defaults.set(kTextSize, toString(size));
                settle();
                const QString path = out + QStringLiteral("/voicecompose-") + state + QLatin1Char('-') + code +
                                     QLatin1Char('-') + toString(size) + QStringLiteral(".png");
                window.grab().save(path);
                std::printf("%s\n", qPrintable(path));
            }
        }
    }
    return 0;
}
