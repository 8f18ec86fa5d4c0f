// Start-up and quit of the program. Cold start to the first frame on the screen (the window
// painted with its content and flushed, as the X server reports it) and the memory of an idle
// program, against a minimal Qt Widgets program with one window started the same way in the
// same run.
// Quit as the real program: the stand-in models in place and a sound file as the microphone, a
// dictation started and stopped by Right Ctrl taps typed into its display, so that the Library,
// the language-model server and the speech helper are all up; then SIGTERM until the program
// and both helpers are gone, against the same two helpers started directly with the same models,
// loaded the same way and sent SIGTERM together. And the quit sequence in process with a loaded
// stand-in language model, from Quit to the server gone.
//   bench_app [runs]   (runs under Xvfb when it is installed, else offscreen; the quit of the
//                       real program needs an X display)

#include "app/appservices.h"
#include "app/fakeappplatform.h"
#include "app/standins.h"
#include "core/defaults.h"
#include "llm/llmruntime.h"
#include "llm/llmserver.h"
#include "models/modelmanifest.h"
#include "speech/speechhelperclient.h"
#include "speech/speechhelperprotocol.h"

#include "../support/eventwait.h"
#include "../support/exitwatch.h"
#include "../support/owndisplay.h"
#include "../support/programhome.h"
#include "../support/summaryrow.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <poll.h>
#include <unistd.h>

// Xlib's macros clash with Qt's names: its headers come last.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

using namespace velmora;
using bench::median;

namespace {

struct Sample {
    double startMs = 0;
    double rssMiB = 0;
    double pssMiB = 0;
};

// A kilobyte field of /proc/<pid>/<file>, in MiB.
double procField(qint64 pid, const char *file, const char *field) {
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The first frame a program puts on the screen, seen from the X server: the server reports
// every area drawn on the screen, and the first large one after the start is the program's window
// painted and flushed (a window is created without a background, so its mapping draws nothing).
class FirstFrameWatch {
public:
    explicit FirstFrameWatch(Display *x) : m_x(x) {
        int error = 0;
        if (!m_x || !XDamageQueryExtension(m_x, &m_damageEvent, &error))
            return;
        m_damage = XDamageCreate(m_x, DefaultRootWindow(m_x), XDamageReportRawRectangles);
        XSync(m_x, False);
        drain();
    }
    ~FirstFrameWatch() {
        if (m_damage)
            XDamageDestroy(m_x, m_damage);
    }
    FirstFrameWatch(const FirstFrameWatch &) = delete;
    FirstFrameWatch &operator=(const FirstFrameWatch &) = delete;

    bool isWatching() const { return m_damage != 0; }

    // Waits up to a few ms for the server's reports; true once a frame has come.
    bool waitBriefly() {
        pollfd fd{ConnectionNumber(m_x), POLLIN, 0};
        if (!XPending(m_x))
            ::poll(&fd, 1, 5);
        while (XPending(m_x)) {
            XEvent event;
            XNextEvent(m_x, &event);
            if (event.type != m_damageEvent + XDamageNotify)
                continue;
            const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
            if (int(damage.area.width) * int(damage.area.height) >= kFrameArea)
                m_seen = true;
        }
        return m_seen;
    }

private:
    // Smaller than either program's window, larger than anything else a start draws.
    static constexpr int kFrameArea = 400 * 300;

    void drain() {
        while (XPending(m_x)) {
            XEvent event;
            XNextEvent(m_x, &event);
        }
    }

    Display *m_x = nullptr;
    int m_damageEvent = 0;
    Damage m_damage = 0;
    bool m_seen = false;
};

// Runs the program in a fresh home until its first frame is on the screen (without a display
// to watch, until its launch line), then idles it and reads its memory.
Sample measure(const QString &program, const QProcessEnvironment &base, Display *x) {
    QTemporaryDir home;
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    QDir().mkpath(home.path() + QStringLiteral("/run"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/run"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    FirstFrameWatch frame(x);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    QByteArray out;
    if (frame.isWatching()) {
        while (!frame.waitBriefly() && clock.elapsed() < 30000 && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(0);
            out += process.readAll();
        }
        if (!frame.waitBriefly()) {
            std::fprintf(stderr, "its output:\n%s\n", out.right(4000).constData());
            bench::failBenchmark(QFileInfo(program).fileName().toStdString() + " put no window on the screen in 30 s");
        }
    } else {
        const bench::WaitLimit limit(QFileInfo(program).fileName().toStdString() + "'s launch line",
                                     std::chrono::minutes(1));
        while (!out.contains("Launched") && process.waitForReadyRead(30000))
            out += process.readAll();
    }
    Sample s;
    s.startMs = double(clock.nsecsElapsed()) / 1e6;
    // Idle: the Library has opened, nothing else runs.
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 2000)
        process.waitForReadyRead(100);
    s.rssMiB = procField(process.processId(), "status", "VmRSS:");
    s.pssMiB = procField(process.processId(), "smaps_rollup", "Pss:");
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(20000))
        process.kill();
    return s;
}

// The quit sequence with the stand-in language model loaded: from the request to the
// confirmation, the server process gone.
double quitWithLoadedModel(const QString &helpers) {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    Defaults defaults{QString()};
    AppServices services(defaults, fakeAppPlatform(), bench::programOptions(home.path(), helpers));
    const QString model = home.path() + QStringLiteral("/model.gguf");
    QFile(model).open(QIODevice::WriteOnly);
    bench::run(services.llm().server().start(model, model));
    return bench::quitConfirmedMs(services, defaults, "the quit with a loaded model confirmed");
}

// ---------------------------------------------------------------------------------------------
// Quit as the real program, and the two helpers' own exit.

using SteadyClock = std::chrono::steady_clock;

double msBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Thrown when a run cannot go on: unwinding stops the programs it started, so none is left
// running behind the benchmark.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const char *what, const QByteArray &log = {}) {
    if (!log.isEmpty())
        std::fprintf(stderr, "its output:\n%s\n", log.right(4000).constData());
    throw Failure(what);
}

// The stand-in model files, fetched once from the stand-in model hub, as a download would
// place them; every run links them into its own fresh home.
struct StandInFiles {
    QTemporaryDir folder;
    QString hubUrl;
    QString speech, writing, draft;
    QString microphone;
};

// The bytes of every manifest, checked as the program checks them before it counts a file as
// downloaded: a file that differs would leave the models not ready and the taps unanswered.
void fetch(QNetworkAccessManager &network, const ModelManifest &manifest, const QString &path) {
    QNetworkReply *reply = network.get(QNetworkRequest(manifest.url));
    if (!bench::waitAtMost([&] { return reply->isFinished(); }, bench::kWaitLimit))
        fail("a stand-in model file did not come from the stand-in hub within 60 s");
    const QByteArray bytes = reply->readAll();
    const bool received = reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    if (!received || bytes.size() != manifest.bytes ||
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() != manifest.sha256.toLatin1())
        fail("a stand-in model file did not come from the stand-in hub as its manifest says");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        fail("cannot write a stand-in model file");
}

// Ten short rising tones with pauses, 16 kHz mono 16-bit WAV: something to transcribe.
void writeMicrophone(const QString &path) {
    constexpr int rate = 16000;
    QByteArray samples;
    for (int tone = 0; tone < 10; ++tone) {
        for (int i = 0; i < rate * 35 / 100; ++i) {
            const double t = double(i) / rate;
            const auto value = qint16(0.4 * 32767 * std::sin(2 * M_PI * (300 * t + 200 * t * t / 0.7)));
            samples.append(reinterpret_cast<const char *>(&value), 2);
        }
        samples.append(QByteArray(rate * 3 / 10 * 2, '\0'));
    }
    auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char *>(&v), 2); };
    QByteArray wav = "RIFF" + u32(quint32(36 + samples.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
                     u32(rate * 2) + u16(2) + u16(16) + "data" + u32(quint32(samples.size())) + samples;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(wav) != wav.size())
        fail("cannot write the microphone's sound file");
}

void prepare(StandInFiles &files, QProcess &hub, const QString &helpers) {
    QByteArray hubOut;
    QObject::connect(&hub, &QProcess::readyReadStandardOutput, [&] { hubOut += hub.readAllStandardOutput(); });
    hub.start(helpers + QStringLiteral("/velmora-model-hub"), {});
    // It prints its address once it listens.
    if (!bench::waitAtMost([&] { return hubOut.contains('\n') || hub.state() == QProcess::NotRunning; },
                           bench::kWaitLimit) ||
        !hubOut.contains('\n'))
        fail("the stand-in model hub did not start");
    QObject::disconnect(&hub, nullptr, nullptr, nullptr);
    files.hubUrl = QString::fromUtf8(hubOut.trimmed());
    QNetworkAccessManager network;
    const QString root = files.folder.path();
    files.speech = root + QStringLiteral("/") + StandIns::speechManifests(QUrl(files.hubUrl)).front().filename;
    fetch(network, StandIns::speechManifests(QUrl(files.hubUrl)).front(), files.speech);
    const std::vector<ModelManifest> text = StandIns::textManifests(QUrl(files.hubUrl));
    files.writing = root + QStringLiteral("/") + text.at(0).filename;
    files.draft = root + QStringLiteral("/") + text.at(1).filename;
    fetch(network, text.at(0), files.writing);
    fetch(network, text.at(1), files.draft);
    files.microphone = root + QStringLiteral("/microphone.wav");
    writeMicrophone(files.microphone);
}

// A fresh home whose Library holds the stand-in models where the program keeps downloaded ones.
void placeModels(const StandInFiles &files, const QString &dataHome) {
    const QString models = dataHome + QStringLiteral("/com.velmora.app/Models/StandIn");
    const std::pair<QString, QString> places[] = {{files.speech, QStringLiteral("/Speech/")},
                                                  {files.writing, QStringLiteral("/Text/")},
                                                  {files.draft, QStringLiteral("/Text/")}};
    for (const auto &[file, folder] : places) {
        QDir().mkpath(models + folder);
        const QString target = models + folder + QFileInfo(file).fileName();
        if (::link(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) != 0 &&
            !QFile::copy(file, target))
            fail("cannot place a stand-in model file");
    }
}

// A bare Right Ctrl tap typed into the display through XTest, held as a finger holds it.
void tapRightCtrl(Display *x) {
    const unsigned code = XKeysymToKeycode(x, XK_Control_R);
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XSync(x, False);
    bench::sleepIn(std::chrono::milliseconds(50));
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    XSync(x, False);
}

// When each process of a quit was gone, in ms after SIGTERM.
struct QuitTimes {
    double llm = 0;
    double speech = 0;
    double program = 0; // only for the program
    double all() const { return std::max({llm, speech, program}); }
};

struct Helpers {
    pid_t llm = 0;
    pid_t speech = 0;
};

// The running (not yet ended) children of a process, by the file name of their program.
Helpers runningHelpers(qint64 pid) {
    Helpers found;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks + QLatin1Char('/') + task + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &child : children.readAll().simplified().split(' ')) {
            if (child.isEmpty())
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(child)));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // The state follows the parenthesised name: Z is a process that has ended.
            const QByteArray line = stat.readAll();
            const qsizetype close = line.lastIndexOf(')');
            if (close < 0 || line.mid(close + 2, 1) == "Z")
                continue;
            const QString program =
                QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(QString::fromLatin1(child))))
                    .fileName();
            if (program == QLatin1String(LLMServer::kExecutableName))
                found.llm = pid_t(child.toInt());
            else if (program == QLatin1String(SpeechHelperClient::kStandInExecutableName))
                found.speech = pid_t(child.toInt());
        }
    }
    return found;
}

// From SIGTERM to the program and both its helpers gone, as a user's session ending finds it:
// the program started in a fresh home with the stand-in models in place, a dictation started by
// a Right Ctrl tap (the speech helper loads its model, the writing model loads for the clean-up)
// and ended by another, run to its end.
QuitTimes quitProgram(const QString &velmora, const StandInFiles &files, Display *x) {
    QTemporaryDir home;
    const QString data = home.path() + QStringLiteral("/data");
    placeModels(files, data);
    QDir().mkpath(home.path() + QStringLiteral("/config"));
    QDir().mkpath(home.path() + QStringLiteral("/run"));
    QFile::setPermissions(home.path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/run"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray log;
    QObject::connect(&process, &QProcess::readyRead, [&] { log += process.readAll(); });
    process.start(
        velmora,
        {QStringLiteral("-modelManifests"), QString::fromLatin1(StandIns::kModelSet), QStringLiteral("-modelHubURL"),
         files.hubUrl, QStringLiteral("-microphoneFile"), files.microphone,
         // The same speech helper as the reference starts, on the stand-in model placed.
         QStringLiteral("-speechHelperPath"),
         QFileInfo(velmora).path() + QLatin1Char('/') + QLatin1String(SpeechHelperClient::kStandInExecutableName)});
    // Loading both models takes seconds on an idle machine and can take minutes under the load of
    // a parallel build.
    auto waitForLines = [&](std::initializer_list<const char *> lines, const char *what) {
        const bool seen = bench::waitAtMost(
            [&] {
                return process.state() == QProcess::NotRunning ||
                       std::all_of(lines.begin(), lines.end(), [&](const char *line) { return log.contains(line); });
            },
            std::chrono::minutes(5));
        if (!seen || process.state() == QProcess::NotRunning)
            fail(what, log);
    };
    // The window is shown, the key taps are in place and both placed models have been checked:
    // a tap before the writing model counts as ready would start a dictation without clean-up.
    waitForLines({"Launched", "Onboarding step download done"}, "the program did not find both models ready");
    tapRightCtrl(x);
    waitForLines({"Speech model loaded", "LLM ready"}, "a Right Ctrl tap did not load both models");
    tapRightCtrl(x);
    // No field on the display reads the paste, so the run ends once the paste's wait is over.
    waitForLines({"Dictation finished"}, "the dictation did not finish");

    const Helpers helpers = runningHelpers(process.processId());
    if (!helpers.llm || !helpers.speech)
        fail(!helpers.llm && !helpers.speech ? "neither the language-model server nor the speech helper is running"
             : !helpers.llm                  ? "the language-model server is not running"
                                             : "the speech helper is not running",
             log);
    bench::ExitWatch programExit(pid_t(process.processId()));
    bench::ExitWatch llmExit(helpers.llm);
    bench::ExitWatch speechExit(helpers.speech);
    if (!programExit.isWatching() || !llmExit.isWatching() || !speechExit.isWatching())
        fail("cannot watch the processes' exit (pidfd)");
    const SteadyClock::time_point signalled = SteadyClock::now();
    ::kill(pid_t(process.processId()), SIGTERM);
    const bool gone = bench::waitAtMost(
        [&] {
            return programExit.hasEnded() && llmExit.hasEnded() && speechExit.hasEnded() &&
                   process.state() == QProcess::NotRunning;
        },
        bench::kWaitLimit);
    if (!gone)
        fail("the program or a helper was still running 60 s after SIGTERM", log);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail("the program did not exit with status 0 after SIGTERM", log);
    return {msBetween(signalled, llmExit.endedAt()), msBetween(signalled, speechExit.endedAt()),
            msBetween(signalled, programExit.endedAt())};
}

// The same two helpers started directly with the same models and loaded the same way (the
// server answering its health check, the speech helper answering "loaded"), then SIGTERM to both.
QuitTimes quitHelpersThemselves(const QString &helpers, const StandInFiles &files) {
    QProcess llm;
    QProcessEnvironment llmEnv;
    llmEnv.insert(QStringLiteral("LLAMA_API_KEY"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    llmEnv.insert(QStringLiteral("LLAMA_SERVER_ROUTER_PORT"), QStringLiteral("0"));
    llm.setProcessEnvironment(llmEnv);
    llm.setStandardOutputFile(QProcess::nullDevice());
    llm.setStandardErrorFile(QProcess::nullDevice());
    const quint16 port = LLMServer::freePort();
    llm.start(helpers + QLatin1Char('/') + QLatin1String(LLMServer::kExecutableName),
              LLMServer::arguments(files.writing, files.draft, port));

    QProcess speech;
    speech.setStandardErrorFile(QProcess::nullDevice());
    QByteArray speechOut;
    bool speechLoaded = false;
    QObject::connect(&speech, &QProcess::readyReadStandardOutput, [&] {
        speechOut += speech.readAllStandardOutput();
        for (qsizetype end = speechOut.indexOf('\n'); end >= 0; end = speechOut.indexOf('\n')) {
            const std::optional<SpeechHelperResponse> reply = SpeechHelperResponse::decode(speechOut.left(end));
            speechOut.remove(0, end + 1);
            if (reply && reply->type == QLatin1String("ready"))
                speech.write(SpeechHelperRequest::load(QStringLiteral("bench"), files.speech).encode() + '\n');
            else if (reply && reply->type == QLatin1String("loaded"))
                speechLoaded = true;
        }
    });
    speech.start(helpers + QLatin1Char('/') + QLatin1String(SpeechHelperClient::kStandInExecutableName), {});

    // Health checks one after another, a little apart, until the server answers 200.
    QNetworkAccessManager network;
    bool llmReady = false;
    std::function<void()> check = [&] {
        QNetworkReply *reply =
            network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/health").arg(port))));
        QObject::connect(reply, &QNetworkReply::finished, [&, reply] {
            reply->deleteLater();
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
                llmReady = true;
            else if (llm.state() != QProcess::NotRunning)
                QTimer::singleShot(10, check);
        });
    };
    check();
    if (!bench::waitAtMost(
            [&] {
                return (llmReady && speechLoaded) || llm.state() == QProcess::NotRunning ||
                       speech.state() == QProcess::NotRunning;
            },
            bench::kWaitLimit) ||
        !llmReady || !speechLoaded)
        fail("the helpers started directly did not both load");
    // Nothing of the start-up is still on its way.
    bench::untilIdle();

    bench::ExitWatch llmExit(pid_t(llm.processId()));
    bench::ExitWatch speechExit(pid_t(speech.processId()));
    if (!llmExit.isWatching() || !speechExit.isWatching())
        fail("cannot watch the helpers' exit (pidfd)");
    // As the program's child processes are stopped: their input closed, then SIGTERM. A loaded
    // server run as a router's child ignores SIGTERM and leaves when its input closes.
    const SteadyClock::time_point signalled = SteadyClock::now();
    llm.closeWriteChannel();
    speech.closeWriteChannel();
    ::kill(pid_t(llm.processId()), SIGTERM);
    ::kill(pid_t(speech.processId()), SIGTERM);
    if (!bench::waitAtMost([&] { return llmExit.hasEnded() && speechExit.hasEnded(); }, bench::kWaitLimit))
        fail("a helper started directly was still running 60 s after SIGTERM");
    const QuitTimes times{msBetween(signalled, llmExit.endedAt()), msBetween(signalled, speechExit.endedAt())};
    llm.waitForFinished();
    speech.waitForFinished();
    return times;
}

} // namespace

int main(int argc, char **argv) {
    // The programs measured, and this one, on a display of their own where Xvfb is installed.
    bench::OwnDisplay display;
    if (display.name().empty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString dir = QCoreApplication::applicationDirPath();
    const QString helpers = QStringLiteral(VELMORA_HELPERS_DIR);
    const QString velmora = helpers + QStringLiteral("/velmora");
    const QString reference = dir + QStringLiteral("/bench_minimal_window");

    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    std::printf("platform: %s, %d runs each, alternating, medians\n",
                display.name().empty() ? "offscreen" : "Xvfb (xcb)", runs);

    Display *x = XOpenDisplay(display.name().empty() ? nullptr : display.name().c_str());
    // The first frames are watched on the benchmark's own server only.
    Display *screen = display.name().empty() ? nullptr : x;
    std::vector<double> vStart, vRss, vPss, rStart, rRss, rPss;
    // A first run of each warms the file cache, as a second launch by a user would find it.
    measure(reference, env, screen);
    measure(velmora, env, screen);
    for (int i = 0; i < runs; ++i) {
        const Sample r = measure(reference, env, screen);
        const Sample v = measure(velmora, env, screen);
        rStart.push_back(r.startMs);
        rRss.push_back(r.rssMiB);
        rPss.push_back(r.pssMiB);
        vStart.push_back(v.startMs);
        vRss.push_back(v.rssMiB);
        vPss.push_back(v.pssMiB);
    }
    std::printf("%-28s %12s %12s %8s\n", "", "Velmora", "reference", "ratio");
    std::printf("%-28s %9.1f ms %9.1f ms %7.2fx  (aim: within 2x)\n", "start to first frame", median(vStart),
                median(rStart), median(vStart) / median(rStart));
    std::printf("%-28s %8.1f MiB %8.1f MiB %7.2fx\n", "idle memory (RSS)", median(vRss), median(rRss),
                median(vRss) / median(rRss));
    std::printf("%-28s %8.1f MiB %8.1f MiB %7.2fx  (aim: within 3x)\n", "idle memory (PSS)", median(vPss), median(rPss),
                median(vPss) / median(rPss));
    bench::row("Start to first frame vs minimal Qt", median(vStart), median(rStart), "ms", bench::Aim::ratioUnder(2));
    // Shared pages count once for all who map them: the program's own share of memory.
    bench::row("Idle memory (PSS) vs minimal Qt", median(vPss), median(rPss), "MiB", bench::Aim::ratioUnder(3));
    bench::row("Idle memory (RSS) vs minimal Qt", median(vRss), median(rRss), "MiB");

    // Quit as the real program beside the helpers' own exit, alternating, after one of each that
    // warms the file cache.
    if (!x) {
        std::printf("quit as the program: not measured, no X display to type the Right Ctrl taps into\n");
    } else {
        bool failed = false;
        try {
            StandInFiles files;
            QProcess hub;
            prepare(files, hub, helpers);
            quitHelpersThemselves(helpers, files);
            quitProgram(velmora, files, x);
            std::vector<double> programQuits, helperQuits, ourLlm, ourSpeech, ourProgram, theirLlm, theirSpeech;
            for (int i = 0; i < runs; ++i) {
                const QuitTimes theirs = quitHelpersThemselves(helpers, files);
                const QuitTimes ours = quitProgram(velmora, files, x);
                helperQuits.push_back(theirs.all());
                theirLlm.push_back(theirs.llm);
                theirSpeech.push_back(theirs.speech);
                programQuits.push_back(ours.all());
                ourLlm.push_back(ours.llm);
                ourSpeech.push_back(ours.speech);
                ourProgram.push_back(ours.program);
            }
            hub.terminate();
            hub.waitForFinished();
            std::printf("%-28s %9.1f ms %9.1f ms %7.2fx  (SIGTERM until the program and both helpers are gone, vs "
                        "the two helpers alone)\n",
                        "quit as the program", median(programQuits), median(helperQuits),
                        median(programQuits) / median(helperQuits));
            std::printf("%-28s %9.1f ms %9.1f ms\n", "  language-model server gone", median(ourLlm), median(theirLlm));
            std::printf("%-28s %9.1f ms %9.1f ms\n", "  speech helper gone", median(ourSpeech), median(theirSpeech));
            std::printf("%-28s %9.1f ms\n", "  the program gone", median(ourProgram));
            bench::row("Quit as the program, Library and both helpers up, vs the helpers' own exit",
                       median(programQuits), median(helperQuits), "ms");
        } catch (const Failure &failure) {
            bench::failedRow(failure.what());
            failed = true;
        }
        XCloseDisplay(x);
        if (failed)
            return 1;
    }

    std::vector<double> quits;
    for (int i = 0; i < runs; ++i)
        quits.push_back(quitWithLoadedModel(helpers));
    std::printf("%-28s %9.1f ms  (loaded stand-in language model, in process)\n", "quit to server gone", median(quits));
    bench::row("Quit with a loaded model, in process", median(quits), NAN, "ms");
    return 0;
}
