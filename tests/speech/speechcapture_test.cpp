#include "capturefixture.h"
#include "core/paths.h"
#include "core/uuid.h"
#include "platform/audiobackendloader.h"
#include "platform/childcase.h"
#include "platform/fakeaudiobackend.h"
#include "platform/pulseserver.h"
#include "speech/fakecapturesource.h"
#include "speech/signalcapturesource.h"
#include "speech/speechcapture.h"
#include "support/smallfilesystem.h"
#include "support/testsupport.h"
#include "support/threadhold.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <future>

using namespace velmora;
using namespace std::chrono_literals;
using F = SpeechSampleFormat;

namespace {

const SpeechDevice kBuiltIn{QStringLiteral("built-in"), QStringLiteral("Built-in Microphone")};
const SpeechDevice kUsb{QStringLiteral("usb-1"), QStringLiteral("USB Microphone")};
const SpeechDevice kHeadset{QStringLiteral("headset"), QStringLiteral("Headset")};

unsigned modeOf(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

SpeechCaptureError::Kind kindOf(QCoro::Task<QString> &&task) {
    try {
        test::run(std::move(task));
    } catch (const SpeechCaptureError &e) {
        return e.kind();
    }
    ADD_FAILURE() << "no SpeechCaptureError thrown";
    return SpeechCaptureError::Kind::Conversion;
}

class SpeechCaptureTest : public ::testing::Test {
protected:
    SpeechCaptureTest() {
        source.setDevices({kBuiltIn, kUsb}, kBuiltIn.id);
        source.setSignal(stereo48k, FakeCaptureSource::tone(stereo48k, 440.0, 0.5, 48000));
    }

    // A capture over the fake source with the owner's callbacks recorded.
    std::unique_ptr<SpeechCapture> makeCapture(const QString &directory = SpeechCapture::defaultDirectory()) {
        auto capture = std::make_unique<SpeechCapture>(directory, memoryFolder(), source);
        QObject::connect(capture.get(), &SpeechCapturer::samplesWritten,
                         [this](qint64 count) { progress.push_back(count); });
        QObject::connect(capture.get(), &SpeechCapturer::levelChanged,
                         [this](float level) { levels.push_back(level); });
        QObject::connect(capture.get(), &SpeechCapturer::interrupted, [this] { ++interruptions; });
        return capture;
    }

    QString startAndBegin(SpeechCapture &capture, std::optional<QString> device = std::nullopt,
                          std::optional<QString> staging = std::nullopt) {
        const QString url = test::run(capture.start(device, id, staging));
        test::run(capture.beginRecording());
        return url;
    }

    // The folder in memory, here in the test's home.
    QString memoryFolder() const { return home.path() + QStringLiteral("/runtime/com.velmora.app.dictation-pcm"); }

    test::TempHome home;
    const SpeechAudioFormat stereo48k{48000, 2, F::Float32, true};
    FakeCaptureSource source;
    QUuid id = QUuid::createUuid();
    std::vector<qint64> progress;
    std::vector<float> levels;
    int interruptions = 0;
};

TEST_F(SpeechCaptureTest, ConstructionClearsTheCaptureFolderAndStartMakesItOwnerOnly) {
    const QString folder = SpeechCapture::defaultDirectory();
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/com.velmora.app.dictation-pcm")));
    test::writeFile(folder + QStringLiteral("/stale.f32"), QByteArray(16, 0));
    test::writeFile(memoryFolder() + QStringLiteral("/stale.f32"), QByteArray(16, 0));
    auto capture = makeCapture();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(QFileInfo::exists(memoryFolder()));

    const QString url = test::run(capture->start(std::nullopt, id, std::nullopt));
    EXPECT_EQ(url, folder + QLatin1Char('/') + uuidString(id) + QStringLiteral(".f32"));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(url), 0600u);
    test::run(capture->cancel(false));
}

// The folder in memory is in the user's runtime folder; without one there is none.
TEST_F(SpeechCaptureTest, TheFolderInMemoryIsInTheRuntimeFolder) {
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", "/run/user/1000");
    EXPECT_EQ(SpeechCapture::memoryDirectory(), QStringLiteral("/run/user/1000/com.velmora.app.dictation-pcm"));
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(SpeechCapture::memoryDirectory(), QString());
    if (!old.isNull())
        qputenv("XDG_RUNTIME_DIR", old);
}

TEST_F(SpeechCaptureTest, StagingFileGoesWhereAskedInNewOwnerOnlyFolders) {
    auto capture = makeCapture();
    const QString staging = home.dataHome() + QStringLiteral("/Library/Staging/take.f32");
    const QString url = test::run(capture->start(std::nullopt, id, staging));
    EXPECT_EQ(url, staging);
    EXPECT_TRUE(QFileInfo::exists(staging));
    EXPECT_EQ(modeOf(home.dataHome() + QStringLiteral("/Library/Staging")), 0700u);
    EXPECT_EQ(modeOf(home.dataHome() + QStringLiteral("/Library")), 0700u);
    EXPECT_FALSE(QFileInfo::exists(SpeechCapture::defaultDirectory()));
    test::run(capture->cancel(false));
}

TEST_F(SpeechCaptureTest, ExistingFolderIsAcceptedAsItIs) {
    QDir().mkpath(home.dataHome() + QStringLiteral("/shared"));
    ::chmod(QFile::encodeName(home.dataHome() + QStringLiteral("/shared")).constData(), 0755);
    auto capture = makeCapture();
    test::run(capture->start(std::nullopt, id, home.dataHome() + QStringLiteral("/shared/take.f32")));
    EXPECT_EQ(modeOf(home.dataHome() + QStringLiteral("/shared")), 0755u);
    test::run(capture->cancel(false));
}

struct DeviceCase {
    const char *name;
    std::optional<QString> selected;
    std::optional<QString> defaultID;
    QStringList failing;
    QStringList expectedAttempts;
    QString expectedRunning;
};
void PrintTo(const DeviceCase &c, std::ostream *os) {
    *os << c.name;
}

class SpeechCaptureDeviceTest : public SpeechCaptureTest, public ::testing::WithParamInterface<DeviceCase> {};

// The saved device first, then the default input; a device both saved and default is tried once.
TEST_P(SpeechCaptureDeviceTest, TriesSavedDeviceThenDefault) {
    const DeviceCase &c = GetParam();
    source.setDevices({kBuiltIn, kUsb, kHeadset}, c.defaultID);
    source.setFailingDevices(c.failing);
    auto capture = makeCapture();
    if (c.expectedRunning.isEmpty()) {
        EXPECT_EQ(kindOf(capture->start(c.selected, id, std::nullopt)), SpeechCaptureError::Kind::Unavailable);
        EXPECT_FALSE(QFileInfo::exists(QDir(SpeechCapture::defaultDirectory()).filePath(uuidString(id) + ".f32")));
        EXPECT_FALSE(capture->hasWorker());
    } else {
        test::run(capture->start(c.selected, id, std::nullopt));
        EXPECT_EQ(source.runningDevice(), c.expectedRunning);
        test::run(capture->cancel(false));
    }
    EXPECT_EQ(source.openAttempts(), c.expectedAttempts);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, SpeechCaptureDeviceTest,
    ::testing::Values(
        DeviceCase{"SavedDevice", QStringLiteral("usb-1"), QStringLiteral("built-in"), {}, {"usb-1"}, "usb-1"},
        DeviceCase{"NoSavedDevice", {}, QStringLiteral("built-in"), {}, {"built-in"}, "built-in"},
        DeviceCase{"SavedDeviceGone", QStringLiteral("gone"), QStringLiteral("built-in"), {}, {"built-in"}, "built-in"},
        DeviceCase{
            "SavedIsDefault", QStringLiteral("headset"), QStringLiteral("headset"), {"headset"}, {"headset"}, ""},
        DeviceCase{"SavedFailsFallsBack",
                   QStringLiteral("usb-1"),
                   QStringLiteral("built-in"),
                   {"usb-1"},
                   {"usb-1", "built-in"},
                   "built-in"},
        DeviceCase{"EveryDeviceFails",
                   QStringLiteral("usb-1"),
                   QStringLiteral("built-in"),
                   {"usb-1", "built-in"},
                   {"usb-1", "built-in"},
                   ""},
        DeviceCase{"NoDefaultNoSaved", {}, {}, {}, {}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// A 48 kHz stereo device becomes a 16 kHz mono file; audio before beginRecording is dropped.
TEST_F(SpeechCaptureTest, RecordsOnlyAfterBeginAndConvertsToSixteenKilohertz) {
    auto capture = makeCapture();
    test::run(capture->start(std::nullopt, id, std::nullopt));
    source.setSignal(stereo48k, FakeCaptureSource::constant(stereo48k, 0.9, 48000));
    ASSERT_TRUE(source.deliver(48000));
    test::run(capture->beginRecording());
    source.setSignal(stereo48k, FakeCaptureSource::tone(stereo48k, 440.0, 0.25, 48000));
    ASSERT_TRUE(source.deliver(96000));
    const SpeechRecording recording = test::run(capture->stop());

    EXPECT_NEAR(double(recording.samples), 32000.0, 3.0);
    const std::vector<float> samples = test::readSamples(recording.url);
    ASSERT_EQ(qint64(samples.size()), recording.samples);
    EXPECT_LT(*std::max_element(samples.begin(), samples.end()), 0.3f) << "audio from before begin was written";
    EXPECT_NEAR(test::rms(samples, 800, 31200), 0.25 / std::sqrt(2.0), 0.005);

    ASSERT_TRUE(test::waitUntil([&] { return !progress.empty() && progress.back() == recording.samples; }));
    EXPECT_TRUE(std::adjacent_find(progress.begin(), progress.end(), std::greater_equal<>()) == progress.end());
    EXPECT_GE(levels.size(), size_t(recording.samples / 800 - 1));
    test::run(capture->cancel(true));
}

TEST_F(SpeechCaptureTest, StopTwiceGivesTheSameRecordingAndCancelDecidesTheFile) {
    auto capture = makeCapture();
    startAndBegin(*capture);
    source.deliver(4800);
    const SpeechRecording first = test::run(capture->stop());
    EXPECT_EQ(test::run(capture->stop()), first);
    EXPECT_GT(first.samples, 0);

    test::run(capture->cancel(true));
    EXPECT_TRUE(QFileInfo::exists(first.url));
    EXPECT_FALSE(capture->hasWorker());
    try {
        test::run(capture->stop());
        ADD_FAILURE() << "stop after cancel succeeded";
    } catch (const SpeechCaptureError &e) {
        EXPECT_EQ(e.kind(), SpeechCaptureError::Kind::Unavailable);
    }
    EXPECT_THROW(test::run(capture->beginRecording()), CancelledError);
    test::run(capture->cancel(false));

    const QString second = startAndBegin(*capture);
    test::run(capture->stop());
    test::run(capture->cancel(false));
    EXPECT_FALSE(QFileInfo::exists(second));
}

// Destroying the capture mid-recording releases the device and its threads at once and
// leaves the file to its owner; reports still on their way are dropped.
TEST_F(SpeechCaptureTest, DestructionReleasesTheDeviceAndKeepsTheFile) {
    auto capture = makeCapture();
    const QString url = startAndBegin(*capture);
    source.deliver(4800);
    ASSERT_EQ(source.runningDevice(), kBuiltIn.id);
    capture.reset();
    EXPECT_TRUE(source.runningDevice().isEmpty());
    EXPECT_FALSE(source.deliver(480));
    EXPECT_TRUE(QFileInfo::exists(url));
    test::spin(std::chrono::milliseconds(20));
    EXPECT_TRUE(progress.empty()) << "a report reached the owner after destruction";
}

// A new start replaces a running capture: the old file goes, the old worker's reports stop
// reaching the owner and progress restarts from the new capture's first count.
TEST_F(SpeechCaptureTest, NewStartReplacesTheRunningCapture) {
    auto capture = makeCapture();
    const QString oldUrl = startAndBegin(*capture, std::nullopt, home.path() + QStringLiteral("/old.f32"));
    source.deliver(48000);
    ASSERT_TRUE(test::waitUntil([&] { return !progress.empty() && progress.back() > 15000; }));
    progress.clear();

    const QString newUrl = startAndBegin(*capture, std::nullopt, home.path() + QStringLiteral("/new.f32"));
    EXPECT_FALSE(QFileInfo::exists(oldUrl));
    test::spin(std::chrono::milliseconds(50));
    EXPECT_TRUE(progress.empty());
    source.deliver(960);
    const SpeechRecording recording = test::run(capture->stop());
    ASSERT_TRUE(test::waitUntil([&] { return !progress.empty() && progress.back() == recording.samples; }));
    EXPECT_LT(progress.front(), 400);
    EXPECT_EQ(recording.url, newUrl);
    test::run(capture->cancel(false));
}

// A cancel while the device is still starting wins: the start fails as cancelled and leaves
// no file and no worker behind.
TEST_F(SpeechCaptureTest, CancelDuringStartCancelsTheStart) {
    auto capture = makeCapture();
    source.holdOpens();
    std::exception_ptr startError;
    bool started = false;
    auto starting = [](SpeechCapture *capture, QUuid id, std::exception_ptr *error, bool *done) -> QCoro::Task<> {
        try {
            co_await capture->start(std::nullopt, id, std::nullopt);
        } catch (...) {
            *error = std::current_exception();
        }
        *done = true;
    }(capture.get(), id, &startError, &started);
    ASSERT_TRUE(test::waitUntil([&] { return !source.openAttempts().isEmpty(); }));
    bool cancelled = false;
    auto cancelling = [](SpeechCapture *capture, bool *done) -> QCoro::Task<> {
        co_await capture->cancel(false);
        *done = true;
    }(capture.get(), &cancelled);
    source.releaseOpens();
    ASSERT_TRUE(test::waitUntil([&] { return started && cancelled; }));
    ASSERT_TRUE(startError);
    EXPECT_TRUE(isCancellation(startError));
    EXPECT_FALSE(capture->hasWorker());
    EXPECT_FALSE(QFileInfo::exists(QDir(SpeechCapture::defaultDirectory()).filePath(uuidString(id) + ".f32")));
}

// The device in use going away interrupts the capture once; another device going away does
// not; what was recorded before stays in the file.
TEST_F(SpeechCaptureTest, DeviceInUseVanishingInterruptsAndKeepsTheSamples) {
    auto capture = makeCapture();
    startAndBegin(*capture);
    source.deliver(24000);
    source.disconnectDevice(kUsb.id);
    test::spin(std::chrono::milliseconds(100));
    EXPECT_EQ(interruptions, 0);

    source.disconnectDevice(kBuiltIn.id);
    ASSERT_TRUE(test::waitUntil([&] { return interruptions == 1; }));
    test::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(interruptions, 1);

    const SpeechRecording recording = test::run(capture->stop());
    EXPECT_NEAR(double(recording.samples), 8000.0, 2.0);
    EXPECT_EQ(QFileInfo(recording.url).size(), recording.samples * 4);
    // After stop the observers are gone.
    source.connectDevice(kBuiltIn);
    source.disconnectDevice(kBuiltIn.id);
    test::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(interruptions, 1);
    test::run(capture->cancel(false));
}

TEST_F(SpeechCaptureTest, DeviceFailureInterrupts) {
    auto capture = makeCapture();
    startAndBegin(*capture);
    ASSERT_TRUE(source.failRunningDevice());
    ASSERT_TRUE(test::waitUntil([&] { return interruptions == 1; }));
    test::run(capture->cancel(false));
}

// A buffer the writer cannot convert ends the writing but not the capture: the owner hears of
// it at once, and stop gives the samples before it with the cause.
TEST_F(SpeechCaptureTest, UnconvertibleBufferEndsTheWritingAndStopKeepsEarlierSamples) {
    auto capture = makeCapture();
    int writeFailures = 0;
    QObject::connect(capture.get(), &SpeechCapturer::writeFailed, [&] { ++writeFailures; });
    const QString url = startAndBegin(*capture);
    source.deliver(48000);
    source.deliverBuffer({{48000, 1, F::UInt8, true}, 480, QByteArray(480, 0)});
    ASSERT_TRUE(test::waitUntil([&] { return writeFailures == 1; }));
    source.deliver(48000);
    const SpeechRecording recording = test::run(capture->stop());
    ASSERT_TRUE(recording.cutShortBy);
    try {
        std::rethrow_exception(recording.cutShortBy);
    } catch (const SpeechCaptureError &e) {
        EXPECT_EQ(e.kind(), SpeechCaptureError::Kind::Conversion);
    } catch (...) {
        ADD_FAILURE() << "not cut short by the conversion";
    }
    EXPECT_NEAR(double(recording.samples), 16000.0, 160.0);
    EXPECT_EQ(QFileInfo(url).size(), recording.samples * 4);
    EXPECT_EQ(writeFailures, 1) << "reported once";
    test::run(capture->cancel(true));
    EXPECT_TRUE(QFileInfo::exists(url));
}

// The disk under a staging file fills up while it records: the samples go on, all of them, and
// the recording with them, in the capture folder, or past it to the folder in memory when the
// capture folder is on the same full disk. The owner hears where and why, stop gives the whole
// recording from there, and cancel removes every file.
TEST_F(SpeechCaptureTest, ARecordingWhoseDiskFillsGoesOnWhereThereIsRoom) {
    const QString small = home.path() + QStringLiteral("/small");
    test::SmallFileSystem disk(small, 256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no file system can be mounted here: " << disk.error().toStdString();
    const QString name = uuidString(id) + QStringLiteral(".f32");
    struct Case {
        const char *name;
        QString captureFolder;
        QString goesTo;
    };
    const std::vector<Case> cases = {
        {"to the capture folder", SpeechCapture::defaultDirectory(), SpeechCapture::defaultDirectory()},
        {"past the capture folder to memory", small + QStringLiteral("/capture"), memoryFolder()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(small).removeRecursively();
        progress.clear();
        auto capture = makeCapture(c.captureFolder);
        QStringList moves;
        QObject::connect(capture.get(), &SpeechCapturer::moved,
                         [&](const QString &url, int cause) { moves.append(url + QStringLiteral(" %1").arg(cause)); });
        const QString staging = small + QStringLiteral("/Staging/") + name;
        ASSERT_EQ(startAndBegin(*capture, std::nullopt, staging), staging);
        source.deliver(48000);
        ASSERT_TRUE(test::waitUntil([&] { return !progress.empty() && progress.back() >= 15000; }));
        const qint64 before = progress.back();
        ASSERT_GT(disk.fill(), 0);
        source.deliver(48000);
        const QString next = c.goesTo + QLatin1Char('/') + name;
        ASSERT_TRUE(test::waitUntil([&] { return !moves.isEmpty(); }));
        EXPECT_EQ(moves, QStringList{next + QStringLiteral(" %1").arg(ENOSPC)});
        EXPECT_FALSE(QFileInfo::exists(c.captureFolder + QLatin1Char('/') + name) && c.goesTo != c.captureFolder)
            << "a file that could not take the samples is not left behind";

        const SpeechRecording recording = test::run(capture->stop());
        EXPECT_FALSE(recording.cutShortBy);
        EXPECT_EQ(recording.url, next);
        EXPECT_GT(recording.samples, before + 15000);
        EXPECT_EQ(QFileInfo(next).size(), recording.samples * 4);
        const std::vector<float> left = test::readSamples(staging);
        const std::vector<float> all = test::readSamples(next);
        ASSERT_GE(left.size(), size_t(before));
        EXPECT_TRUE(std::equal(left.begin(), left.end(), all.begin())) << "the staged samples come first";
        test::run(capture->cancel(false));
        EXPECT_FALSE(QFileInfo::exists(next));
        EXPECT_FALSE(QFileInfo::exists(staging));
    }
}

// Where the capture folder can't be made (here a file holds its name), a recording without
// staging goes to the folder in memory.
TEST_F(SpeechCaptureTest, ARecordingWithNoCaptureFolderGoesToTheFolderInMemory) {
    auto capture = makeCapture();
    test::writeFile(SpeechCapture::defaultDirectory(), "not a folder");
    const QString url = startAndBegin(*capture);
    EXPECT_EQ(url, memoryFolder() + QLatin1Char('/') + uuidString(id) + QStringLiteral(".f32"));
    EXPECT_EQ(modeOf(memoryFolder()), 0700u);
    source.deliver(48000);
    const SpeechRecording recording = test::run(capture->stop());
    EXPECT_FALSE(recording.cutShortBy);
    EXPECT_NEAR(double(recording.samples), 16000.0, 160.0);
    EXPECT_EQ(QFileInfo(url).size(), recording.samples * 4);
    test::run(capture->cancel(false));
    EXPECT_FALSE(QFileInfo::exists(url));
}

// A staging path that cannot hold a file fails the start before any device is opened.
TEST_F(SpeechCaptureTest, StagingPathThatCannotHoldAFileFailsStart) {
    auto capture = makeCapture();
    test::writeFile(home.path() + QStringLiteral("/plain"), "x");
    try {
        test::run(capture->start(std::nullopt, id, home.path() + QStringLiteral("/plain/take.f32")));
        ADD_FAILURE() << "started under a file";
    } catch (const PosixError &e) {
        EXPECT_EQ(e.errnoValue(), ENOTDIR);
    }
    QDir().mkpath(home.path() + QStringLiteral("/taken.f32"));
    EXPECT_EQ(kindOf(capture->start(std::nullopt, id, home.path() + QStringLiteral("/taken.f32"))),
              SpeechCaptureError::Kind::WriteFailed);
    EXPECT_FALSE(capture->hasWorker());
    EXPECT_TRUE(source.openAttempts().isEmpty());
}

// Without a microphone the fake plays a recording in real time: a file of 44.1 kHz mono
// 16-bit samples at -30 dBFS is recorded at about half level.
TEST_F(SpeechCaptureTest, FakeSourcePlaysARecordingInRealTime) {
    const SpeechAudioFormat mono44k{44100, 1, F::Int16, true};
    const QString recordingFile = home.path() + QStringLiteral("/voice.raw");
    test::writeFile(recordingFile, FakeCaptureSource::constant(mono44k, 0.0316, 4410));
    ASSERT_TRUE(source.setSignalFromFile(recordingFile, mono44k));
    EXPECT_FALSE(source.setSignalFromFile(home.path() + QStringLiteral("/missing.raw"), mono44k));
    source.setLiveInterval(std::chrono::milliseconds(10));

    auto capture = makeCapture();
    startAndBegin(*capture);
    ASSERT_TRUE(test::waitUntil([&] { return levels.size() >= 4; }));
    const SpeechRecording recording = test::run(capture->stop());
    EXPECT_GE(recording.samples, 3200);
    EXPECT_NEAR(levels[2], 0.5f, 0.01f);
    test::run(capture->cancel(false));
}

namespace {

// The source with the thread it delivers on noted, so a test can hold that thread as a machine
// with every core busy does.
class NotedDeliverySource : public SpeechCaptureSource {
public:
    explicit NotedDeliverySource(SpeechCaptureSource &inner) : m_inner(inner) {}
    void listDevices() override { m_inner.listDevices(); }
    std::vector<SpeechDevice> devices() const override { return m_inner.devices(); }
    std::optional<SpeechDevice> defaultDevice() const override { return m_inner.defaultDevice(); }
    std::unique_ptr<SpeechCaptureStream> open(const SpeechDevice &device, QThread *deliveryThread,
                                              Handlers handlers) override {
        delivery = deliveryThread;
        return m_inner.open(device, deliveryThread, std::move(handlers));
    }
    std::atomic<QThread *> delivery = nullptr;

private:
    SpeechCaptureSource &m_inner;
};

} // namespace

// The sound file played as the microphone, set up as the program sets it up (16 kHz mono, handed
// over every 20 ms), recorded while the capture's thread that takes its samples is held for a
// second: the recording keeps everything that played from its start to its stop, in order.
TEST_F(SpeechCaptureTest, ASoundFileMicrophoneKeepsAllThatPlayedWhileTheCaptureWasHeld) {
    constexpr int kRate = 16000;
    SignalCaptureSource file;
    const SpeechDevice device{QStringLiteral("soundFile"), QStringLiteral("ramp.wav")};
    file.setDevices({device}, device.id);
    // A ramp that climbs one step a sample and wraps every second.
    QByteArray ramp;
    for (int i = 0; i < 20 * kRate; ++i) {
        const float value = float(i % kRate - kRate / 2) / 32768.0f;
        ramp.append(reinterpret_cast<const char *>(&value), sizeof value);
    }
    file.setSignal(SpeechAudioFormat{kRate, 1, F::Float32, true}, ramp);
    file.setLiveInterval(std::chrono::milliseconds(20));
    NotedDeliverySource noted(file);
    SpeechCapture capture(SpeechCapture::defaultDirectory(), memoryFolder(), noted);
    std::atomic<qint64> written = 0;
    QObject::connect(&capture, &SpeechCapturer::samplesWritten, [&](qint64 total) { written = total; });

    startAndBegin(capture);
    // Samples are taken from before this clock starts.
    QElapsedTimer clock;
    clock.start();
    auto played = [&] { return clock.nsecsElapsed() * kRate / 1'000'000'000; };
    ASSERT_TRUE(test::waitUntil([&] { return written > 0; }));

    QThread *delivery = noted.delivery;
    ASSERT_NE(delivery, nullptr);
    auto *context = new QObject;
    context->moveToThread(delivery);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> holding = false;
    QMetaObject::invokeMethod(context, [&holding, released] {
        holding = true;
        released.wait();
    });
    ASSERT_TRUE(test::waitUntil([&] { return holding.load(); }));
    QElapsedTimer held;
    held.start();
    ASSERT_TRUE(test::waitUntil([&] { return held.elapsed() >= 1000; }));
    release.set_value();
    context->deleteLater();
    // Caught up: no further behind than a busy machine's scheduling, far less than was held.
    EXPECT_TRUE(test::waitUntil([&] { return written >= played() - kRate / 5; }))
        << written << " samples written of " << played() << " played";

    const qint64 playedBeforeStop = played();
    const SpeechRecording recording = test::run(capture.stop());
    EXPECT_GE(recording.samples, playedBeforeStop);
    EXPECT_EQ(recording.cutShortBy, nullptr);
    // In order, each sample the ramp's next step: nothing skipped, nothing twice.
    const std::vector<float> kept = test::readSamples(recording.url);
    EXPECT_EQ(qint64(kept.size()), recording.samples);
    for (size_t i = 1; i < kept.size(); ++i) {
        const long step = std::lround((kept[i] - kept[i - 1]) * 32768.0f);
        ASSERT_TRUE(step == 1 || step == 1 - kRate) << "sample " << i << " steps by " << step;
    }
    test::run(capture.cancel(false));
}

namespace {

// How long the thread that reads the microphone is held, against how long the sound server
// keeps a recording nobody reads.
struct ServerHold {
    const char *name;
    std::chrono::milliseconds buffer;
    std::chrono::milliseconds hold;
    // The user stops while the thread is still held.
    bool throughTheStop;
};

void PrintTo(const ServerHold &c, std::ostream *os) {
    *os << c.name;
}

class QtSpeechCaptureSourceLossTest : public SpeechCaptureTest, public ::testing::WithParamInterface<ServerHold> {};

} // namespace

// A microphone through the sound module, at 44.1 kHz stereo, whose samples the sound server
// keeps only so long for a reader that is late: what it kept reaches the file, all of it, and
// what it overwrote meanwhile is what the recording says it lost, nothing when it overwrote none.
TEST_P(QtSpeechCaptureSourceLossTest, TheRecordingKeepsAllTheServerKeptAndSaysWhatItDropped) {
    const ServerHold c = GetParam();
    FakeAudioBackend::Microphone microphone;
    microphone.format = {44100, 2, AudioStreamFormat::Sample::Float};
    microphone.buffer = c.buffer;
    auto backend = std::make_unique<FakeAudioBackend>(microphone);
    FakeAudioBackend &server = *backend;
    QtSpeechCaptureSource real(std::make_shared<AudioBackendLoader>(std::move(backend)));
    SpeechCapture capture(SpeechCapture::defaultDirectory(), memoryFolder(), real);
    const qint64 rate = microphone.format.sampleRate;

    test::run(capture.start(std::nullopt, id, std::nullopt));
    const qint64 readBeforeBegin = server.readFrames();
    test::run(capture.beginRecording());
    const qint64 readAfterBegin = server.readFrames();
    ASSERT_TRUE(test::waitUntil([&] { return server.readFrames() > readAfterBegin + rate / 10; }));

    std::optional<QCoro::Task<SpeechRecording>> stopping;
    if (c.hold > 0ms) {
        ASSERT_TRUE(server.holdReader());
        QElapsedTimer held;
        held.start();
        if (c.throughTheStop) {
            // Halfway through the hold, so the stop waits for the thread as the capture's does.
            ASSERT_TRUE(test::waitUntil([&] { return held.elapsed() >= c.hold.count() / 2; }));
            stopping.emplace(capture.stop());
        }
        ASSERT_TRUE(test::waitUntil([&] { return held.elapsed() >= c.hold.count(); }));
        server.releaseReader();
        if (!c.throughTheStop) {
            // The thread reads on, and the recording goes on a while.
            const qint64 atRelease = server.readFrames();
            ASSERT_TRUE(test::waitUntil([&] { return server.readFrames() > atRelease + rate / 2; }));
        }
    }
    if (!stopping)
        stopping.emplace(capture.stop());
    const SpeechRecording recording = test::run(std::move(*stopping));
    EXPECT_EQ(recording.cutShortBy, nullptr);

    const qint64 overwritten = server.overwrittenFrames();
    const qint64 read = server.readFrames();
    // Everything the server still had at the stop was read, bar what it recorded between that
    // read and its stop (a loaded machine may run another thread in between).
    EXPECT_GE(read, server.recordedFrames() - overwritten - rate / 5);
    // And written, resampled to 16 kHz: what was read from the start of the recording on.
    EXPECT_GE(recording.samples, (read - readAfterBegin) * 16000 / rate - 160);
    EXPECT_LE(recording.samples, (read - readBeforeBegin) * 16000 / rate + 160);
    if (c.hold < c.buffer) {
        EXPECT_EQ(overwritten, 0);
        EXPECT_EQ(recording.lost, 0ms);
    } else {
        EXPECT_GE(overwritten, rate * (c.hold - c.buffer).count() / 1000);
        const qint64 overwrittenMs = overwritten * 1000 / rate;
        EXPECT_GE(recording.lost.count(), overwrittenMs - 20) << overwrittenMs << " ms overwritten";
        EXPECT_LE(recording.lost.count(), overwrittenMs + 300) << overwrittenMs << " ms overwritten";
    }
    test::run(capture.cancel(false));
}

INSTANTIATE_TEST_SUITE_P(Holds, QtSpeechCaptureSourceLossTest,
                         ::testing::Values(ServerHold{"NotHeld", 2000ms, 0ms, false},
                                           ServerHold{"HeldWithinTheBuffer", 2000ms, 1200ms, false},
                                           ServerHold{"HeldWithinTheBufferThroughTheStop", 2000ms, 1200ms, true},
                                           ServerHold{"HeldPastTheBuffer", 300ms, 1500ms, false},
                                           ServerHold{"HeldPastTheBufferThroughTheStop", 300ms, 1500ms, true}),
                         [](const ::testing::TestParamInfo<ServerHold> &info) { return info.param.name; });

// The real input path: it builds everywhere, fails cleanly without a microphone and records
// where one exists.
TEST(SpeechCaptureRealTest, QtSourceOpensADeviceOrFailsCleanly) {
    test::TempHome home;
    QtSpeechCaptureSource source(std::make_shared<AudioBackendLoader>(Paths::helpersFolder()));
    SpeechCapture capture(SpeechCapture::defaultDirectory(), QString(), source);
    const QUuid id = QUuid::createUuid();
    if (!source.defaultDevice() && source.devices().empty()) {
        try {
            test::run(capture.start(std::nullopt, id, std::nullopt));
            ADD_FAILURE() << "started without any input device";
        } catch (const SpeechCaptureError &e) {
            EXPECT_EQ(e.kind(), SpeechCaptureError::Kind::Unavailable);
        }
        EXPECT_FALSE(QFileInfo::exists(QDir(SpeechCapture::defaultDirectory()).filePath(uuidString(id) + ".f32")));
        return;
    }
    const QString url = test::run(capture.start(std::nullopt, id, std::nullopt));
    test::run(capture.beginRecording());
    test::spin(std::chrono::milliseconds(300));
    const SpeechRecording recording = test::run(capture.stop());
    EXPECT_EQ(recording.url, url);
    EXPECT_EQ(QFileInfo(url).size(), recording.samples * 4);
    test::run(capture.cancel(false));
}

// Qt picks its sound server once per process, and the sound module is opened once: the case
// below runs this one in a child process on a private sound server.
TEST(QtSpeechCaptureSourceChild, RecordsFromTheDefaultInput) {
    if (qEnvironmentVariableIsEmpty("VELMORA_CAPTURE_CHILD"))
        GTEST_SKIP() << "run by QtSpeechCaptureSource.ListsAndRecordsTheSoundServersInputsThroughTheSoundModule";
    const auto audio = std::make_shared<AudioBackendLoader>(Paths::helpersFolder());
    QtSpeechCaptureSource source(audio);
    std::printf("module-before=%d\n", int(audio->isLoaded()));
    for (const SpeechDevice &device : source.devices())
        std::printf("device=%s\n", qPrintable(device.id));
    const std::optional<SpeechDevice> chosen = source.defaultDevice();
    std::printf("default=%s\n", chosen ? qPrintable(chosen->id) : "");
    std::fflush(stdout);
    ASSERT_TRUE(chosen);
    QThread delivery;
    delivery.start();
    std::atomic<qint64> frames = 0;
    std::atomic<int> rate = 0;
    std::atomic<bool> offThread = true;
    std::unique_ptr<SpeechCaptureStream> stream =
        source.open(*chosen, &delivery,
                    {[&](SpeechAudioBuffer buffer) {
                         offThread = offThread && QThread::currentThread() == &delivery;
                         rate = buffer.format.sampleRate;
                         frames += buffer.frames;
                     },
                     {}});
    ASSERT_NE(stream, nullptr);
    const bool recorded = test::waitUntil([&] { return rate > 0 && frames >= rate / 10; });
    stream->stop();
    const qint64 atStop = frames;
    const qint64 lostMs = stream->lostAudio().count();
    stream.reset();
    delivery.quit();
    delivery.wait();
    std::printf("recorded=%d\nframes-after-stop=%lld\non-delivery-thread=%d\nlost-ms=%lld\n", int(recorded),
                static_cast<long long>(frames - atStop), int(offThread.load()), static_cast<long long>(lostMs));
    std::fflush(stdout);
}

TEST(QtSpeechCaptureSource, ListsAndRecordsTheSoundServersInputsThroughTheSoundModule) {
    if (!test::PulseServer::isInstalled())
        GTEST_SKIP() << "PulseAudio is not installed";
    test::PulseServer server;
    ASSERT_FALSE(server.address().isEmpty());
    const test::ChildCase run =
        test::runCaseInChild(QStringLiteral("QtSpeechCaptureSourceChild.*"),
                             {{QStringLiteral("VELMORA_CAPTURE_CHILD"), QStringLiteral("1")},
                              {QStringLiteral("PULSE_SERVER"), server.address()},
                              // Where the sound module is built.
                              {QStringLiteral("VELMORA_HELPERS_DIR"), QStringLiteral(VELMORA_HELPERS_DIR)}},
                             90000);
    SCOPED_TRACE(run.output.toStdString());
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.value("module-before"), QStringLiteral("0")) << "opened on first use";
    // The null sink's monitor is a loopback, not a microphone.
    EXPECT_EQ(run.values("device"), QStringList{test::PulseServer::sourceName()});
    EXPECT_EQ(run.value("default"), test::PulseServer::sourceName());
    EXPECT_EQ(run.value("recorded"), QStringLiteral("1"));
    EXPECT_EQ(run.value("frames-after-stop"), QStringLiteral("0"));
    EXPECT_EQ(run.value("on-delivery-thread"), QStringLiteral("1"));
    // The server handed over all it recorded: nothing is said to be lost.
    EXPECT_EQ(run.value("lost-ms"), QStringLiteral("0"));
}

// A microphone's samples wait at the sound server while the thread that takes them is busy: a
// stop that comes while that thread is held still hands over what the device recorded until
// then. Run in a child process on a private sound server, as the case above.
TEST(QtSpeechCaptureSourceHeldChild, AStopWhileHeldHandsOverWhatWasRecorded) {
    if (qEnvironmentVariableIsEmpty("VELMORA_CAPTURE_HELD_CHILD"))
        GTEST_SKIP() << "run by QtSpeechCaptureSource.AStopWhileTheDeliveryThreadIsHeldKeepsWhatTheDeviceRecorded";
    QtSpeechCaptureSource source(std::make_shared<AudioBackendLoader>(Paths::helpersFolder()));
    const std::optional<SpeechDevice> chosen = source.defaultDevice();
    ASSERT_TRUE(chosen);
    QThread delivery;
    delivery.start();
    auto *context = new QObject;
    context->moveToThread(&delivery);
    std::atomic<qint64> frames = 0;
    std::atomic<int> rate = 0;
    std::unique_ptr<SpeechCaptureStream> stream = source.open(*chosen, &delivery,
                                                              {[&](SpeechAudioBuffer buffer) {
                                                                   rate = buffer.format.sampleRate;
                                                                   frames += buffer.frames;
                                                               },
                                                               {}});
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return rate > 0 && frames >= rate / 10; }));

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> holding = false;
    QMetaObject::invokeMethod(context, [&holding, released] {
        holding = true;
        released.wait();
    });
    ASSERT_TRUE(test::waitUntil([&] { return holding.load(); }));
    const qint64 atHold = frames;
    QElapsedTimer held;
    held.start();
    ASSERT_TRUE(test::waitUntil([&] { return held.elapsed() >= 1000; }));
    // The stop waits behind the held thread, as the capture's own stop does.
    std::atomic<bool> stopped = false;
    const qint64 heldMs = held.elapsed();
    QMetaObject::invokeMethod(context, [&] {
        stream->stop();
        stopped = true;
    });
    release.set_value();
    ASSERT_TRUE(test::waitUntil([&] { return stopped.load(); }));
    const qint64 atStop = frames;
    const qint64 lostMs = stream->lostAudio().count();
    stream.reset();
    delivery.quit();
    delivery.wait();
    delete context;
    std::printf("rate=%d\nheld-ms=%lld\nheld-frames=%lld\nlost-ms=%lld\n", rate.load(), static_cast<long long>(heldMs),
                static_cast<long long>(atStop - atHold), static_cast<long long>(lostMs));
    std::fflush(stdout);
}

TEST(QtSpeechCaptureSource, AStopWhileTheDeliveryThreadIsHeldKeepsWhatTheDeviceRecorded) {
    if (!test::PulseServer::isInstalled())
        GTEST_SKIP() << "PulseAudio is not installed";
    test::PulseServer server;
    ASSERT_FALSE(server.address().isEmpty());
    const test::ChildCase run =
        test::runCaseInChild(QStringLiteral("QtSpeechCaptureSourceHeldChild.*"),
                             {{QStringLiteral("VELMORA_CAPTURE_HELD_CHILD"), QStringLiteral("1")},
                              {QStringLiteral("PULSE_SERVER"), server.address()},
                              {QStringLiteral("VELMORA_HELPERS_DIR"), QStringLiteral(VELMORA_HELPERS_DIR)}},
                             90000);
    SCOPED_TRACE(run.output.toStdString());
    ASSERT_EQ(run.exitCode, 0);
    const qint64 rate = run.value("rate").toLongLong();
    ASSERT_GT(rate, 0);
    // The sound server hands over in periods of a few tens of milliseconds: all but the last
    // of the held second is there.
    const qint64 recorded = rate * (run.value("held-ms").toLongLong() - 200) / 1000;
    EXPECT_GE(run.value("held-frames").toLongLong(), recorded);
    // Held for less than the server keeps a recording: nothing was lost, and nothing is said to be.
    EXPECT_EQ(run.value("lost-ms"), QStringLiteral("0"));
}

// A sound server whose microphone records more than its buffer holds while the thread that
// reads it is held: the server drops the oldest and the client is not told. The stream measures
// it. The microphone records many channels of 32-bit float at 192 kHz, so that the server's
// buffer (4 MiB unless the client asks for less) lasts about a second. Run in a child process on a
// private sound server, as the cases above.
TEST(QtSpeechCaptureSourceOverrunChild, AServerThatDroppedWhatItHeldIsNoticed) {
    if (qEnvironmentVariableIsEmpty("VELMORA_CAPTURE_OVERRUN_CHILD"))
        GTEST_SKIP() << "run by QtSpeechCaptureSource.WhatTheSoundServerDroppedForAHeldReaderIsSaidLost";
    QtSpeechCaptureSource source(std::make_shared<AudioBackendLoader>(Paths::helpersFolder()));
    const std::optional<SpeechDevice> chosen = source.defaultDevice();
    ASSERT_TRUE(chosen);
    QThread delivery;
    delivery.start();
    auto *context = new QObject;
    context->moveToThread(&delivery);
    std::atomic<qint64> frames = 0;
    std::atomic<int> rate = 0;
    std::atomic<int> channels = 0;
    std::unique_ptr<SpeechCaptureStream> stream = source.open(*chosen, &delivery,
                                                              {[&](SpeechAudioBuffer buffer) {
                                                                   rate = buffer.format.sampleRate;
                                                                   channels = buffer.format.channelCount;
                                                                   frames += buffer.frames;
                                                               },
                                                               {}});
    ASSERT_NE(stream, nullptr);
    QElapsedTimer clock;
    ASSERT_TRUE(test::waitUntil([&] { return rate > 0 && frames >= rate / 10; }));
    clock.start();
    const qint64 atHold = frames;
    {
        test::ThreadHold hold(context);
        ASSERT_TRUE(hold.held());
        QElapsedTimer held;
        held.start();
        ASSERT_TRUE(test::waitUntil([&] { return held.elapsed() >= 3000; }));
    }
    // Read on for a while once released, then stopped.
    ASSERT_TRUE(test::waitUntil([&] { return clock.elapsed() >= 3500; }));
    stream->stop();
    const qint64 ranMs = clock.elapsed();
    const qint64 lostMs = stream->lostAudio().count();
    const qint64 after = frames - atHold;
    stream.reset();
    delivery.quit();
    delivery.wait();
    delete context;
    std::printf("rate=%d\nchannels=%d\nran-ms=%lld\nframes=%lld\nlost-ms=%lld\n", rate.load(), channels.load(),
                static_cast<long long>(ranMs), static_cast<long long>(after), static_cast<long long>(lostMs));
    std::fflush(stdout);
}

TEST(QtSpeechCaptureSource, WhatTheSoundServerDroppedForAHeldReaderIsSaidLost) {
    if (!test::PulseServer::isInstalled())
        GTEST_SKIP() << "PulseAudio is not installed";
    test::PulseServer server(QStringLiteral("format=float32le rate=192000 channels=8"));
    ASSERT_FALSE(server.address().isEmpty());
    const test::ChildCase run =
        test::runCaseInChild(QStringLiteral("QtSpeechCaptureSourceOverrunChild.*"),
                             {{QStringLiteral("VELMORA_CAPTURE_OVERRUN_CHILD"), QStringLiteral("1")},
                              {QStringLiteral("PULSE_SERVER"), server.address()},
                              {QStringLiteral("VELMORA_HELPERS_DIR"), QStringLiteral(VELMORA_HELPERS_DIR)}},
                             90000);
    SCOPED_TRACE(run.output.toStdString());
    ASSERT_EQ(run.exitCode, 0);
    const qint64 rate = run.value("rate").toLongLong();
    ASSERT_EQ(rate, 192000);
    // What was handed over fell short of the time the stream ran by what the server dropped,
    // and that is what the stream says it lost.
    const qint64 missingMs = run.value("ran-ms").toLongLong() - run.value("frames").toLongLong() * 1000 / rate;
    EXPECT_GE(missingMs, 1000);
    EXPECT_NEAR(run.value("lost-ms").toLongLong(), missingMs, 300);
}

} // namespace
