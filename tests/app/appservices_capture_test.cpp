#include "app/applifetime.h"
#include "app/appservices.h"
#include "app/fakeappplatform.h"
#include "app/standinmodels.h"
#include "app/standinoptions.h"
#include "core/defaults.h"
#include "core/log.h"
#include "dictation/dictationcoordinator.h"
#include "dictation/dictationfeature.h"
#include "dictation/dictationmeasurements.h"
#include "library/storedruns.h"
#include "platform/audiobackendloader.h"
#include "platform/fakeaudiobackend.h"
#include "speech/fakecapturesource.h"
#include "speech/speechcapturesource.h"
#include "speech/speechrecorder.h"
#include "support/testsupport.h"
#include "tools/voicecompose/voicecomposefeature.h"
#include "tools/voicecompose/voicecomposemeasurements.h"
#include "tools/voicecompose/voicecomposesession.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// The microphone a dictation records from on a machine so busy that the thread taking its
// samples is held: the sound file played in its place, or a microphone through the sound
// server, which keeps a recording nobody reads only as long as its buffer lasts.
enum class Microphone { SoundFile, SoundServer };

struct HeldCapture {
    const char *name;
    const char *tool;
    Microphone microphone;
    // How long the sound server keeps what nobody reads.
    std::chrono::milliseconds buffer;
    // The user stops while the thread is still held.
    bool throughTheStop;
    ActivityEvent::Outcome outcome;
};

void PrintTo(const HeldCapture &c, std::ostream *os) {
    *os << c.name;
}

constexpr auto kHold = 1500ms;

class AppServicesCaptureTest : public ::testing::TestWithParam<HeldCapture> {
protected:
    test::TempHome home;
    Defaults defaults{QString()};
    QString root = home.dataHome() + QStringLiteral("/com.velmora.app");
};

} // namespace

// A recording whose samples wait while the thread that takes them is held keeps all that was
// said from its start to its stop and is completed; one whose sound server overwrote part of
// what it had kept for that thread says so: its History run is partial, never completed, and a
// dictation's finish line says "partial". For both recording tools, whether the user stops
// while the thread is held or after it has caught up.
TEST_P(AppServicesCaptureTest, AHeldCaptureKeepsAllThatWasSaidOrSaysItIsPartial) {
    const HeldCapture c = GetParam();
    const bool dictating = QLatin1String(c.tool) == QLatin1String("dictation");
    test::placeStandInModels();
    defaults.setArguments(
        QStringList{QStringLiteral("velmora"), QStringLiteral("-modelManifests"), QLatin1String(StandIns::kModelSet)});
    AppPlatform platform = fakeAppPlatform();
    FakeCaptureSource *file = nullptr;
    FakeAudioBackend *server = nullptr;
    qint64 rate = 0;
    if (c.microphone == Microphone::SoundFile) {
        // As the program plays a sound file: 16 kHz mono handed over every 20 ms. A word in every
        // second, which the stand-in speech helper hears as "w300".
        file = static_cast<FakeCaptureSource *>(platform.captureSource.get());
        const SpeechDevice device{QStringLiteral("soundFile"), QStringLiteral("voice.wav")};
        file->setDevices({device}, device.id);
        const SpeechAudioFormat mono16k{16000, 1, SpeechSampleFormat::Float32, true};
        file->setSignal(mono16k, FakeCaptureSource::constant(mono16k, 0.3, 8000) +
                                     FakeCaptureSource::constant(mono16k, 0.0, 8000));
        file->setLiveInterval(20ms);
        rate = mono16k.sampleRate;
    } else {
        FakeAudioBackend::Microphone microphone;
        microphone.format = {48000, 2, AudioStreamFormat::Sample::Float};
        microphone.buffer = c.buffer;
        auto backend = std::make_unique<FakeAudioBackend>(microphone);
        server = backend.get();
        platform.captureSource =
            std::make_unique<QtSpeechCaptureSource>(std::make_shared<AudioBackendLoader>(std::move(backend)));
        rate = microphone.format.sampleRate;
    }
    const auto delivered = [&] { return file ? file->deliveredFrames() : server->readFrames(); };
    const auto hold = [&] { return file ? file->holdDelivery() : server->holdReader(); };
    const auto release = [&] {
        if (file)
            file->releaseDelivery();
        else
            server->releaseReader();
    };

    auto services = std::make_unique<AppServices>(defaults, std::move(platform), test::standInOptions(root));
    test::run(services->libraryHandedOff());
    const auto ready = [](ModelStore &store) { return store.state().kind == ModelStore::State::Kind::Ready; };
    ASSERT_TRUE(
        test::waitUntil([&] { return ready(services->models().speech()) && ready(services->models().text()); }));
    services->speechPreferences().setCleanupEnabled(false);
    DictationCoordinator &dictation = services->feature<DictationFeature>()->coordinator();
    VoiceComposeSession &session = services->feature<VoiceComposeFeature>()->session();
    SpeechRecorder &recorder = services->recorder();
    LogCapture logs;

    if (dictating) {
        dictation.toggle();
        ASSERT_TRUE(test::waitUntil([&] { return dictation.state() == DictationCoordinator::State::Recording; }))
            << dictation.failureText().value_or(QString()).toStdString();
    } else {
        session.setSpokenLanguage(QStringLiteral("en"));
        session.select(ComposeFormat::CleanText);
        session.record();
        ASSERT_TRUE(test::waitUntil([&] { return session.phase() == VoiceComposeSession::Phase::Listening; }));
    }
    const auto stop = [&] {
        if (dictating)
            dictation.toggle();
        else
            recorder.stop();
    };
    ASSERT_TRUE(test::waitUntil([&] { return !recorder.isModelLoading(); }));
    const qint64 beforeHold = delivered();
    ASSERT_TRUE(test::waitUntil([&] { return delivered() > beforeHold + rate / 2; }));

    ASSERT_TRUE(hold());
    QElapsedTimer held;
    held.start();
    if (c.throughTheStop) {
        ASSERT_TRUE(test::waitUntil([&] { return held.elapsed() >= kHold.count() / 2; }));
        stop();
        ASSERT_TRUE(test::waitUntil([&] { return held.elapsed() >= kHold.count(); }));
        release();
    } else {
        ASSERT_TRUE(test::waitUntil([&] { return held.elapsed() >= kHold.count(); }));
        release();
        const qint64 atRelease = delivered();
        ASSERT_TRUE(test::waitUntil([&] { return delivered() > atRelease + rate / 2; }));
        stop();
    }
    ASSERT_TRUE(test::waitUntil([&] { return !services->isRecorderBusy() && recorder.owner() == nullptr; }, 60s));

    const test::StoredRun run = test::onlyStoredRun(*services->library(), QLatin1String(c.tool));
    EXPECT_EQ(run.outcome(), c.outcome) << logs.messages(QStringLiteral("speech")).join('\n').toStdString();
    const std::optional<double> kept =
        dictating ? run.measurements<DictationMeasurements>().value_or(DictationMeasurements()).audioSeconds
                  : run.measurements<VoiceComposeMeasurements>().value_or(VoiceComposeMeasurements()).audioSeconds;
    ASSERT_TRUE(kept);
    // From the start to the stop, by the recorder's own clock.
    const double recorded = recorder.recordedSeconds();
    if (c.outcome == ActivityEvent::Outcome::Completed) {
        EXPECT_GE(*kept, recorded - 0.25) << "kept " << *kept << " s of " << recorded << " s recorded";
    } else {
        // The server overwrote what it had kept past its buffer while the thread was held.
        EXPECT_GE(server->overwrittenFrames(), rate * (kHold - c.buffer).count() / 1000);
    }
    if (dictating) {
        const QString finish = QStringLiteral("Dictation finished: ") + (c.outcome == ActivityEvent::Outcome::Completed
                                                                             ? QStringLiteral("complete, ")
                                                                             : QStringLiteral("partial, "));
        const QStringList lines = logs.messages(QStringLiteral("dictation"));
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
            return line.startsWith(finish);
        })) << lines.join('\n').toStdString();
    }
    EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services->lifetime()), 30s)).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Holds, AppServicesCaptureTest,
    ::testing::Values(HeldCapture{"DictationSoundFile", "dictation", Microphone::SoundFile, 0ms, false,
                                  ActivityEvent::Outcome::Completed},
                      HeldCapture{"DictationSoundFileThroughTheStop", "dictation", Microphone::SoundFile, 0ms, true,
                                  ActivityEvent::Outcome::Completed},
                      HeldCapture{"DictationWithinTheServersBuffer", "dictation", Microphone::SoundServer, 4000ms,
                                  false, ActivityEvent::Outcome::Completed},
                      HeldCapture{"DictationWithinTheServersBufferThroughTheStop", "dictation", Microphone::SoundServer,
                                  4000ms, true, ActivityEvent::Outcome::Completed},
                      HeldCapture{"DictationPastTheServersBuffer", "dictation", Microphone::SoundServer, 300ms, false,
                                  ActivityEvent::Outcome::Partial},
                      HeldCapture{"DictationPastTheServersBufferThroughTheStop", "dictation", Microphone::SoundServer,
                                  300ms, true, ActivityEvent::Outcome::Partial},
                      HeldCapture{"VoiceComposeSoundFileThroughTheStop", "voiceCompose", Microphone::SoundFile, 0ms,
                                  true, ActivityEvent::Outcome::Completed},
                      HeldCapture{"VoiceComposeWithinTheServersBufferThroughTheStop", "voiceCompose",
                                  Microphone::SoundServer, 4000ms, true, ActivityEvent::Outcome::Completed},
                      HeldCapture{"VoiceComposePastTheServersBuffer", "voiceCompose", Microphone::SoundServer, 300ms,
                                  false, ActivityEvent::Outcome::Partial}),
    [](const ::testing::TestParamInfo<HeldCapture> &info) { return info.param.name; });
