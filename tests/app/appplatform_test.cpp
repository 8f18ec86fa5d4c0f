#include "app/appplatform.h"

#include "speech/speechcapturesource.h"
#include "support/testsupport.h"

#include <QFile>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <mutex>
#include <unistd.h>

using namespace velmora;

namespace {

// The process's resident memory, in bytes.
qint64 residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

// The header of a 16 kHz mono 16-bit WAV file of dataBytes of samples.
QByteArray wavHeader(quint32 dataBytes) {
    QByteArray header("RIFF");
    auto u32 = [&](quint32 v) {
        v = qToLittleEndian(v);
        header.append(reinterpret_cast<const char *>(&v), 4);
    };
    auto u16 = [&](quint16 v) {
        v = qToLittleEndian(v);
        header.append(reinterpret_cast<const char *>(&v), 2);
    };
    u32(36 + dataBytes);
    header.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(16000);
    u32(32000);
    u16(2);
    u16(16);
    header.append("data");
    u32(dataBytes);
    return header;
}

} // namespace

// An hour-long sound file named as the microphone plays from its start, and the program holds
// no more of it than it plays: its decoded samples (230 MB of them) never sit in memory.
TEST(AppPlatform, AnHourLongMicrophoneFileIsReadAsItPlays) {
    test::TempHome home;
    const QString path = home.path() + QStringLiteral("/silent-hour.wav");
    // An hour of silence, its samples a hole in the file, so it takes no disk.
    constexpr quint32 kHourBytes = 3600u * 16000u * 2u;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(wavHeader(kHourBytes)), 44);
        ASSERT_TRUE(file.resize(44 + qint64(kHourBytes)));
    }
    {
        // FFmpeg's libraries are loaded on first use: before the measure, by a file of a second.
        const QString second = home.path() + QStringLiteral("/second.wav");
        test::writeFile(second, wavHeader(32000) + QByteArray(32000, '\0'));
        AppPlatform warm;
        warm.useMicrophoneFile(second);
        ASSERT_EQ(warm.captureProblem(), std::nullopt);
    }
    const qint64 before = residentBytes();
    ASSERT_GT(before, 0);

    AppPlatform platform;
    platform.useMicrophoneFile(path);
    EXPECT_EQ(platform.captureProblem(), std::nullopt);
    const std::optional<SpeechDevice> device = platform.captureSource->defaultDevice();
    ASSERT_TRUE(device.has_value());

    QThread delivery;
    delivery.start();
    std::mutex mutex;
    qint64 frames = 0;
    bool silent = true;
    auto stream = platform.captureSource->open(*device, &delivery,
                                               {[&](SpeechAudioBuffer buffer) {
                                                    std::lock_guard lock(mutex);
                                                    frames += buffer.frames;
                                                    const auto *f =
                                                        reinterpret_cast<const float *>(buffer.data.constData());
                                                    for (qint64 i = 0; i < buffer.frames; ++i)
                                                        silent = silent && f[i] == 0.0f;
                                                },
                                                {}});
    ASSERT_NE(stream, nullptr);
    // Half a second played.
    ASSERT_TRUE(test::waitUntil([&] {
        std::lock_guard lock(mutex);
        return frames >= 8000;
    }));
    stream->stop();
    stream.reset();
    delivery.quit();
    delivery.wait();
    EXPECT_TRUE(silent);

    // The whole hour decoded would be 3600 × 16000 × 4 bytes.
    const qint64 grown = residentBytes() - before;
    EXPECT_LT(grown, 48 * 1024 * 1024) << "resident memory grew by " << grown << " bytes";
}
