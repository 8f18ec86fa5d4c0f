#pragma once

// A whole Voice Compose run without hardware or models: the fake capture source, the stand-in
// speech helper, the stand-in writing model (which answers the clean-up and compose requests as
// a writing model would) and a real Library in the test's temporary home.

#include "tools/voicecompose/voicecomposesession.h"

#include "core/defaults.h"
#include "core/log.h"
#include "dictation/dictationsounds.h"
#include "dictation/systemaudiomute.h"
#include "library/library.h"
#include "library/storedruns.h"
#include "llm/llmruntime.h"
#include "llm/llmserver.h"
#include "llm/standinserver.h"
#include "models/modelmanifest.h"
#include "platform/audiooutputcontrol.h"
#include "platform/soundplayer.h"
#include "speech/fakespeechcapturesource.h"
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

using VoiceComposeHistory = RecordingHistory<VoiceComposeMeasurements>;

class VoiceComposeRunTest : public ::testing::Test {
protected:
    using Phase = VoiceComposeSession::Phase;

    void SetUp() override {
        library = Library::open(Library::defaultRoot());
        history = std::make_shared<VoiceComposeHistory>(QStringLiteral("voiceCompose"), library,
                                                        &RecordingAudioArchive::convert);
        speakInBursts(source);
        capture = std::make_unique<SpeechCapture>(SpeechCapture::defaultDirectory(), source);
        helper = std::make_unique<SpeechHelperClient>(helperPath(SpeechHelperClient::kExecutableName));
        player.duration = 0;
        output.devices[QStringLiteral("speakers")] = {};
        output.defaultDevice = QStringLiteral("speakers");
        muter = std::make_unique<SystemAudioMute>(output, defaults);
        recorder =
            std::make_unique<SpeechRecorder>(recorderDependencies(*capture, *helper, sounds, *muter, [this](bool) {
                return speechReady ? std::optional<QString>(speechModel) : std::nullopt;
            }));
        server = standInServer(runTimings());
        runtime = standInRuntime(*server, writer, [] { return true; });
        speak({{"text", "hello there"}});
    }

    void TearDown() override {
        if (composer && !recorder->isQuitting())
            run(composer->flush());
        if (runtime)
            run(runtime->prepareToQuit());
    }

    // Builds the session (after the test set its settings up) and attaches the Library.
    VoiceComposeSession &session() {
        if (!composer) {
            VoiceComposeSession::Dependencies deps;
            deps.recorder = recorder.get();
            deps.llm = runtime.get();
            deps.composeReady = [this] { return writerReady; };
            deps.cleanupContext = [this] { return context; };
            deps.defaults = &defaults;
            deps.speechLanguage = QStringLiteral("en");
            deps.speechModel = ModelManifest::speech().filename;
            deps.textModel = ModelManifest::writing().filename;
            composer = std::make_unique<VoiceComposeSession>(std::move(deps));
            if (attachHistory)
                composer->attach(history, library->status(), std::chrono::milliseconds(50));
        }
        return *composer;
    }

    void speak(const QJsonObject &script) {
        speechModel = m_models.path() + QStringLiteral("/speech.model");
        writeFile(speechModel, QJsonDocument(script).toJson());
    }
    void write(QJsonObject script) { writer.setScript(std::move(script)); }
    QList<QJsonObject> writerRequests() const { return writer.requestObjects(); }

    void startRecording() {
        session().record();
        ASSERT_TRUE(waitUntil([&] { return composer->phase() == Phase::Listening; }));
    }
    void speakAndStop(qint64 frames = 40000) {
        ASSERT_TRUE(source.deliver(frames));
        ASSERT_TRUE(waitUntil([&] { return !recorder->isModelLoading(); }));
        recorder->stop();
    }
    // The recorder has handed the run back.
    bool waitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        return waitUntil([&] { return !recorder->isCleaningUp() && recorder->owner() == nullptr; }, timeout);
    }
    void compose(qint64 frames = 40000) {
        startRecording();
        speakAndStop(frames);
        ASSERT_TRUE(waitForEnd());
    }
    bool waitForRerun() {
        return waitUntil([&] { return !composer->isRerunning(); }, std::chrono::seconds(60));
    }

    StoredRun onlyRun() { return onlyStoredRun(*library, QStringLiteral("voiceCompose")); }
    QList<QUuid> storedTasks() { return test::storedTasks(*library, QStringLiteral("voiceCompose")); }
    QStringList composeLog() const { return log.messages(QStringLiteral("voiceCompose")); }

    TempHome home;
    LogCapture log;
    std::shared_ptr<Library> library;
    std::shared_ptr<VoiceComposeHistory> history;
    bool attachHistory = true;
    FakeSpeechCaptureSource source;
    std::unique_ptr<SpeechCapture> capture;
    std::unique_ptr<SpeechHelperClient> helper;
    FakeSoundPlayer player;
    DictationSounds sounds{player};
    Defaults defaults{QString()};
    FakeAudioOutputControl output;
    std::unique_ptr<SystemAudioMute> muter;
    std::unique_ptr<SpeechRecorder> recorder;
    QString speechModel;
    bool speechReady = true;
    StandIn writer;
    bool writerReady = true;
    std::unique_ptr<LLMServer> server;
    std::unique_ptr<LLMRuntime> runtime;
    CleanupContext context;
    std::unique_ptr<VoiceComposeSession> composer;

private:
    QTemporaryDir m_models;
};

} // namespace velmora::test
