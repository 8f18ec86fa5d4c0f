/*
 * Checks the WAV header reader directly on files built in memory, and playback through child
 * processes. A parent case starts this program again with an environment that selects the child
 * case and its sound server. The child plays the tone and prints key=value lines, which the parent
 * compares, in one case together with the peak a monitor heard on the server.
 */
#include "core/log.h"
#include "core/paths.h"
#include "platform/audiobackendloader.h"
#include "platform/soundplayer.h"
#include "support/testsupport.h"

#include "childcase.h"
#include "pulsemonitor.h"
#include "pulseserver.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <numbers>

using namespace velmora;
using namespace velmora::test;

namespace {

// A PCM WAV file: the header, any extra chunks, then the data chunk.
QByteArray wav(int rate, int channels, int bits, const QByteArray &samples, const QByteArray &extraChunk = {},
               quint16 format = 1) {
    const auto u32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const auto u16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    // The fields after the rate are bytes per second and bytes per frame: 48000 and 2 for 24 kHz
    // mono with 16 bits. Without an extra chunk the samples start at byte 44.
    QByteArray body = "WAVEfmt " + u32(16) + u16(format) + u16(quint16(channels)) + u32(quint32(rate)) +
                      u32(quint32(rate * channels * bits / 8)) + u16(quint16(channels * bits / 8)) +
                      u16(quint16(bits)) + extraChunk + "data" + u32(quint32(samples.size())) + samples;
    // The RIFF length counts what follows it, from "WAVE" on, and so leaves out its own 8 bytes.
    return "RIFF" + u32(quint32(body.size())) + body;
}

// 0.3 s of 440 Hz at 24 kHz, loud enough to hear on the monitor.
QByteArray tone() {
    QByteArray samples;
    for (int i = 0; i < 7200; ++i) {
        const qint16 s = qint16(8000 * std::sin(2 * std::numbers::pi * 440 * i / 24000));
        // WAV samples are little-endian, so the low byte goes first.
        samples.append(char(s & 0xFF)).append(char((s >> 8) & 0xFF));
    }
    return wav(24000, 1, 16, samples);
}

TEST(SoundPlayer, ReadsTheLayoutOfAPcmWavFile) {
    // 48000 bytes at 2 bytes a sample and 24000 samples a second last exactly one second.
    const QByteArray second(48000, '\0');
    const std::optional<SoundPlayer::WavFormat> mono = SoundPlayer::readWav(wav(24000, 1, 16, second));
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->sampleRate, 24000);
    EXPECT_EQ(mono->dataOffset, 44);
    EXPECT_DOUBLE_EQ(mono->seconds(), 1.0);

    // Another chunk before the data, and a data chunk longer than the file.
    QByteArray odd = wav(8000, 2, 8, QByteArray(800, '\x80'), QByteArray("LIST") + QByteArray("\x03\0\0\0abc\0", 8));
    // The LIST chunk states 3 bytes but takes 4, since chunks are padded to an even length; a
    // reader that ignores the padding misses the data chunk. The 800 bytes at 16000 a second give
    // 0.05 s.
    const std::optional<SoundPlayer::WavFormat> stereo = SoundPlayer::readWav(odd);
    ASSERT_TRUE(stereo);
    EXPECT_DOUBLE_EQ(stereo->seconds(), 0.05);
    // The header still promises 800 bytes but 400 are left, so the length must come from what is
    // there: 400 / 16000 = 0.025 s.
    EXPECT_DOUBLE_EQ(SoundPlayer::readWav(odd.left(odd.size() - 400))->seconds(), 0.025);

    // Refused in turn: a file without a format chunk, a format code other than 1, 24-bit samples,
    // a header cut just before the data length at byte 40, and no bytes at all.
    EXPECT_FALSE(SoundPlayer::readWav("RIFF\x10\0\0\0WAVEjunk"));
    EXPECT_FALSE(SoundPlayer::readWav(wav(24000, 1, 16, second, {}, 3)));
    EXPECT_FALSE(SoundPlayer::readWav(wav(24000, 1, 24, second)));
    EXPECT_FALSE(SoundPlayer::readWav(wav(24000, 1, 16, second).left(40)));
    EXPECT_FALSE(SoundPlayer::readWav(QByteArray()));
}

// Qt picks its sound server once per process, and the sound module is opened once: each case
// plays in a child process of its own, this same program running the case below.
TEST(QtSoundPlayerChild, PlaysTheTone) {
    if (qEnvironmentVariableIsEmpty("VELMORA_SOUND_CHILD"))
        GTEST_SKIP() << "run by the cases below";
    LogCapture log;
    // Taken before the loader exists, so it tells what the program itself brought in at its start.
    std::printf("multimedia-before=%d\n", int(test::isMapped("libQt6Multimedia.so")));
    const auto audio = std::make_shared<AudioBackendLoader>(Paths::helpersFolder());
    QtSoundPlayer player(audio);
    const double seconds = player.play(tone());
    // Three fixed decimals let the parent compare the duration as text, such as "0.300".
    std::printf("duration=%.3f\n", seconds);
    std::printf("module=%d\n", int(audio->isLoaded()));
    for (const LogLine &line : log.lines())
        if (line.level == LogLevel::Fault)
            std::printf("fault=%s\n", qPrintable(line.message));
    // Output to a pipe is usually held back in a buffer; flushing hands the results over before
    // the long wait.
    std::fflush(stdout);
    // Keeps playing until the parent has heard enough.
    if (seconds > 0)
        spin(std::chrono::seconds(3));
}

// The first variable lifts the child case's skip, PULSE_SERVER directs the PulseAudio client
// library to the given server, and the last sets the folder in which the sound module is sought.
test::ChildCase playInChild(const QString &server,
                            const QString &helpersFolder = QString::fromUtf8(VELMORA_HELPERS_DIR)) {
    return test::runCaseInChild(QStringLiteral("QtSoundPlayerChild.*"),
                                {{QStringLiteral("VELMORA_SOUND_CHILD"), QStringLiteral("1")},
                                 {QStringLiteral("PULSE_SERVER"), server},
                                 {QStringLiteral("VELMORA_HELPERS_DIR"), helpersFolder}});
}

TEST(QtSoundPlayer, PlaysOnTheDefaultOutputThroughTheSoundModuleOpenedForIt) {
    if (!PulseServer::isInstalled())
        GTEST_SKIP() << "PulseAudio is not installed";
    PulseServer server;
    ASSERT_FALSE(server.address().isEmpty());
    // The monitor listens before the child starts, so the tone cannot be over before anyone hears
    // it.
    PulseMonitor monitor(server.address(), PulseServer::sinkName());
    ASSERT_TRUE(monitor.isListening());
    const test::ChildCase run = playInChild(server.address());
    EXPECT_EQ(run.value("duration"), QStringLiteral("0.300"));
    EXPECT_EQ(run.value("multimedia-before"), QStringLiteral("0")) << "the program starts without Qt Multimedia";
    EXPECT_EQ(run.value("module"), QStringLiteral("1"));
    EXPECT_TRUE(run.values("fault").isEmpty()) << run.value("fault").toStdString();
    // Half of the tone's amplitude of 8000: a somewhat quieter tone still passes, while silence,
    // with a peak of 0, does not.
    EXPECT_GT(monitor.peak(), 4000);
}

TEST(QtSoundPlayer, WithoutASoundServerOrTheSoundModuleNothingPlays) {
    QTemporaryDir emptyFolder;
    ASSERT_TRUE(emptyFolder.isValid());
    const struct {
        const char *name;
        QString helpersFolder;
        bool moduleThere;
    } cases[] = {
        {"no sound server", QString::fromUtf8(VELMORA_HELPERS_DIR), true},
        {"no sound module", emptyFolder.path(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Neither case has a server to reach, so the duration is 0 in both. They differ in whether
        // the module loads and whether a fault is logged: a missing server leaves no fault, a
        // missing module exactly one.
        const test::ChildCase run = playInChild(QStringLiteral("unix:/nonexistent/velmora-test"), c.helpersFolder);
        EXPECT_EQ(run.value("duration"), QStringLiteral("0.000"));
        EXPECT_EQ(run.value("module"), c.moduleThere ? QStringLiteral("1") : QStringLiteral("0"));
        const QStringList faults = run.values("fault");
        if (c.moduleThere) {
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        } else {
            // Has to stop the test on a mismatch, because front() on an empty list is undefined.
            // Only the start of the message is compared, which leaves the reason after the path
            // open.
            ASSERT_EQ(faults.size(), 1);
            EXPECT_TRUE(faults.front().startsWith(QStringLiteral("Cannot open the sound module ") + emptyFolder.path() +
                                                  QStringLiteral("/velmora-audio.so: ")))
                << faults.front().toStdString();
        }
    }
}

} // namespace
