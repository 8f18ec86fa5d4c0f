/*
 * Turns captured audio of varying formats into one growing file of mono float samples. append
 * checks a buffer and passes it to write, which mixes it down into m_mono and sends it through the
 * resampler; each block that comes out in m_output goes to the file and then to the level meter.
 * m_samples counts the whole samples in the current file, and both truncation and moving to
 * another file rely on it. The first exception is kept in m_failure, stops further appends and is
 * handed over by finish, which must come last.
 */
#include "speech/speechpcmwriter.h"

#include "core/paths.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

static_assert(std::endian::native == std::endian::little, "sample files are little-endian floats");

namespace {

[[noreturn]] void failWith(SpeechCaptureError::Kind reason) {
    throw SpeechCaptureError(reason);
}

// One input value of a channel, as a float in -1...1.
float readSample(const char *base, SpeechSampleFormat format, qint64 position) {
    // Values are copied out with memcpy because the bytes need not be aligned for their type.
    // Integers are divided by the size of their negative range, so an Int16 of -32768 gives
    // exactly -1 and 32767 gives just under 1.
    switch (format) {
    case SpeechSampleFormat::Float32: {
        float v;
        std::memcpy(&v, base + position * 4, 4);
        return v;
    }
    case SpeechSampleFormat::Float64: {
        double v;
        std::memcpy(&v, base + position * 8, 8);
        return float(v);
    }
    case SpeechSampleFormat::Int16: {
        qint16 v;
        std::memcpy(&v, base + position * 2, 2);
        return float(v) / 32768.0f;
    }
    case SpeechSampleFormat::Int32: {
        qint32 v;
        std::memcpy(&v, base + position * 4, 4);
        return float(v) * 0x1p-31f;
    }
    default: failWith(SpeechCaptureError::Kind::Conversion);
    }
}

// Creates the file empty and owner-only (an earlier one at the path is replaced) and opens it
// for appending.
int createSampleFile(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    const int created = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (created < 0)
        failWith(SpeechCaptureError::Kind::WriteFailed);
    // The mode given to open counts only for a new file and is narrowed by the umask; this sets it
    // on a file that was already there too.
    const bool owned = ::fchmod(created, 0600) == 0;
    ::close(created);
    if (!owned)
        failWith(SpeechCaptureError::Kind::WriteFailed);
    const int handle = ::open(native.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (handle < 0)
        throw PosixError(errno);
    return handle;
}

// Copies the first bytes of the file at path to handle.
void copyStart(const QString &path, int handle, qint64 bytes) {
    const int source = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        throw PosixError(errno);
    std::vector<char> block(size_t(1) << 20);
    // An I/O error is remembered rather than thrown on the spot, so that the source is closed
    // first.
    int error = 0;
    for (qint64 done = 0; done < bytes && !error;) {
        const ssize_t got =
            ::pread(source, block.data(), size_t(std::min<qint64>(bytes - done, qint64(block.size()))), off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        // Reading nothing before the wanted count means the source is shorter than the samples
        // claimed, which is reported as EIO.
        if (got <= 0) {
            error = got < 0 ? errno : EIO;
            break;
        }
        // A write may take only part of the block, so the rest is offered again from where it
        // stopped.
        for (ssize_t put = 0; put < got;) {
            const ssize_t written = ::write(handle, block.data() + put, size_t(got - put));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                error = written < 0 ? errno : EIO;
                break;
            }
            put += written;
        }
        done += got;
    }
    ::close(source);
    if (error)
        throw PosixError(error);
}

} // namespace

// The file is created from m_url, which works because the header declares m_url before m_handle
// and members are initialised in that order.
SpeechPCMWriter::SpeechPCMWriter(QString url, QStringList onward)
    : m_url(std::move(url)), m_handle(createSampleFile(m_url)), m_onward(std::move(onward)) {
    m_output.resize(kOutputCapacity);
}

SpeechPCMWriter::~SpeechPCMWriter() {
    if (m_handle >= 0)
        ::close(m_handle);
    resetConverter();
}

// Tries the onward paths in order, taking each off the list so that none is tried twice. The old
// handle and path are replaced only after the whole copy succeeded; if every candidate fails, the
// writer still points at its old file.
bool SpeechPCMWriter::moveOn(int cause) {
    while (!m_onward.isEmpty()) {
        const QString next = m_onward.takeFirst();
        int handle = -1;
        try {
            try {
                Paths::ensureFolder(QFileInfo(next).absolutePath(), Paths::FolderAccess::OwnerOnly);
            } catch (...) {
                // Whether the folder takes the file is what its creation says.
            }
            handle = createSampleFile(next);
            copyStart(m_url, handle, m_samples * 4);
        } catch (...) {
            if (handle >= 0)
                ::close(handle);
            QFile::remove(next);
            continue;
        }
        ::close(m_handle);
        m_left.append(m_url);
        m_url = next;
        m_handle = handle;
        if (onMoved)
            onMoved(m_url, cause);
        return true;
    }
    return false;
}

// swr_free also sets the pointer to null, and a null m_converter is how the other methods know
// that there is no converter.
void SpeechPCMWriter::resetConverter() {
    swr_free(&m_converter);
}

void SpeechPCMWriter::append(const SpeechAudioBuffer &buffer) {
    // Buffers that come after a failure or after finish are dropped silently.
    if (m_failure || m_handle < 0)
        return;
    try {
        const SpeechAudioFormat &format = buffer.format;
        if (!format.isValid() || buffer.frames < 0)
            failWith(SpeechCaptureError::Kind::Conversion);
        // The data must hold exactly the frames the buffer claims.
        const qint64 expected = buffer.frames * format.channelCount * format.bytesPerSample();
        // For example, 480 stereo frames of Int16 need 480 * 2 * 2 = 1920 bytes. A format without
        // a sample size skips this test and is refused in downmix.
        if (format.bytesPerSample() > 0 && expected != buffer.data.size())
            failWith(SpeechCaptureError::Kind::Conversion);
        write(buffer);
    } catch (...) {
        m_failure = std::current_exception();
    }
}

void SpeechPCMWriter::write(const SpeechAudioBuffer &buffer) {
    if (m_handle < 0)
        failWith(SpeechCaptureError::Kind::WriteFailed);
    downmix(buffer);
    const int rate = buffer.format.sampleRate;
    if (rate != m_formatRate) {
        // The old converter still holds some input, so it is drained before it is freed; otherwise
        // the last moments at the old rate would be lost.
        if (m_converter)
            convert(nullptr, 0, true);
        resetConverter();
        m_formatRate = rate;
        AVChannelLayout mono{};
        av_channel_layout_default(&mono, 1);
        // Both sides are mono float, which leaves only the rate to change. If either step fails
        // the converter is freed, and the null pointer is reported just below.
        if (swr_alloc_set_opts2(&m_converter, &mono, AV_SAMPLE_FMT_FLT, kTargetRate, &mono, AV_SAMPLE_FMT_FLT, rate, 0,
                                nullptr) < 0 ||
            swr_init(m_converter) < 0)
            resetConverter();
    }
    if (!m_converter)
        failWith(SpeechCaptureError::Kind::Conversion);
    convert(m_mono.data(), buffer.frames, false);
}

void SpeechPCMWriter::downmix(const SpeechAudioBuffer &buffer) {
    const SpeechAudioFormat &format = buffer.format;
    const int n = format.channelCount;
    if (format.bytesPerSample() == 0 || format.sampleFormat == SpeechSampleFormat::UInt8)
        failWith(SpeechCaptureError::Kind::Conversion);
    m_mono.resize(size_t(buffer.frames));
    const char *data = buffer.data.constData();
    const qint64 planeBytes = buffer.frames * format.bytesPerSample();
    const qint64 stride = format.interleaved ? n : 1;
    for (qint64 i = 0; i < buffer.frames; ++i) {
        float sum = 0;
        for (int j = 0; j < n; ++j) {
            // Interleaved data holds the channels side by side: frame 3 of channel 1 in stereo is
            // value 3 * 2 + 1 = 7. Planar data holds one whole channel after another, so the same
            // value is number 3 of the second plane.
            const char *channel = format.interleaved ? data : data + j * planeBytes;
            const qint64 position = format.interleaved ? i * stride + j : i * stride;
            // Each value is divided before it is added, making the result the average of the
            // channels: 0.5 and -0.1 give 0.2.
            sum += readSample(channel, format.sampleFormat, position) / float(n);
        }
        m_mono[size_t(i)] = sum;
    }
}

void SpeechPCMWriter::convert(const float *input, qint64 frames, bool endOfStream) {
    if (!m_converter)
        return;
    // The input is handed over once; then the converter gives what it holds, buffer after
    // buffer, until one is not full. No input at all with endOfStream drains its tail.
    static const float noInput = 0;
    // A null input tells the resampler that the stream has ended. An empty m_mono may have a null
    // data pointer as well, so noInput stands in for it with a count of 0.
    const float *next = endOfStream ? nullptr : (input ? input : &noInput);
    int count = endOfStream ? 0 : int(frames);
    for (;;) {
        auto *out = reinterpret_cast<uint8_t *>(m_output.data());
        auto *in = reinterpret_cast<const uint8_t *>(next);
        const int produced = swr_convert(m_converter, &out, int(kOutputCapacity), next ? &in : nullptr, count);
        if (produced < 0)
            failWith(SpeechCaptureError::Kind::Conversion);
        if (produced > 0) {
            appendToFile(m_output.data(), produced);
            meter(m_output.data(), produced);
        }
        // A block that is not full means nothing more is ready: 10000 samples come out as 4096,
        // 4096 and 1808.
        if (produced < kOutputCapacity)
            return;
        if (!endOfStream) {
            // Later rounds must not hand over the same input again, nor pass null, which would end
            // the stream early.
            next = &noInput;
            count = 0;
        }
    }
}

void SpeechPCMWriter::appendToFile(const float *samples, qint64 count) {
    if (m_handle < 0)
        failWith(SpeechCaptureError::Kind::WriteFailed);
    const auto *bytes = reinterpret_cast<const char *>(samples);
    qint64 remaining = count * 4;
    while (remaining > 0) {
        const ssize_t written = ::write(m_handle, bytes, size_t(remaining));
        if (written >= 0) {
            bytes += written;
            remaining -= written;
            continue;
        }
        if (errno == EINTR)
            continue;
        const int error = errno;
        // A full disk may have taken part of this buffer: every whole sample of it that
        // reached the file is kept and counted, and a torn last value is cut away.
        const qint64 reached = (count * 4 - remaining) / 4;
        // If 170 of 400 bytes went out, 42 whole samples are kept and the 2 bytes of the torn one
        // are cut off.
        if (::ftruncate(m_handle, (m_samples + reached) * 4) != 0) {
            // The count stays right; the tail beyond it is never read.
        }
        // The count has to include these samples before moveOn runs, since it copies exactly
        // m_samples * 4 bytes.
        if (reached > 0) {
            m_samples += reached;
            if (onWritten)
                onWritten(m_samples);
        }
        if (!moveOn(error))
            throw PosixError(error);
        // The unwritten rest goes to the new file. Should that fail too, the same path runs again,
        // and it ends because every move uses up onward paths.
        appendToFile(samples + reached, count - reached);
        return;
    }
    m_samples += count;
    if (onWritten)
        onWritten(m_samples);
}

void SpeechPCMWriter::meter(const float *samples, qint64 count) {
    for (qint64 i = 0; i < count; ++i) {
        // A value that is not finite counts as full scale, as the chunk planner counts it; a
        // NaN would otherwise make the whole window's level NaN.
        const float x = std::isfinite(samples[i]) ? samples[i] : 1.0f;
        // The sum carries over from call to call, so a window may span several blocks; 800 samples
        // are 50 ms at 16 kHz.
        m_meterEnergy += x * x;
        if (++m_meterSamples < kMeterWindow)
            continue;
        if (onLevel) {
            const float rms = std::sqrt(m_meterEnergy / float(kMeterWindow));
            // Maps -60 dB to 0 and full scale to 1: an rms of 0.1 is -20 dB and gives about 0.67.
            // The floor of 1e-6 keeps silence from reaching log10 as zero.
            const float level = (20.0f * std::log10(std::max(rms, 1e-6f)) + 60.0f) / 60.0f;
            onLevel(std::clamp(level, 0.0f, 1.0f));
        }
        m_meterSamples = 0;
        m_meterEnergy = 0;
    }
}

SpeechRecording SpeechPCMWriter::finish() {
    if (m_handle >= 0) {
        bool drained = true;
        // After an earlier failure the resampler is not drained, so no samples are added behind
        // the gap.
        if (!m_failure) {
            try {
                convert(nullptr, 0, true);
            } catch (...) {
                m_failure = std::current_exception();
                drained = false;
            }
        }
        // After a failed drain the tail is lost anyway; a failed close may have lost counted
        // samples, so the file cannot be trusted.
        if (::close(m_handle) != 0 && drained)
            m_closeFailure = std::make_exception_ptr(PosixError(errno));
        // A second call skips the draining and closing, and returns or throws the same result from
        // the kept members.
        m_handle = -1;
    }
    if (m_closeFailure)
        std::rethrow_exception(m_closeFailure);
    return {m_url, m_samples, m_failure};
}

} // namespace velmora
