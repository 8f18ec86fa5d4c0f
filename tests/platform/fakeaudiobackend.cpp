/*
 * Plays a microphone by the clock: a recording works out from the elapsed time how many frames
 * should exist by now, appends them to a bounded buffer and drops the oldest on overflow. A
 * stream's start() makes the recording; its timer, a size query and a read each bring the buffer
 * up to date first. Backend, streams and recordings share one State, which carries the counters
 * across recordings and lets a test find and hold the thread that reads.
 */
#include "fakeaudiobackend.h"

#include "support/threadhold.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>

namespace velmora {

// Shared ownership lets a stream outlive its backend. The counters are atomic, as they may be read
// from another thread while a recording adds to them; the mutex guards running and hold.
struct FakeAudioBackend::State {
    Microphone microphone;
    AudioDevice device;
    std::atomic<qint64> recorded{0};
    std::atomic<qint64> read{0};
    std::atomic<qint64> overwritten{0};
    std::mutex mutex;
    // The running recording, on its reader's thread.
    QPointer<QIODevice> running;
    std::optional<test::ThreadHold> hold;
};

// What the reader reads: every frame recorded since it last read, up to the buffer's length.
class FakeAudioBackend::Recording : public QIODevice {
public:
    explicit Recording(std::shared_ptr<State> state) : m_state(std::move(state)) {
        m_frameBytes = m_state->microphone.format.bytesPerFrame();
        const qint64 rate = m_state->microphone.format.sampleRate;
        // In frames: 48000 frames a second and a buffer of 2000 ms give 96000.
        m_capacity = rate * m_state->microphone.buffer.count() / 1000;
        // Without Unbuffered, QIODevice would read ahead into a buffer of its own, and the read
        // counter would include frames the reader has not taken.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            record();
            if (!m_pending.isEmpty())
                emit readyRead();
        });
        m_timer.start(m_state->microphone.period);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        // The count must include what was recorded up to this moment, not just up to the last
        // timer tick.
        const_cast<Recording *>(this)->record();
        return m_pending.size() + QIODevice::bytesAvailable();
    }

    // What the clock says was recorded until now stays unread: the server had it.
    void stopRecording() {
        // Has to come before m_stopped is set, since record() does nothing from then on.
        record();
        m_stopped = true;
        m_timer.stop();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        record();
        // Hands out whole frames only: with frames of 4 bytes, a request for 10 bytes gets at most
        // 8.
        const qint64 size = std::min<qint64>(maxSize / m_frameBytes * m_frameBytes, m_pending.size());
        std::memcpy(data, m_pending.constData(), size_t(size));
        m_pending.remove(0, size);
        m_state->read += size / m_frameBytes;
        return size;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // Everything the clock says was recorded since the last call; the oldest goes once the
    // buffer is full.
    void record() {
        if (m_stopped)
            return;
        const qint64 rate = m_state->microphone.format.sampleRate;
        const int channels = m_state->microphone.format.channels;
        // Counted from the start of the clock rather than added up per call, so rounding never
        // accumulates: 20 ms at 48000 Hz is frame 960.
        const qint64 now = m_clock.nsecsElapsed() * rate / 1'000'000'000;
        if (now <= m_recorded)
            return;
        QByteArray more((now - m_recorded) * m_frameBytes, Qt::Uninitialized);
        auto *samples = reinterpret_cast<float *>(more.data());
        for (qint64 i = 0; i < now - m_recorded; ++i) {
            // The position in the whole recording decides, so the pattern runs on across calls: at
            // 48000 Hz frames 0 to 23999 carry the level and 24000 to 47999 are silent.
            const float value = (m_recorded + i) % rate < rate / 2 ? kLevel : 0.0f;
            std::fill_n(samples + i * channels, channels, value);
        }
        m_state->recorded += now - m_recorded;
        m_recorded = now;
        m_pending += more;
        // Trimmed after appending, so one late call may overwrite part of what it just added:
        // 97000 frames pending against room for 96000 drops the oldest 1000.
        const qint64 excess = m_pending.size() / m_frameBytes - m_capacity;
        if (excess > 0) {
            m_pending.remove(0, excess * m_frameBytes);
            m_state->overwritten += excess;
        }
    }

    std::shared_ptr<State> m_state;
    int m_frameBytes = 0;
    qint64 m_capacity = 0;
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_recorded = 0;
    QByteArray m_pending;
    bool m_stopped = false;
};

class FakeAudioBackend::Input : public AudioInputStream {
public:
    explicit Input(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    ~Input() override { stop(); }

    QIODevice *start() override {
        // Made on the calling thread, whose event loop must run for the timer to announce data.
        m_recording = std::make_unique<Recording>(m_state);
        std::lock_guard lock(m_state->mutex);
        m_state->running = m_recording.get();
        return m_recording.get();
    }
    void setStateHandler(std::function<void(AudioStreamState)> handler) override { m_handler = std::move(handler); }
    // The recording is stopped but kept, so its unread frames can still be read.
    void stop() override {
        if (m_recording)
            m_recording->stopRecording();
    }
    AudioStreamState state() const override { return AudioStreamState::Active; }
    bool hasError() const override { return false; }

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<Recording> m_recording;
    std::function<void(AudioStreamState)> m_handler;
};

namespace {
class NoWatch : public AudioDeviceWatch {};
} // namespace

FakeAudioBackend::FakeAudioBackend(Microphone microphone) : m_state(std::make_shared<State>()) {
    m_state->microphone = microphone;
    m_state->device =
        AudioDevice{"fake_mic", QStringLiteral("Fake Microphone"), microphone.format, std::make_shared<int>(0)};
}

// Streams may keep State alive after the backend, so a hold left in it would not end by itself.
FakeAudioBackend::~FakeAudioBackend() {
    releaseReader();
}

AudioDevice FakeAudioBackend::defaultInput() {
    return m_state->device;
}

QList<AudioDevice> FakeAudioBackend::inputs() {
    return {m_state->device};
}

// Nothing is converted, so the format must match exactly: 44100 Hz is refused by a 48000 Hz
// microphone, and openInput() then returns null.
bool FakeAudioBackend::isFormatSupported(const AudioDevice &device, const AudioStreamFormat &format) {
    const AudioStreamFormat &own = m_state->microphone.format;
    return device.id == m_state->device.id && format.sampleRate == own.sampleRate && format.channels == own.channels &&
           format.sample == own.sample;
}

std::unique_ptr<AudioInputStream> FakeAudioBackend::openInput(const AudioDevice &device,
                                                              const AudioStreamFormat &format) {
    if (!isFormatSupported(device, format))
        return nullptr;
    return std::make_unique<Input>(m_state);
}

std::unique_ptr<AudioDeviceWatch> FakeAudioBackend::watchInputs(std::function<void()>) {
    return std::make_unique<NoWatch>();
}

bool FakeAudioBackend::holdReader() {
    std::lock_guard lock(m_state->mutex);
    if (!m_state->running || m_state->hold)
        return false;
    // Stays set even when held() is false, so another try needs releaseReader() first.
    m_state->hold.emplace(m_state->running.data());
    return m_state->hold->held();
}

void FakeAudioBackend::releaseReader() {
    std::lock_guard lock(m_state->mutex);
    m_state->hold.reset();
}

qint64 FakeAudioBackend::recordedFrames() const {
    return m_state->recorded;
}

qint64 FakeAudioBackend::readFrames() const {
    return m_state->read;
}

qint64 FakeAudioBackend::overwrittenFrames() const {
    return m_state->overwritten;
}

} // namespace velmora
