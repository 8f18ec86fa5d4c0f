/*
 * Checks how the writer turns capture buffers of many layouts into a file of 16 kHz mono 32-bit
 * floats, and what is kept when a buffer or the disk fails. The usual path is to synthesise a
 * signal, set the callbacks, append the buffers, call finish, then compare the recording, the
 * reported totals and the file, which must agree. Callbacks are set before the first append
 * because totals and levels are reported while buffers are appended. Parameterised suites cover
 * formats, downmixing, metering and unreadable buffers; single tests cover level windows, format
 * changes, full disks and file creation.
 */
#include "capturefixture.h"
#include "speech/fakecapturesource.h"
#include "speech/speechpcmwriter.h"
#include "support/smallfilesystem.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace velmora;
using velmora::test::readSamples;
using F = SpeechSampleFormat;

namespace {

// Feeds a whole signal to a writer in buffers of about 10 ms, as a device would.
void feed(SpeechPCMWriter &writer, const SpeechAudioFormat &format, const QByteArray &signal, qint64 frames) {
    // At least one frame per buffer, because a rate below 100 would otherwise give a step of 0 and
    // the loop would not end. 44100 Hz gives 441 frames.
    const qint64 perBuffer = std::max(1, format.sampleRate / 100);
    const qint64 frameBytes = qint64(format.channelCount) * format.bytesPerSample();
    for (qint64 start = 0; start < frames; start += perBuffer) {
        const qint64 count = std::min(perBuffer, frames - start);
        SpeechAudioBuffer buffer{format, count, {}};
        if (format.interleaved) {
            buffer.data = signal.mid(start * frameBytes, count * frameBytes);
        } else {
            // Planar data holds one whole plane per channel, so frames must be the length of the
            // entire signal or the plane offsets are wrong. With 48000 float frames a plane is
            // 192000 bytes, and the second buffer takes channel 1 from byte 192000 + 480 * 4 =
            // 193920.
            const qint64 planeBytes = frames * format.bytesPerSample();
            for (int c = 0; c < format.channelCount; ++c)
                buffer.data +=
                    signal.mid(c * planeBytes + start * format.bytesPerSample(), count * format.bytesPerSample());
        }
        writer.append(buffer);
    }
}

SpeechAudioBuffer wholeBuffer(const SpeechAudioFormat &format, QByteArray data) {
    const qint64 frameBytes = qint64(format.channelCount) * format.bytesPerSample();
    // Zero channels give zero bytes per frame, so the division is skipped and the count is 0. The
    // braces evaluate from left to right, which means the size is read before the data is moved
    // away.
    return {format, frameBytes ? data.size() / frameBytes : 0, std::move(data)};
}

// The level a steady signal of this RMS gets.
float levelOf(double rms) {
    // Maps -60 dB to 0 and 0 dB to 1. The floor of 1e-6 keeps the logarithm finite for silence. An
    // RMS of 0.3536, that of a sine at half scale, is -9.03 dB and gives about 0.85.
    return float(std::clamp((20.0 * std::log10(std::max(rms, 1e-6)) + 60.0) / 60.0, 0.0, 1.0));
}

// Runs the call and returns the kind of the SpeechCaptureError it throws. Other exception types
// pass through to the test framework. If nothing is thrown the failure is recorded here, and the
// value returned merely satisfies the signature.
SpeechCaptureError::Kind kindOf(const std::function<void()> &call) {
    try {
        call();
    } catch (const SpeechCaptureError &e) {
        return e.kind();
    }
    ADD_FAILURE() << "no SpeechCaptureError thrown";
    return SpeechCaptureError::Kind::Unavailable;
}

// GoogleTest builds a new fixture object for each test, so files made below this home are not
// shared between tests or parameter cases.
class PCMWriterTest : public ::testing::Test {
protected:
    QString path(const QString &name = QStringLiteral("take.f32")) const { return QDir(home.path()).filePath(name); }
    test::TempHome home;
};

struct ConversionCase {
    const char *name;
    SpeechAudioFormat format;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const ConversionCase &c, std::ostream *os) {
    *os << c.name;
}

class PCMWriterConversionTest : public PCMWriterTest, public ::testing::WithParamInterface<ConversionCase> {};

// One second of a 440 Hz tone at half scale, in every layout a device may use, becomes one
// second of 16 kHz mono at the same pitch and level.
TEST_P(PCMWriterConversionTest, OneSecondToneBecomesSixteenKilohertzMono) {
    const SpeechAudioFormat format = GetParam().format;
    // As many frames as the sample rate make exactly one second, whatever the format.
    const QByteArray signal = FakeCaptureSource::tone(format, 440.0, 0.5, format.sampleRate);

    SpeechPCMWriter writer(path());
    std::vector<qint64> written;
    std::vector<float> levels;
    // onWritten receives the running total, not the size of the last write, which is why the last
    // value must equal the recording's count.
    writer.onWritten = [&](qint64 total) { written.push_back(total); };
    writer.onLevel = [&](float level) { levels.push_back(level); };
    feed(writer, format, signal, format.sampleRate);
    const SpeechRecording recording = writer.finish();

    EXPECT_EQ(recording.url, path());
    EXPECT_NEAR(double(recording.samples), 16000.0, 2.0);
    EXPECT_EQ(QFileInfo(path()).size(), recording.samples * 4);
    ASSERT_FALSE(written.empty());
    // The totals must grow strictly: a report that repeats the previous total fails.
    EXPECT_TRUE(std::is_sorted(written.begin(), written.end(), std::less_equal<>()) &&
                std::adjacent_find(written.begin(), written.end()) == written.end());
    EXPECT_EQ(written.back(), recording.samples);

    const std::vector<float> samples = readSamples(path());
    ASSERT_EQ(qint64(samples.size()), recording.samples);
    // Away from the filter's edges: the level is that of a 0.5 sine and the pitch is kept
    // (440 Hz crosses zero 880 times a second).
    EXPECT_NEAR(test::rms(samples, 800, 15200), 0.5 / std::sqrt(2.0), 0.005);
    // Samples 800 to 15200 span 14400 samples, or 0.9 s, so 792 sign changes are expected.
    EXPECT_NEAR(test::signChanges(samples, 800, 15200), 880 * 0.9, 3);

    // A window of 800 samples is 50 ms at 16 kHz. The division drops a partial window: 16000
    // samples give 20 levels, 15999 give 19.
    EXPECT_EQ(qint64(levels.size()), recording.samples / 800);
    // The first and last windows are left out because the filter's edges can lower their level.
    for (size_t i = 1; i + 1 < levels.size(); ++i)
        EXPECT_NEAR(levels[i], levelOf(0.5 / std::sqrt(2.0)), 0.01) << "window " << i;
}

INSTANTIATE_TEST_SUITE_P(Formats, PCMWriterConversionTest,
                         ::testing::Values(ConversionCase{"Float48kStereo", {48000, 2, F::Float32, true}},
                                           ConversionCase{"Float48kMono", {48000, 1, F::Float32, true}},
                                           ConversionCase{"Int16_44kStereo", {44100, 2, F::Int16, true}},
                                           ConversionCase{"Int16_44kMono", {44100, 1, F::Int16, true}},
                                           ConversionCase{"Int32_44kStereo", {44100, 2, F::Int32, true}},
                                           ConversionCase{"Double48kMono", {48000, 1, F::Float64, true}},
                                           ConversionCase{"PlanarFloat48kStereo", {48000, 2, F::Float32, false}},
                                           ConversionCase{"Float16kMono", {16000, 1, F::Float32, true}},
                                           ConversionCase{"Int16_8kMono", {8000, 1, F::Int16, true}}),
                         [](const auto &info) { return std::string(info.param.name); });

// One constant value per channel, and the single value that the mixed file should hold.
struct DownmixCase {
    const char *name;
    SpeechAudioFormat format;
    std::vector<double> channels;
    float expected;
};
void PrintTo(const DownmixCase &c, std::ostream *os) {
    *os << c.name;
}

class PCMWriterDownmixTest : public PCMWriterTest, public ::testing::WithParamInterface<DownmixCase> {};

// Channels are averaged and integer samples scaled to -1...1. At 16 kHz the converter keeps
// a steady value, so the middle of the file shows the mixed value itself.
TEST_P(PCMWriterDownmixTest, MixesChannelsToTheirMean) {
    const DownmixCase &c = GetParam();
    SpeechPCMWriter writer(path());
    // The whole half second goes in as one buffer, unlike the 10 ms pieces that feed makes.
    writer.append(wholeBuffer(c.format, FakeCaptureSource::channelConstants(c.format, c.channels, 8000)));
    const SpeechRecording recording = writer.finish();
    const std::vector<float> samples = readSamples(path());
    ASSERT_NEAR(double(recording.samples), 8000.0, 2.0);
    // Starting at 1000 and stopping short of 7000 keeps the checks away from both ends, where the
    // converter has not settled.
    for (size_t i = 1000; i < 7000; i += 250)
        EXPECT_NEAR(samples[i], c.expected, 2e-3) << "sample " << i;
}

// Expected values are plain means over all channels, silent ones included: for three channels
// (0.75 + 0.0 - 0.15) / 3 = 0.2. The planar cases would give other values if their planes were
// read as interleaved frames.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PCMWriterDownmixTest,
    ::testing::Values(DownmixCase{"OppositeStereoCancels", {16000, 2, F::Float32, true}, {1.0, -1.0}, 0.0f},
                      DownmixCase{"Int16Half", {16000, 1, F::Int16, true}, {0.5}, 0.5f},
                      DownmixCase{"Int32Half", {16000, 1, F::Int32, true}, {0.5}, 0.5f},
                      DownmixCase{"DoubleQuarter", {16000, 1, F::Float64, true}, {0.25}, 0.25f},
                      DownmixCase{"PlanarStereoMean", {16000, 2, F::Float32, false}, {0.25, 0.75}, 0.5f},
                      DownmixCase{"ThreeChannelInt16", {16000, 3, F::Int16, true}, {0.75, 0.0, -0.15}, 0.2f},
                      DownmixCase{"PlanarInt32Stereo", {16000, 2, F::Int32, false}, {-0.5, 0.0}, -0.25f}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PCMWriterTest, SixteenBitValueBecomesHalfScale) {
    const SpeechAudioFormat format{16000, 1, F::Int16, true};
    QByteArray data(2 * 4000, Qt::Uninitialized);
    // The samples are written as raw integers rather than by FakeCaptureSource, so the scaling is
    // checked without relying on that helper: 16384 / 32768 = 0.5. The loop fills every byte of
    // the uninitialised array.
    for (int i = 0; i < 4000; ++i) {
        const qint16 v = 16384;
        std::memcpy(data.data() + 2 * i, &v, 2);
    }
    SpeechPCMWriter writer(path());
    writer.append(wholeBuffer(format, data));
    writer.finish();
    EXPECT_NEAR(readSamples(path())[2000], 0.5f, 1e-3);
}

// The signal function maps a frame index to its sample value, so a case can be constant or
// alternate over time.
struct MeterCase {
    const char *name;
    std::function<float(qint64)> signal;
    float expected;
};
void PrintTo(const MeterCase &c, std::ostream *os) {
    *os << c.name;
}

class PCMWriterMeterTest : public PCMWriterTest, public ::testing::WithParamInterface<MeterCase> {};

TEST_P(PCMWriterMeterTest, LevelOfSteadySignal) {
    const SpeechAudioFormat format{16000, 1, F::Float32, true};
    QByteArray data(4 * 16000, Qt::Uninitialized);
    for (qint64 i = 0; i < 16000; ++i) {
        const float v = GetParam().signal(i);
        std::memcpy(data.data() + 4 * i, &v, 4);
    }
    SpeechPCMWriter writer(path());
    std::vector<float> levels;
    writer.onLevel = [&](float level) { levels.push_back(level); };
    writer.append(wholeBuffer(format, data));
    writer.finish();
    // Without this minimum, a writer that reported no levels would pass, since the loop below
    // would have nothing to check.
    ASSERT_GE(levels.size(), 10u);
    for (size_t i = 1; i + 1 < levels.size(); ++i)
        EXPECT_NEAR(levels[i], GetParam().expected, 0.01) << "window " << i;
}

// The square wave flips every 40 samples and has an RMS of 1, hence 0 dB and level 1. 0.0316 is
// about -30 dB, half-way up the scale, and 0.001 is -60 dB, its bottom. 1e30 is finite, but its
// square does not fit in a float.
INSTANTIATE_TEST_SUITE_P(Signals, PCMWriterMeterTest,
                         ::testing::Values(MeterCase{"Silence", [](qint64) { return 0.0f; }, 0.0f},
                                           MeterCase{"FullScaleSquare",
                                                     [](qint64 i) { return (i / 40) % 2 ? -1.0f : 1.0f; }, 1.0f},
                                           MeterCase{"MinusThirtyDecibels", [](qint64) { return 0.0316f; }, 0.5f},
                                           MeterCase{"MinusSixtyDecibels", [](qint64) { return 0.001f; }, 0.0f},
                                           // Values a broken device or driver may deliver: the
                                           // level stays within 0...1, at full scale.
                                           MeterCase{"NotANumber", [](qint64) { return std::nanf(""); }, 1.0f},
                                           MeterCase{"Infinity",
                                                     [](qint64 i) {
                                                         // Infinities of both signs are used because adding
                                                         // them gives NaN, so a sum over this signal need not
                                                         // stay infinite.
                                                         return i % 2 ? std::numeric_limits<float>::infinity()
                                                                      : -std::numeric_limits<float>::infinity();
                                                     },
                                                     1.0f},
                                           MeterCase{"SquareOverflows", [](qint64) { return 1e30f; }, 1.0f}),
                         [](const auto &info) { return std::string(info.param.name); });

// One level per full window of 800 converted samples, whatever the buffer sizes; a partial
// window waits for more samples and is never reported at the end.
TEST_F(PCMWriterTest, OneLevelPerEightHundredConvertedSamples) {
    const SpeechAudioFormat format{16000, 1, F::Float32, true};
    SpeechPCMWriter writer(path());
    qint64 written = 0;
    int levels = 0;
    writer.onWritten = [&](qint64 total) { written = total; };
    writer.onLevel = [&](float) { ++levels; };
    // The sizes fall short of a window, cross its end and span several at once. They add up to
    // 11658 frames, which is 14 full windows and 458 samples over.
    for (qint64 frames : {37, 799, 1, 1600, 123, 4096, 5000, 2}) {
        writer.append(wholeBuffer(format, FakeCaptureSource::constant(format, 0.1, frames)));
        // Compared with the total reported so far rather than with the frames fed in, so samples
        // still held by the converter do not matter. Both callbacks must have run by the time
        // append returns.
        EXPECT_EQ(levels, written / 800) << "after " << written << " samples";
    }
    // finish may add the converter's last samples and so complete one more window, which is why
    // the levels are counted again against the final total.
    const SpeechRecording recording = writer.finish();
    EXPECT_EQ(levels, recording.samples / 800);
    EXPECT_NE(recording.samples % 800, 0) << "the case needs a partial last window";
}

// A format change drains the old converter's tail into the file before the new format's
// samples: the file of the first part alone is an exact prefix of the whole.
TEST_F(PCMWriterTest, FormatChangeDrainsTheOldConverterFirst) {
    const SpeechAudioFormat first{48000, 2, F::Float32, true};
    const SpeechAudioFormat second{44100, 1, F::Int16, true};
    const QByteArray firstSignal = FakeCaptureSource::tone(first, 300.0, 0.4, 24000);
    const QByteArray secondSignal = FakeCaptureSource::tone(second, 300.0, 0.4, 22050);

    // Both writers get the first part in identical buffers, so the conversion runs the same way
    // and the files can be compared byte for byte.
    SpeechPCMWriter alone(path(QStringLiteral("alone.f32")));
    feed(alone, first, firstSignal, 24000);
    const SpeechRecording partOne = alone.finish();

    SpeechPCMWriter both(path(QStringLiteral("both.f32")));
    feed(both, first, firstSignal, 24000);
    feed(both, second, secondSignal, 22050);
    const SpeechRecording whole = both.finish();

    const QByteArray a = test::readFile(partOne.url);
    const QByteArray b = test::readFile(whole.url);
    EXPECT_NEAR(double(partOne.samples), 8000.0, 2.0);
    // Two half seconds give 8000 samples each. The tolerance is doubled because two converters
    // each round their own length.
    EXPECT_NEAR(double(whole.samples), 16000.0, 4.0);
    // A tail that was dropped, or written after the new samples, would show as a difference near
    // the end of the prefix. If the second file were shorter than the first, left would return all
    // of it and the comparison would fail.
    EXPECT_EQ(b.left(a.size()), a);
}

struct BrokenCase {
    const char *name;
    SpeechAudioBuffer buffer;
};
void PrintTo(const BrokenCase &c, std::ostream *os) {
    *os << c.name;
}

class PCMWriterBrokenBufferTest : public PCMWriterTest, public ::testing::WithParamInterface<BrokenCase> {};

// A buffer that cannot be read stops the writing: what came before stays in the file and in
// the count, later buffers change nothing, and finish gives the recording so far with the first
// failure, every time.
TEST_P(PCMWriterBrokenBufferTest, FirstFailureIsKeptAndReported) {
    const SpeechAudioFormat format{48000, 2, F::Float32, true};
    SpeechPCMWriter writer(path());
    qint64 lastWritten = 0;
    writer.onWritten = [&](qint64 total) { lastWritten = total; };
    writer.append(wholeBuffer(format, FakeCaptureSource::tone(format, 440, 0.5, 9600)));
    const qint64 good = writer.samples();
    ASSERT_GT(good, 0);

    writer.append(GetParam().buffer);
    ASSERT_TRUE(writer.failure());
    // Taken after the bad buffer, because the count may still rise while that buffer is handled.
    // From here on it must not change.
    const qint64 before = writer.samples();
    EXPECT_GE(before, good);
    // This buffer is valid, so if the count stays put it is because of the earlier failure and not
    // the data.
    writer.append(wholeBuffer(format, FakeCaptureSource::tone(format, 440, 0.5, 9600)));

    EXPECT_EQ(writer.samples(), before);
    EXPECT_EQ(lastWritten, before);
    const SpeechRecording recording = writer.finish();
    ASSERT_TRUE(recording.cutShortBy);
    EXPECT_EQ(recording.samples, before);
    // The failure is carried as an exception pointer, so it has to be thrown again to learn its
    // kind.
    EXPECT_EQ(kindOf([&] { std::rethrow_exception(recording.cutShortBy); }), SpeechCaptureError::Kind::Conversion);
    EXPECT_EQ(writer.finish(), recording);
    EXPECT_EQ(QFileInfo(path()).size(), before * 4);
}

// Each case breaks one thing. Ten frames of two float channels need 80 bytes: NoRate has all 80
// and fails on its rate, while ShortData has 79 and lacks a single byte.
INSTANTIATE_TEST_SUITE_P(
    Buffers, PCMWriterBrokenBufferTest,
    ::testing::Values(BrokenCase{"NoRate", {{0, 2, F::Float32, true}, 10, QByteArray(80, 0)}},
                      BrokenCase{"NoChannels", {{48000, 0, F::Float32, true}, 10, QByteArray()}},
                      BrokenCase{"ShortData", {{48000, 2, F::Float32, true}, 10, QByteArray(79, 0)}},
                      BrokenCase{"UnsignedBytes", {{48000, 1, F::UInt8, true}, 10, QByteArray(10, 0)}},
                      BrokenCase{"UnknownEncoding", {{48000, 1, F::Unknown, true}, 10, QByteArray(40, 0)}}),
    [](const auto &info) { return std::string(info.param.name); });

// A full disk (here: the file-size limit) fails the write part-way through a buffer; the file
// keeps every whole sample that reached it, matching the count, and finish gives them with the
// write error.
TEST_F(PCMWriterTest, FullDiskKeepsTheWholeSamplesWrittenSoFar) {
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with EFBIG, the error expected below.
    std::signal(SIGXFSZ, SIG_IGN);
    // The limits leave 2, 1 and 0 bytes after the last whole sample: 40002 / 4 is 10000 remainder
    // 2, 12345 / 4 is 3086 remainder 1, and 16384 / 4 is exactly 4096. All lie below the 64000
    // bytes that one second needs, so each is reached.
    for (const qint64 room : {40002, 12345, 16384}) {
        SCOPED_TRACE(room);
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be
        // restored without special rights.
        rlimit limited = old;
        limited.rlim_cur = rlim_t(room);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

        const SpeechAudioFormat format{48000, 2, F::Float32, true};
        SpeechPCMWriter writer(path());
        qint64 reported = 0;
        writer.onWritten = [&](qint64 samples) { reported = samples; };
        feed(writer, format, FakeCaptureSource::tone(format, 440, 0.5, 48000), 48000);
        SpeechRecording recording;
        // Stays 0 if nothing is thrown or the exception is of another type, and the EFBIG check
        // then fails.
        int error = 0;
        try {
            // The recording is assigned before its failure is thrown again, so its sample count is
            // still there to check after the catch.
            recording = writer.finish();
            if (recording.cutShortBy)
                std::rethrow_exception(recording.cutShortBy);
        } catch (const PosixError &e) {
            error = e.errnoValue();
        } catch (...) {
        }
        // The limit applies to the whole process, so it is put back before the checks, whose
        // output may itself go to a file.
        setrlimit(RLIMIT_FSIZE, &old);

        EXPECT_EQ(error, EFBIG);
        EXPECT_EQ(recording.samples, room / 4);
        EXPECT_EQ(reported, room / 4);
        EXPECT_EQ(QFileInfo(path()).size(), recording.samples * 4);
    }
}

// A file that takes no more samples (its disk full) sends them on, so that nothing said is lost:
// to the next file that takes them, past any that doesn't, with every sample written so far, in
// order. The file left keeps the whole samples it took, for whoever still reads it; one that
// could not take them is not left behind.
TEST_F(PCMWriterTest, AFullDiskSendsEverySampleOnToTheNextFileThatTakesThem) {
    const QString small = home.path() + QStringLiteral("/small");
    test::SmallFileSystem disk(small, 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no file system can be mounted here: " << disk.error().toStdString();
    const SpeechAudioFormat mono16k{16000, 1, F::Float32, true};
    const QByteArray signal = FakeCaptureSource::tone(mono16k, 440, 0.5, 16000);
    // On the same disk as the take, so once that is filled this file cannot hold the samples
    // either.
    const QString full = small + QStringLiteral("/next.f32");
    const QString roomy = path(QStringLiteral("next.f32"));
    struct Case {
        const char *name;
        QStringList onward;
    };
    const std::vector<Case> cases = {
        {"to another disk", {roomy}},
        {"past a file on the same full disk", {full, roomy}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the small disk, so files left by the previous case are deleted first.
        QDir(small).removeRecursively();
        QFile::remove(roomy);
        SpeechPCMWriter writer(small + QStringLiteral("/take.f32"), c.onward);
        QStringList moves;
        // Address and error number are joined into one string, so a single list comparison checks
        // both, along with the number of moves.
        writer.onMoved = [&](const QString &url, int cause) { moves.append(url + QStringLiteral(" %1").arg(cause)); };
        qint64 reported = 0;
        writer.onWritten = [&](qint64 total) { reported = total; };
        feed(writer, mono16k, signal.left(4000 * 4), 4000);
        ASSERT_EQ(writer.samples(), 4000);
        // Filled only after the first 4000 samples are in the file, so space runs out in the
        // middle of a take and those samples have to be carried over.
        ASSERT_GT(disk.fill(), 0);
        feed(writer, mono16k, signal.mid(4000 * 4), 12000);
        const SpeechRecording recording = writer.finish();

        EXPECT_FALSE(recording.cutShortBy);
        EXPECT_EQ(recording.samples, 16000);
        EXPECT_EQ(reported, 16000);
        EXPECT_EQ(recording.url, roomy);
        EXPECT_EQ(writer.url(), roomy);
        // One move is reported even when a file on the full disk was tried in between: the
        // callback names the file that took the samples, with the error that ended the first one.
        EXPECT_EQ(moves, QStringList{roomy + QStringLiteral(" %1").arg(ENOSPC)});
        EXPECT_EQ(writer.leftFiles(), QStringList{small + QStringLiteral("/take.f32")});
        EXPECT_FALSE(QFileInfo::exists(full));
        const std::vector<float> moved = readSamples(roomy);
        ASSERT_EQ(moved.size(), 16000u);
        const std::vector<float> left = readSamples(writer.leftFiles().front());
        // A lower bound, since the first file may take some more samples before the disk refuses
        // them. The same samples must also be in the new file.
        ASSERT_GE(left.size(), 4000u);
        EXPECT_TRUE(std::equal(left.begin(), left.end(), moved.begin())) << "the samples left are the first ones";
        // Steps of 997 give 17 checks from sample 0 to 15952, on both sides of the move, so a gap
        // or a repeated stretch would shift the later ones.
        for (size_t k = 0; k < moved.size(); k += 997) {
            float expected;
            std::memcpy(&expected, signal.constData() + 4 * k, 4);
            EXPECT_NEAR(moved[k], expected, 1e-4) << "sample " << k;
        }
    }
}

TEST_F(PCMWriterTest, CreatesAnEmptyOwnerOnlyFileReplacingAnOldOne) {
    test::writeFile(path(), QByteArray(100, 'x'));
    // Mode 0644 is set explicitly because the umask could have changed it. Opening an existing
    // file does not alter its mode, so 0600 below shows that the writer takes care of old files
    // too.
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0644), 0);
    SpeechPCMWriter writer(path());
    struct stat st {};
    // Read before finish, so both the mode and the empty size must hold as soon as the writer is
    // constructed.
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    const SpeechRecording first = writer.finish();
    EXPECT_EQ(writer.finish(), first);
    EXPECT_EQ(first.samples, 0);
}

TEST_F(PCMWriterTest, FileThatCannotBeCreatedFailsConstruction) {
    // The parent directory does not exist, so the error has to come from the constructor, before
    // any buffer is appended.
    EXPECT_EQ(kindOf([&] { SpeechPCMWriter writer(path(QStringLiteral("missing/take.f32"))); }),
              SpeechCaptureError::Kind::WriteFailed);
}

} // namespace
