// The time from Stop to the first composed text drawn in the result view, with the stand-in
// speech helper and the stand-in writing model answering at once, and a real Library. Beside each
// run, in the same process, the reference: the same transcription asked of the helper directly,
// the same clean-up request asked of the model directly and the same email request streamed from
// it directly up to its first piece. What Velmora adds is the run's time minus its reference.
//
//   bench_voicecompose_run [runs]     (default 50)

#include "tools/voicecompose/voicecomposesession.h"

#include "core/defaults.h"
#include "library/library.h"
#include "llm/llmeventstream.h"
#include "llm/llmruntime.h"
#include "llm/llmserver.h"
#include "llm/standinserver.h"
#include "models/modelmanifest.h"
#include "platform/audiooutputcontrol.h"
#include "platform/soundplayer.h"
#include "recording/dictationsounds.h"
#include "recording/systemaudiomute.h"
#include "recording/transcriptcleanup.h"
#include "speech/fakecapturesource.h"
#include "speech/recordersetup.h"
#include "speech/recordingaudioarchive.h"
#include "speech/recordinghistory.h"
#include "speech/speechcapture.h"
#include "speech/speechhelperclient.h"
#include "speech/speechrecorder.h"
#include "tools/voicecompose/composeformat.h"
#include "ui/resulttextview.h"

#include "../support/eventwait.h"
#include "../support/openlibrary.h"
#include "../support/summaryrow.h"
#include "platform/fakeaudiooutputcontrol.h"
#include "platform/fakesoundplayer.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

using namespace velmora;
using namespace velmora::bench;
using Clock = std::chrono::steady_clock;
using Phase = VoiceComposeSession::Phase;

namespace {

// Converts to a floating-point count, so fractions survive: 1,250,000 ns becomes 1.25, where a
// whole-millisecond cast would give 1.
double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The model's own time to the first piece of a streamed reply.
QCoro::Task<> firstPiece(TextGenerator &llm, LLMChatRequest request) {
    // The stream is local, so it is dropped as soon as the loop ends and the rest of the reply is
    // not read. Events of other kinds are passed over, and a stream that ends without any text
    // ends the loop too.
    LLMEventStream stream = llm.stream(std::move(request));
    co_await stream.whenReady();
    while (std::optional<LLMStreamEvent> event = co_await stream.next())
        if (event->kind == LLMStreamEvent::Kind::Text)
            break;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.notice=false"));
    // At least one run is measured: "0", a negative number or a word that atoi reads as 0 all give
    // 1.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    // The environment variable wins over the path compiled in.
    QString helpers = qEnvironmentVariable("VELMORA_HELPERS_DIR");
    if (helpers.isEmpty())
        helpers = QStringLiteral(VELMORA_HELPERS_DIR);

    // Declared before the library, the capture and the servers that work inside it, so it is
    // destroyed after them.
    QTemporaryDir home;
    removeOnFailure(home.path().toStdString());
    const QString speechModel = home.filePath(QStringLiteral("speech.model"));
    // These words come back in the clean-up request built for the reference further down. Change
    // both together, or the two sides no longer ask for the same work.
    writeFile(speechModel, QJsonDocument(QJsonObject{{"text", "hello there"}}).toJson());
    // Answers the clean-up and the email as a writing model would.
    const test::StandIn writer(QJsonObject{}, test::StandIn::Recording::Off);

    auto library = openLibrary(home.filePath(QStringLiteral("Library")));
    auto history = std::make_shared<RecordingHistory<VoiceComposeMeasurements>>(QStringLiteral("voiceCompose"), library,
                                                                                &RecordingAudioArchive::convert);
    FakeCaptureSource source;
    // The returned bytes are kept because the reference's sample file is built from them as well.
    const QByteArray signal = test::speakInBursts(source);
    SpeechCapture capture(home.filePath(QStringLiteral("capture")), QString(), source);
    SpeechHelperClient helper(helpers + QLatin1Char('/') + QLatin1String(SpeechHelperClient::kStandInExecutableName));
    FakeSoundPlayer player;
    player.duration = 0;
    DictationSounds sounds(player);
    FakeAudioOutputControl output;
    Defaults defaults{QString()};
    SystemAudioMute muter(output, defaults);
    SpeechRecorder recorder(test::recorderDependencies(capture, helper, sounds, muter,
                                                       [&](bool) { return std::optional<QString>(speechModel); }));

    LLMServerTimings serverTimings;
    serverTimings.loadTimeout = std::chrono::seconds(30);
    LLMServer server(helpers + QLatin1Char('/') + QLatin1String(LLMServer::kExecutableName), serverTimings);
    const std::unique_ptr<LLMRuntime> owned = test::standInRuntime(server, writer, [] { return true; });
    LLMRuntime &runtime = *owned;

    // The session gets plain pointers to the recorder, the runtime and the defaults. All three are
    // declared above it and so outlive it; keep that order.
    VoiceComposeSession::Dependencies deps;
    deps.recorder = &recorder;
    deps.llm = &runtime;
    deps.composeReady = [] { return true; };
    deps.cleanupContext = [] { return CleanupContext{}; };
    deps.defaults = &defaults;
    deps.speechLanguage = QStringLiteral("en");
    deps.speechModel = ModelManifest::speech().filename;
    deps.textModel = ModelManifest::writing().filename;
    VoiceComposeSession session(std::move(deps));
    session.attach(history, library->status(), std::chrono::seconds(1));

    // The result view as the page has it, drawn at once when the first text comes.
    ResultTextView view;
    view.resize(900, 500);
    view.show();
    // Both a time and a flag: empty means that the current run has not drawn any text yet.
    std::optional<Clock::time_point> shownAt;
    // Later changes of the same run return at once, so the time stays that of the first text. Text
    // that the session holds outside the streaming phase does not count.
    QObject::connect(&session, &VoiceComposeSession::changed, &view, [&] {
        if (shownAt || session.phase() != Phase::Streaming || session.result().isEmpty())
            return;
        view.setResult(session.result(), true);
        // repaint() draws before it returns. With update() the drawing would wait for the event
        // loop, and the time taken next would leave it out.
        view.repaint();
        shownAt = Clock::now();
    });

    // The reference's sample file: the same signal the capture records.
    const QString samples = home.filePath(QStringLiteral("reference.f32"));
    {
        // Repeats the signal until there is enough, then cuts it to 16000 samples of 4 bytes,
        // 64000 bytes. A signal of 30000 bytes would be added three times and 90000 cut to 64000.
        // The sample count has to match the one delivered to the microphone and the one passed to
        // transcribe().
        QByteArray bytes;
        while (bytes.size() < 16000 * 4)
            bytes += signal;
        writeFile(samples, bytes.left(16000 * 4));
    }
    const LLMChatRequest cleanup = TranscriptCleanup::request(QStringLiteral("hello there"), {});

    std::vector<double> totals, references, added;
    // Goes up to and including runs, since pass 0 is a warm-up: 50 runs make 51 passes.
    for (int i = 0; i <= runs; ++i) {
        session.record();
        waitFor("run " + std::to_string(i) + " to listen", [&] { return session.phase() == Phase::Listening; });
        if (!source.deliver(16000)) {
            failedRow("the microphone of run " + std::to_string(i) + " was not recording");
            return 1;
        }
        // Waited for before the clock starts, so that loading the speech model is not counted as
        // time after Stop.
        waitFor("the speech model of run " + std::to_string(i) + " loaded", [&] { return !recorder.isModelLoading(); });
        // Must come before stop(): a time left from the previous run would end the wait below at
        // once and give a negative total.
        shownAt.reset();
        view.setResult(QString(), false);
        const auto stopped = Clock::now();
        recorder.stop();
        waitFor("run " + std::to_string(i) + " to show its text", [&] { return shownAt.has_value(); });
        // The text shows while the reply is still streaming. The reference starts only after the
        // session is idle and the clean-up is over, so the two don't compete for the helper and
        // the model.
        waitFor("run " + std::to_string(i) + " to end",
                [&] { return session.phase() == Phase::Idle && !recorder.isCleaningUp(); });
        const double total = ms(*shownAt - stopped);
        // Checked here because the reference's email request dereferences it.
        if (!session.cleanedText()) {
            failedRow("run " + std::to_string(i) + " kept no transcript");
            return 1;
        }

        // The three requests run strictly one after another, so the reference is the sum of their
        // times.
        const auto referenceStart = Clock::now();
        run(helper.transcribe(samples, 0, 16000, QStringLiteral("en"), QUuid::createUuid()));
        run(runtime.complete(cleanup));
        run(firstPiece(runtime, ComposePrompt::request(ComposeFormat::Email, *session.cleanedText(), "en")));
        const double reference = ms(Clock::now() - referenceStart);
        // Skipped only after its reference has run, so both sides are warm from pass 1 on.
        if (i == 0)
            continue; // the first run loads both models
        totals.push_back(total);
        references.push_back(reference);
        // Subtracted run by run, each total with the reference taken right after it.
        added.push_back(total - reference);
    }

    const auto worst = [](const std::vector<double> &v) { return percentile(v, 1.0); };
    std::printf("voice compose, Stop to the first email text drawn, %d runs (first run with model loads left out)\n",
                runs);
    std::printf("  run:        median %7.2f ms   worst %7.2f ms\n", median(totals), worst(totals));
    std::printf("  reference:  median %7.2f ms   worst %7.2f ms   (helper transcription + clean-up completion + "
                "email stream to its first piece, direct)\n",
                median(references), worst(references));
    // The median of the differences, not the difference of the medians. Totals of 10, 20 and 30
    // with references of 9, 5 and 28 add 1, 15 and 2: the median here is 2, while the medians
    // above differ by 20 - 9 = 11.
    std::printf("  added:      median %7.2f ms   worst %7.2f ms   (run minus its reference; aim < 50 ms)\n",
                median(added), worst(added));
    // Gets the two medians rather than the per-run differences, so its gap can differ from the
    // line printed above.
    row("Voice Compose stop to first text vs direct requests", median(totals), median(references), "ms",
        Aim::addedUnder(50));

    // Both are waited for while the session, the runtime and the library still exist; the
    // destructors run only after the return.
    run(session.flush());
    run(runtime.prepareToQuit());
    return 0;
}
