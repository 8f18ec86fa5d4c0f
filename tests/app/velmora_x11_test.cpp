// The program as a user starts it on an X11 desktop: the real program, the real speech engine and
// a recording of human speech as the microphone, in a fresh home. Right Ctrl is tapped through
// the X server as a keyboard taps it, and the words said arrive in another program's window.
#include "dictation/pastetarget.h"
#include "privatebus.h"
#include "velmoraprocess.h"
#include "x11testclient.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <optional>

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

namespace {

// A bus starter where libdbus looks for one when the system has none of its own (on PATH), in a
// folder of the home: each start is written to the returned marker file, then body runs.
QString installBusStarter(const TempHome &home, QProcessEnvironment &env, const QByteArray &body) {
    const QString bin = home.path() + QStringLiteral("/bin");
    const QString marker = home.path() + QStringLiteral("/bus-starter-ran");
    writeFile(bin + QStringLiteral("/dbus-launch"),
              "#!/bin/sh\necho $$ >> '" + marker.toLocal8Bit() + "'\n" + body + "\n");
    QFile::setPermissions(bin + QStringLiteral("/dbus-launch"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    return marker;
}

// The program on the test's display, with the session bus given by address (none when null).
void showOnTheDisplay(VelmoraProcess &app, QProcessEnvironment &env, const std::optional<QString> &address) {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), x11TestDisplay);
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    if (address)
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), *address);
    app.setEnvironment(env);
}

bool hasEnded(qint64 pid) {
    // An orphan ended is reaped by whoever adopted it, maybe never in a container: a zombie is
    // ended too.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

const QString kNoSessionBus = QStringLiteral("No session bus");

} // namespace

// A desktop session without a bus (none named, none at the runtime folder): the program starts
// none (libdbus would start one from Qt's D-Bus thread, and a starter forked from a threaded
// program can hang before it runs anything, the program then waiting for its address for good),
// says once that it runs without D-Bus, launches and quits. The starter here never answers.
TEST(VelmoraX11, ASessionWithoutABusStartsNoneAndTheProgramLaunchesWithoutOne) {
    if (x11TestDisplay.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    const struct {
        const char *session;
        std::optional<QString> address;
    } cases[] = {{"no bus address", std::nullopt}, {"an empty bus address", QString()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.session);
        TempHome home;
        VelmoraProcess app(home);
        QProcessEnvironment env = app.environment();
        const QString started = installBusStarter(home, env, "exec sleep 600");
        showOnTheDisplay(app, env, c.address);
        app.start();
        ASSERT_TRUE(app.waitForLine(QStringLiteral("Launched "))) << app.output().toStdString();
        EXPECT_FALSE(QFile::exists(started)) << "a bus was started";
        EXPECT_EQ(app.output().count(kNoSessionBus), 1) << app.output().toStdString();
        app.signal(SIGTERM);
        EXPECT_EQ(app.waitForExit(), 0) << app.output().toStdString();
    }
}

// The user's bus at the runtime folder, with no address named, is the program's session bus.
TEST(VelmoraX11, ASessionBusAtTheRuntimeFolderIsReachedThere) {
    if (x11TestDisplay.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    TempHome home;
    PrivateBus bus(QStringLiteral("user"),
                   QStringLiteral("unix:path=") + VelmoraProcess::runtimeDir(home) + QStringLiteral("/bus"));
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon is not installed";
    VelmoraProcess app(home);
    QProcessEnvironment env = app.environment();
    const QString started = installBusStarter(home, env, "exit 1");
    showOnTheDisplay(app, env, std::nullopt);
    app.start();
    ASSERT_TRUE(app.waitForLine(QStringLiteral("Launched "))) << app.output().toStdString();
    QDBusConnection test = bus.connect(QStringLiteral("test"));
    const auto programIsOnTheBus = [&] {
        const QDBusMessage names = test.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames")));
        for (const QString &name : names.arguments().value(0).toStringList()) {
            QDBusMessage ask = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
            ask << name;
            if (test.call(ask).arguments().value(0).toLongLong() == app.pid())
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitUntil(programIsOnTheBus));
    EXPECT_FALSE(app.output().contains(kNoSessionBus)) << app.output().toStdString();
    EXPECT_FALSE(QFile::exists(started));
    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0) << app.output().toStdString();
}

// A test ends every process the program started, whether the program still runs (a test that
// failed) or has ended and left one behind: here a bus starter's child, of a session whose bus
// address asks libdbus to start one.
TEST(VelmoraX11, ATestEndsEveryProcessTheProgramStartedHoweverItEnds) {
    if (x11TestDisplay.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    for (const bool programEnded : {false, true}) {
        SCOPED_TRACE(programEnded ? "the program ended" : "the program runs");
        TempHome home;
        qint64 left = 0;
        {
            VelmoraProcess app(home);
            QProcessEnvironment env = app.environment();
            const QString started =
                installBusStarter(home, env,
                                  "sleep 600 </dev/null >/dev/null 2>&1 &\necho $! > '" +
                                      (home.path() + QStringLiteral("/left")).toLocal8Bit() + "'\nexit 1");
            showOnTheDisplay(app, env, QStringLiteral("autolaunch:"));
            app.start();
            ASSERT_TRUE(app.waitForLine(QStringLiteral("Launched "))) << app.output().toStdString();
            ASSERT_TRUE(waitUntil([&] { return readFile(home.path() + QStringLiteral("/left")).endsWith('\n'); }));
            left = readFile(home.path() + QStringLiteral("/left")).trimmed().toLongLong();
            ASSERT_GT(left, 0);
            ASSERT_FALSE(hasEnded(left));
            if (programEnded) {
                app.signal(SIGTERM);
                ASSERT_EQ(app.waitForExit(), 0) << app.output().toStdString();
            }
        }
        EXPECT_TRUE(waitUntil([&] { return hasEnded(left); })) << "process " << left << " was left running";
        if (!hasEnded(left))
            ::kill(pid_t(left), SIGKILL);
    }
}
