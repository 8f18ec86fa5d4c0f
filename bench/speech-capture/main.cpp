// Converts one minute of 48 kHz stereo float input into a 16 kHz mono sample file with the
// capture's writer, in 10 ms device buffers; beside it the same downmix and the same resampler
// at the same (default) quality fed the same buffers in memory in this process, and sox
// converting the same samples. Prints the CPU time of each (medians of three) and the ratios.
#include "speech/fakecapturesource.h"
#include "speech/speechpcmwriter.h"

#include "../support/summaryrow.h"
#include "../support/waitlimit.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace velmora;

namespace {

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double seconds(const timeval &tv) {
    return double(tv.tv_sec) + double(tv.tv_usec) / 1e6;
}

// Runs sox and returns its user plus system CPU time, or a negative value when it failed.
double soxCpuSeconds(const QString &sox, const QString &input, const QString &output) {
    const QByteArray program = QFile::encodeName(sox);
    const QByteArray in = QFile::encodeName(input);
    const QByteArray out = QFile::encodeName(output);
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program.constData(), "sox", "-q", "-t", "raw", "-r", "48000", "-e", "floating-point", "-b", "32", "-c",
              "2", "-L", in.constData(), "-t", "raw", "-r", "16000", "-e", "floating-point", "-b", "32", "-c", "1",
              "-L", out.constData(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // A minute of audio takes sox well under a second.
    const bench::WaitLimit limit("sox to convert a minute of audio", std::chrono::minutes(2));
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The reference: the writer's downmix and resampler with nothing around them, in memory.
// Returns the CPU seconds and the samples made.
double resamplerCpuSeconds(const QByteArray &stereo, qint64 frames, qint64 perBuffer, qint64 *samples) {
    const double begin = threadCpuSeconds();
    const auto *in = reinterpret_cast<const float *>(stereo.constData());
    std::vector<float> mono(static_cast<std::size_t>(perBuffer));
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, 1);
    SwrContext *converter = nullptr;
    if (swr_alloc_set_opts2(&converter, &layout, AV_SAMPLE_FMT_FLT, 16000, &layout, AV_SAMPLE_FMT_FLT, 48000, 0,
                            nullptr) < 0 ||
        swr_init(converter) < 0) {
        swr_free(&converter);
        return -1;
    }
    // Fed in the device's 10 ms buffers, as the writer feeds it.
    std::vector<float> out(4096);
    qint64 made = 0;
    for (qint64 start = 0; start <= frames; start += perBuffer) {
        const bool last = start >= frames;
        const int count = last ? 0 : int(std::min(perBuffer, frames - start));
        for (qint64 i = 0; i < count; ++i)
            mono[static_cast<std::size_t>(i)] = in[2 * (start + i)] / 2.0f + in[2 * (start + i) + 1] / 2.0f;
        const auto *inBytes = reinterpret_cast<const uint8_t *>(mono.data());
        auto *outBytes = reinterpret_cast<uint8_t *>(out.data());
        const int produced = swr_convert(converter, &outBytes, int(out.size()), last ? nullptr : &inBytes, count);
        made += std::max(produced, 0);
    }
    swr_free(&converter);
    *samples = made;
    return threadCpuSeconds() - begin;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    bench::removeOnFailure(dir.path().toStdString());
    const SpeechAudioFormat format{48000, 2, SpeechSampleFormat::Float32, true};
    const qint64 frames = 60LL * format.sampleRate;
    const QByteArray signal = FakeCaptureSource::tone(format, 440.0, 0.5, frames);
    const qint64 perBuffer = format.sampleRate / 100;
    const qint64 frameBytes = qint64(format.channelCount) * format.bytesPerSample();

    std::vector<double> ours;
    qint64 samples = 0;
    for (int round = 0; round < 3; ++round) {
        const double begin = threadCpuSeconds();
        SpeechPCMWriter writer(dir.filePath(QStringLiteral("ours.f32")));
        for (qint64 start = 0; start < frames; start += perBuffer) {
            const qint64 count = std::min(perBuffer, frames - start);
            writer.append({format, count, signal.mid(start * frameBytes, count * frameBytes)});
        }
        samples = writer.finish().samples;
        ours.push_back(threadCpuSeconds() - begin);
    }
    const double oursMedian = bench::median(ours);
    std::printf("writer: %.1f ms CPU for 60 s of 48 kHz stereo -> %lld samples at 16 kHz mono\n", oursMedian * 1000,
                static_cast<long long>(samples));

    std::vector<double> resampler;
    qint64 resampled = 0;
    for (int round = 0; round < 3; ++round)
        resampler.push_back(resamplerCpuSeconds(signal, frames, perBuffer, &resampled));
    const double resamplerMedian = bench::median(resampler);
    std::printf("resampler alone: %.1f ms CPU (%lld samples)\n", resamplerMedian * 1000,
                static_cast<long long>(resampled));
    bench::row("Capture conversion CPU vs resampler alone", oursMedian * 1000, resamplerMedian * 1000, "ms");

    const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
    if (sox.isEmpty()) {
        std::printf("sox: not installed\n");
        bench::row("Capture conversion CPU (sox not installed)", oursMedian * 1000, NAN, "ms");
        return 0;
    }
    QFile input(dir.filePath(QStringLiteral("input.raw")));
    if (!input.open(QIODevice::WriteOnly) || input.write(signal) != signal.size()) {
        bench::failedRow("cannot write sox's input");
        return 1;
    }
    input.close();
    std::vector<double> soxCpu;
    for (int round = 0; round < 3; ++round) {
        const double cpu = soxCpuSeconds(sox, input.fileName(), dir.filePath(QStringLiteral("sox.f32")));
        if (cpu < 0) {
            bench::failedRow("sox failed");
            return 1;
        }
        soxCpu.push_back(cpu);
    }
    const double soxMedian = bench::median(soxCpu);
    std::printf("sox:    %.1f ms CPU (%lld samples)\n", soxMedian * 1000,
                static_cast<long long>(QFile(dir.filePath(QStringLiteral("sox.f32"))).size() / 4));
    std::printf("ratio:  %.2fx sox\n", oursMedian / soxMedian);
    bench::row("Capture conversion CPU vs sox", oursMedian * 1000, soxMedian * 1000, "ms");
    return 0;
}
