// The program as a user starts it on an X11 desktop: the real program, the real speech engine and
// a recording of human speech as the microphone, in a fresh home. Right Ctrl is tapped through
// the X server as a keyboard taps it, and the words said arrive in another program's window.
#include "dictation/pastetarget.h"
#include "velmoraprocess.h"
#include "x11testclient.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

using namespace velmora::test;

namespace velmora::test {
extern QString x11TestDisplay;
} // namespace velmora::test

namespace {

constexpr int kRate = 16000;
const char *const kSentence = "/usr/share/pocketsphinx/test/data/goforward.raw";

// A 16-bit mono WAV file: half a second of silence, the recording, twenty seconds of silence.
// Returns the samples up to a second after the words: once they are recorded, the stop tap has
// the rest of the silence to arrive before the file, played in a loop, speaks again.
qint64 writeMicrophoneFile(const QString &path, const QByteArray &pcm) {
    QByteArray samples(kRate, '\0');
    samples += pcm;
    const qint64 heard = samples.size() / 2 + kRate;
    samples += QByteArray(40 * kRate, '\0');
    QByteArray header("RIFF");
    auto u32 = [&](quint32 v) { header += QByteArray(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](quint16 v) { header += QByteArray(reinterpret_cast<const char *>(&v), 2); };
    u32(qToLittleEndian(quint32(36 + samples.size())));
    header += "WAVEfmt ";
    u32(qToLittleEndian(quint32(16)));
    u16(qToLittleEndian(quint16(1)));
    u16(qToLittleEndian(quint16(1)));
    u32(qToLittleEndian(quint32(kRate)));
    u32(qToLittleEndian(quint32(kRate * 2)));
    u16(qToLittleEndian(quint16(2)));
    u16(qToLittleEndian(quint16(16)));
    header += "data";
    u32(qToLittleEndian(quint32(samples.size())));
    writeFile(path, header + samples);
    return heard;
}

// The samples recorded so far, in the longest sample file the run has written.
qint64 recordedSamples(const TempHome &home) {
    // A run records into the capture folder, the Library's staging or, before the Library is
    // handed over, its pending runs.
    qint64 most = 0;
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        if (file.path().endsWith(QStringLiteral(".dictation-pcm")) || file.suffix() == QLatin1String("f32"))
            most = std::max(most, file.size() / 4);
    }
    return most;
}

TEST(VelmoraX11, RightCtrlTapsDictateARecordingIntoAnotherProgram) {
    if (x11TestDisplay.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QFile sentence(QString::fromLatin1(kSentence));
    ASSERT_TRUE(sentence.open(QIODevice::ReadOnly)) << "the pocketsphinx-testdata package is missing";
    TempHome home;
    const QString microphone = home.path() + QStringLiteral("/speech.wav");
    const qint64 samples = writeMicrophoneFile(microphone, sentence.readAll());

    // As scripts/run.sh starts it: the speech engine built beside it, a sound file as microphone.
    VelmoraProcess app(home, {QStringLiteral("-microphoneFile"), microphone});
    QProcessEnvironment env = app.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), x11TestDisplay);
    app.setEnvironment(env);
    app.start();
    ASSERT_TRUE(app.waitForLine(QStringLiteral("Launched "))) << app.output().toStdString();

    PasteTarget target;
    ASSERT_TRUE(target.take(QStringLiteral("ready")));
    X11TestClient keyboard(x11TestDisplay);
    ASSERT_TRUE(keyboard);
    const unsigned rightCtrl = keyboard.keyCode(XK_Control_R);
    // The key is heard, and the Library that keeps the dictation's history is open.
    ASSERT_TRUE(app.waitForLine(QStringLiteral("Hotkey tap ready"))) << app.output().toStdString();
    ASSERT_TRUE(app.waitForLine(QStringLiteral("Library opened"))) << app.output().toStdString();

    // A tap starts the recording; once the words have been heard a second tap stops it.
    keyboard.tap(rightCtrl);
    ASSERT_TRUE(waitUntil([&] { return recordedSamples(home) >= samples; }, std::chrono::seconds(60)))
        << app.output().toStdString();
    keyboard.tap(rightCtrl);

    // Without a writing model there is no cleanup: the words as the engine heard them.
    const QString pasted = target.take(QStringLiteral("pasted"), std::chrono::seconds(60)).value_or(QString());
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromHex(pasted.section(QLatin1Char(' '), 1).toLatin1())),
              QStringLiteral("go forward ten meters "))
        << app.output().toStdString();
    ASSERT_TRUE(app.waitForLine(QStringLiteral("Dictation finished: complete"))) << app.output().toStdString();
    EXPECT_TRUE(app.output().contains(QStringLiteral("delivery pasted"))) << app.output().toStdString();
    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0) << app.output().toStdString();
}

} // namespace
