// Runs the speech engine over the recorded human speech of pocketsphinx-testdata as the
// application drives it (one helper, one "load", one "transcribe" per recording) and Debian's
// pocketsphinx_batch over the same recordings with the same model and decoder options, and
// prints for each: word error rate, CPU time per second of audio, wall time, model load time and
// peak memory. Then the time from "transcribe" to "result" for a 5-second utterance, the part
// of a dictation's stop-to-paste time that the engine takes.
//
// CPU time on a busy machine swings by a third from one run to the next, so the two run in turns
// over several rounds, each going first in every other round, and the rows take the medians.
//
//   bench_speech_engine [rounds]      (default 5)

#include "pocketsphinxrecogniser.h"
#include "speechtestdata.h"

#include "../support/summaryrow.h"
#include "../support/waitlimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace velmora;
using Clock = std::chrono::steady_clock;

namespace {

struct Figures {
    int edits = 0;
    int words = 0;
    double cpuSeconds = 0;
    double wallSeconds = 0;
    double loadSeconds = 0;
    double peakMiB = 0;
    int failures = 0; // recordings without a result
};

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// CPU time and peak memory of the children waited for so far.
struct ChildUsage {
    double cpuSeconds;
    double peakMiB;
    static ChildUsage now() {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        return {double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
                double(usage.ru_maxrss) / 1024.0};
    }
};

// The peak resident memory of a running process.
double peakMiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// The next reply other than "working"; empty when the process ends. One that stays silent for
// ten minutes ends the benchmark: the longest recording takes seconds.
QJsonObject finalReply(QProcess &process) {
    for (;;) {
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(600000)) {
                if (process.state() == QProcess::NotRunning)
                    return {};
                bench::failBenchmark("the speech engine said nothing for 10 min");
            }
        }
        const QJsonObject reply = QJsonDocument::fromJson(process.readLine()).object();
        if (reply.value(QLatin1String("type")).toString() != QLatin1String("working"))
            return reply;
    }
}

void writeFloats(const QString &path, const std::vector<float> &samples) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size() * 4));
}

Figures runEngine(const std::vector<test::Utterance> &set, const QString &dir) {
    Figures figures;
    const ChildUsage before = ChildUsage::now();
    const Clock::time_point start = Clock::now();
    QProcess engine;
    engine.setStandardErrorFile(QProcess::nullDevice());
    engine.start(QStringLiteral(VELMORA_HELPERS_DIR "/velmora-speech-engine"), {});
    finalReply(engine); // "ready"
    const Clock::time_point loadStart = Clock::now();
    engine.write(R"({"v":1,"type":"load","id":"L","path":")" + QByteArray(test::kSpeechModel) + "\"}\n");
    finalReply(engine);
    figures.loadSeconds = seconds(Clock::now() - loadStart);
    for (size_t i = 0; i < set.size(); ++i) {
        const QString file = dir + QStringLiteral("/%1.f32").arg(i);
        writeFloats(file, set[i].samples);
        engine.write(QJsonDocument(QJsonObject{{"v", 1},
                                               {"type", "transcribe"},
                                               {"id", "T"},
                                               {"path", file},
                                               {"offset", 0},
                                               {"samples", qint64(set[i].samples.size())},
                                               {"language", "en"}})
                         .toJson(QJsonDocument::Compact) +
                     '\n');
        const QJsonObject reply = finalReply(engine);
        if (reply.value(QLatin1String("type")).toString() != QLatin1String("result"))
            ++figures.failures;
        const QString text = reply.value(QLatin1String("text")).toString();
        const QStringList reference = test::words(set[i].reference);
        figures.edits += test::wordEdits(reference, test::words(text));
        figures.words += int(reference.size());
    }
    figures.peakMiB = peakMiB(engine.processId());
    engine.closeWriteChannel();
    engine.waitForFinished(60000);
    figures.wallSeconds = seconds(Clock::now() - start);
    figures.cpuSeconds = ChildUsage::now().cpuSeconds - before.cpuSeconds;
    return figures;
}

Figures runBatch(const std::vector<test::Utterance> &set, const QString &dir) {
    Figures figures;
    QFile ctl(dir + QStringLiteral("/ctl"));
    ctl.open(QIODevice::WriteOnly);
    for (size_t i = 0; i < set.size(); ++i) {
        QFile raw(dir + QStringLiteral("/u%1.raw").arg(i));
        raw.open(QIODevice::WriteOnly);
        for (float x : set[i].samples) {
            const qint16 v = qint16(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
            raw.write(reinterpret_cast<const char *>(&v), 2);
        }
        ctl.write(QStringLiteral("u%1\n").arg(i).toUtf8());
    }
    ctl.close();
    const QString model = QString::fromLatin1(test::kSpeechModel);
    // The model's files as the engine reads them from its folder, and the engine's own options.
    const QStringList arguments = QStringList{"-adcin",  "yes",
                                              "-cepdir", dir,
                                              "-cepext", ".raw",
                                              "-ctl",    dir + "/ctl",
                                              "-hmm",    model + "/en-us",
                                              "-lm",     model + "/en-us.lm.bin",
                                              "-dict",   model + "/cmudict-en-us.dict",
                                              "-hyp",    dir + "/hyp",
                                              "-logfn",  "/dev/null"} +
                                  helper::PocketSphinxRecogniser::decoderOptions();
    QFile::remove(dir + QStringLiteral("/hyp"));
    const ChildUsage before = ChildUsage::now();
    const Clock::time_point start = Clock::now();
    QProcess batch;
    batch.setStandardOutputFile(QProcess::nullDevice());
    batch.setStandardErrorFile(QProcess::nullDevice());
    batch.start(QStringLiteral("pocketsphinx_batch"), arguments);
    if (!batch.waitForFinished(600000) && batch.state() != QProcess::NotRunning)
        bench::failBenchmark("pocketsphinx_batch was still at work after 10 min");
    figures.wallSeconds = seconds(Clock::now() - start);
    const ChildUsage after = ChildUsage::now();
    figures.cpuSeconds = after.cpuSeconds - before.cpuSeconds;
    figures.peakMiB = after.peakMiB;
    // Hypothesis lines: "words (uN score)".
    QFile hyp(dir + QStringLiteral("/hyp"));
    hyp.open(QIODevice::ReadOnly);
    std::vector<bool> heard(set.size());
    for (const QString &line : QString::fromUtf8(hyp.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype open = line.lastIndexOf(QLatin1Char('('));
        bool ok = false;
        const int index = line.mid(open + 2).section(QLatin1Char(' '), 0, 0).toInt(&ok);
        if (open < 0 || !ok || index < 0 || size_t(index) >= set.size() || heard[size_t(index)])
            continue;
        heard[size_t(index)] = true;
        const QStringList reference = test::words(set[size_t(index)].reference);
        figures.edits += test::wordEdits(reference, test::words(line.left(open)));
        figures.words += int(reference.size());
    }
    // A recording it gave no line for counts as all its words missed.
    for (size_t i = 0; i < set.size(); ++i) {
        if (heard[i])
            continue;
        ++figures.failures;
        figures.edits += int(test::words(set[i].reference).size());
        figures.words += int(test::words(set[i].reference).size());
    }
    return figures;
}

// From "transcribe" to "result" for 5 s of speech, the model loaded; the best of three.
double fiveSecondTurnaround(const std::vector<test::Utterance> &set, const QString &dir) {
    std::vector<float> samples;
    for (const auto &u : set) {
        samples.insert(samples.end(), u.samples.begin(), u.samples.end());
        if (samples.size() >= 80000)
            break;
    }
    samples.resize(80000);
    writeFloats(dir + QStringLiteral("/five.f32"), samples);
    QProcess engine;
    engine.setStandardErrorFile(QProcess::nullDevice());
    engine.start(QStringLiteral(VELMORA_HELPERS_DIR "/velmora-speech-engine"), {});
    finalReply(engine);
    engine.write(R"({"v":1,"type":"load","id":"L","path":")" + QByteArray(test::kSpeechModel) + "\"}\n");
    finalReply(engine);
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const Clock::time_point start = Clock::now();
        engine.write(R"({"v":1,"type":"transcribe","id":"T","path":")" + (dir + "/five.f32").toUtf8() +
                     R"(","offset":0,"samples":80000,"language":"en"})" + "\n");
        finalReply(engine);
        best = std::min(best, seconds(Clock::now() - start));
    }
    engine.closeWriteChannel();
    engine.waitForFinished(60000);
    return best;
}

// From SIGTERM, sent while a minute of speech is being decoded, to the engine's exit; NAN when
// the engine is not decoding by then (it ended, or it never said "working").
double exitOnTermination(const std::vector<test::Utterance> &set, const QString &dir) {
    std::vector<float> samples;
    while (samples.size() < 16000u * 60)
        samples.insert(samples.end(), set.front().samples.begin(), set.front().samples.end());
    writeFloats(dir + QStringLiteral("/minute.f32"), samples);
    QProcess engine;
    engine.setStandardErrorFile(QProcess::nullDevice());
    engine.start(QStringLiteral(VELMORA_HELPERS_DIR "/velmora-speech-engine"), {});
    finalReply(engine);
    engine.write(R"({"v":1,"type":"load","id":"L","path":")" + QByteArray(test::kSpeechModel) + "\"}\n");
    finalReply(engine);
    engine.write(R"({"v":1,"type":"transcribe","id":"T","path":")" + (dir + "/minute.f32").toUtf8() +
                 R"(","offset":0,"samples":960000,"language":"en"})" + "\n");
    // The first "working" comes once the decoding is under way. A process that has ended reads
    // nothing more, and its id is 0 then: kill(0) would end this program's whole process group.
    while (!engine.canReadLine()) {
        if (!engine.waitForReadyRead(60000))
            break;
    }
    const QJsonObject first = QJsonDocument::fromJson(engine.readLine()).object();
    const pid_t pid = pid_t(engine.processId());
    if (first.value(QLatin1String("type")).toString() != QLatin1String("working") || pid <= 0) {
        engine.kill();
        engine.waitForFinished(60000);
        return NAN;
    }
    const Clock::time_point sent = Clock::now();
    ::kill(pid, SIGTERM);
    if (!engine.waitForFinished(60000))
        return NAN;
    return std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
}

void print(const char *name, const Figures &f, double audioSeconds) {
    std::printf("%-22s WER %5.1f %% (%d/%d)  CPU %6.2f s (%.3f x real time)  wall %6.2f s  load %s  peak %s", name,
                100.0 * f.edits / std::max(f.words, 1), f.edits, f.words, f.cpuSeconds, f.cpuSeconds / audioSeconds,
                f.wallSeconds,
                f.loadSeconds > 0 ? qPrintable(QStringLiteral("%1 s").arg(f.loadSeconds, 0, 'f', 2)) : "-",
                f.peakMiB > 0 ? qPrintable(QStringLiteral("%1 MiB").arg(f.peakMiB, 0, 'f', 1)) : "-");
    if (f.failures > 0)
        std::printf("  %d recordings unanswered", f.failures);
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Each line as it comes, so a run read while it goes (or cut short) shows how far it got.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const auto set = test::speechTestUtterances();
    if (set.empty()) {
        bench::failedRow("pocketsphinx-testdata is not installed");
        return 1;
    }
    double audio = 0;
    for (const auto &u : set)
        audio += double(u.samples.size()) / 16000.0;
    QTemporaryDir dir;
    bench::removeOnFailure(dir.path().toStdString());
    std::printf("%zu recordings, %.1f s of speech; model %s; decoder options %s\n", set.size(), audio,
                test::kSpeechModel,
                qPrintable(helper::PocketSphinxRecogniser::decoderOptions().join(QLatin1Char(' '))));
    // pocketsphinx_batch goes first in the first round: its peak memory is read as the peak of the
    // children waited for, which counts only it while it is the first (later rounds print none).
    Figures batchTotal, engineTotal;
    std::vector<double> batchCpu, engineCpu;
    for (int r = 0; r < rounds; ++r) {
        std::printf("round %d\n", r + 1);
        Figures batch, engine;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (r % 2 == 0)) {
                batch = runBatch(set, dir.path());
                if (r > 0)
                    batch.peakMiB = 0;
                print("pocketsphinx_batch", batch, audio);
            } else {
                engine = runEngine(set, dir.path());
                print("velmora-speech-engine", engine, audio);
            }
        }
        batchCpu.push_back(batch.cpuSeconds);
        engineCpu.push_back(engine.cpuSeconds);
        for (auto [total, f] : {std::pair{&batchTotal, &batch}, std::pair{&engineTotal, &engine}}) {
            total->edits += f->edits;
            total->words += f->words;
            total->failures += f->failures;
        }
    }
    const double batchMedian = bench::median(batchCpu), engineMedian = bench::median(engineCpu);
    std::printf("median CPU over %d rounds: pocketsphinx_batch %.2f s, velmora-speech-engine %.2f s (%.2fx)\n", rounds,
                batchMedian, engineMedian, engineMedian / batchMedian);
    const double turnaround = fiveSecondTurnaround(set, dir.path());
    std::printf("5 s utterance, transcribe to result: %.3f s\n", turnaround);
    const double exitMs = exitOnTermination(set, dir.path());
    std::printf("SIGTERM while decoding to exit: %.1f ms\n", exitMs);
    // Word error rates over every round; a recording left unanswered counts as missed whole.
    auto rate = [](const Figures &f) { return 100.0 * f.edits / std::max(f.words, 1); };
    bench::row("Speech engine word error rate vs pocketsphinx_batch", rate(engineTotal), rate(batchTotal), "%",
               bench::Aim::ratioUnder(1.05));
    bench::row("Speech engine CPU per second of speech vs pocketsphinx_batch", 1000 * engineMedian / audio,
               1000 * batchMedian / audio, "ms", bench::Aim::ratioUnder(1.1));
    bench::row("Speech engine exit on SIGTERM while decoding", std::isnan(exitMs) ? INFINITY : exitMs, NAN, "ms",
               bench::Aim::under(500));
    return 0;
}
