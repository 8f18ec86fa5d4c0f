// Not a test: renders the Proofread page in each of its sample states (the stored
// "proofreadPreviewState"), at the standard and the largest text size, in English and Japanese,
// with the Edit menu open once a step can be undone, as PNG files for a person to look at.
//   proofread_screenshots OUTPUT_FOLDER   (run under Xvfb with QT_QPA_PLATFORM=xcb, or offscreen)

#include "app/screenshotwindow.h"
#include "app/standinoptions.h"
#include "tools/proofread/proofreadfeature.h"
#include "tools/proofread/proofreadpanes.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/proofread/proofreadtextview.h"
#include "tools/proofread/proofreadview.h"
#include "workspace/appnavigation.h"

#include "support/testsupport.h"

#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>

using namespace velmora;

int main(int argc, char **argv) {
    test::ScreenshotProgram program(argc, argv);
    const QString &out = program.out;
    const QStringList states = {"empty",    "missing", "checking", "suggestions",
                                "reviewed", "clean",   "stopped",  "failed"};
    for (const QString &state : states) {
        QTemporaryDir library;
        Defaults defaults{QString()};
        defaults.setArguments({"velmora", "-proofreadPreviewState", state});
        AppServices::Options options = test::standInOptions(library.path());
        test::ScreenshotWindow shots(defaults, options);
        shots.services.navigation().open(WorkspacePage::tool(WorkspaceTool::Proofread), true);
        shots.eachLanguageAndSize([&](const QString &at, TextSize) {
            test::settleFor(500);
            test::saveShot(shots.window.grab(), out + QStringLiteral("/proofread-") + state + QLatin1Char('-') + at +
                                                    QStringLiteral(".png"));
        });
        // A suggestion accepted: the Edit menu names the step.
        if (state == QLatin1String("suggestions")) {
            ProofreadSession &session = shots.services.feature<ProofreadFeature>()->session();
            if (!session.suggestions().isEmpty())
                session.accept(session.suggestions().first().id);
            auto *page = shots.window.findChild<ProofreadView *>();
            if (page)
                page->panes()->editor()->setFocus();
            shots.eachLanguageAndSize([&](const QString &at, TextSize size) {
                if (size != TextSize::Standard)
                    return;
                test::settleFor(500);
                QMenu *edit = shots.commands->editMenu();
                emit edit->aboutToShow();
                QPixmap shot = shots.window.grab();
                QPixmap menu = edit->grab();
                QPainter painter(&shot);
                painter.drawPixmap(40, 40, menu);
                painter.end();
                test::saveShot(shot, out + QStringLiteral("/proofread-edit-menu-") +
                                         at.section(QLatin1Char('-'), 0, 0) + QStringLiteral(".png"));
            });
        }
    }
    return 0;
}
