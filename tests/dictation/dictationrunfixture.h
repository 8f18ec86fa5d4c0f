#pragma once

// A whole dictation run over the shared recorder's run fixture, with a fake delivery (or any
// other DictationDeliverer the test puts in). The keys are the real ones over the platform's
// fakes: the test taps the fn key and listens to the outputs.

#include "dictation/dictationcoordinator.h"
#include "dictation/dictationhotkeys.h"
#include "dictation/fakedictationdelivery.h"
#include "dictation/speechshortcuts.h"

#include "library/records.h"
#include "platform/accessibilitytrust.h"
#include "platform/fakeaccessibilitytrust.h"
#include "platform/fakeglobalshortcutregistry.h"
#include "platform/fakekeyeventtaps.h"
#include "platform/fakesecureinput.h"
#include "platform/globalshortcutregistry.h"
#include "platform/keyeventtap.h"
#include "platform/secureinput.h"
#include "recording/recorderrunfixture.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <memory>

namespace velmora::test {

using DictationHistory = RecordingHistory<DictationMeasurements>;

class DictationRunTest : public RecorderRunTest<DictationMeasurements> {
protected:
    DictationRunTest() : RecorderRunTest(QStringLiteral("dictation")) {}

    void SetUp() override {
        RecorderRunTest::SetUp();
        trust.trusted = true;
        hotkeys = std::make_unique<DictationHotkeys>(
            DictationHotkeys::Dependencies{&shortcuts, &registry, &taps, &secureInput, &trust});
        hotkeys->setAccessibilityGranted(true);
        write({{"reply", "Hello there."}});
    }

    void TearDown() override {
        if (coordinator && !recorder->isQuitting())
            run(recorder->prepareToQuit(coordinator.get()));
        RecorderRunTest::TearDown();
    }

    // Builds the coordinator (after the test set its dependencies up).
    DictationCoordinator &dictation() {
        if (!coordinator) {
            DictationCoordinator::Dependencies deps;
            deps.recorder = recorder.get();
            deps.delivery = delivery;
            deps.llm = llm.value_or(runtime.get());
            deps.cleanupReady = [this] { return cleanupOn; };
            deps.cleanupContext = [this] {
                ++contextReads;
                return context;
            };
            coordinator = std::make_unique<DictationCoordinator>(std::move(deps));
            coordinator->attach(history, library->status());
            coordinator->connectHotkeys(*hotkeys);
            ended = std::make_unique<QSignalSpy>(coordinator.get(), &DictationCoordinator::activeChanged);
        }
        return *coordinator;
    }

    // A bare tap of the fn key (Right Ctrl); returns once the coordinator has had it.
    void pressToggle() {
        dictation();
        QSignalSpy toggles(hotkeys.get(), &DictationHotkeys::toggleRequested);
        taps.tapFn();
        ASSERT_TRUE(waitUntil([&] { return toggles.count() == 1; }));
    }
    // Starts a run with the key and waits until it records.
    void startRecording() {
        pressToggle();
        ASSERT_TRUE(waitUntil([&] { return coordinator->state() == DictationCoordinator::State::Recording; }));
    }
    // Speaks for frames samples, then stops with the key.
    void speakAndStop(qint64 frames = 40000) {
        speakFor(frames);
        if (!HasFatalFailure())
            pressToggle();
    }
    // Waits until the recorder has handed the run back.
    bool waitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        return waitUntil(
            [&] {
                return !ended->isEmpty() && !ended->last().at(0).toBool() && !recorder->isCleaningUp() &&
                       recorder->owner() == nullptr;
            },
            timeout);
    }
    // Records one whole run.
    void dictate(qint64 frames = 40000) {
        startRecording();
        speakAndStop(frames);
        ASSERT_TRUE(waitForEnd());
    }

    // The runs' lines; the line saying from when on the dictation key is heard comes once at
    // the start, whatever the run.
    QStringList dictationLog() const {
        QStringList lines = toolLog();
        lines.removeIf([](const QString &line) { return line.startsWith(QStringLiteral("Hotkey tap ready")); });
        return lines;
    }

    // Another writing model in place of the stand-in's runtime.
    std::optional<TextGenerator *> llm;
    FakeDictationDelivery fakeDelivery;
    DictationDeliverer *delivery = &fakeDelivery;
    bool cleanupOn = true;
    CleanupContext context;
    int contextReads = 0;
    SpeechShortcuts shortcuts{defaults};
    FakeGlobalShortcutRegistry registry;
    FakeKeyEventTaps taps;
    FakeSecureInput secureInput;
    FakeAccessibilityTrust trust;
    std::unique_ptr<DictationHotkeys> hotkeys;
    std::unique_ptr<DictationCoordinator> coordinator;
    std::unique_ptr<QSignalSpy> ended;
};

} // namespace velmora::test
