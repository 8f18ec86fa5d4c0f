// The time a dictation takes from the second key press (stop) to the paste chord, with the
// stand-in speech helper and the stand-in writing model answering at once, the delivery on fake
// platform layers (the focused program reads the paste at once) and a real Library. Beside each
// run, in the same process, the reference: the same transcription asked of the helper directly
// plus the same cleanup request asked of the model directly. What Velmora adds is the run's time
// minus its reference; the delivery has no fixed wait before the chord when no modifier is held.
//
//   bench_dictation_run [runs]     (default 50)

#include "dictation/dictationcoordinator.h"
#include "dictation/dictationdelivery.h"
#include "recording/dictationsounds.h"
#include "recording/systemaudiomute.h"
#include "recording/transcriptcleanup.h"

#include "core/defaults.h"
#include "library/library.h"
#include "llm/llmruntime.h"
#include "llm/llmserver.h"
#include "llm/standinserver.h"
#include "platform/accessibilitytrust.h"
#include "platform/audiooutputcontrol.h"
#include "platform/clipboard.h"
#include "platform/keyboardstate.h"
#include "platform/keysender.h"
#include "platform/secureinput.h"
#include "platform/soundplayer.h"
#include "speech/fakecapturesource.h"
#include "speech/recordersetup.h"
#include "speech/recordingaudioarchive.h"
#include "speech/recordinghistory.h"
#include "speech/speechcapture.h"
#include "speech/speechhelperclient.h"
#include "speech/speechrecorder.h"

#include "../support/eventwait.h"
#include "../support/openlibrary.h"
#include "../support/summaryrow.h"
#include "platform/fakeaccessibilitytrust.h"
#include "platform/fakeaudiooutputcontrol.h"
#include "platform/fakeclipboard.h"
#include "platform/fakekeyboardstate.h"
#include "platform/fakekeysender.h"
#include "platform/fakesecureinput.h"
#include "platform/fakesoundplayer.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace velmora;
using namespace velmora::bench;
using Clock = std::chrono::steady_clock;

namespace {

// Goes through a floating-point duration, so fractions of a millisecond are kept: 1,250 µs gives
// 1.25.
double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Both figures are in milliseconds here, and both stay 0 for an empty series.
struct Summary {
    double median = 0, worst = 0;
};
// Takes its own copy to sort, so the caller's series keeps its run order. With an even count the
// median is the upper of the two middle values, not their mean: 50 values give index 25, the 26th
// smallest.
Summary summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    if (values.empty())
        return {};
    return {values[values.size() / 2], values.back()};
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Turns off info messages in every logging category; warnings still reach the output.
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false"));
    // Text that is not a number reads as 0 and is raised to 1, so at least one measured run
    // remains after the warm-up round.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    QString helpers = qEnvironmentVariable("VELMORA_HELPERS_DIR");
    if (helpers.isEmpty())
        helpers = QStringLiteral(VELMORA_HELPERS_DIR);

    QTemporaryDir home;
    removeOnFailure(home.path().toStdString());
    const QString speechModel = home.filePath(QStringLiteral("speech.model"));
    // The transcript text here and the text of the reference's cleanup request below are the same
    // words. Change them together, or the run and its reference would ask the writing model for
    // different work.
    writeFile(speechModel, QJsonDocument(QJsonObject{{"text", "hello there"}}).toJson());
    const test::StandIn writer(QJsonObject{{"reply", "Hello there."}}, test::StandIn::Recording::Off);

    auto library = openLibrary(home.filePath(QStringLiteral("Library")));
    auto history = std::make_shared<RecordingHistory<DictationMeasurements>>(QStringLiteral("dictation"), library,
                                                                             &RecordingAudioArchive::convert);
    FakeCaptureSource source;
    const QByteArray signal = test::speakInBursts(source);
    SpeechCapture capture(home.filePath(QStringLiteral("capture")), QString(), source);
    SpeechHelperClient helper(helpers + QLatin1Char('/') + QLatin1String(SpeechHelperClient::kStandInExecutableName));
    // Cues of no length and an output without a sound server: the run's own time only.
    FakeSoundPlayer player;
    player.duration = 0;
    DictationSounds sounds(player);
    FakeAudioOutputControl output;
    Defaults defaults{QString()};
    SystemAudioMute muter(output, defaults);
    // The same model path is given whichever value the callback is passed.
    SpeechRecorder recorder(test::recorderDependencies(capture, helper, sounds, muter,
                                                       [&](bool) { return std::optional<QString>(speechModel); }));

    LLMServerTimings serverTimings;
    serverTimings.loadTimeout = std::chrono::seconds(30);
    LLMServer server(helpers + QLatin1Char('/') + QLatin1String(LLMServer::kExecutableName), serverTimings);
    const std::unique_ptr<LLMRuntime> owned = test::standInRuntime(server, writer, [] { return true; });
    LLMRuntime &runtime = *owned;

    FakeClipboard board;
    // The clipboard starts out holding text that the delivery did not put there, rather than
    // empty.
    board.setForeign({{QStringLiteral("text/plain"), "earlier"}});
    FakeKeyboardState keyboard;
    FakeAccessibilityTrust trust;
    trust.trusted = true;
    FakeKeySender keys;
    FakeSecureInput secure;
    std::optional<Clock::time_point> chordAt;
    // The time is taken before the paste is read, so the focused program's reading is not counted
    // in the run.
    keys.onPress = [&] {
        chordAt = Clock::now();
        board.paste();
    };
    DictationDelivery::Dependencies deliveryDeps;
    deliveryDeps.board = &board;
    deliveryDeps.keyboard = &keyboard;
    deliveryDeps.trust = &trust;
    deliveryDeps.secureInput = &secure;
    deliveryDeps.keys = &keys;
    DictationDelivery delivery(deliveryDeps);

    // The coordinator gets plain pointers to the recorder, delivery and runtime. They are declared
    // before it, so it is destroyed first and they outlive it.
    DictationCoordinator::Dependencies deps;
    deps.recorder = &recorder;
    deps.delivery = &delivery;
    deps.llm = &runtime;
    deps.cleanupReady = [] { return true; };
    deps.cleanupContext = [] { return CleanupContext{}; };
    DictationCoordinator dictation(std::move(deps));
    dictation.attach(history, library->status());
    // Follows the coordinator's signal, so that the loop below can tell when a dictation has
    // ended.
    bool active = false;
    QObject::connect(&dictation, &DictationCoordinator::activeChanged, [&](bool value) { active = value; });

    // The reference's sample file: the same signal the capture records.
    const QString samples = home.filePath(QStringLiteral("reference.f32"));
    {
        // 16,000 samples of four bytes make 64,000 bytes. The signal is repeated whole until it
        // reaches that and then cut: one of 24,000 bytes would be added three times, to 72,000. It
        // must not be empty, or the loop would never end.
        QByteArray bytes;
        while (bytes.size() < 16000 * 4)
            bytes += signal;
        writeFile(samples, bytes.left(16000 * 4));
    }
    // Built once before the loop, so making the request is not part of the reference's time.
    const LLMChatRequest request = TranscriptCleanup::request(QStringLiteral("hello there"), {});

    std::vector<double> totals, references, added;
    // Goes round once more than asked, as round 0 is not counted: 50 runs make 51 dictations.
    for (int i = 0; i <= runs; ++i) {
        dictation.toggle();
        waitFor("run " + std::to_string(i) + " to record",
                [&] { return dictation.state() == DictationCoordinator::State::Recording; });
        // As many samples as the reference transcribes, so both sides handle the same length of
        // audio.
        if (!source.deliver(16000)) {
            failedRow("the microphone of run " + std::to_string(i) + " was not recording");
            return 1;
        }
        // The model must be loaded before the stop is timed, or the rest of the load would count
        // as dictation time.
        waitFor("the speech model of run " + std::to_string(i) + " loaded", [&] { return !recorder.isModelLoading(); });
        // Without this the previous round's time would satisfy the wait below at once, and the
        // total would come out negative.
        chordAt.reset();
        // Read before the toggle, so whatever the stop does inside that call is counted too.
        const auto pressed = Clock::now();
        dictation.toggle();
        waitFor("run " + std::to_string(i) + " to send its paste chord", [&] { return chordAt.has_value(); });
        // The chord can come before the run has ended. Waiting here keeps leftover work out of the
        // reference and lets the next toggle start a new dictation; the total is unaffected, since
        // it ends at the chord.
        waitFor("run " + std::to_string(i) + " to end", [&] { return !active && !recorder.isCleaningUp(); });
        const double total = ms(*chordAt - pressed);

        // The two requests go one after the other, through the same helper and runtime that the
        // dictation has just used.
        const auto referenceStart = Clock::now();
        run(helper.transcribe(samples, 0, 16000, QStringLiteral("en"), QUuid::createUuid()));
        run(runtime.complete(request));
        const double reference = ms(Clock::now() - referenceStart);
        // Skipped only after the reference has run too, so both paths have been through once
        // before anything is counted.
        if (i == 0)
            continue; // the first run loads both models
        totals.push_back(total);
        references.push_back(reference);
        // Subtracted round by round, so its median can differ from the difference of the medians.
        // Totals 10, 20, 30 with references 9, 12, 28 add 1, 8, 2: the median added is 2, while
        // the medians differ by 8.
        added.push_back(total - reference);
    }

    const Summary t = summarise(totals), r = summarise(references), a = summarise(added);
    std::printf("dictation run, second key press to paste chord, %d runs (first run with model loads left out)\n",
                runs);
    std::printf("  run:        median %7.2f ms   worst %7.2f ms\n", t.median, t.worst);
    std::printf("  reference:  median %7.2f ms   worst %7.2f ms   (helper transcription + model completion, direct)\n",
                r.median, r.worst);
    std::printf("  added:      median %7.2f ms   worst %7.2f ms   (run minus its reference; aim < 30 ms)\n", a.median,
                a.worst);
    // Gets the medians of the runs and of the references, not the median of the added times
    // printed above.
    row("Dictation stop to paste vs direct requests", t.median, r.median, "ms", Aim::addedUnder(30));

    // The recorder is wound down before the runtime, while the coordinator passed to it still
    // exists.
    run(recorder.prepareToQuit(&dictation));
    run(runtime.prepareToQuit());
    return 0;
}
