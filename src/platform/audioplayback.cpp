/*
 * Decodes a recording with FFmpeg and feeds it to an audio output as 16-bit samples. The decoder
 * is a read-only QIODevice: the sink pulls from it, and each pull decodes just enough packets to
 * fill the request. Opening a file builds the decoder and test-decodes it; playing then fixes the
 * output format, seeks, and opens a new sink. Position is not tracked by the decoder but computed
 * from where the sink started plus what it has processed, so it is saved before a sink is stopped.
 */
#include "platform/audioplayback.h"

#include "platform/audiobackend.h"
#include "platform/audiobackendloader.h"

#include <QByteArray>
#include <QFileInfo>
#include <QIODevice>
#include <QTimer>

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace velmora {

// Reads the recording packet by packet as the sink asks for more, as 16-bit samples in the
// output's layout.
class FfmpegAudioPlayback::Decoder : public QIODevice {
public:
    // Each of these calls accepts a null pointer, so a decoder abandoned halfway through open() is
    // released the same way as a complete one.
    ~Decoder() override {
        swr_free(&m_resampler);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_codec);
        avformat_close_input(&m_format);
    }

    // None when the file holds no audio this build decodes, or its first frame cannot be read.
    static std::unique_ptr<Decoder> open(const QString &path, double &duration) {
        std::unique_ptr<Decoder> d(new Decoder);
        const QByteArray name = QFile::encodeName(path);
        if (avformat_open_input(&d->m_format, name.constData(), nullptr, nullptr) < 0)
            return nullptr;
        if (avformat_find_stream_info(d->m_format, nullptr) < 0)
            return nullptr;
        const AVCodec *codec = nullptr;
        d->m_stream = av_find_best_stream(d->m_format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (d->m_stream < 0 || !codec)
            return nullptr;
        AVStream *stream = d->m_format->streams[d->m_stream];
        d->m_codec = avcodec_alloc_context3(codec);
        if (!d->m_codec || avcodec_parameters_to_context(d->m_codec, stream->codecpar) < 0 ||
            avcodec_open2(d->m_codec, codec, nullptr) < 0)
            return nullptr;
        d->m_packet = av_packet_alloc();
        d->m_frame = av_frame_alloc();
        // Stream durations count time-base units: 441000 at 1/44100 is 10 seconds. The container's
        // own duration, counted in microseconds, is the fallback, and with neither the file is
        // refused.
        if (stream->duration != AV_NOPTS_VALUE)
            duration = double(stream->duration) * av_q2d(stream->time_base);
        else if (d->m_format->duration != AV_NOPTS_VALUE)
            duration = double(d->m_format->duration) / AV_TIME_BASE;
        else
            return nullptr;
        // A file cut short fails here, not halfway through playing.
        if (!d->decodeMore() && d->m_pending.isEmpty() && duration > 0)
            return nullptr;
        // The trial decode consumed the start of the file and may have set the end flag, so
        // reading goes back to zero.
        d->rewind();
        return d;
    }

    int sampleRate() const { return m_codec->sample_rate; }

    // Converts to the output's rate and channels from here on.
    bool setOutput(const AudioStreamFormat &format) {
        // Runs again on every play(), since the default output and its format may have changed in
        // between.
        swr_free(&m_resampler);
        AVChannelLayout out;
        av_channel_layout_default(&out, format.channels);
        const int rc = swr_alloc_set_opts2(&m_resampler, &out, AV_SAMPLE_FMT_S16, format.sampleRate,
                                           &m_codec->ch_layout, m_codec->sample_fmt, m_codec->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&out);
        m_outRate = format.sampleRate;
        m_outChannels = format.channels;
        return rc >= 0 && swr_init(m_resampler) >= 0;
    }

    void seekTo(double seconds) {
        AVStream *stream = m_format->streams[m_stream];
        // Seconds become time-base units: 2.5 seconds at 1/44100 is 110250. The backward flag
        // picks a seek point at or before that.
        const auto target = int64_t(seconds / av_q2d(stream->time_base));
        av_seek_frame(m_format, m_stream, target, AVSEEK_FLAG_BACKWARD);
        // Drops frames from the old place and also takes the codec out of draining, without which
        // nothing could be decoded after the end was once reached.
        avcodec_flush_buffers(m_codec);
        if (m_resampler)
            swr_init(m_resampler);
        m_pending.clear();
        m_end = false;
        m_skipUntil = seconds;
    }
    void rewind() { seekTo(0); }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_pending.size() + QIODevice::bytesAvailable(); }
    // Both parts matter: the last packet may be decoded while its samples still wait to be read.
    bool atEnd() const override { return m_end && m_pending.isEmpty(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        // One packet may give fewer bytes than asked for, or more; the surplus stays in m_pending
        // for the next read.
        while (m_pending.size() < maxSize && decodeMore()) {
        }
        const qint64 n = std::min<qint64>(maxSize, m_pending.size());
        std::memcpy(data, m_pending.constData(), size_t(n));
        m_pending.remove(0, n);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    Decoder() = default;

    // Decodes the next packet into pending; false at the end or on an error.
    bool decodeMore() {
        if (m_end)
            return false;
        while (true) {
            // Frames are taken before new input is sent, because one packet can yield several.
            // EAGAIN means the codec needs another packet; any other failure, including the end of
            // the stream, ends decoding.
            const int received = avcodec_receive_frame(m_codec, m_frame);
            if (received == 0) {
                append(m_frame);
                av_frame_unref(m_frame);
                return true;
            }
            if (received != AVERROR(EAGAIN)) {
                m_end = true;
                return false;
            }
            const int read = av_read_frame(m_format, m_packet);
            if (read < 0) {
                // A null packet starts draining: the codec hands out the frames it still holds,
                // then reports the end, which sets m_end above. A read error takes the same path.
                avcodec_send_packet(m_codec, nullptr);
                continue;
            }
            if (m_packet->stream_index == m_stream)
                avcodec_send_packet(m_codec, m_packet);
            av_packet_unref(m_packet);
        }
    }

    void append(AVFrame *frame) {
        // During the trial decode in open() no output is set yet, so the frame only proves that
        // decoding works.
        if (!m_resampler)
            return;
        const AVStream *stream = m_format->streams[m_stream];
        int skip = 0;
        if (frame->pts != AV_NOPTS_VALUE && m_skipUntil > 0) {
            const double start = double(frame->pts) * av_q2d(stream->time_base);
            // Samples before a seek's target, from the key frame it landed on.
            skip = std::clamp(int((m_skipUntil - start) * frame->sample_rate), 0, frame->nb_samples);
        }
        m_skipUntil = 0;
        // An upper bound that includes samples the resampler still holds from earlier frames; the
        // real count is what swr_convert returns.
        const int capacity = swr_get_out_samples(m_resampler, frame->nb_samples);
        QByteArray out(qsizetype(capacity) * m_outChannels * 2, Qt::Uninitialized);
        auto *target = reinterpret_cast<uint8_t *>(out.data());
        const int converted = swr_convert(m_resampler, &target, capacity,
                                          const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
        if (converted <= 0)
            return;
        // The skip was counted at the source rate and is rescaled to the output's: 480 samples at
        // 48000 become 441 at 44100. They are cut from the front, so the tail of the converted
        // block is kept.
        const int dropped = int(qint64(skip) * m_outRate / std::max(1, frame->sample_rate));
        const int kept = std::max(0, converted - dropped);
        m_pending.append(out.constData() + qsizetype(converted - kept) * m_outChannels * 2,
                         qsizetype(kept) * m_outChannels * 2);
    }

    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    SwrContext *m_resampler = nullptr;
    int m_stream = -1;
    int m_outRate = 0;
    int m_outChannels = 1;
    double m_skipUntil = 0;
    bool m_end = false;
    QByteArray m_pending;
};

FfmpegAudioPlayback::FfmpegAudioPlayback(std::shared_ptr<AudioBackendLoader> audio, QObject *parent)
    : AudioPlayback(parent), m_audio(std::move(audio)), m_timer(new QTimer(this)) {
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &FfmpegAudioPlayback::tick);
}

FfmpegAudioPlayback::~FfmpegAudioPlayback() {
    // The sink reads from the decoder, so it is stopped while the decoder still exists.
    if (m_sink)
        m_sink->stop();
}

std::optional<double> FfmpegAudioPlayback::open(const QString &path) {
    stop();
    // The sink goes before the decoder it pulls from. If opening then fails, m_decoder stays null
    // and play() returns false.
    m_sink.reset();
    m_decoder.reset();
    double duration = 0;
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    m_decoder = Decoder::open(path, duration);
    if (!m_decoder)
        return std::nullopt;
    // Qualified because the static Decoder::open hides the base class's method.
    m_decoder->QIODevice::open(QIODevice::ReadOnly);
    m_duration = duration;
    m_position = 0;
    return duration;
}

bool FfmpegAudioPlayback::play() {
    if (!m_decoder || m_playing)
        return m_playing;
    AudioBackend *backend = m_audio->backend();
    if (!backend)
        return false;
    const AudioDevice device = backend->defaultOutput();
    if (device.isNull())
        return false;
    AudioStreamFormat format = device.preferredFormat;
    // Must match the AV_SAMPLE_FMT_S16 and two-byte sample size the decoder uses. Channels are
    // limited to mono or stereo, so a six-channel device gets 2.
    format.sample = AudioStreamFormat::Sample::Int16;
    format.channels = std::clamp(format.channels, 1, 2);
    if (!m_decoder->setOutput(format))
        return false;
    if (m_position >= m_duration)
        m_position = 0;
    // The previous sink may have pulled more than it played, so the decoder can be ahead of the
    // position and has to be brought back.
    m_decoder->seekTo(m_position);
    m_sink = backend->openOutput(device, format);
    if (!m_sink)
        return false;
    // Idle alone may just mean the sink ran short of data; only with the decoder at its end does
    // it count as finished. stop() runs first, so listeners to finished() already see position 0
    // and not playing.
    m_sink->setStateHandler([this](AudioStreamState state) {
        if (state == AudioStreamState::Idle && m_decoder && m_decoder->atEnd()) {
            stop();
            emit finished();
        } else if (state == AudioStreamState::Stopped && m_sink && m_sink->hasError()) {
            setPlaying(false);
        }
    });
    m_started = m_position;
    m_sink->start(m_decoder.get());
    // Checked before setPlaying, so a failed start emits no playingChanged.
    if (m_sink->hasError()) {
        m_sink.reset();
        return false;
    }
    setPlaying(true);
    m_timer->start();
    return true;
}

void FfmpegAudioPlayback::pause() {
    if (!m_playing)
        return;
    // Read first: position() needs m_playing and the running sink to work out the current time.
    m_position = position();
    m_timer->stop();
    if (m_sink)
        m_sink->stop();
    setPlaying(false);
}

void FfmpegAudioPlayback::stop() {
    m_timer->stop();
    if (m_sink)
        m_sink->stop();
    m_position = 0;
    setPlaying(false);
    emit positionChanged(0);
}

// A running playback is paused and started anew, so listeners see playingChanged go false and then
// true. If the restart fails, it stays paused at the new position.
void FfmpegAudioPlayback::seek(double seconds) {
    if (!m_decoder || std::isnan(seconds))
        return;
    const bool playing = m_playing;
    if (playing)
        pause();
    m_position = std::clamp(seconds, 0.0, m_duration);
    emit positionChanged(m_position);
    if (playing)
        play();
}

double FfmpegAudioPlayback::position() const {
    if (!m_playing || !m_sink)
        return m_position;
    // Started at 12 seconds with 2,500,000 microseconds processed gives 14.5, capped at the
    // duration.
    return std::min(m_duration, m_started + double(m_sink->processedUSecs()) / 1e6);
}

bool FfmpegAudioPlayback::isPlaying() const {
    return m_playing;
}

void FfmpegAudioPlayback::setPlaying(bool playing) {
    if (m_playing == playing)
        return;
    m_playing = playing;
    emit playingChanged(playing);
}

void FfmpegAudioPlayback::tick() {
    emit positionChanged(position());
}

} // namespace velmora
