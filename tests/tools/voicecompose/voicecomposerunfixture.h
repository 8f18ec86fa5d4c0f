#pragma once

// A whole Voice Compose run over the shared recorder's run fixture; the stand-in writing model
// answers the clean-up and compose requests as a writing model would.

#include "tools/voicecompose/voicecomposesession.h"

#include "models/modelmanifest.h"
#include "recording/recorderrunfixture.h"

#include <memory>

namespace velmora::test {

using VoiceComposeHistory = RecordingHistory<VoiceComposeMeasurements>;

class VoiceComposeRunTest : public RecorderRunTest<VoiceComposeMeasurements> {
protected:
    using Phase = VoiceComposeSession::Phase;

    VoiceComposeRunTest() : RecorderRunTest(QStringLiteral("voiceCompose")) {}

    void TearDown() override {
        if (composer && !recorder->isQuitting())
            run(composer->flush());
        RecorderRunTest::TearDown();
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

    void startRecording() {
        session().record();
        ASSERT_TRUE(waitUntil([&] { return composer->phase() == Phase::Listening; }));
    }
    void speakAndStop(qint64 frames = 40000) {
        speakFor(frames);
        if (!HasFatalFailure())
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

    QStringList composeLog() const { return toolLog(); }

    bool attachHistory = true;
    CleanupContext context;
    std::unique_ptr<VoiceComposeSession> composer;
};

} // namespace velmora::test
