/*
 * Checks playback of kept recordings from the decoder up to the controls on the page. The
 * FfmpegAudioPlayback tests write a generated tone through the archive's own converter and open
 * the resulting files. The track's point-to-fraction mapping and the time labels are checked as
 * pure functions over tables of edge values. The RecordingSection tests swap in a fake playback
 * and a fake file reveal, drive them by hand and read the buttons, labels and track, so they need
 * neither sound nor real files.
 */
#include "ui/recordingsection.h"

#include "core/paths.h"
#include "platform/audiobackendloader.h"
#include "platform/audioplayback.h"
#include "platform/fakeaudioplayback.h"
#include "platform/fakefilereveal.h"
#include "platform/filereveal.h"
#include "speech/recordingaudioarchive.h"
#include "support/testsupport.h"
#include "ui/button.h"
#include "ui/styledlabel.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmora;

namespace {

// A recording as the archive keeps it: seconds of a quiet tone, 16 kHz mono.
QString archived(const QTemporaryDir &dir, double seconds, const QString &name = QStringLiteral("rec.m4a")) {
    // The cast drops any fraction of a sample before the count is multiplied by the 4 bytes of a
    // float, so the buffer always holds whole samples: 2.5 s at 16 kHz is 40000 samples, 160000
    // bytes.
    QByteArray samples(qsizetype(seconds * RecordingAudioArchive::kSampleRate) * 4, 0);
    auto *f = reinterpret_cast<float *>(samples.data());
    // A step of 0.05 radians per sample is a tone of about 127 Hz at 16 kHz.
    for (qsizetype i = 0; i < samples.size() / 4; ++i)
        f[i] = 0.1f * float(std::sin(double(i) * 0.05));
    const QString staged = dir.filePath(QStringLiteral("staged.f32"));
    QFile file(staged);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(samples);
    // Closing flushes the buffered samples; convert reads the file by its path and could otherwise
    // find it short.
    file.close();
    const QString out = dir.filePath(name);
    RecordingAudioArchive::convert(staged, out);
    return out;
}

} // namespace

TEST(FfmpegAudioPlayback, OpensTheArchivesRecordingsWithTheirExactLengthAndRefusesDamagedFilesAtOnce) {
    QTemporaryDir dir;
    const QString good = archived(dir, 2.5);
    QFile original(good);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    const QString truncated = dir.filePath(QStringLiteral("cut.m4a"));
    test::writeFile(truncated, bytes.left(bytes.size() / 3));
    const QString text = dir.filePath(QStringLiteral("notes.m4a"));
    test::writeFile(text, "not a recording");

    // An empty duration means that open must refuse the path.
    const struct {
        const char *name;
        QString path;
        std::optional<double> duration;
    } cases[] = {
        {"a kept recording", good, 2.5},
        {"a missing file", dir.filePath(QStringLiteral("gone.m4a")), std::nullopt},
        {"cut short", truncated, std::nullopt},
        {"not audio", text, std::nullopt},
        {"a folder", dir.path(), std::nullopt},
    };
    for (const auto &c : cases) {
        // A new playback for each case, so a refusal cannot be influenced by a file opened before
        // it.
        FfmpegAudioPlayback playback(std::make_shared<AudioBackendLoader>(Paths::helpersFolder()));
        const std::optional<double> duration = playback.open(c.path);
        // Fatal on purpose: the comparison below dereferences both optionals, which is valid only
        // when they agree on having a value.
        ASSERT_EQ(duration.has_value(), c.duration.has_value()) << c.name;
        if (duration) {
            // A millisecond is 16 samples at 16 kHz.
            EXPECT_NEAR(*duration, *c.duration, 0.001) << c.name;
        }
        // Holds for both outcomes: opening a file does not start it, and neither does a refusal.
        EXPECT_FALSE(playback.isPlaying()) << c.name;
    }
}

TEST(FfmpegAudioPlayback, SeeksAreClampedToTheRecording) {
    QTemporaryDir dir;
    FfmpegAudioPlayback playback(std::make_shared<AudioBackendLoader>(Paths::helpersFolder()));
    ASSERT_TRUE(playback.open(archived(dir, 1.0)));
    const struct {
        double to;
        double at;
    } cases[] = {{0.5, 0.5}, {-3, 0}, {7, 1.0}, {std::numeric_limits<double>::quiet_NaN(), 1.0}};
    // Targets before the start land on 0 and targets past the end on the length. NaN compares
    // false with every number, so it has a case of its own and is expected at the end, 1.0.
    for (const auto &c : cases) {
        playback.seek(c.to);
        EXPECT_NEAR(playback.position(), c.at, 0.001) << c.to;
    }
}

TEST(PlaybackTrack, APointMapsToAFractionAndAZeroWidthTrackToZero) {
    const struct {
        double x;
        double width;
        double fraction;
    } cases[] = {{50, 200, 0.25}, {-5, 200, 0}, {400, 200, 1},
                 {10, 0, 0},      {0, 0, 0},    {std::numeric_limits<double>::quiet_NaN(), 100, 0}};
    // 50 of 200 gives 0.25, and points outside the track give 0 or 1. A zero width would otherwise
    // divide to infinity (10 / 0) or NaN (0 / 0), and both must come out as 0.
    for (const auto &c : cases) {
        const double f = PlaybackTrack::fractionAt(c.x, c.width);
        EXPECT_FALSE(std::isnan(f));
        EXPECT_DOUBLE_EQ(f, c.fraction) << c.x << " of " << c.width;
    }
}

TEST(RecordingSection, TimesReadAsMinutesAndSeconds) {
    // Seconds are cut, not rounded (9.99 reads 0:09), minutes run on past the hour (4530 s reads
    // 75:30), and a negative time reads as zero.
    const struct {
        double seconds;
        const char *label;
    } cases[] = {{0, "0:00"}, {9.99, "0:09"}, {75.5, "1:15"}, {75 * 60 + 30, "75:30"}, {-1, "0:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(RecordingSection::timeLabel(c.seconds), c.label) << c.seconds;
}

TEST(RecordingSection, PlaysPausesSeeksAndStopsWhenLeft) {
    auto fake = std::make_unique<FakeAudioPlayback>();
    fake->duration = 80;
    // Taken before the move below hands the fake to the section; the pointer is good for as long
    // as the section lives.
    FakeAudioPlayback *playback = fake.get();
    // Declared before the page, so it is destroyed after the page and the section that holds its
    // address.
    FakeFileReveal reveal;
    QWidget page;
    auto *section = new RecordingSection(QStringLiteral("/lib/Assets/run/a.m4a"), std::move(fake), &reveal, &page);
    page.resize(500, 120);
    page.show();
    EXPECT_EQ(playback->opened, "/lib/Assets/run/a.m4a");
    ASSERT_NE(section->playButton(), nullptr);
    EXPECT_EQ(section->totalLabel()->text(), "1:20");

    section->playButton()->click();
    EXPECT_TRUE(playback->isPlaying());
    EXPECT_EQ(section->playButton()->symbol(), "pause.fill");
    // 20 of 80 seconds is a quarter of the track.
    playback->advance(20);
    EXPECT_EQ(section->elapsedLabel()->text(), "0:20");
    EXPECT_DOUBLE_EQ(section->track()->fraction(), 0.25);

    QTest::mouseClick(section->track(), Qt::LeftButton, {}, QPoint(section->track()->width() / 2, 2));
    ASSERT_FALSE(playback->seeks.isEmpty());
    // The tolerance is the time one pixel stands for, since halving an odd width drops half a
    // pixel: on a 401 px track the click at x 200 means 39.9 s, not 40.
    EXPECT_NEAR(playback->seeks.last(), 40, 80.0 / section->track()->width());
    EXPECT_TRUE(playback->isPlaying()) << "seeking while playing keeps playing";

    playback->end();
    EXPECT_EQ(section->playButton()->symbol(), "play.fill");
    EXPECT_EQ(section->elapsedLabel()->text(), "0:00");

    section->revealButton()->click();
    EXPECT_EQ(reveal.revealed, QStringList{"/lib/Assets/run/a.m4a"});

    section->playButton()->click();
    playback->advance(30);
    // Hiding the page hides the section with it, and the stop is expected before hide returns,
    // without waiting for the event loop.
    page.hide();
    EXPECT_FALSE(playback->isPlaying()) << "leaving the page stops the sound";
    page.show();
    EXPECT_EQ(playback->position(), 0);
    EXPECT_EQ(section->elapsedLabel()->text(), "0:00") << "back on the page, paused at the start";
    EXPECT_EQ(section->playButton()->symbol(), "play.fill");
}

TEST(RecordingSection, ARecordingThatCannotPlayKeepsOnlyTheReveal) {
    const struct {
        const char *name;
        QString path;
        std::optional<double> duration;
    } cases[] = {
        {"cannot be opened", "/lib/a.m4a", std::nullopt},
        {"not the archive's format", "/lib/a.f32", 3.0},
        {"upper-case extension", "/lib/a.M4A", 3.0},
    };
    for (const auto &c : cases) {
        auto fake = std::make_unique<FakeAudioPlayback>();
        fake->duration = c.duration;
        FakeFileReveal reveal;
        RecordingSection section(c.path, std::move(fake), &reveal);
        // The button is absent, not hidden or disabled, so callers of playButton must allow for
        // null.
        EXPECT_EQ(section.playButton(), nullptr) << c.name;
        EXPECT_FALSE(section.duration()) << c.name;
        section.revealButton()->click();
        // The list holds exactly one entry: one click reveals the path once, unchanged.
        EXPECT_EQ(reveal.revealed, QStringList{c.path}) << c.name;
    }
}
