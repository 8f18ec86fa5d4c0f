// Not a test: renders the Voice Compose page in each of its sample states (the stored
// "voiceComposePreviewState"), and after a run whose Library disk filled up before it began (a
// real run: needs root to mount the small disk), at the standard and the largest text size, in
// English and Japanese, as PNG files for a person to look at.
//   voicecompose_screenshots OUTPUT_FOLDER   (run under Xvfb with QT_QPA_PLATFORM=xcb, or offscreen)

#include "app/screenshotwindow.h"
#include "app/standinoptions.h"
#include "models/modelstore.h"
#include "speech/fakecapturesource.h"
#include "speech/recordersetup.h"
#include "speech/speechpreferences.h"
#include "tools/voicecompose/voicecomposefeature.h"
#include "tools/voicecompose/voicecomposesession.h"
#include "workspace/appnavigation.h"

#include "support/smallfilesystem.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

using namespace velmora;

namespace {

// A dictated run on a Library whose disk is full, the capture folder on the same disk.
void shootFullDisk(const QString &out) {
    QTemporaryDir home;
    const QString disk = home.path() + QStringLiteral("/disk");
    test::SmallFileSystem small(disk, 8 * 1024 * 1024);
    if (!small.mounted()) {
        std::fprintf(stderr, "no small disk: %s\n", qPrintable(small.error()));
        return;
    }
    QDir().mkpath(disk + QStringLiteral("/tmp"));
    qputenv("TMPDIR", QFile::encodeName(disk + QStringLiteral("/tmp")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path() + QStringLiteral("/runtime")));
    Defaults defaults{QString()};
    defaults.setArguments({"velmora", "-modelManifests", QLatin1String(StandIns::kModelSet)});
    AppServices::Options options = test::standInOptions(disk + QStringLiteral("/com.velmora.app"));
    test::ScreenshotWindow shots(defaults, options);
    AppServices &services = shots.services;
    const auto ready = [](ModelStore &store) { return store.state().kind == ModelStore::State::Kind::Ready; };
    test::waitUntil([&] {
        return services.isLibraryHandedOff() && ready(services.models().speech()) && ready(services.models().text());
    });
    services.speechPreferences().setCleanupEnabled(false);
    auto &source = static_cast<FakeCaptureSource &>(*services.platform().captureSource);
    test::speakInBursts(source);
    // A word in every second, so the result is a short line.
    const SpeechAudioFormat mono16k{16000, 1, SpeechSampleFormat::Float32, true};
    source.setSignal(mono16k,
                     FakeCaptureSource::constant(mono16k, 0.3, 8000) + FakeCaptureSource::constant(mono16k, 0.0, 8000));
    VoiceComposeSession &session = services.feature<VoiceComposeFeature>()->session();
    session.setSpokenLanguage(QStringLiteral("en"));
    session.select(ComposeFormat::CleanText);
    services.navigation().open(WorkspacePage::tool(WorkspaceTool::VoiceCompose), true);
    if (small.fill() <= 0) {
        std::fprintf(stderr, "the small disk can't be filled\n");
        return;
    }
    session.record();
    test::waitUntil([&] { return session.phase() == VoiceComposeSession::Phase::Listening; });
    source.deliver(48000);
    test::waitUntil([&] { return !services.recorder().isModelLoading(); });
    services.recorder().stop();
    test::waitUntil([&] { return !services.isRecorderBusy() && services.recorder().owner() == nullptr; },
                    std::chrono::seconds(60));
    shots.eachLanguageAndSize([&](const QString &at, TextSize) {
        test::settleFor(500);
        test::saveShot(shots.window.grab(),
                       out + QStringLiteral("/voicecompose-full-disk-") + at + QStringLiteral(".png"));
    });
    services.navigation().open(WorkspacePage::home(), true);
}

} // namespace

int main(int argc, char **argv) {
    test::ScreenshotProgram program(argc, argv);
    const QString &out = program.out;
    // Only the "missing" state shows a setup banner.
    program.placeStandInModels();
    const QStringList states = {"empty",     "missing", "listening", "transcribing", "cleaning",
                                "streaming", "done",    "edited",    "failed",       "busy"};
    for (const QString &state : states) {
        QTemporaryDir library;
        Defaults defaults{QString()};
        defaults.setArguments(
            {"velmora", "-voiceComposePreviewState", state, "-modelManifests", QLatin1String(StandIns::kModelSet)});
        AppServices::Options options = test::standInOptions(library.path());
        test::ScreenshotWindow shots(defaults, options);
        shots.services.navigation().open(WorkspacePage::tool(WorkspaceTool::VoiceCompose), true);
        shots.eachLanguageAndSize([&](const QString &at, TextSize) {
            test::settleFor(500);
            test::saveShot(shots.window.grab(), out + QStringLiteral("/voicecompose-") + state + QLatin1Char('-') + at +
                                                    QStringLiteral(".png"));
        });
    }
    shootFullDisk(out);
    return 0;
}
