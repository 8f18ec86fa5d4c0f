// Archives a long staged recording and prints time and peak memory, next to a bare program
// calling the same FFmpeg encoder and muxer on the same samples (the fair reference: same work,
// no command start-up), and the ffmpeg command line for scale. Each encoder runs in its own
// child process so each peak is its own.
//
//   bench_recording_archive [minutes...]     (default: 10 60)

#include "speech/recordingaudioarchive.h"

#include "../support/summaryrow.h"
#include "../support/waitlimit.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// One encoder's result. main stages a recording for each length, runs the three encoders over it
// one after another through measure, and prints the Figures that come back. The defaults stand for
// a run that has not succeeded, and ok turns true only on a normal exit with status 0.
struct Figures {
    double seconds = 0;
    long peakKiB = 0;
    bool ok = false;
};

// Runs work in a child process; the peak is the child's own maximum resident size. An hour of
// audio takes seconds; a child still at work after the limit ends the benchmark.
Figures measure(const std::string &what, const std::function<int()> &work) {
    // The clock covers fork to reaping, so process start-up counts, and for the ffmpeg command its
    // exec as well.
    const auto start = std::chrono::steady_clock::now();
    // The child inherits the staged paths and lambda captures by fork. It leaves through _exit,
    // which skips exit handlers and does not flush stdio, so table lines still buffered by the
    // parent are not printed twice.
    const pid_t pid = fork();
    if (pid == 0)
        _exit(work());
    int status = 0;
    rusage usage{};
    {
        const velmora::bench::WaitLimit limit(what, std::chrono::minutes(10));
        // wait4 reports the usage of this one child. getrusage with RUSAGE_CHILDREN would give the
        // largest peak of all children reaped so far, and a small encoder would inherit the figure
        // of a bigger one before it.
        wait4(pid, &status, 0, &usage);
    }
    Figures f;
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.peakKiB = usage.ru_maxrss;
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED comes first; a child
    // killed by a signal counts as failed.
    f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return f;
}

// Speech-like material: a few tones with a slow envelope and a little noise.
bool writeStaged(const QString &path, long long samples) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::vector<float> block(16000);
    // The fixed seed makes the noise, and so the input, the same in every run.
    unsigned noise = 12345;
    for (long long at = 0; at < samples;) {
        const size_t n = size_t(std::min<long long>(samples - at, (long long)block.size()));
        for (size_t i = 0; i < n; ++i) {
            // Time comes from the absolute sample index, not the index in the block, so tones and
            // envelope run on without a jump at block borders.
            const double t = double(at + (long long)i) / 16000.0;
            noise = noise * 1664525u + 1013904223u;
            const double envelope = 0.5 + 0.5 * std::sin(t * 2.1);
            // The tones peak at 0.3 + 0.1 = 0.4. The top 24 bits of the noise, scaled to -0.5 to
            // 0.5 and multiplied by 0.01, add at most 0.005, so samples stay within about 0.405
            // and the clamp in bareEncode leaves them alone.
            block[i] = float(envelope * (0.3 * std::sin(t * 2 * M_PI * 220) + 0.1 * std::sin(t * 2 * M_PI * 1330)) +
                             0.01 * (double(noise >> 8) / double(1 << 24) - 0.5));
        }
        if (file.write(reinterpret_cast<const char *>(block.data()), qint64(n * 4)) != qint64(n * 4))
            return false;
        at += (long long)n;
    }
    return true;
}

// The reference: the staged Float32 samples read in encoder-sized blocks, made 16-bit and
// encoded to ALAC in an MP4 container, with nothing else around the library calls.
int bareEncode(const char *in, const char *out) {
    FILE *source = std::fopen(in, "rb");
    AVFormatContext *format = nullptr;
    if (!source || avformat_alloc_output_context2(&format, nullptr, "ipod", out) < 0)
        return 1;
    const AVCodec *encoder = avcodec_find_encoder(AV_CODEC_ID_ALAC);
    AVCodecContext *codec = avcodec_alloc_context3(encoder);
    codec->sample_fmt = AV_SAMPLE_FMT_S16P;
    codec->sample_rate = 16000;
    // One tick is one sample, which lets pts below simply count samples.
    codec->time_base = AVRational{1, 16000};
    av_channel_layout_default(&codec->ch_layout, 1);
    // MP4 keeps the codec's setup data in its header rather than in the packets, so this flag must
    // be set before the encoder is opened.
    codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(codec, encoder, nullptr) < 0)
        return 1;
    AVStream *stream = avformat_new_stream(format, nullptr);
    stream->time_base = codec->time_base;
    avcodec_parameters_from_context(stream->codecpar, codec);
    if (avio_open(&format->pb, out, AVIO_FLAG_WRITE) < 0 || avformat_write_header(format, nullptr) < 0)
        return 1;
    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    frame->format = codec->sample_fmt;
    frame->sample_rate = codec->sample_rate;
    // frame_size is known only once avcodec_open2 has run; the frame's buffer and the read block
    // are both sized from it.
    frame->nb_samples = codec->frame_size;
    av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
    av_frame_get_buffer(frame, 0);
    std::vector<float> block(size_t(codec->frame_size));
    // Sends one frame, or null to flush, then takes packets until the encoder has none ready.
    const auto drain = [&](AVFrame *f) {
        avcodec_send_frame(codec, f);
        while (avcodec_receive_packet(codec, packet) == 0) {
            // avformat_write_header may have replaced the stream's time base, so timestamps are
            // converted from the encoder's.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_write_frame(format, packet);
            av_packet_unref(packet);
        }
    };
    int64_t pts = 0;
    size_t n = 0;
    while ((n = std::fread(block.data(), sizeof(float), block.size(), source)) > 0) {
        // The encoder may still hold a reference to the previous frame's buffer; this gives the
        // frame its own copy in that case.
        av_frame_make_writable(frame);
        auto *samples = reinterpret_cast<int16_t *>(frame->data[0]);
        // Scales to 16 bits with rounding: 0.4 becomes 13106.8 and is stored as 13107. Clamping
        // first keeps values beyond ±1 from overflowing int16_t.
        for (size_t i = 0; i < n; ++i)
            samples[i] = int16_t(std::lrint(std::clamp(block[i], -1.0f, 1.0f) * 32767.0f));
        // The last read is usually shorter than a full frame, and only the samples read may be
        // encoded.
        frame->nb_samples = int(n);
        frame->pts = pts;
        pts += int64_t(n);
        drain(frame);
    }
    // Packets the encoder still holds must reach the muxer before the trailer, which completes the
    // file's index.
    drain(nullptr);
    const bool written = av_write_trailer(format) == 0 && avio_closep(&format->pb) == 0;
    std::fclose(source);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_free_context(format);
    return written ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<int> minutes;
    for (int i = 1; i < argc; ++i)
        minutes.push_back(std::atoi(argv[i]));
    if (minutes.empty())
        minutes = {10, 60};

    QTemporaryDir dir;
    velmora::bench::removeOnFailure(dir.path().toStdString());
    std::printf("%-8s %-22s %10s %12s %14s\n", "minutes", "encoder", "seconds", "peak MiB", "output MiB");
    for (int m : minutes) {
        // Widened before multiplying, since int would overflow from 2237 minutes on. 60 minutes
        // give 57,600,000 samples.
        const long long samples = (long long)m * 60 * 16000;
        const QString staged = dir.path() + QStringLiteral("/staged-%1.f32").arg(m);
        if (!writeStaged(staged, samples)) {
            velmora::bench::failedRow("cannot write " + staged.toStdString());
            return 1;
        }
        const QString ours = dir.path() + QStringLiteral("/ours-%1.m4a").arg(m);
        const QString bare = dir.path() + QStringLiteral("/bare-%1.m4a").arg(m);
        const QString theirs = dir.path() + QStringLiteral("/ffmpeg-%1.m4a").arg(m);

        const std::string length = " of " + std::to_string(m) + " min";
        // Succeeds only if convert returns the staged sample count; a different count exits with
        // 2, an exception with 1.
        const Figures a = measure("the archive" + length, [&] {
            try {
                return velmora::RecordingAudioArchive::convert(staged, ours) == samples ? 0 : 2;
            } catch (const std::exception &e) {
                std::fprintf(stderr, "convert failed: %s\n", e.what());
                return 1;
            }
        });
        const Figures r = measure("the bare FFmpeg calls" + length, [&] {
            return bareEncode(QFile::encodeName(staged).constData(), QFile::encodeName(bare).constData());
        });
        const Figures b = measure("the ffmpeg command" + length, [&] {
            const std::string in = QFile::encodeName(staged).toStdString();
            const std::string out = QFile::encodeName(theirs).toStdString();
            // Raw samples carry no header, so format, rate and channel count are spelled out.
            // execlp returns only when it fails, and 127 then marks the run as failed.
            execlp("ffmpeg", "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "f32le", "-ar", "16000", "-ac",
                   "1", "-i", in.c_str(), "-c:a", "alac", "-sample_fmt", "s16p", out.c_str(), (char *)nullptr);
            return 127;
        });
        std::printf("%-8d %-22s %10.2f %12.1f %14.1f%s\n", m, "RecordingAudioArchive", a.seconds, a.peakKiB / 1024.0,
                    QFileInfo(ours).size() / 1048576.0, a.ok ? "" : "  FAILED");
        std::printf("%-8d %-22s %10.2f %12.1f %14.1f%s\n", m, "bare FFmpeg calls", r.seconds, r.peakKiB / 1024.0,
                    QFileInfo(bare).size() / 1048576.0, r.ok ? "" : "  FAILED");
        std::printf("%-8d %-22s %10.2f %12.1f %14.1f%s\n", m, "ffmpeg command line", b.seconds, b.peakKiB / 1024.0,
                    QFileInfo(theirs).size() / 1048576.0, b.ok ? "" : "  FAILED");
        if (r.seconds > 0)
            std::printf("%-8d time ratio %.2fx, peak ratio %.2fx\n", m, a.seconds / r.seconds,
                        double(a.peakKiB) / double(std::max(1L, r.peakKiB)));
        // A failed reference is passed as NAN, so the time it took to fail is not used as a
        // figure.
        velmora::bench::row("Archive " + std::to_string(m) + " min vs bare FFmpeg calls", a.seconds,
                            r.ok ? r.seconds : NAN, "s");
        velmora::bench::row("Archive " + std::to_string(m) + " min peak vs bare FFmpeg calls", a.peakKiB / 1024.0,
                            r.ok ? r.peakKiB / 1024.0 : NAN, "MiB");
        velmora::bench::row("Archive " + std::to_string(m) + " min vs ffmpeg command", a.seconds,
                            b.ok ? b.seconds : NAN, "s");
        // Removed after each length, so the disk holds one set at a time: 60 minutes staged are
        // 57.6 M floats, about 230 MB.
        QFile::remove(staged);
        QFile::remove(ours);
        QFile::remove(bare);
        QFile::remove(theirs);
    }
    return 0;
}
