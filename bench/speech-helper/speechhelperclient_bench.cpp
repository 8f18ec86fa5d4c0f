// Plans and transcribes a 60-minute recording (57.6 M samples) with the stand-in helper and
// prints: the main-thread time spent planning each streamed chunk, and the whole run's time
// next to the time the stand-in itself spent and, as the reference, a bare pipe loop that loads
// the stand-in and asks it for the same chunks one after the other.
//
//   bench_speech_helper [minutes]

#include "speech/chunkedtranscription.h"
#include "speech/speechhelperclient.h"
#include "speech/speechhelperprotocol.h"

#include "../support/eventwait.h"
#include "../support/summaryrow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmora;

namespace {

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double cpuMs(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto ms = [](const timeval &tv) { return double(tv.tv_sec) * 1e3 + double(tv.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Helpers that have been waited for count here.
double childrenCpuMs() {
    return cpuMs(RUSAGE_CHILDREN);
}

// Every thread of this program.
double processCpuMs() {
    return cpuMs(RUSAGE_SELF);
}

// A whole run of an hour's recording takes seconds with a stand-in that answers at once, and
// some 20 s with one that takes 1/200 of the audio's duration.
constexpr std::chrono::minutes kWholeRunLimit{10};

// One whole run: its wall time and the processor time it took, this program's and the helper's.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

// Speech-like audio: bursts of noise of varying loudness with short, quiet gaps.
bool writeRecording(const QString &path, qint64 total) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> burst(3200, 24000), gap(1600, 12800);
    std::uniform_real_distribution<float> level(0.05f, 0.5f);
    std::vector<float> block;
    block.reserve(1 << 20);
    qint64 written = 0;
    while (written < total) {
        // Loud throughout (never near zero), so the stand-in hears one word per burst.
        const float amplitude = level(rng);
        for (int i = burst(rng); i > 0; --i) {
            const float x = unit(rng);
            block.push_back(amplitude * (x < 0 ? -0.6f + 0.4f * x : 0.6f + 0.4f * x));
        }
        for (int i = gap(rng); i > 0; --i)
            block.push_back(0.002f * unit(rng));
        if (qint64(block.size()) >= (1 << 20) || written + qint64(block.size()) >= total) {
            const qint64 n = std::min<qint64>(qint64(block.size()), total - written);
            file.write(reinterpret_cast<const char *>(block.data()), n * 4);
            written += n;
            block.clear();
        }
    }
    return true;
}

QCoro::Task<bool> loadModel(SpeechHelperClient &client, QString model) {
    co_await client.load(model, QUuid::createUuid());
    co_return true;
}

QCoro::Task<bool> stop(SpeechHelperClient &client) {
    co_await client.terminate();
    co_return true;
}

QCoro::Task<> ready() {
    co_return;
}

namespace test {
void writeModel(const QString &path, double factor) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QByteArray("{\"realTimeFactor\":") + QByteArray::number(factor) + "}");
}
} // namespace test

QString helperPath() {
    QString helper = qEnvironmentVariable("VELMORA_HELPERS_DIR");
    if (helper.isEmpty())
        helper = QStringLiteral(VELMORA_HELPERS_DIR);
    return helper + QLatin1Char('/') + QLatin1String(SpeechHelperClient::kStandInExecutableName);
}

// The reference: the stand-in started by hand, the model loaded and the same chunks asked for one
// after the other over bare pipes, each reply line read with read(2): the least any client can do.
struct BareHelper {
    pid_t pid = -1;
    int toHelper = -1, fromHelper = -1;
    std::string pending;

    bool start(const QString &path) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return false;
        // Spawned as the client spawns it (no copy of this process's pages to fault back in).
        QByteArray program = QFile::encodeName(path);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        char *arguments[] = {program.data(), nullptr};
        const int failed = posix_spawn(&pid, program.constData(), &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        toHelper = in[1];
        fromHelper = out[0];
        return failed == 0;
    }
    // Sends one request and reads lines until the reply of the given type (or an error).
    bool exchange(const QByteArray &request, const char *type) {
        const std::string line = request.toStdString() + "\n";
        for (size_t sent = 0; sent < line.size();) {
            const ssize_t n = write(toHelper, line.data() + sent, line.size() - sent);
            if (n <= 0)
                return false;
            sent += size_t(n);
        }
        const std::string wanted = std::string("\"type\":\"") + type + "\"";
        char buffer[65536];
        for (;;) {
            const size_t end = pending.find('\n');
            if (end != std::string::npos) {
                const std::string reply = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (reply.find(wanted) != std::string::npos)
                    return true;
                if (reply.find("\"type\":\"error\"") != std::string::npos)
                    return false;
                continue;
            }
            const ssize_t n = read(fromHelper, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            pending.append(buffer, size_t(n));
        }
    }
    void stop() {
        close(toHelper);
        close(fromHelper);
        int status = 0;
        const bench::WaitLimit limit("the bare helper to exit", std::chrono::minutes(1));
        waitpid(pid, &status, 0);
    }
};

Timing bareLoop(const QString &recording, const QString &model, const std::vector<SampleRange> &chunks) {
    BareHelper helper;
    const double childrenBefore = childrenCpuMs();
    const double selfBefore = processCpuMs();
    const double wall0 = wallMs();
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The pipes block: the limit is the only way out of a helper that stops answering.
    const bench::WaitLimit limit("the bare helper's answers to every chunk", kWholeRunLimit);
    if (!helper.start(helperPath()) || !helper.exchange(SpeechHelperRequest::load(id, model).encode(), "loaded"))
        bench::failBenchmark("the bare helper did not load");
    for (const SampleRange &chunk : chunks) {
        if (!helper.exchange(
                SpeechHelperRequest::transcribe(id, recording, chunk.lower, chunk.length(), QStringLiteral("en"))
                    .encode(),
                "result"))
            bench::failBenchmark("the bare helper failed a chunk");
    }
    const double wall = wallMs() - wall0;
    helper.stop();
    return {wall, childrenCpuMs() - childrenBefore + processCpuMs() - selfBefore};
}

struct Whole {
    Timing timing;
    bool complete = false;
    qsizetype chunks = 0;
};

Whole runWhole(const QString &recording, const QString &model, qint64 total, double factor) {
    SpeechHelperClient client(helperPath());
    const double childrenBefore = childrenCpuMs();
    const double selfBefore = processCpuMs();
    const double wall0 = wallMs();
    const double cpu0 = threadCpuMs();
    bench::run(loadModel(client, model));
    auto run = ChunkedTranscription::create(client, recording, QStringLiteral("en"), QUuid::createUuid(),
                                            ChunkPolicy::standard(), ready);
    // The capture reports every 800 samples.
    for (qint64 at = 800; at <= total; at += 800) {
        run->progress(at);
        if (at % 160000 == 0)
            QCoreApplication::processEvents();
    }
    const auto result = bench::run(run->finish(total), kWholeRunLimit);
    const double wall = wallMs() - wall0;
    const double mainCpu = threadCpuMs() - cpu0;
    const double selfCpu = processCpuMs() - selfBefore;
    bench::run(stop(client));
    // The stand-in's own time: its processor time plus the engine work it simulates.
    const double standInCpu = childrenCpuMs() - childrenBefore;
    const double helperMs = standInCpu + double(total) / 16.0 * factor;
    std::printf("run (engine factor %.3f): %lld chunks, %s, %lld characters; wall %.1f ms, main thread %.1f ms, "
                "stand-in %.1f ms\n",
                factor, (long long)run->chunkCount(), result.complete ? "complete" : "INCOMPLETE",
                (long long)result.text.size(), wall, mainCpu, helperMs);
    std::printf("  client overhead: %.1f ms beyond the stand-in = %.2f%% of the run (aim < 5%%); main thread busy "
                "%.2f%% of the run\n",
                wall - helperMs, 100.0 * (wall - helperMs) / wall, 100.0 * mainCpu / wall);
    return {{wall, selfCpu + standInCpu}, result.complete, run->chunkCount()};
}

// Ours and the bare loop taken in turns. The machine's pace drifts from one run to the next: in
// slow spells the helper itself takes half as long again over the same chunks (its own processor
// time shows it), whichever client asks. So each side is warmed once, the order alternates, and
// each is judged by its faster quarter of runs, which such spells leave alone as long as they
// cover fewer than three quarters of the runs; the medians are printed beside. The processor
// time both took is shown as well.
bool compare(const QString &recording, const QString &model, qint64 total, double factor,
             const std::vector<SampleRange> &chunks, int rounds) {
    std::vector<double> ours, bare, oursCpu, bareCpu;
    bool complete = true;
    if (rounds > 1) {
        complete = runWhole(recording, model, total, factor).complete;
        bareLoop(recording, model, chunks);
        std::printf("  (the two above warm the file and the helper; they are not counted)\n");
    }
    for (int i = 0; i < rounds; ++i) {
        Timing bareTiming;
        if (i % 2 == 1)
            bareTiming = bareLoop(recording, model, chunks);
        const Whole whole = runWhole(recording, model, total, factor);
        if (i % 2 == 0)
            bareTiming = bareLoop(recording, model, chunks);
        complete = complete && whole.complete;
        if (whole.chunks != qsizetype(chunks.size()))
            std::printf("  NOTE: the run sent %lld chunks, the plan has %zu\n", (long long)whole.chunks, chunks.size());
        ours.push_back(whole.timing.wall);
        oursCpu.push_back(whole.timing.cpu);
        bare.push_back(bareTiming.wall);
        bareCpu.push_back(bareTiming.cpu);
        std::printf("  bare pipe loop over the same %zu chunks: %.1f ms, processor %.1f ms (ours %.1f ms)\n",
                    chunks.size(), bareTiming.wall, bareTiming.cpu, whole.timing.cpu);
    }
    const double quarter = 0.25;
    const char *over = rounds > 1 ? " (faster quarters)" : "";
    if (rounds > 1)
        std::printf("  medians: ours %.1f ms, bare loop %.1f ms (%.2fx); processor ours %.1f ms, bare loop %.1f ms\n",
                    bench::median(ours), bench::median(bare), bench::median(ours) / bench::median(bare),
                    bench::median(oursCpu), bench::median(bareCpu));
    char road[160];
    std::snprintf(road, sizeof road, "Speech run, engine factor %.3f, vs bare pipe loop over the same chunks%s", factor,
                  over);
    bench::row(road, bench::percentile(ours, quarter), bench::percentile(bare, quarter), "ms",
               bench::Aim::ratioUnder(1.2));
    std::snprintf(road, sizeof road,
                  "Speech run, engine factor %.3f, processor time with the helper's, vs the bare loop's%s", factor,
                  over);
    bench::row(road, bench::percentile(oursCpu, quarter), bench::percentile(bareCpu, quarter), "ms");
    return complete;
}

} // namespace

int main(int argc, char **argv) {
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    const int minutes = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    const qint64 total = qint64(minutes) * 60 * 16000;
    QTemporaryDir dir;
    bench::removeOnFailure(dir.path().toStdString());
    const QString recording = dir.path() + QStringLiteral("/recording.f32");
    const QString model = dir.path() + QStringLiteral("/model.json");
    std::printf("recording: %d min, %lld samples\n", minutes, (long long)total);
    if (!writeRecording(recording, total)) {
        bench::failedRow("cannot write " + recording.toStdString());
        return 1;
    }
    const ChunkPolicy policy = ChunkPolicy::standard();

    // 1. Planning as the streaming worker does it: read a 50 s window, cut it, move on.
    std::vector<double> planMs, readMs;
    std::vector<SampleRange> chunks;
    qint64 committed = 0;
    while (total - committed >= ChunkedTranscription::kStreamingWindowSamples) {
        const double t0 = threadCpuMs();
        const auto window =
            ChunkedTranscription::readSamples(recording, committed, ChunkedTranscription::kStreamingWindowSamples);
        const double t1 = threadCpuMs();
        const auto cut = ChunkPlanner::firstCut(*window, {}, policy);
        const double t2 = threadCpuMs();
        readMs.push_back(t1 - t0);
        planMs.push_back(t2 - t1);
        chunks.push_back({committed, committed + cut->upper});
        committed += cut->upper;
    }
    const double restStart = threadCpuMs();
    const auto rest = ChunkedTranscription::readSamples(recording, committed, total - committed);
    const auto restPlan = total - committed <= policy.hardMaxSamples ? std::vector<SampleRange>{{0, total - committed}}
                                                                     : ChunkPlanner::plan(*rest, {}, policy);
    for (const SampleRange &chunk : restPlan)
        chunks.push_back({committed + chunk.lower, committed + chunk.upper});
    const double restMs = threadCpuMs() - restStart;
    std::sort(planMs.begin(), planMs.end());
    double planSum = 0, readSum = 0;
    for (double v : planMs)
        planSum += v;
    for (double v : readMs)
        readSum += v;
    std::printf("planning: %zu streamed chunks; first cut per chunk mean %.3f ms, median %.3f ms, max %.3f ms "
                "(aim < 2 ms); window read mean %.3f ms; rest (%lld samples, %zu chunks) read+planned in %.3f ms\n",
                planMs.size(), planSum / double(planMs.size()), planMs[planMs.size() / 2], planMs.back(),
                readSum / double(readMs.size()), (long long)(total - committed), restPlan.size(), restMs);
    bench::row("Speech chunk planning, first cut per chunk", planMs[planMs.size() / 2], NAN, "ms",
               bench::Aim::under(2));

    // 2. The whole run through the client and the stand-in beside the bare loop: 31 times with
    // a stand-in that answers at once, once with one that takes 1/200 of the audio's duration,
    // as a fast engine would.
    bool complete = true;
    for (const auto &[factor, rounds] : {std::pair{0.0, 31}, std::pair{0.005, 1}}) {
        test::writeModel(model, factor);
        complete = compare(recording, model, total, factor, chunks, rounds) && complete;
    }
    if (!complete) {
        bench::failedRow("a run through the client did not transcribe every chunk");
        return 1;
    }
    return 0;
}
