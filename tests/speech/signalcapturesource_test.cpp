#include "speech/signalcapturesource.h"
#include "support/testsupport.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

using namespace velmora;

namespace {

// A signal read a few frames at a time, as a decoder gives it.
class PiecewiseReader : public SignalReader {
public:
    explicit PiecewiseReader(QByteArray signal) : m_signal(std::move(signal)) {}
    QByteArray read(qint64 frames) override {
        const qsizetype bytes = std::min<qsizetype>(qsizetype(std::min<qint64>(frames, 7)) * 4, m_signal.size() - m_at);
        const QByteArray out = m_signal.mid(m_at, bytes);
        m_at += bytes;
        return out;
    }
    bool rewind() override {
        m_at = 0;
        return true;
    }

private:
    QByteArray m_signal;
    qsizetype m_at = 0;
};

} // namespace

// The "microphoneFile" microphone as the program sets it up: its one device plays the samples
// in real time, looped, on the delivery thread, whether it holds them whole or reads them as it
// plays; any other device cannot be started.
class SignalCaptureSourceTest : public ::testing::TestWithParam<bool> {};

TEST_P(SignalCaptureSourceTest, PlaysItsSignalLoopedInRealTime) {
    const bool read = GetParam();
    SignalCaptureSource source;
    const SpeechDevice file{QStringLiteral("soundFile"), QStringLiteral("voice.wav")};
    source.setDevices({file}, file.id);
    const SpeechAudioFormat mono{16000, 1, SpeechSampleFormat::Float32, true};
    QByteArray signal;
    for (int i = 0; i < 100; ++i) {
        const float value = float(i) / 100.0f;
        signal.append(reinterpret_cast<const char *>(&value), sizeof value);
    }
    if (read)
        source.setSignal(mono, std::make_unique<PiecewiseReader>(signal));
    else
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

INSTANTIATE_TEST_SUITE_P(HeldAndRead, SignalCaptureSourceTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Read" : "Held"; });
