// A whole dictation into another X client: the key, the recording, the stand-ins, and the real
// paste through the X clipboard and XTest.

#include "pastetarget.h"
#include "x11dictationrunfixture.h"

#include <QFile>

using namespace velmora;
using namespace velmora::test;

namespace {

// Pastes into a second X client.
class PasteRunTest : public X11DictationRunTest {
protected:
    void SetUp() override {
        X11DictationRunTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(target.take(QStringLiteral("ready")));
    }

    PasteTarget target;
};

TEST_F(PasteRunTest, ADictationIsPastedIntoTheFocusedProgram) {
    target.send(QStringLiteral("own UTF8_STRING=") + QString::fromLatin1(QByteArray("kept").toHex()));
    ASSERT_TRUE(target.take(QStringLiteral("owned")));
    dictate();
    EXPECT_EQ(target.take(QStringLiteral("pasted")),
              QStringLiteral("pasted ") + QString::fromLatin1(QByteArray("Hello there. ").toHex()));
    EXPECT_EQ(coordinator->failure(), std::nullopt);
    EXPECT_EQ(onlyRun().measurements<DictationMeasurements>()->delivery, DictationMeasurements::Delivery::Pasted);
    EXPECT_EQ(target.read(QStringLiteral("UTF8_STRING")), QByteArrayLiteral("kept"));
    EXPECT_TRUE(dictationLog().value(0).startsWith(QStringLiteral("Paste read ")));
    EXPECT_TRUE(dictationLog().value(1).endsWith(QStringLiteral("delivery pasted")));
}

// The real speech engine with its packaged model, a recording of human speech as the
// microphone: the words said arrive in the other program.
class EngineRunTest : public PasteRunTest {
protected:
    EngineRunTest() { helperProgram = helperPath(QString::fromLatin1(SpeechHelperClient::kExecutableName)); }
};

TEST_F(EngineRunTest, SpokenWordsArriveInTheFocusedProgram) {
    QFile recording(QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw"));
    ASSERT_TRUE(recording.open(QIODevice::ReadOnly)) << "the pocketsphinx-testdata package is missing";
    const QByteArray pcm = recording.readAll();
    // Half a second of silence, the sentence, and a second of silence, as 16 kHz floats.
    std::vector<float> samples(8000, 0.0f);
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        samples.push_back(float(qint16(quint8(pcm[i]) | (quint8(pcm[i + 1]) << 8))) / 32768.0f);
    samples.insert(samples.end(), 16000, 0.0f);
    source.setSignal(SpeechAudioFormat{16000, 1, SpeechSampleFormat::Float32, true},
                     QByteArray(reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size() * 4)));
    speechModel = QStringLiteral("/usr/share/pocketsphinx/model/en-us");
    // The transcript as the engine heard it, without a cleanup.
    cleanupOn = false;

    dictate(qint64(samples.size()));
    const QString pasted = target.take(QStringLiteral("pasted")).value_or(QString());
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromHex(pasted.section(QLatin1Char(' '), 1).toLatin1())),
              QStringLiteral("go forward ten meters "));
    EXPECT_EQ(coordinator->failure(), std::nullopt);
}

} // namespace
