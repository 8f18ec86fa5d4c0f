// Renders the Translate page in each of its preview states, at the standard and the largest text
// size, in English and Japanese, in a roomy window and in the narrowest one the app allows
// ("-narrow"), as PNGs in the folder given as the first argument. Not a test: a person looks at
// the pictures.

#include "llm/llmruntime.h"
#include "llm/llmserver.h"
#include "support/testsupport.h"
#include "tools/texttool/texttoolpreview.h"
#include "tools/translate/translatefeature.h"
#include "tools/translate/translatesession.h"
#include "tools/translate/translateview.h"
#include "ui/environment.h"
#include "workspace/handofffakes.h"
#include "workspace/pinnedtools.h"
#include "workspace/recentcardfactory.h"
#include "workspace/workspacefakes.h"
#include "workspace/workspaceview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QVBoxLayout>

using namespace velmora;

namespace {

// Stands in for the app's own Recent cards: a blank 240 by 96 box that ignores the tool and keeps
// the entry's text as its tooltip. An entry without text gets an empty tooltip. The parent passed
// in owns the card.
class PlainCards : public RecentCardFactory {
public:
    QWidget *createCard(const HistoryEntry &entry, WorkspaceTool, QWidget *parent) override {
        auto *card = new QWidget(parent);
        card->setFixedSize(240, 96);
        card->setAutoFillBackground(true);
        card->setToolTip(entry.text.value_or(QString()));
        return card;
    }
};

// Keeps the event loop turning for 300 ms so that layout and painting can finish before the
// picture is taken. Each pass handles events for at most 20 ms, then the clock is read again. It
// runs once per picture: 9 states, 2 languages, 2 sizes and 2 widths make 72 pictures, so a full
// run takes at least 21.6 seconds.
void settle() {
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: translate_gallery OUTPUT-FOLDER");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    // The path names no real program, and both of the runtime's callbacks return nothing. The
    // pictures don't need a model, because showPreview() below puts the sample state on the
    // session.
    LLMServer server(QStringLiteral("/nonexistent/llm-server"));
    LLMRuntime llm(
        server, [] { return std::nullopt; }, [] { return std::nullopt; });
    // One history with two entries serves every picture, so the Recent section has the same
    // content throughout.
    test::FakeHistorySource history;
    for (const char *text : {"Thank you for your continued support.", "The review moves to Thursday."}) {
        HistoryEntry entry;
        entry.id = QUuid::createUuid();
        entry.tool = QStringLiteral("translate");
        entry.createdAt = QDateTime::currentDateTime();
        entry.text = QString::fromUtf8(text);
        history.all.append(entry);
    }
    PlainCards cards;

    // These names are also the start of the file names. "empty" is not a preview state: it is
    // turned into no preview below, which leaves the session as it was built.
    const QStringList states = {"empty", "typing", "missing", "running", "done", "edited", "cut", "failed", "over"};
    // Filled when the loop reaches "ja" and then kept until main() ends, so the English pictures
    // have to come first. Being declared after the application, it is destroyed before it.
    std::optional<test::JapaneseTranslators> japanese;
    for (const char *language : {"en", "ja"}) {
        if (QString::fromLatin1(language) == u"ja")
            japanese.emplace();
        for (TextSize size : {TextSize::Standard, TextSize::Largest}) {
            for (const bool narrow : {false, true}) {
                for (const QString &state : states) {
                    // Everything from here to the window is built anew for each picture, so no
                    // state carries over. The window comes last and is therefore destroyed first,
                    // while the session, model and fakes that its view refers to still exist.
                    test::HandoffFakes fakes(false);
                    PinnedTools pins(fakes.defaults);
                    const std::optional<QString> preview =
                        state == u"empty" ? std::nullopt : std::optional<QString>(state);
                    TranslateSession::Dependencies deps;
                    deps.llm = &llm;
                    TranslateSession session(std::move(deps));
                    if (preview)
                        session.showPreview(TextToolPreview::look(TranslateFeature::previewSamples(), *preview));
                    // The source underneath reports a ready model with one file. The preview state
                    // goes in with it, so that a state about the model can show in the page too.
                    TextModelReadiness model(TextToolPreview::modelSource(
                        {[] { return ModelStore::State(ModelStore::State::Kind::Ready); },
                         []() -> std::optional<QStringList> { return QStringList{QStringLiteral("/m/writer.gguf")}; }},
                        preview));
                    TranslateView::Services services;
                    services.session = &session;
                    services.model = &model;
                    services.workspace.navigation = &fakes.navigation;
                    services.workspace.pins = &pins;
                    services.handoff = &fakes.handoff;
                    services.workspace.recent = &history;
                    services.workspace.cards = &cards;
                    QWidget window;
                    Environment::applyAppearance(&window, ColorScheme::Light);
                    Environment::setTextSize(&window, size);
                    auto *layout = new QVBoxLayout(&window);
                    layout->setContentsMargins(0, 0, 0, 0);
                    layout->addWidget(new TranslateView(services, &window));
                    // The narrowest window has no room for the sidebar: the page gets all of it.
                    const int roomy = size == TextSize::Standard ? 1100 : 1340;
                    // Narrow changes the width alone; the height follows the text size. At the
                    // standard size the roomy window is 1100 by 760, at the largest 1340 by 900.
                    window.resize(narrow ? WorkspaceView::kMinimumWidth : roomy,
                                  size == TextSize::Standard ? 760 : 900);
                    window.show();
                    settle();
                    // The name joins state, language and size, as in "done-ja-" plus the size's
                    // name, with "-narrow" before ".png" for the narrow window.
                    window.grab().save(QStringLiteral("%1/%2-%3-%4%5.png")
                                           .arg(out, state, QString::fromLatin1(language), toString(size),
                                                narrow ? QStringLiteral("-narrow") : QString()));
                }
            }
        }
    }
    return 0;
}
