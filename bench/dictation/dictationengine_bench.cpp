// A dictation of a 5-second utterance as the user makes it: the real program on a private Xvfb,
// the real speech engine, a recording of human speech as the microphone, Right Ctrl tapped
// through XTest, and another X client (x11-paste-target) whose focused window takes the paste.
// The figure is the time from the release of the second tap to the text arriving in that
// window. Beside it, in the same run, the reference: the engine's own time for the same audio,
// asked directly over its pipe ("transcribe" to "result", the model loaded).
//
//   bench_dictation_engine [runs]     (default 5; each run starts the program afresh)

#include "../support/eventwait.h"
#include "../support/owndisplay.h"
#include "../support/summaryrow.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace velmora;
using namespace velmora::bench;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRate = 16000;
constexpr qint64 kLead = kRate / 4;   // silence before the speech
constexpr qint64 kSpeech = 5 * kRate; // the utterance
constexpr qint64 kTail = 3 * kRate;   // silence after it, heard while the stop tap comes
const char *const kTestData = "/usr/share/pocketsphinx/test/data";

// Thrown on a failure, so that the children and the X server are stopped on the way out.
struct Failure {
    const char *what;
};

[[noreturn]] void fail(const char *what) {
    throw Failure{what};
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

QByteArray readPcm(const QString &path, qsizetype skip) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail("pocketsphinx-testdata is not installed");
    return f.readAll().mid(skip);
}

// The utterance: the first 5 s of "go forward ten meters" and a sentence read from a book,
// as 16-bit samples, with the silence around it.
QByteArray utterance() {
    QByteArray speech = readPcm(QString::fromLatin1(kTestData) + QStringLiteral("/goforward.raw"), 0);
    speech += readPcm(
        QString::fromLatin1(kTestData) + QStringLiteral("/librivox/sense_and_sensibility_01_austen_64kb-0880.wav"), 44);
    if (speech.size() < kSpeech * 2)
        fail("the test recordings are shorter than 5 s");
    return QByteArray(kLead * 2, '\0') + speech.left(kSpeech * 2) + QByteArray(kTail * 2, '\0');
}

void writeWav(const QString &path, const QByteArray &pcm) {
    QByteArray wav("RIFF");
    auto u32 = [&](quint32 v) { wav.append(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](quint16 v) { wav.append(reinterpret_cast<const char *>(&v), 2); };
    u32(quint32(36 + pcm.size()));
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(quint32(pcm.size()));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(wav + pcm) != wav.size() + pcm.size())
        fail("cannot write the microphone's sound file");
}

// Lines of a child's output as they come.
class Lines {
public:
    explicit Lines(QProcess &process) {
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this, &process] {
            m_buffer += process.readAllStandardOutput();
            for (qsizetype newline; (newline = m_buffer.indexOf('\n')) >= 0;) {
                m_lines.append({QString::fromUtf8(m_buffer.left(newline)), Clock::now()});
                m_buffer.remove(0, newline + 1);
            }
        });
    }
    // Takes the lines up to the first one starting with prefix; that line and when it came.
    std::optional<std::pair<QString, Clock::time_point>> take(const QString &prefix,
                                                              std::chrono::milliseconds timeout) {
        std::optional<std::pair<QString, Clock::time_point>> found;
        // Nothing found within the timeout is the caller's failure to name.
        if (!waitAtMost(
                [&] {
                    while (!m_lines.isEmpty() && !found) {
                        auto line = m_lines.takeFirst();
                        if (line.first.startsWith(prefix))
                            found = line;
                    }
                    return found.has_value();
                },
                timeout))
            return std::nullopt;
        return found;
    }

private:
    QByteArray m_buffer;
    QList<std::pair<QString, Clock::time_point>> m_lines;
};

// The samples of the recording so far: in the Library's staging folder, or in the temporary
// folder while the Library is not there yet.
qint64 recordedSamples(const QString &home) {
    qint64 most = 0;
    QDirIterator files(home, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        if (file.fileName().endsWith(QStringLiteral(".f32")))
            most = std::max(most, file.size() / 4);
    }
    return most;
}

void tapRightCtrl(Display *x) {
    const unsigned code = XKeysymToKeycode(x, XK_Control_R);
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XSync(x, False);
    sleepIn(std::chrono::milliseconds(50));
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    XSync(x, False);
}

QJsonObject finalReply(QProcess &engine) {
    for (;;) {
        while (!engine.canReadLine()) {
            if (!engine.waitForReadyRead(120000))
                fail("the speech engine did not answer");
        }
        const QJsonObject reply = QJsonDocument::fromJson(engine.readLine()).object();
        if (reply.value(QLatin1String("type")).toString() != QLatin1String("working"))
            return reply;
    }
}

// The engine's own time for the same audio, as floats in a sample file, the best of three.
double engineTime(const QString &helpers, const QString &dir, const QByteArray &pcm, qint64 samples) {
    std::vector<float> floats;
    for (qint64 i = 0; i < samples; ++i)
        floats.push_back(float(qint16(quint8(pcm[2 * i]) | (quint8(pcm[2 * i + 1]) << 8))) / 32768.0f);
    const QString path = dir + QStringLiteral("/reference.f32");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        fail("cannot write the reference's sample file");
    f.write(reinterpret_cast<const char *>(floats.data()), qsizetype(floats.size() * 4));
    f.close();
    QProcess engine;
    engine.setStandardErrorFile(QProcess::nullDevice());
    engine.start(helpers + QStringLiteral("/velmora-speech-engine"), {});
    finalReply(engine);
    engine.write(R"({"v":1,"type":"load","id":"L","path":"/usr/share/pocketsphinx/model/en-us"})"
                 "\n");
    finalReply(engine);
    double best = 1e12;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        engine.write(QJsonDocument(QJsonObject{{"v", 1},
                                               {"type", "transcribe"},
                                               {"id", "T"},
                                               {"path", path},
                                               {"offset", 0},
                                               {"samples", samples},
                                               {"language", "en"}})
                         .toJson(QJsonDocument::Compact) +
                     '\n');
        if (finalReply(engine).value(QLatin1String("type")).toString() != QLatin1String("result"))
            fail("the speech engine did not transcribe the reference");
        best = std::min(best, ms(Clock::now() - start));
    }
    engine.closeWriteChannel();
    engine.waitForFinished(60000);
    return best;
}

// One dictation in a fresh program: started, Right Ctrl tapped, the utterance heard, Right Ctrl
// tapped again. The time from the second tap's release to the paste, and the
// samples recorded by then.
std::pair<double, qint64> dictate(const QString &helpers, const QString &microphone, Display *x) {
    QTemporaryDir home;
    const QString tmp = home.filePath(QStringLiteral("tmp"));
    const QString run = home.filePath(QStringLiteral("run"));
    QDir().mkpath(tmp);
    QDir().mkpath(run);
    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("VELMORA_HELPERS_DIR"), helpers);

    QProcess velmora;
    velmora.setProcessEnvironment(env);
    velmora.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray log;
    QObject::connect(&velmora, &QProcess::readyRead, [&] { log += velmora.readAll(); });
    velmora.start(helpers + QStringLiteral("/velmora"), {QStringLiteral("-microphoneFile"), microphone});
    struct Stop {
        QProcess &process;
        ~Stop() {
            process.terminate();
            if (!process.waitForFinished(30000))
                process.kill();
            process.waitForFinished(5000);
        }
    } stop{velmora};
    const auto said = [&](const char *line) {
        return waitAtMost([&] { return log.contains(line) || velmora.state() == QProcess::NotRunning; },
                          std::chrono::seconds(120)) &&
               log.contains(line);
    };
    // A dictation needs the Library open to keep its history in.
    if (!said("Hotkey tap ready") || !said("Library opened")) {
        std::fputs(log.constData(), stderr);
        fail("the program did not get ready to dictate");
    }

    QProcess target;
    Lines targetLines(target);
    target.start(helpers + QStringLiteral("/x11-paste-target"), {});
    struct Quit {
        QProcess &process;
        ~Quit() {
            process.write("quit\n");
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(5000);
        }
    } quit{target};
    if (!targetLines.take(QStringLiteral("ready"), std::chrono::seconds(30)))
        fail("x11-paste-target did not start");

    tapRightCtrl(x);
    if (!waitAtMost([&] { return recordedSamples(home.path()) >= kLead + kSpeech; }, std::chrono::seconds(60))) {
        std::fputs(log.constData(), stderr);
        QDirIterator files(home.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            std::fprintf(stderr, "%s %lld\n", qPrintable(files.next()), qint64(files.fileInfo().size()));
        fail("the recording did not reach 5 s");
    }
    // The model loads while the first recording runs; a user's stop comes long after that.
    if (!said("Speech model loaded"))
        fail("the speech model did not load");
    tapRightCtrl(x);
    const auto stopped = Clock::now();
    const qint64 heard = recordedSamples(home.path());
    {
        QDirIterator files(home.path(), {QStringLiteral("*.f32")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            std::printf("recording %s\n", qPrintable(files.next()));
    }
    const auto pasted = targetLines.take(QStringLiteral("pasted"), std::chrono::seconds(60));
    if (!pasted)
        fail("nothing was pasted");
    std::printf("pasted \"%s\"\n",
                QByteArray::fromHex(pasted->first.section(QLatin1Char(' '), 1).toLatin1()).constData());
    if (!said("Dictation finished"))
        fail("the dictation did not finish");
    // The program's own account of the run: its transcription time and when the paste was read.
    for (const QByteArray &line : log.split('\n')) {
        if (line.contains("Dictation finished") || line.contains("Paste read") || line.contains("Memory pressure"))
            std::printf("  %s\n", line.constData());
    }
    return {ms(pasted->second - stopped), heard};
}

} // namespace

int main(int argc, char **argv) {
    OwnDisplay display;
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QString helpers = qEnvironmentVariable("VELMORA_HELPERS_DIR");
    if (helpers.isEmpty())
        helpers = QStringLiteral(VELMORA_HELPERS_DIR);
    try {
        if (display.name().empty())
            fail("Xvfb is not installed");
        QTemporaryDir dir;
        const QByteArray pcm = utterance();
        const QString microphone = dir.filePath(QStringLiteral("utterance.wav"));
        writeWav(microphone, pcm);
        Display *x = XOpenDisplay(display.name().c_str());
        if (!x)
            fail("cannot open the display");
        // Wakes the waits while the recording grows on disk.
        QTimer poll;
        poll.start(5);

        std::vector<double> totals;
        qint64 heard = 0;
        for (int i = 0; i < runs; ++i) {
            const auto [total, samples] = dictate(helpers, microphone, x);
            std::printf("run %d: %.0f ms after %.2f s of audio\n", i, total, double(samples) / kRate);
            totals.push_back(total);
            heard = std::max(heard, samples);
        }
        XCloseDisplay(x);
        // As much audio as the longest recording: the engine alone on it.
        const double reference = engineTime(helpers, dir.path(), pcm, std::min<qint64>(heard, pcm.size() / 2));
        const double ours = median(totals);
        std::printf("5 s utterance, stop tap to text pasted: median %.0f ms, worst %.0f ms over %d runs; the "
                    "engine alone on %.2f s of the same audio: %.0f ms\n",
                    ours, percentile(totals, 1.0), runs, double(heard) / kRate, reference);
        row("Dictation of 5 s, stop tap to text pasted (real engine) vs engine alone", ours, reference, "ms",
            Aim::under(1500));
    } catch (const Failure &failure) {
        failedRow(failure.what);
        return 1;
    }
    return 0;
}
