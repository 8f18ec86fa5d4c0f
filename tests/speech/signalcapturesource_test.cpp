#include "speech/signalcapturesource.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <tuple>
#include <vector>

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

namespace {

enum class Hold { ThenPlayOn, ThroughTheStop };

const char *holdName(Hold hold) {
    return hold == Hold::ThenPlayOn ? "ThenPlayOn" : "ThroughTheStop";
}

} // namespace

// A microphone keeps what it records in its buffer while the thread that takes it is busy; the
// sound file in its place does the same. However long the delivery thread is held (a loaded
// machine, a slow decoder), what it hands over afterwards keeps up with the clock, whether the
// stream plays on or is stopped while held, and the signal goes on where it was: nothing is
// skipped or played twice.
class SignalCaptureSourceHoldTest : public ::testing::TestWithParam<std::tuple<Hold, bool>> {};

TEST_P(SignalCaptureSourceHoldTest, AHeldDeliveryThreadIsHandedEverythingPlayedMeanwhile) {
    const auto [hold, read] = GetParam();
    constexpr int kRate = 16000;
    SignalCaptureSource source;
    const SpeechDevice file{QStringLiteral("soundFile"), QStringLiteral("voice.wav")};
    source.setDevices({file}, file.id);
    const SpeechAudioFormat mono{kRate, 1, SpeechSampleFormat::Float32, true};
    // Ten seconds of a ramp, so every frame says where in the signal it is.
    QByteArray signal;
    for (int i = 0; i < 10 * kRate; ++i) {
        const float value = float(i);
        signal.append(reinterpret_cast<const char *>(&value), sizeof value);
    }
    if (read)
        source.setSignal(mono, std::make_unique<PiecewiseReader>(signal));
    else
        source.setSignal(mono, signal);
    // As the program plays its sound file.
    source.setLiveInterval(std::chrono::milliseconds(20));

    QThread delivery;
    delivery.start();
    auto *context = new QObject;
    context->moveToThread(&delivery);
    std::mutex mutex;
    std::vector<float> received;
    auto frames = [&] {
        std::lock_guard lock(mutex);
        return qint64(received.size());
    };
    QElapsedTimer beforeOpen;
    beforeOpen.start();
    auto stream = source.open(file, &delivery,
                              {[&](SpeechAudioBuffer buffer) {
                                   std::lock_guard lock(mutex);
                                   const auto *f = reinterpret_cast<const float *>(buffer.data.constData());
                                   received.insert(received.end(), f, f + buffer.frames);
                               },
                               {}});
    ASSERT_NE(stream, nullptr);
    // The stream's clock started before this one: what it owes is at least this clock's frames.
    QElapsedTimer clock;
    clock.start();
    auto played = [&] { return clock.nsecsElapsed() * kRate / 1'000'000'000; };
    ASSERT_TRUE(test::waitUntil([&] { return frames() > 0; }));

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> holding = false;
    QMetaObject::invokeMethod(context, [&holding, released] {
        holding = true;
        released.wait();
    });
    ASSERT_TRUE(test::waitUntil([&] { return holding.load(); }));
    const qint64 atHold = frames();
    QElapsedTimer held;
    held.start();
    ASSERT_TRUE(test::waitUntil([&] { return held.elapsed() >= 600; }));
    EXPECT_EQ(frames(), atHold);

    qint64 owed = 0;
    if (hold == Hold::ThenPlayOn) {
        release.set_value();
        // Caught up: no further behind than a busy machine's scheduling, far less than was held.
        EXPECT_TRUE(test::waitUntil([&] { return frames() >= played() - kRate / 5; }))
            << frames() << " frames handed over of " << played() << " played";
        owed = played();
        stream->stop();
    } else {
        // The stop waits behind the held thread, as the capture's own stop does.
        std::atomic<bool> stopped = false;
        owed = played();
        QMetaObject::invokeMethod(context, [&] {
            stream->stop();
            stopped = true;
        });
        release.set_value();
        ASSERT_TRUE(test::waitUntil([&] { return stopped.load(); }));
    }
    const qint64 atStop = frames();
    EXPECT_GE(atStop, owed) << "played before the stop, not handed over";
    // Never ahead of the clock it plays by, which started after this one.
    EXPECT_LE(atStop, beforeOpen.nsecsElapsed() * kRate / 1'000'000'000);
    {
        std::lock_guard lock(mutex);
        for (size_t i = 0; i < received.size(); ++i)
            ASSERT_EQ(received[i], float(i % (10 * kRate))) << "frame " << i;
    }
    stream.reset();
    EXPECT_EQ(frames(), atStop);
    delivery.quit();
    delivery.wait();
    delete context;
}

INSTANTIATE_TEST_SUITE_P(HeldAndRead, SignalCaptureSourceHoldTest,
                         ::testing::Combine(::testing::Values(Hold::ThenPlayOn, Hold::ThroughTheStop),
                                            ::testing::Bool()),
                         [](const auto &info) {
                             return std::string(holdName(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) ? "Read" : "Held");
                         });
