#include "speech/signalcapturesource.h"
#include "support/testsupport.h"

#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

using namespace velmora;

// The "microphoneFile" microphone as the program sets it up: its one device plays the samples
// in real time, looped, on the delivery thread; any other device cannot be started.
TEST(SignalCaptureSource, PlaysItsSignalLoopedInRealTime) {
    SignalCaptureSource source;
    const SpeechDevice file{QStringLiteral("soundFile"), QStringLiteral("voice.wav")};
    source.setDevices({file}, file.id);
    const SpeechAudioFormat mono{16000, 1, SpeechSampleFormat::Float32, true};
    QByteArray signal;
    for (int i = 0; i < 100; ++i) {
        const float value = float(i) / 100.0f;
        signal.append(reinterpret_cast<const char *>(&value), sizeof value);
    }
    source.setSignal(mono, signal);
    source.setLiveInterval(std::chrono::milliseconds(10));
    EXPECT_EQ(source.defaultDevice(), file);

    QThread delivery;
    delivery.start();
    EXPECT_EQ(source.open({QStringLiteral("other"), QStringLiteral("Other")}, &delivery, {}), nullptr);
    std::mutex mutex;
    QByteArray received;
    bool onDeliveryThread = true;
    auto stream = source.open(file, &delivery,
                              {[&](SpeechAudioBuffer buffer) {
                                   std::lock_guard lock(mutex);
                                   onDeliveryThread = onDeliveryThread && QThread::currentThread() == &delivery;
                                   EXPECT_EQ(buffer.format, mono);
                                   EXPECT_EQ(buffer.data.size(), buffer.frames * qsizetype(sizeof(float)));
                                   received += buffer.data;
                               },
                               {}});
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->device(), file);
    ASSERT_TRUE(test::waitUntil([&] {
        std::lock_guard lock(mutex);
        return received.size() >= signal.size() * 4;
    }));
    stream->stop();
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(onDeliveryThread);
        for (qsizetype at = 0; at < received.size(); at += signal.size())
            ASSERT_EQ(received.mid(at, signal.size()), signal.left(received.size() - at)) << at;
    }
    stream.reset();
    delivery.quit();
    delivery.wait();
}
