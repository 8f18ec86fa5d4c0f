// Not a test: renders the Proofread page in each of its sample states (the stored
// "proofreadPreviewState"), at the standard and the largest text size, in English and Japanese,
// with the Edit menu open once a step can be undone, as PNG files for a person to look at.
//   proofread_screenshots OUTPUT_FOLDER   (run under Xvfb with QT_QPA_PLATFORM=xcb, or offscreen)

#include "app/appcommands.h"
#include "app/applanguage.h"
#include "app/appplatform.h"
#include "app/appservices.h"
#include "app/mainwindow.h"
#include "app/updater.h"
#include "core/defaults.h"
#include "tools/proofread/proofreadfeature.h"
#include "tools/proofread/proofreadpanes.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/proofread/proofreadtextview.h"
#include "tools/proofread/proofreadview.h"
#include "ui/textsize.h"
#include "ui/textsizeenvironment.h"
#include "ui/uisettings.h"
#include "workspace/appnavigation.h"
#include "workspace/pinnedtools.h"
#include "workspace/workspaceview.h"

#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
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

void save(const QPixmap &pixmap, const QString &path) {
    pixmap.save(path);
    std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    const QStringList states = {"empty",    "missing", "checking", "suggestions",
                                "reviewed", "clean",   "stopped",  "failed"};
    for (const QString &state : states) {
        QTemporaryDir library;
        Defaults defaults{QString()};
        defaults.setArguments({"velmora", "-proofreadPreviewState", state});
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
        services.navigation().open(WorkspacePage::tool(WorkspaceTool::Proofread), true);
        for (const auto preference : {AppLanguage::Preference::English, AppLanguage::Preference::Japanese}) {
            services.language().setPreference(preference);
            const QString code = services.language().isJapanese() ? QStringLiteral("ja") : QStringLiteral("en");
            for (const TextSize size : {TextSize::Standard, TextSize::Largest}) {
                defaults.set(kTextSize, toString(size));
                settle();
                const QString at = state + QLatin1Char('-') + code + QLatin1Char('-') + toString(size);
                save(window.grab(), out + QStringLiteral("/proofread-") + at + QStringLiteral(".png"));
            }
        }
        // A suggestion accepted: the Edit menu names the step.
        if (state == QLatin1String("suggestions")) {
            ProofreadSession &session = services.feature<ProofreadFeature>()->session();
            if (!session.suggestions().isEmpty())
                session.accept(session.suggestions().first().id);
            auto *page = window.findChild<ProofreadView *>();
            if (page)
                page->panes()->editor()->setFocus();
            for (const auto preference : {AppLanguage::Preference::English, AppLanguage::Preference::Japanese}) {
                services.language().setPreference(preference);
                defaults.set(kTextSize, toString(TextSize::Standard));
                settle();
                QMenu *edit = commands.editMenu();
                emit edit->aboutToShow();
                QPixmap shot = window.grab();
                QPixmap menu = edit->grab();
                QPainter painter(&shot);
                painter.drawPixmap(40, 40, menu);
                painter.end();
                save(shot, out + QStringLiteral("/proofread-edit-menu-") +
                               (services.language().isJapanese() ? QStringLiteral("ja") : QStringLiteral("en")) +
                               QStringLiteral(".png"));
            }
        }
    }
    return 0;
}
