#pragma once

// A whole run of the shared recorder without hardware or models: the fake capture source, the
// stand-in speech helper, the stand-in writing model (its requests recorded), cues and mute over
// the platform's fakes, and a real Library in the test's temporary home with the tool's
// recording History. Dictation's and Voice Compose's run tests build their owner over it.

#include "core/defaults.h"
#include "core/log.h"
#include "library/library.h"
#include "library/storedruns.h"
#include "llm/llmruntime.h"
#include "llm/llmserver.h"
#include "llm/standinserver.h"
#include "platform/audiooutputcontrol.h"
#include "platform/fakeaudiooutputcontrol.h"
#include "platform/fakesoundplayer.h"
#include "platform/soundplayer.h"
#include "recording/dictationsounds.h"
#include "recording/systemaudiomute.h"
#include "speech/fakecapturesource.h"
#include "speech/recordersetup.h"
#include "speech/recordingaudioarchive.h"
#include "speech/recordinghistory.h"
#include "speech/speechcapture.h"
#include "speech/speechhelperclient.h"
#include "speech/speechrecorder.h"
#include "support/testsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace velmora::test {

template <typename Measurements>
class RecorderRunTest : public ::testing::Test {
protected:
    // tool: the History tool and log category of the owner under test.
    explicit RecorderRunTest(QString tool) : m_tool(std::move(tool)) {}

    void SetUp() override {
        library = Library::open(Library::defaultRoot());
        history = std::make_shared<RecordingHistory<Measurements>>(m_tool, library, &RecordingAudioArchive::convert);
        speakInBursts(source);
        capture = std::make_unique<SpeechCapture>(SpeechCapture::defaultDirectory(), QString(), source);
        helper = std::make_unique<SpeechHelperClient>(helperProgram);
        // Cues that take no time, so runs keep their pace; the cue tests wait for real ones.
        player.duration = 0;
        output.devices[QStringLiteral("speakers")] = {};
        output.defaultDevice = QStringLiteral("speakers");
        muter = std::make_unique<SystemAudioMute>(output, defaults);
        SpeechRecorder::Dependencies deps = recorderDependencies(*capture, *helper, sounds, *muter, [this](bool) {
            return speechReady ? std::optional<QString>(speechModel) : std::nullopt;
        });
        deps.heardLanguages = [this] { return heardLanguages; };
        deps.snapshot = [this] { return SpeechPreferenceSnapshot{spokenLanguage, std::nullopt}; };
        recorder = std::make_unique<SpeechRecorder>(std::move(deps));
        server = standInServer(runTimings());
        runtime = standInRuntime(*server, writer, [this] { return writerReady; });
        speak({{"text", "hello there"}});
    }

    // The owner's test lets go of the recorder first, then calls this.
    void TearDown() override {
        if (runtime)
            run(runtime->prepareToQuit());
    }

    // The speech helper's script (see helpers/speech-helper).
    void speak(const QJsonObject &script) {
        speechModel = m_models.path() + QStringLiteral("/speech.model");
        writeFile(speechModel, QJsonDocument(script).toJson());
    }
    // The writing model's script (see helpers/llm-server); its requests are recorded.
    void write(QJsonObject script) { writer.setScript(std::move(script)); }
    // The request bodies the writing model received.
    QList<QJsonObject> writerRequests() const { return writer.requestObjects(); }

    // Speaks for frames samples; returns once the audio is in the recording's file, so a stop
    // that follows keeps it.
    void speakFor(qint64 frames) {
        ASSERT_TRUE(source.deliver(frames));
        ASSERT_TRUE(waitUntil([&] { return !recorder->isModelLoading(); }));
    }

    // The tool's tasks in History, oldest first.
    QList<QUuid> storedTasks() { return test::storedTasks(*library, m_tool); }
    StoredRun stored(const QUuid &id) { return storedRun(*library, id); }
    StoredRun onlyRun() { return onlyStoredRun(*library, m_tool); }
    // The tool's log lines.
    QStringList toolLog() const { return log.messages(m_tool); }

    TempHome home;
    LogCapture log;
    std::shared_ptr<Library> library;
    std::shared_ptr<RecordingHistory<Measurements>> history;
    FakeCaptureSource source;
    std::unique_ptr<SpeechCapture> capture;
    std::unique_ptr<SpeechHelperClient> helper;
    // The speech program; a test that runs the real engine sets it in its constructor.
    QString helperProgram = helperPath(SpeechHelperClient::kStandInExecutableName);
    FakeSoundPlayer player;
    DictationSounds sounds{player};
    Defaults defaults{QString()};
    FakeAudioOutputControl output;
    std::unique_ptr<SystemAudioMute> muter;
    std::unique_ptr<SpeechRecorder> recorder;
    // The languages the speech engine hears (empty for any) and the speaker's language.
    QStringList heardLanguages;
    QString spokenLanguage = QStringLiteral("en");
    QString speechModel;
    bool speechReady = true;
    StandIn writer;
    bool writerReady = true;
    std::unique_ptr<LLMServer> server;
    std::unique_ptr<LLMRuntime> runtime;

private:
    QString m_tool;
    QTemporaryDir m_models;
};

// The recorder's other owner, doing nothing with its runs: Voice Compose to a dictation test,
// Dictation to a Voice Compose one.
class OtherOwner : public SpeechRecorderOwner {
public:
    void operationWillBegin() override {}
    void operationDidFail(SpeechRecorder::Failure) override {}
    QCoro::Task<> transcriptDidArrive(SpeechRecorder::Transcript, QUuid) override { co_return; }
    void operationWillCancel() override {}
    QCoro::Task<> operationDidEnd(QUuid, ActivityEvent::Outcome) override { co_return; }
    void historySaveDidFail() override {}
    void ownershipDidEnd() override { ended = true; }
    bool ended = false;
};

} // namespace velmora::test
