// The PocketSphinx speech engine as the application drives it: real recordings of human speech
// through the speech helper client.

#include "helperconversation.h"
#include "speechtestdata.h"
#include "support/testsupport.h"

#include "speech/chunkplanner.h"
#include "speech/speechhelperclient.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <csignal>
#include <random>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

const QUuid kLoadId = QUuid::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
const QUuid kChunkId = QUuid::fromString(QStringLiteral("{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}"));
const QString kEngine = QStringLiteral("velmora-speech-engine");

class SpeechEngineTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a missing model is reported
    // once here and not as a row of confusing errors later.
    void SetUp() override {
        ASSERT_TRUE(QFileInfo::exists(QString::fromLatin1(test::kSpeechModel)))
            << "the pocketsphinx-en-us package is missing";
    }

    // Gives each caller a client of its own with the installed model loaded. The check is EXPECT
    // and not ASSERT because an ASSERT returns without a value, which does not compile in a
    // function that returns one; after a failed load the test is marked failed and still gets the
    // client.
    std::unique_ptr<SpeechHelperClient> loadedClient() {
        auto c = std::make_unique<SpeechHelperClient>(test::helperPath(kEngine), 120s);
        test::run(c->load(QString::fromLatin1(test::kSpeechModel), kLoadId), 120s);
        EXPECT_TRUE(c->isLoaded());
        return c;
    }

    test::TempHome home;
    // Built from home, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    QString audio = home.path() + QStringLiteral("/audio.f32");
};

// Decodes each recording by its own range and adds up the word edits over all of them. The limit
// applies to the sum, so a long passage weighs more than a short one and a single badly heard
// recording need not fail the test.
TEST_F(SpeechEngineTest, HearsTheTestRecordingsWordForWord) {
    const auto utterances = test::speechTestUtterances();
    ASSERT_EQ(utterances.size(), 11u) << "the pocketsphinx-testdata package is missing";
    // All recordings in one sample file, a pause between them, each asked for by its range.
    std::vector<float> joined;
    std::vector<std::pair<qint64, qint64>> ranges;
    for (const auto &u : utterances) {
        // Half a second of silence at 16 kHz, before each recording and once more after the last.
        joined.insert(joined.end(), 8000, 0.0f);
        // Must be noted after the pause and before the samples are added, since the current size
        // is the recording's offset. The first range therefore starts at 8000.
        ranges.emplace_back(qint64(joined.size()), qint64(u.samples.size()));
        joined.insert(joined.end(), u.samples.begin(), u.samples.end());
    }
    joined.insert(joined.end(), 8000, 0.0f);
    test::writeSamples(audio, joined);

    auto client = loadedClient();
    int edits = 0, total = 0;
    for (size_t i = 0; i < utterances.size(); ++i) {
        const auto heard = test::run(
            client->transcribe(audio, ranges[i].first, ranges[i].second, QStringLiteral("en"), kChunkId), 120s);
        EXPECT_TRUE(heard.complete);
        EXPECT_EQ(heard.status, 0);
        // The list starts with this short sentence, which has to be heard exactly; the other
        // recordings count through the error rate alone.
        if (i == 0) {
            EXPECT_EQ(heard.text, QStringLiteral("go forward ten meters"));
        }
        const QStringList reference = test::words(utterances[i].reference);
        edits += test::wordEdits(reference, test::words(heard.text));
        total += int(reference.size());
        std::cout << "  " << utterances[i].reference.toStdString() << "\n  > " << heard.text.toStdString() << "\n";
    }
    // The total cannot be zero, as the first reference alone has four words. With 40 reference
    // words, 10 edits give 0.25 and still pass, 11 do not.
    const double rate = double(edits) / double(total);
    std::cout << "word error rate " << rate * 100 << " % (" << edits << "/" << total << ")\n";
    EXPECT_LE(rate, 0.25);
}

TEST_F(SpeechEngineTest, InventsNoWordsInSilenceOrQuietNoise) {
    // Three seconds of zeros, then three of noise. Each part is 48000 samples long, so the second
    // request starts at offset 48000.
    std::vector<float> samples(16000 * 3, 0.0f);
    // A fixed seed repeats the same noise from run to run, so a failure can be reproduced.
    std::mt19937 random(7);
    // Very quiet: a deviation of 0.0005 of full scale is about 16 steps of a 16-bit sample (0.0005
    // * 32768).
    std::normal_distribution<float> hiss(0.0f, 0.0005f);
    std::vector<float> noise(16000 * 3);
    for (float &x : noise)
        x = hiss(random);
    samples.insert(samples.end(), noise.begin(), noise.end());
    test::writeSamples(audio, samples);
    auto client = loadedClient();
    const auto silence = test::run(client->transcribe(audio, 0, 48000, QStringLiteral("en"), kChunkId), 120s);
    // Hearing nothing counts as success: the text is empty, but the answer is complete and its
    // status is 0.
    EXPECT_EQ(silence, (SpeechTranscription{QString(), true, 0}));
    const auto quiet = test::run(client->transcribe(audio, 48000, 48000, QStringLiteral("en"), kChunkId), 120s);
    EXPECT_EQ(quiet, (SpeechTranscription{QString(), true, 0}));
}

// An hour of audio: the planner cuts it into chunks that cover it once, in order, and the chunk
// holding the sentence said near its end is heard. The file is sparse and read through a map,
// so the hour costs little; only the one chunk is decoded.
TEST_F(SpeechEngineTest, AnHourIsPlannedWholeAndAChunkNearItsEndIsHeard) {
    const auto speech = test::readSpeechFile(QString::fromLatin1(test::kSpeechTestData) + "/goforward.raw");
    ASSERT_FALSE(speech.empty());
    constexpr qint64 kHour = 16000LL * 3600;
    // The sentence starts 25 seconds before the end, at sample 57,200,000 of 57,600,000, with
    // silence on both sides of it.
    constexpr qint64 kSaidAt = kHour - 16000LL * 25;
    {
        // The inner block closes this QFile before the file is opened again for mapping. QFile
        // buffers its writes, so without the close the sentence might not be in the file yet.
        QFile file(audio);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sizes and positions in the file are in bytes, four to a float. The stretches never
        // written read as zero bytes, which are 0.0f and so silence.
        ASSERT_TRUE(file.resize(kHour * 4));
        ASSERT_TRUE(file.seek(kSaidAt * 4));
        file.write(reinterpret_cast<const char *>(speech.data()), qint64(speech.size() * 4));
    }
    QFile file(audio);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The mapping belongs to this QFile object and goes away with it, so the file must outlive the
    // span made from it below.
    const uchar *mapped = file.map(0, kHour * 4);
    ASSERT_NE(mapped, nullptr);
    const std::span<const float> samples(reinterpret_cast<const float *>(mapped), size_t(kHour));

    const ChunkPolicy policy = ChunkPolicy::standard();
    const std::vector<SampleRange> chunks = ChunkPlanner::plan(samples, {}, policy);
    // No chunk may be longer than hardMaxSamples, so fewer chunks than this could not cover the
    // hour.
    ASSERT_GE(chunks.size(), size_t(kHour / policy.hardMaxSamples));
    qint64 at = 0;
    std::optional<SampleRange> said;
    for (const SampleRange &chunk : chunks) {
        // Each chunk has to start where the one before it ended. Together with the check after the
        // loop that the last one ends at kHour, this rules out gaps and overlaps.
        ASSERT_EQ(chunk.lower, at);
        ASSERT_GT(chunk.length(), 0);
        ASSERT_LE(chunk.length(), policy.hardMaxSamples);
        // The lower bound belongs to the chunk and the upper one does not, so a sentence starting
        // right on a cut is found in the later chunk alone.
        if (chunk.lower <= kSaidAt && kSaidAt < chunk.upper)
            said = chunk;
        at = chunk.upper;
    }
    EXPECT_EQ(at, kHour);
    ASSERT_TRUE(said);
    // No cut falls inside the sentence.
    EXPECT_GE(said->upper, kSaidAt + qint64(speech.size()));

    auto client = loadedClient();
    const auto heard =
        test::run(client->transcribe(audio, said->lower, said->length(), QStringLiteral("en"), kChunkId), 120s);
    EXPECT_EQ(heard, (SpeechTranscription{QStringLiteral("go forward ten meters"), true, 0}));
}

TEST_F(SpeechEngineTest, AModelThatCannotLoadIsNamed) {
    // A folder without the language model, and one whose files are damaged.
    const QString partial = home.path() + QStringLiteral("/partial");
    const QString damaged = home.path() + QStringLiteral("/damaged");
    for (const QString &folder : {partial, damaged}) {
        for (const char *file : {"en-us/mdef", "en-us/means", "en-us/variances", "en-us/transition_matrices",
                                 "en-us/feat.params", "en-us/noisedict", "en-us/sendump", "cmudict-en-us.dict"})
            test::writeFile(folder + QLatin1Char('/') + QLatin1String(file), "damaged\n");
    }
    // The one file that "partial" lacks. So "partial" fails because a file is missing, and
    // "damaged" because of what its files contain.
    test::writeFile(damaged + QStringLiteral("/en-us.lm.bin"), "damaged\n");
    // The installed model with its model definition cut short, which PocketSphinx would read
    // past: after its first block, and by its last few bytes.
    const QString installed = QString::fromLatin1(test::kSpeechModel);
    QFile mdef(installed + QStringLiteral("/en-us/mdef"));
    ASSERT_TRUE(mdef.open(QIODevice::ReadOnly));
    const QByteArray definition = mdef.readAll();
    // Builds a model folder that differs from the installed one in its mdef alone. The other files
    // are links, which saves copying them. An ASSERT inside the lambda leaves only the lambda, but
    // still marks the test failed.
    const auto cutShort = [&](const QString &folder, qsizetype length) {
        // The empty name stands for the model folder itself. Both levels are walked by hand
        // because entryList with QDir::Files does not go down into folders.
        for (const QString &dir : {QString(), QStringLiteral("/en-us")}) {
            ASSERT_TRUE(QDir().mkpath(folder + dir));
            const QDir from(installed + dir);
            for (const QString &name : from.entryList(QDir::Files)) {
                // mdef must not become a link: writing the shortened copy would then go through it
                // to the installed model.
                if (name != QLatin1String("mdef")) {
                    ASSERT_TRUE(QFile::link(from.filePath(name), folder + dir + QLatin1Char('/') + name));
                }
            }
        }
        test::writeFile(folder + QStringLiteral("/en-us/mdef"), definition.left(length));
    };
    const QString truncated = home.path() + QStringLiteral("/truncated");
    const QString endCut = home.path() + QStringLiteral("/end-cut");
    cutShort(truncated, 4096);
    cutShort(endCut, definition.size() - 64);

    // A damaged model ends the engine after its answer (PocketSphinx does not recover from
    // one: it exits on it); a missing one, or a model definition cut short, which the engine
    // finds before PocketSphinx reads it, leaves it able to load another.
    struct Case {
        QString folder;
        // The path that the error message must contain. For a missing item it is that very file or
        // folder, for damaged or shortened ones the model folder.
        QString named;
        bool survives;
    };
    const std::vector<Case> cases = {
        {partial, partial + QStringLiteral("/en-us.lm.bin"), true},
        {damaged, damaged, false},
        {truncated, truncated, true},
        {endCut, endCut, true},
        {home.path() + QStringLiteral("/none"), home.path() + QStringLiteral("/none/en-us"), true},
    };
    for (const auto &[folder, named, survives] : cases) {
        SCOPED_TRACE(folder.toStdString());
        // A new process for each case, since the engine is expected to end in one of them and that
        // must not affect the next.
        test::HelperConversation helper(test::helperPath(kEngine));
        ASSERT_TRUE(helper.next());
        // Built with QJsonDocument so that the folder's path is escaped as JSON needs.
        helper.send(QJsonDocument(QJsonObject{{"v", 1}, {"type", "load"}, {"id", "A"}, {"path", folder}})
                        .toJson(QJsonDocument::Compact));
        const auto reply = helper.nextFinal();
        ASSERT_TRUE(reply) << helper.raw.toStdString();
        EXPECT_EQ(reply->value("type").toString(), QStringLiteral("error"));
        // The status is the same in each case, so the engine that is about to end must still get
        // its answer out first.
        EXPECT_EQ(reply->value("status").toInteger(), 1);
        EXPECT_TRUE(reply->value("message").toString().contains(named))
            << reply->value("message").toString().toStdString();
        if (!survives) {
            // It leaves on its own, after the answer.
            EXPECT_TRUE(helper.process().waitForFinished(test::kPatienceMs));
            // NormalExit means the process ended by itself and not by a signal. Its exit code is
            // left open.
            EXPECT_EQ(helper.process().exitStatus(), QProcess::NormalExit);
            continue;
        }
        // A second load in the same process shows that the failed one left the engine usable.
        helper.send(
            QJsonDocument(
                QJsonObject{{"v", 1}, {"type", "load"}, {"id", "B"}, {"path", QString::fromLatin1(test::kSpeechModel)}})
                .toJson(QJsonDocument::Compact));
        const auto loaded = helper.nextFinal();
        ASSERT_TRUE(loaded) << helper.raw.toStdString();
        EXPECT_EQ(loaded->value("type").toString(), QStringLiteral("loaded"));
        EXPECT_EQ(loaded->value("languages").toArray(), QJsonArray{QStringLiteral("en")});
    }
}

TEST_F(SpeechEngineTest, SaysItWorksAndEndsOnTerminationWhileDecoding) {
    // A minute of speech: the test recording over and over.
    const auto speech = test::readSpeechFile(QString::fromLatin1(test::kSpeechTestData) + "/goforward.raw");
    ASSERT_FALSE(speech.empty());
    std::vector<float> samples;
    // Whole recordings are added until there are at least 960000 samples, so the range requested
    // below lies inside the file.
    while (samples.size() < 16000u * 60)
        samples.insert(samples.end(), speech.begin(), speech.end());
    test::writeSamples(audio, samples);

    test::HelperConversation helper(test::helperPath(kEngine));
    ASSERT_TRUE(helper.next());
    helper.send(R"({"v":1,"type":"load","id":"A","path":")" + QByteArray(test::kSpeechModel) + R"("})");
    ASSERT_TRUE(helper.nextFinal());
    helper.send(R"({"v":1,"type":"transcribe","id":"B","path":")" + audio.toUtf8() +
                R"(","offset":0,"samples":960000,"language":"en"})");
    // Read with next(), because nextFinal() would skip the very line wanted here. Waiting for it
    // also makes sure that the signal arrives after the request was taken up and not before.
    const auto working = helper.next();
    ASSERT_TRUE(working) << helper.raw.toStdString();
    EXPECT_EQ(*working, (QJsonObject{{"v", 1}, {"type", "working"}, {"id", "B"}}));
    ::kill(pid_t(helper.process().processId()), SIGTERM);
    ASSERT_TRUE(helper.process().waitForFinished(test::kPatienceMs));
    // On Unix QProcess reports CrashExit for a process that a signal ended. A helper that caught
    // SIGTERM and then exited in the ordinary way would fail here.
    EXPECT_EQ(helper.process().exitStatus(), QProcess::CrashExit);
}

} // namespace
