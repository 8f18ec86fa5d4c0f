/*
 * Decodes the audio stream of a file with FFmpeg into mono 32-bit float samples at the caller's
 * rate and hands them out in pieces of the requested size. Packets go from the demuxer through the
 * decoder and the resampler into one buffer, m_held, from which read takes its bytes, decoding
 * further only when the buffer runs short. Opening already decodes up to the first samples, so a
 * file that yields none is refused with a reason. Rewinding builds a new decoder and drops what
 * was buffered.
 */
#include "app/soundfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <memory>

namespace velmora {

namespace {
// The FFmpeg functions in these deleters take the address of a pointer and null it; here that is
// only the deleter's own copy. For a demuxer, closing also closes the input file, which freeing
// the context alone would not do.
struct FormatCloser {
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct ResamplerFreer {
    void operator()(SwrContext *c) const { swr_free(&c); }
};
struct FrameFreer {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};

// Converts one decoded frame (or, with no frame, what the resampler still holds).
bool convert(SwrContext *resampler, const AVFrame *frame, int sampleRate, int inputRate, QByteArray &out) {
    const int inputSamples = frame ? frame->nb_samples : 0;
    // Room for what the resampler still holds plus the new input, rounded up, with 16 samples to
    // spare. With no delay, 1024 samples at 48000 Hz going to 16000 Hz make 341.33, so 342 + 16 =
    // 358 samples, or 1432 bytes.
    const int capacity =
        int(av_rescale_rnd(swr_get_delay(resampler, inputRate) + inputSamples, sampleRate, inputRate, AV_ROUND_UP)) +
        16;
    const qsizetype start = out.size();
    out.resize(start + qsizetype(capacity) * qsizetype(sizeof(float)));
    // Taken after the resize, which may move the buffer. One pointer is enough because the output
    // is mono and so has a single plane.
    auto *target = reinterpret_cast<uint8_t *>(out.data() + start);
    const int converted =
        swr_convert(resampler, &target, capacity, frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr,
                    inputSamples);
    // The buffer goes back to its earlier length, so a failed call leaves no unwritten samples
    // behind.
    if (converted < 0) {
        out.truncate(start);
        return false;
    }
    out.truncate(start + qsizetype(converted) * qsizetype(sizeof(float)));
    return true;
}
} // namespace

// One opened file: its demuxer, decoder and resampler, read a packet at a time.
struct SoundFile::Decoder {
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecFreer> decoder;
    std::unique_ptr<SwrContext, ResamplerFreer> resampler;
    std::unique_ptr<AVPacket, PacketFreer> packet;
    std::unique_ptr<AVFrame, FrameFreer> frame;
    // Index of the chosen audio stream in the demuxer; packets of other streams, such as cover
    // art, are skipped.
    int stream = -1;
    // The rate of the output; the rate of the input is decoder->sample_rate.
    int sampleRate = 0;
    bool ended = false;
    // The file could not be decoded to its end.
    bool failed = false;

    static std::unique_ptr<Decoder> open(const QString &path, int sampleRate) {
        // The parts are stored in d as they are made, so each early return frees whatever exists
        // so far.
        auto d = std::make_unique<Decoder>();
        d->sampleRate = sampleRate;
        const QByteArray native = QFile::encodeName(path);
        AVFormatContext *rawFormat = nullptr;
        if (avformat_open_input(&rawFormat, native.constData(), nullptr, nullptr) < 0)
            return nullptr;
        d->format.reset(rawFormat);
        if (avformat_find_stream_info(d->format.get(), nullptr) < 0)
            return nullptr;
        const AVCodec *codec = nullptr;
        d->stream = av_find_best_stream(d->format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (d->stream < 0 || !codec)
            return nullptr;
        d->decoder.reset(avcodec_alloc_context3(codec));
        if (!d->decoder ||
            avcodec_parameters_to_context(d->decoder.get(), d->format->streams[d->stream]->codecpar) < 0 ||
            avcodec_open2(d->decoder.get(), codec, nullptr) < 0)
            return nullptr;
        // Some files give only a channel count. The resampler needs to know which channel is which
        // to mix them down, so the usual layout for that count is assumed.
        if (d->decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&d->decoder->ch_layout, d->decoder->ch_layout.nb_channels);

        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext *rawResampler = nullptr;
        if (swr_alloc_set_opts2(&rawResampler, &mono, AV_SAMPLE_FMT_FLT, sampleRate, &d->decoder->ch_layout,
                                d->decoder->sample_fmt, d->decoder->sample_rate, 0, nullptr) < 0)
            return nullptr;
        d->resampler.reset(rawResampler);
        // Mixing down averages the channels: identical channels keep their level and never clip.
        av_opt_set_double(d->resampler.get(), "rematrix_maxval", 1.0, 0);
        // Options count only if set before this call, which fixes the conversion.
        if (swr_init(d->resampler.get()) < 0)
            return nullptr;
        d->packet.reset(av_packet_alloc());
        d->frame.reset(av_frame_alloc());
        if (!d->packet || !d->frame)
            return nullptr;
        return d;
    }

    // Converts the frames the decoder has ready.
    bool drain(QByteArray &out) {
        for (;;) {
            const int r = avcodec_receive_frame(decoder.get(), frame.get());
            // Both are normal ends: EAGAIN means the decoder wants another packet, EOF that it has
            // been flushed. One packet may give no frame or several, hence the loop.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return false;
            const bool ok = convert(resampler.get(), frame.get(), sampleRate, decoder->sample_rate, out);
            av_frame_unref(frame.get());
            if (!ok)
                return false;
        }
    }

    // Appends the samples of the next packet of the stream (or, at the file's end, what the
    // decoder and resampler still hold); false once nothing more comes.
    bool decodeMore(QByteArray &out) {
        // True does not promise new samples, since a packet may yield none; callers loop on the
        // size of the buffer. The call that meets the end or an error still returns true, and the
        // next one returns false.
        while (!ended) {
            if (av_read_frame(format.get(), packet.get()) < 0) {
                ended = true;
                // A null packet tells the decoder that no more input comes, so drain can fetch the
                // frames it held back. The resampler is flushed after that, as those frames still
                // pass through it.
                avcodec_send_packet(decoder.get(), nullptr);
                failed = !drain(out) || !convert(resampler.get(), nullptr, sampleRate, decoder->sample_rate, out);
                return true;
            }
            if (packet->stream_index != stream) {
                av_packet_unref(packet.get());
                continue;
            }
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            // The packet is reused for the next read, so its data is released here whether or not
            // the decoder took it.
            av_packet_unref(packet.get());
            if ((sent < 0 && sent != AVERROR(EAGAIN)) || !drain(out)) {
                ended = true;
                failed = true;
            }
            return true;
        }
        return false;
    }
};

SoundFile::SoundFile(QString path, int sampleRate, std::unique_ptr<Decoder> decoder)
    : m_path(std::move(path)), m_sampleRate(sampleRate), m_decoder(std::move(decoder)) {}

SoundFile::~SoundFile() = default;

// The problem is written only on failure and may be null.
std::unique_ptr<SoundFile> SoundFile::open(const QString &path, int sampleRate, SoundFileProblem *problem) {
    const auto fail = [problem](SoundFileProblem why) -> std::unique_ptr<SoundFile> {
        if (problem)
            *problem = why;
        return nullptr;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return fail(SoundFileProblem::Missing);
    if (info.isDir() || !info.isReadable())
        return fail(SoundFileProblem::Unreadable);
    std::unique_ptr<Decoder> decoder = Decoder::open(path, sampleRate);
    if (!decoder)
        return fail(SoundFileProblem::NotSound);
    std::unique_ptr<SoundFile> file(new SoundFile(path, sampleRate, std::move(decoder)));
    // Decoded up to its first sample, so that a file without any says so now.
    while (file->m_held.isEmpty() && file->m_decoder->decodeMore(file->m_held)) {
    }
    // Nothing was decoded up to the end: an error on the way means NotSound, a clean end means
    // Silent. Silent thus stands for no samples at all, not for quiet ones.
    if (file->m_held.isEmpty())
        return fail(file->m_decoder->failed ? SoundFileProblem::NotSound : SoundFileProblem::Silent);
    return file;
}

// A frame is one float, 4 bytes. The result is shorter than asked once the file runs out, then
// empty; a negative count is taken as 0.
QByteArray SoundFile::read(qint64 frames) {
    const qsizetype want = qsizetype(std::max<qint64>(frames, 0)) * qsizetype(sizeof(float));
    // Used bytes are dropped only when more must be decoded, which spares moving the buffer at
    // each small read. With 1364 bytes held and reads of 160 frames (640 bytes), two reads just
    // advance m_start to 1280; the third finds 84 left, removes the 1280 and decodes on.
    if (m_held.size() - m_start < want && m_start > 0) {
        m_held.remove(0, m_start);
        m_start = 0;
    }
    while (m_held.size() - m_start < want && m_decoder && m_decoder->decodeMore(m_held)) {
    }
    const qsizetype take = std::min(want, m_held.size() - m_start);
    QByteArray out = m_held.mid(m_start, take);
    m_start += take;
    return out;
}

// On failure m_decoder is null and the buffer empty, so read returns nothing until a later rewind
// succeeds.
bool SoundFile::rewind() {
    // Opened anew rather than sought: every format starts over the same way, and the
    // decoder and resampler keep nothing of the end.
    m_decoder = Decoder::open(m_path, m_sampleRate);
    m_held.clear();
    m_start = 0;
    return m_decoder != nullptr;
}

QString soundFileProblemText(const QString &path, SoundFileProblem problem) {
    const QString file = QDir::toNativeSeparators(path);
    switch (problem) {
    case SoundFileProblem::Missing:
        return QCoreApplication::translate(
                   "Dictation", "Can't record from the sound file %1: it doesn't exist.",
                   "The sound file named at launch to stand in for the microphone is missing; placeholder is its path")
            .arg(file);
    case SoundFileProblem::Unreadable:
        return QCoreApplication::translate("Dictation", "Can't record from the sound file %1: it can't be read.",
                                           "The sound file named at launch to stand in for the microphone can't be "
                                           "read (a folder, or no permission); placeholder is its path")
            .arg(file);
    case SoundFileProblem::NotSound:
        return QCoreApplication::translate("Dictation", "Can't record from the sound file %1: it isn't a sound file.",
                                           "The file named at launch to stand in for the microphone holds no sound "
                                           "that can be decoded; placeholder is its path")
            .arg(file);
    case SoundFileProblem::Silent:
        return QCoreApplication::translate(
                   "Dictation", "Can't record from the sound file %1: it holds no sound.",
                   "The sound file named at launch to stand in for the microphone is empty; placeholder is its path")
            .arg(file);
    }
    // Reached only by a value outside the cases above, which gives an empty text.
    return {};
}

// Untranslated endings for a log line, without the path. They are string literals, so the caller
// must not free them.
const char *soundFileProblemLog(SoundFileProblem problem) {
    switch (problem) {
    case SoundFileProblem::Missing: return "it doesn't exist";
    case SoundFileProblem::Unreadable: return "it can't be read";
    case SoundFileProblem::NotSound: return "it isn't a sound file";
    case SoundFileProblem::Silent: return "it holds no sound";
    }
    return "";
}

} // namespace velmora
