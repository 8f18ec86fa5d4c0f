// Not a test: renders the Translate and Voice Compose pages with a long result streamed into them
// (a list item and a paragraph each longer than the blocks a result is shown in), while it streams
// and once it is over scrolled to where the first paragraph is cut, at the standard and the
// largest text size, in English and Japanese, as PNG files for a person to look at.
//   longresult_screenshots OUTPUT_FOLDER   (run under Xvfb with QT_QPA_PLATFORM=xcb, or offscreen)

#include "app/screenshotwindow.h"
#include "app/standinoptions.h"
#include "ui/resulttextview.h"
#include "workspace/appnavigation.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>

using namespace velmora;

namespace {

QString longResult(bool japanese) {
    if (japanese) {
        const QString sentence = QStringLiteral("\u4F1A\u8B70\u306E\u65E5\u7A0B\u3092\u6765\u9031\u306E\u6728\u66DC"
                                                "\u65E5\u306B\u5909\u66F4\u3057\u3066\u3082\u3088\u308D\u3057\u3044"
                                                "\u3067\u3057\u3087\u3046\u304B\u3002");
        return QStringLiteral("\u8981\u70B9\n- ") + sentence.repeated(90) + QStringLiteral("\n") +
               sentence.repeated(220) + QStringLiteral("\n\u4EE5\u4E0A\u3067\u3059\u3002");
    }
    const QString sentence = QStringLiteral("Could we move the meeting to next Thursday afternoon instead? ");
    return QStringLiteral("Key points\n- ") + sentence.repeated(40) + QStringLiteral("\n") + sentence.repeated(100) +
           QStringLiteral("\nThat is all.");
}

ResultTextView *shownResult(QWidget &window) {
    for (ResultTextView *view : window.findChildren<ResultTextView *>())
        if (view->isVisible())
            return view;
    return nullptr;
}

// Scrolls the first block that goes on with the paragraph before it to the middle of the view.
void scrollToFirstCut(ResultTextView &view) {
    const QTextDocument *doc = view.document();
    const QString text = view.resultText();
    qsizetype offset = 0;
    for (QTextBlock block = doc->firstBlock(); block.next().isValid(); block = block.next()) {
        offset += block.length() - 1;
        if (text.at(offset) != u'\n') {
            const QRectF bounds = doc->documentLayout()->blockBoundingRect(block.next());
            view.verticalScrollBar()->setValue(int(bounds.top()) - view.viewport()->height() / 2);
            return;
        }
        ++offset;
    }
}

} // namespace

int main(int argc, char **argv) {
    test::ScreenshotProgram program(argc, argv);
    const QString &out = program.out;
    program.placeStandInModels();
    const struct {
        const char *name;
        const char *preview;
        const char *state;
        WorkspaceTool tool;
    } pages[] = {
        {"translate", "-translatePreviewState", "running", WorkspaceTool::Translate},
        {"voicecompose", "-voiceComposePreviewState", "streaming", WorkspaceTool::VoiceCompose},
    };
    for (const auto &page : pages) {
        QTemporaryDir library;
        Defaults defaults{QString()};
        defaults.setArguments(
            {"velmora", page.preview, page.state, "-modelManifests", QLatin1String(StandIns::kModelSet)});
        test::ScreenshotWindow shots(defaults, test::standInOptions(library.path()));
        shots.services.navigation().open(WorkspacePage::tool(page.tool), true);
        shots.eachLanguageAndSize([&](const QString &at, TextSize) {
            test::settleFor(500);
            ResultTextView *view = shownResult(shots.window);
            if (!view)
                return;
            const QString text = longResult(at.startsWith(QStringLiteral("ja")));
            for (qsizetype end = 0; end < text.size(); end += 24) {
                view->setResult(text.first(end), true);
                QCoreApplication::processEvents();
            }
            test::settleFor(300);
            const QString name = out + QLatin1Char('/') + QLatin1String(page.name) + QStringLiteral("-long-");
            test::saveShot(shots.window.grab(), name + QStringLiteral("streaming-") + at + QStringLiteral(".png"));
            view->setResult(text, false);
            scrollToFirstCut(*view);
            test::settleFor(300);
            test::saveShot(shots.window.grab(), name + QStringLiteral("cut-") + at + QStringLiteral(".png"));
        });
    }
    return 0;
}
