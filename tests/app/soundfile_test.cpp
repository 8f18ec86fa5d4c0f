/*
 * Builds small PCM WAV files in a temporary home and checks what SoundFile makes of them: mono
 * float samples at the asked rate, a reason when opening fails, and bounded memory while a long
 * file is read in pieces. Reads continue from where the last one stopped; a piece shorter than
 * asked for marks the end, and further reads stay empty until rewind() goes back to the first
 * sample.
 */
#include "app/soundfile.h"
#include "support/testsupport.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace velmora;

namespace {
// A 16-bit PCM WAV file of the given channels and rate holding value on every sample.
QByteArray wav(int rate, int channels, qint64 frames, qint16 value) {
    QByteArray data;
    for (qint64 i = 0; i < frames * channels; ++i) {
        const qint16 le = qToLittleEndian(value);
        data.append(reinterpret_cast<const char *>(&le), 2);
    }
    auto u32 = [](quint32 v) {
        v = qToLittleEndian(v);
        return QByteArray(reinterpret_cast<const char *>(&v), 4);
    };
    auto u16 = [](quint16 v) {
        v = qToLittleEndian(v);
        return QByteArray(reinterpret_cast<const char *>(&v), 2);
    };
    // The header takes 44 bytes, and the RIFF size counts what follows its first 8, hence 36 plus
    // the data. For 48000 Hz stereo the byte rate is 48000 * 2 * 2 = 192000 and a frame is 4
    // bytes.
    QByteArray out = "RIFF" + u32(quint32(36 + data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(quint16(channels)) +
                     u32(quint32(rate)) + u32(quint32(rate * channels * 2)) + u16(quint16(channels * 2)) + u16(16) +
                     "data" + u32(quint32(data.size())) + data;
    return out;
}
} // namespace

// A stereo 48 kHz file becomes 16 kHz mono float of the same length and level.
TEST(SoundFile, DecodesToMonoAtTheAskedRate) {
    test::TempHome home;
    const QString path = home.path() + QStringLiteral("/speech.wav");
    test::writeFile(path, wav(48000, 2, 48000, 16384));
    const auto file = SoundFile::open(path, 16000);
    ASSERT_NE(file, nullptr);
    // Asks for twice the 16000 samples that one second should give, so this one read reaches the
    // end of the file.
    const QByteArray samples = file->read(32000);
    const qint64 count = samples.size() / qint64(sizeof(float));
    EXPECT_NEAR(double(count), 16000.0, 64.0);
    const float *f = reinterpret_cast<const float *>(samples.constData());
    // 16384 / 32768 is 0.5; the middle sample lies away from any resampling effects at the ends.
    EXPECT_NEAR(f[count / 2], 0.5f, 0.01f);
    EXPECT_TRUE(file->read(1).isEmpty());
}

TEST(SoundFile, UnreadableFilesGiveNothingAndSayWhy) {
    test::TempHome home;
    const QString garbage = home.path() + QStringLiteral("/noise.wav");
    test::writeFile(garbage, QByteArray(4096, 'x'));
    const QString empty = home.path() + QStringLiteral("/empty.wav");
    // A well-formed header with no samples after it, so it fails for having no sound, not for its
    // format.
    test::writeFile(empty, wav(16000, 1, 0, 0));
    const QList<std::pair<QString, SoundFileProblem>> cases = {
        {garbage, SoundFileProblem::NotSound},
        {home.path() + QStringLiteral("/missing.wav"), SoundFileProblem::Missing},
        {home.path(), SoundFileProblem::Unreadable},
        {empty, SoundFileProblem::Silent},
    };
    for (const auto &[path, why] : cases) {
        SCOPED_TRACE(path.toStdString());
        SoundFileProblem problem = SoundFileProblem::Silent;
        EXPECT_EQ(SoundFile::open(path, 16000, &problem), nullptr);
        EXPECT_EQ(problem, why);
    }
}

// A three-minute file read as a microphone reads it, 20 ms at a time: every sample comes, in
// order, while what is held between reads stays about one decoded packet; after the end the
// file starts over from its first sample.
TEST(SoundFile, ALongFileIsDecodedAsItIsReadAndStartsOver) {
    test::TempHome home;
    const QString path = home.path() + QStringLiteral("/long.wav");
    constexpr qint64 kFrames = 180 * 16000;
    // A ramp that repeats every 1000 samples, so that order and gaps show.
    QByteArray data(kFrames * 2, Qt::Uninitialized);
    for (qint64 i = 0; i < kFrames; ++i) {
        const qint16 le = qToLittleEndian(qint16(i % 1000));
        std::memcpy(data.data() + i * 2, &le, 2);
    }
    // Takes the header of an empty file and patches its two sizes, at bytes 4 and 40, to fit the
    // ramp.
    QByteArray file = wav(16000, 1, 0, 0);
    const quint32 riffSize = qToLittleEndian(quint32(36 + data.size()));
    const quint32 dataSize = qToLittleEndian(quint32(data.size()));
    std::memcpy(file.data() + 4, &riffSize, 4);
    std::memcpy(file.data() + 40, &dataSize, 4);
    test::writeFile(path, file + data);
    data.clear();

    const auto sound = SoundFile::open(path, 16000);
    ASSERT_NE(sound, nullptr);
    qint64 read = 0;
    qsizetype mostHeld = 0;
    bool inOrder = true;
    for (;;) {
        const QByteArray piece = sound->read(320);
        mostHeld = std::max(mostHeld, sound->heldBytes());
        const auto *f = reinterpret_cast<const float *>(piece.constData());
        // The ramp steps by 1, so a tolerance of 0.5 catches a shift of a single sample. With read
        // at 960 and i at 45, the expected value is 1005 % 1000 = 5.
        for (qint64 i = 0; i < piece.size() / 4 && inOrder; ++i)
            inOrder = std::abs(f[i] * 32768.0f - float((read + i) % 1000)) < 0.5f;
        read += piece.size() / 4;
        // 2880000 samples divide evenly into 9000 pieces, so the loop ends on an empty piece after
        // the last full one.
        if (piece.size() < 320 * 4)
            break;
    }
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(read, kFrames);
    // The whole file decoded to floats would take 11520000 bytes, far above this limit.
    EXPECT_LT(mostHeld, 256 * 1024) << "bytes held at most";
    EXPECT_TRUE(sound->read(320).isEmpty());

    ASSERT_TRUE(sound->rewind());
    const QByteArray again = sound->read(3);
    ASSERT_EQ(again.size(), 12);
    const auto *f = reinterpret_cast<const float *>(again.constData());
    // Exact comparison works because dividing by 32768, a power of two, loses nothing in a float.
    EXPECT_EQ(f[1] * 32768.0f, 1.0f);
    EXPECT_EQ(f[2] * 32768.0f, 2.0f);
}
