/*
 * Parses a WAV file held in memory and plays its samples on the default output device. play()
 * first stops the current sound, then takes the layout from readWav(), copies the sample bytes
 * into a buffer and lets the output stream read from it. The stream and its buffer live and die
 * together: stop() ends both, and the failure paths after the buffer exists go through it.
 */
#include "platform/soundplayer.h"

#include "platform/audiobackend.h"
#include "platform/audiobackendloader.h"

#include <QBuffer>
#include <QtEndian>

namespace velmora {

// Divides whole frames by the sample rate. With 2 channels of 16 bits a frame is 4 bytes, so
// 176400 bytes at 44100 Hz are 44100 frames, or 1 second. A zero rate or frame size gives 0
// instead of a division by zero.
double SoundPlayer::WavFormat::seconds() const {
    const qsizetype frameBytes = qsizetype(channels) * (bitsPerSample / 8);
    if (sampleRate <= 0 || frameBytes <= 0)
        return 0;
    // Only whole frames play.
    const qsizetype frames = dataSize / frameBytes;
    return double(frames) / sampleRate;
}

std::optional<SoundPlayer::WavFormat> SoundPlayer::readWav(const QByteArray &wav) {
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return std::nullopt;
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
    WavFormat format;
    bool haveFormat = false;
    // Chunks begin after the 12-byte RIFF header; each has a 4-byte id and a 4-byte little-endian
    // size before its body.
    qsizetype at = 12;
    while (at + 8 <= wav.size()) {
        const QByteArray id = wav.mid(at, 4);
        const qsizetype size = u32(at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            // Format tag 1 is plain PCM. The 16 bytes read below must lie inside the file,
            // whatever size the chunk claims.
            if (size < 16 || body + 16 > wav.size() || u16(body) != 1)
                return std::nullopt;
            format.channels = u16(body + 2);
            format.sampleRate = int(u32(body + 4));
            format.bitsPerSample = u16(body + 14);
            haveFormat = true;
        } else if (id == "data") {
            // The format has to come before the samples, since a data chunk can't be interpreted
            // without it.
            if (!haveFormat || format.channels < 1 || format.sampleRate < 1 ||
                (format.bitsPerSample != 8 && format.bitsPerSample != 16 && format.bitsPerSample != 32))
                return std::nullopt;
            format.dataOffset = body;
            // A size larger than what is left, as in a truncated file, is cut to the bytes
            // present.
            format.dataSize = std::min<qsizetype>(size, wav.size() - body);
            return format;
        }
        // Chunks are padded to an even length: a body of 5 bytes is followed by one pad byte, so
        // the next chunk starts 6 bytes on.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

QtSoundPlayer::QtSoundPlayer(std::shared_ptr<AudioBackendLoader> audio, QObject *parent)
    : QObject(parent), m_audio(std::move(audio)) {}

QtSoundPlayer::~QtSoundPlayer() {
    stop();
}

double QtSoundPlayer::play(const QByteArray &wav) {
    stop();
    const std::optional<WavFormat> wavFormat = readWav(wav);
    if (!wavFormat)
        return 0;
    AudioBackend *backend = m_audio->backend();
    if (!backend)
        return 0;
    const AudioDevice device = backend->defaultOutput();
    if (device.isNull())
        return 0;
    const AudioStreamFormat format{wavFormat->sampleRate, wavFormat->channels,
                                   wavFormat->bitsPerSample == 8    ? AudioStreamFormat::Sample::UInt8
                                   : wavFormat->bitsPerSample == 16 ? AudioStreamFormat::Sample::Int16
                                                                    : AudioStreamFormat::Sample::Int32};
    m_buffer = std::make_unique<QBuffer>();
    m_buffer->setData(wav.mid(wavFormat->dataOffset, wavFormat->dataSize));
    m_buffer->open(QIODevice::ReadOnly);
    m_sink = backend->openOutput(device, format);
    if (!m_sink) {
        // Drops the buffer that was already filled.
        stop();
        return 0;
    }
    // Once played out, the sound server's stream is let go.
    m_sink->setStateHandler([sink = m_sink.get()](AudioStreamState state) {
        if (state == AudioStreamState::Idle)
            sink->stop();
    });
    m_sink->start(m_buffer.get());
    if (m_sink->hasError() || m_sink->state() == AudioStreamState::Stopped) {
        stop();
        return 0;
    }
    return wavFormat->seconds();
}

void QtSoundPlayer::stop() {
    if (m_sink) {
        // The handler goes first so that stopping the stream can't call back into it, and the
        // buffer goes last because the stream reads from it.
        m_sink->setStateHandler(nullptr);
        m_sink->stop();
        m_sink.reset();
    }
    m_buffer.reset();
}

} // namespace velmora
