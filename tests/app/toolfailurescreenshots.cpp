// Not a test: renders the pages of Translate, Summarize, Proofread and Voice Compose after a run
// that the writing model refused as too long for its context, at the standard and the largest
// text size, in English and Japanese, as PNG files for a person to look at. The stand-in server
// plays a model of a small context; with "cut", a model caught in a loop, one word a piece
// without end, so each page shows a run cut past any answer's length.
//   toolfailure_screenshots OUTPUT_FOLDER [cut]   (run under Xvfb with QT_QPA_PLATFORM=xcb, or offscreen)

#include "app/applifetime.h"
#include "app/screenshotwindow.h"
#include "app/standinoptions.h"
#include "speech/fakecapturesource.h"
#include "speech/recordersetup.h"
#include "speech/speechrecorder.h"
#include "tools/proofread/proofreadfeature.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/summarize/summarizefeature.h"
#include "tools/summarize/summarizesession.h"
#include "tools/translate/translatefeature.h"
#include "tools/translate/translatesession.h"
#include "tools/voicecompose/voicecomposefeature.h"
#include "tools/voicecompose/voicecomposesession.h"
#include "workspace/appnavigation.h"

#include "support/testsupport.h"

#include <QTemporaryDir>

#include <cstdio>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// Records with Voice Compose until the speech model has loaded, then stops; false when the run
// did not end.
bool composeOnce(AppServices &services, FakeCaptureSource &source) {
    VoiceComposeSession &session = services.feature<VoiceComposeFeature>()->session();
    session.setSpokenLanguage(QStringLiteral("en"));
    session.select(ComposeFormat::Email);
    session.record();
    if (!test::waitUntil([&] { return session.phase() == VoiceComposeSession::Phase::Listening; }, 60s) ||
        !source.deliver(40000) || !test::waitUntil([&] { return !services.recorder().isModelLoading(); }, 60s))
        return false;
    services.recorder().stop();
    return test::waitUntil(
        [&] { return session.phase() == VoiceComposeSession::Phase::Idle && !services.isRecorderBusy(); }, 60s);
}

} // namespace

int main(int argc, char **argv) {
    test::ScreenshotProgram program(argc, argv);
    const QString &out = program.out;
    program.placeStandInModels();
    const bool cut = argc > 2 && QByteArray(argv[2]) == "cut";
    const QString model = program.scratch.path() + QStringLiteral("/model.gguf");
    test::writeFile(model, cut ? R"({"tokens":["word "],"endlessPieces":true})" : R"({"contextTokens":1000})");

    QTemporaryDir library;
    Defaults defaults{QString()};
    defaults.setArguments({"velmora", "-modelManifests", QLatin1String(StandIns::kModelSet), "-textModelFile", model});
    AppServices::Options options = test::standInOptions(library.path());
    AppPlatform platform = fakeAppPlatform();
    auto &source = static_cast<FakeCaptureSource &>(*platform.captureSource);
    test::speakInBursts(source);
    test::ScreenshotWindow shots(defaults, options, std::move(platform));
    AppServices &services = shots.services;
    test::run(services.libraryHandedOff());
    if (!test::waitUntil([&] { return services.models().speech().state().kind == ModelStore::State::Kind::Ready; },
                         60s)) {
        std::fprintf(stderr, "the speech model did not become ready\n");
        return 1;
    }

    const auto shoot = [&](WorkspaceTool tool, const QString &name) {
        services.navigation().open(WorkspacePage::tool(tool), true);
        shots.eachLanguageAndSize([&](const QString &at, TextSize) {
            test::settleFor(500);
            test::saveShot(shots.window.grab(),
                           out + (cut ? QStringLiteral("/toolcut-") : QStringLiteral("/toolfailure-")) + name +
                               QLatin1Char('-') + at + QStringLiteral(".png"));
        });
    };
    const QString emoji = cut ? QStringLiteral("The plan is simple and clear, and it is written down. ").repeated(4)
                              : QString::fromUtf8("\U0001F600").repeated(5000);
    for (const auto &[tool, name, session] : {
             std::tuple<WorkspaceTool, QString, TextToolSession *>{WorkspaceTool::Translate,
                                                                   QStringLiteral("translate"),
                                                                   &services.feature<TranslateFeature>()->session()},
             std::tuple<WorkspaceTool, QString, TextToolSession *>{WorkspaceTool::Summarize,
                                                                   QStringLiteral("summarize"),
                                                                   &services.feature<SummarizeFeature>()->session()},
         }) {
        services.navigation().open(WorkspacePage::tool(tool), true);
        session->setText(emoji);
        session->start();
        test::waitUntil([&] { return !session->isRunning(); }, 120s);
        shoot(tool, name);
    }
    ProofreadSession &proofread = services.feature<ProofreadFeature>()->session();
    services.navigation().open(WorkspacePage::tool(WorkspaceTool::Proofread), true);
    test::run(proofread.receive(QStringLiteral("This sentence has a a mistake."), true));
    test::waitUntil([&] { return proofread.phase() == ProofreadSession::Phase::Done; }, 60s);
    shoot(WorkspaceTool::Proofread, QStringLiteral("proofread"));
    services.navigation().open(WorkspacePage::tool(WorkspaceTool::VoiceCompose), true);
    if (!composeOnce(services, source))
        std::fprintf(stderr, "the Voice Compose run did not end\n");
    shoot(WorkspaceTool::VoiceCompose, QStringLiteral("voicecompose"));
    test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services.lifetime()), 10s));
    return 0;
}
