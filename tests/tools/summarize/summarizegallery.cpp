// Renders the Summarize page in each of its preview states, at the standard and the largest text
// size, in English and Japanese, in a roomy window and in the narrowest one the app allows
// ("-narrow"), as PNGs in the folder given as the first argument. Not a test: a person looks at
// the pictures.

#include "llm/llmruntime.h"
#include "llm/llmserver.h"
#include "support/testsupport.h"
#include "tools/summarize/summarizefeature.h"
#include "tools/summarize/summarizesession.h"
#include "tools/summarize/summarizeview.h"
#include "tools/texttool/texttoolpreview.h"
#include "ui/environment.h"
#include "workspace/handofffakes.h"
#include "workspace/pinnedtools.h"
#include "workspace/workspaceview.h"

#include <QApplication>
#include <QDir>
#include <QVBoxLayout>

using namespace velmora;

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: summarize_gallery OUTPUT-FOLDER");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    // The path names no real program. The previews run nothing, so the session needs a runtime to
    // hold but no model server behind it.
    LLMServer server(QStringLiteral("/nonexistent/llm-server"));
    LLMRuntime llm(
        server, [] { return std::nullopt; }, [] { return std::nullopt; });
    // Two languages, two text sizes, two widths and nine states make 72 pictures per run.
    const QStringList states = {"empty", "typing", "missing", "running", "done", "edited", "short", "failed", "over"};
    // Filled on the second pass and kept until the program ends, so English has to come before
    // Japanese in the loop.
    std::optional<test::JapaneseTranslators> japanese;
    for (const char *language : {"en", "ja"}) {
        if (QString::fromLatin1(language) == u"ja")
            japanese.emplace();
        for (TextSize size : {TextSize::Standard, TextSize::Largest}) {
            for (const bool narrow : {false, true}) {
                for (const QString &state : states) {
                    // The fakes, session, model and window are built anew for each picture, so a
                    // page does not inherit the state of the one before. The window is declared
                    // last and so destroyed first, while the session, model and pins its view
                    // points to still exist.
                    test::HandoffFakes fakes(false);
                    PinnedTools pins(fakes.defaults);
                    // The empty page is a session with no preview, so this state maps to no
                    // preview name.
                    const std::optional<QString> preview =
                        state == u"empty" ? std::nullopt : std::optional<QString>(state);
                    SummarizeSession::Dependencies deps;
                    deps.llm = &llm;
                    SummarizeSession session(std::move(deps));
                    if (preview)
                        session.showPreview(SummarizeFeature::previewLook(session, *preview));
                    TextModelReadiness model(TextToolPreview::modelSource(
                        {[] { return ModelStore::State(ModelStore::State::Kind::Ready); },
                         []() -> std::optional<QStringList> { return QStringList{QStringLiteral("/m/writer.gguf")}; }},
                        preview));
                    SummarizeView::Services services;
                    services.session = &session;
                    services.model = &model;
                    services.handoff = &fakes.handoff;
                    services.workspace.navigation = &fakes.navigation;
                    services.workspace.pins = &pins;
                    QWidget window;
                    Environment::applyAppearance(&window, ColorScheme::Light);
                    Environment::setTextSize(&window, size);
                    auto *layout = new QVBoxLayout(&window);
                    layout->setContentsMargins(0, 0, 0, 0);
                    layout->addWidget(new SummarizeView(services, &window));
                    const int roomy = size == TextSize::Standard ? 1100 : 1340;
                    // Narrow changes the width alone; the height still follows the text size. In
                    // the roomy window the standard size gives 1100 by 760 and the largest 1340 by
                    // 900.
                    window.resize(narrow ? WorkspaceView::kMinimumWidth : roomy,
                                  size == TextSize::Standard ? 760 : 900);
                    window.show();
                    // Running the event loop for 300 ms lets layout and painting settle before the
                    // grab.
                    test::spin(std::chrono::milliseconds(300));
                    // State, language, text size and the suffix for narrow windows all go into the
                    // name, so that the pictures do not overwrite each other.
                    window.grab().save(QStringLiteral("%1/%2-%3-%4%5.png")
                                           .arg(out, state, QString::fromLatin1(language), toString(size),
                                                narrow ? QStringLiteral("-narrow") : QString()));
                }
            }
        }
    }
    return 0;
}
