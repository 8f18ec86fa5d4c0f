/*
 * Plays a capture device on top of SignalCaptureSource and lets a test decide which devices open,
 * when an open returns and when extra buffers arrive. Opening wraps the buffer handler in a frame
 * counter and the signal's stream in a Stream, which becomes the running one; deliveries on demand
 * go through it to the delivery thread. Source, streams and wrapped handlers share one State, so
 * it lasts as long as any of them. Where two of its mutexes are needed, streamMutex is taken
 * before holdMutex.
 */
#include "fakecapturesource.h"

#include "support/threadhold.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <numbers>
#include <optional>

namespace velmora {

namespace {

// Maps -1 to 1 onto the sample type's range. Positive full scale is one step more than the integer
// types hold, so it is clamped: 1.0 as Int16 gives 32768 and is stored as 32767. Floating-point
// formats are not clamped.
void storeSample(char *to, SpeechSampleFormat format, double value) {
    switch (format) {
    case SpeechSampleFormat::UInt8: {
        // Unsigned samples have silence at 128: -1.0 gives 0, and 1.0 gives 256, held at 255.
        const auto v = quint8(std::clamp(std::lround(value * 128.0 + 128.0), 0L, 255L));
        std::memcpy(to, &v, 1);
        break;
    }
    case SpeechSampleFormat::Int16: {
        const auto v = qint16(std::clamp(std::lround(value * 32768.0), -32768L, 32767L));
        std::memcpy(to, &v, 2);
        break;
    }
    case SpeechSampleFormat::Int32: {
        // Uses llround because long has only 32 bits on some platforms and cannot hold 2147483648.
        const auto v = qint32(std::clamp(std::llround(value * 2147483648.0), -2147483648LL, 2147483647LL));
        std::memcpy(to, &v, 4);
        break;
    }
    case SpeechSampleFormat::Float32: {
        const auto v = float(value);
        std::memcpy(to, &v, 4);
        break;
    }
    case SpeechSampleFormat::Float64: std::memcpy(to, &value, 8); break;
    case SpeechSampleFormat::Unknown: break;
    }
}

QByteArray render(const SpeechAudioFormat &format, qint64 frames,
                  const std::function<double(qint64 frame, int channel)> &valueAt) {
    const int size = format.bytesPerSample();
    QByteArray data(frames * format.channelCount * size, Qt::Uninitialized);
    for (qint64 i = 0; i < frames; ++i) {
        for (int c = 0; c < format.channelCount; ++c) {
            // In interleaved stereo, frame 1 of channel 0 is sample 2. In planar data of 100
            // frames, channel 1 starts at sample 100.
            const qint64 index = format.interleaved ? i * format.channelCount + c : c * frames + i;
            storeSample(data.data() + index * size, format.sampleFormat, valueAt(i, c));
        }
    }
    return data;
}

} // namespace

struct FakeCaptureSource::State {
    // Guards failing, attempts and holding, and is the mutex that waiting opens sleep on.
    mutable std::mutex mutex;
    std::condition_variable released;
    QStringList failing;
    QStringList attempts;
    bool holding = false;
    // Guards running for as long as a test hands it something, so it cannot go away meanwhile.
    std::mutex streamMutex;
    Stream *running = nullptr;
    // Apart from the stream's guard: a release must not wait for a delivery the hold is holding.
    std::mutex holdMutex;
    std::optional<test::ThreadHold> hold;
    // Atomic because the delivery thread adds to it while a test reads it without a lock.
    std::atomic<qint64> delivered{0};
};

// A started device around the signal's own stream. Deliveries on demand and stop both run on
// the delivery thread, so once stop() has returned no buffer can follow.
class FakeCaptureSource::Stream : public SpeechCaptureStream {
public:
    Stream(std::shared_ptr<State> state, std::unique_ptr<SpeechCaptureStream> signal, QThread *thread,
           Handlers handlers)
        : m_state(std::move(state)), m_signal(std::move(signal)), m_home(new QObject), m_handlers(std::move(handlers)) {
        m_home->moveToThread(thread);
    }

    // Taking streamMutex waits for an on-demand delivery under way, which holds it throughout. A
    // later open may already have replaced this stream, hence the comparison. m_home lives on the
    // delivery thread, so its deletion is left to that thread's event loop.
    ~Stream() override {
        stop();
        {
            std::lock_guard lock(m_state->streamMutex);
            if (m_state->running == this)
                m_state->running = nullptr;
        }
        m_signal.reset();
        m_home->deleteLater();
    }

    const SpeechDevice &device() const override { return m_signal->device(); }

    void stop() override {
        runOn(m_home, [this] { m_stopped = true; });
        m_signal->stop();
    }

    // For 250 frames at 100 per buffer it asks for 100, 100 and 50. It subtracts what arrived, not
    // what was asked for, and an empty buffer ends the loop, which could otherwise run forever.
    // The lambda refers to locals, so runOn must not return before it has run.
    void deliver(FakeCaptureSource &source, qint64 frames, qint64 perBuffer) {
        runOn(m_home, [&] {
            while (frames > 0 && !m_stopped && perBuffer > 0) {
                SpeechAudioBuffer buffer = source.nextFrames(std::min(frames, perBuffer));
                if (buffer.frames == 0)
                    return;
                frames -= buffer.frames;
                m_handlers.buffer(std::move(buffer));
            }
        });
    }

    void deliverBuffer(const SpeechAudioBuffer &buffer) {
        runOn(m_home, [&] {
            if (!m_stopped)
                m_handlers.buffer(buffer);
        });
    }

    // Runs the handler on the caller's thread while failRunningDevice holds streamMutex, so the
    // handler must not destroy this stream itself: the destructor takes the same mutex.
    void fail() {
        if (m_handlers.failed)
            m_handlers.failed();
    }

    QObject *home() const { return m_home; }

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<SpeechCaptureStream> m_signal;
    QObject *m_home;
    Handlers m_handlers;
    bool m_stopped = false;
};

FakeCaptureSource::FakeCaptureSource(QObject *parent)
    : SignalCaptureSource(parent), m_state(std::make_shared<State>()) {
    // One second of 440 Hz holds a whole number of cycles, so the tone ends in the phase it began
    // with.
    const SpeechAudioFormat stereo48k{48000, 2, SpeechSampleFormat::Float32, true};
    setSignal(stereo48k, tone(stereo48k, 440.0, 0.5, stereo48k.sampleRate));
}

FakeCaptureSource::~FakeCaptureSource() {
    // A stream can keep the State alive after the source, and an unreleased hold would then go on
    // blocking the delivery thread.
    releaseDelivery();
    releaseOpens();
}

std::unique_ptr<SpeechCaptureStream> FakeCaptureSource::open(const SpeechDevice &device, QThread *deliveryThread,
                                                             Handlers handlers) {
    {
        std::unique_lock lock(m_state->mutex);
        // Recorded before the wait, so a test can see that a held open has arrived. The failing
        // list is read after it, so a change made during the hold still counts.
        m_state->attempts.append(device.id);
        m_state->released.wait(lock, [this] { return !m_state->holding; });
        if (m_state->failing.contains(device.id))
            return nullptr;
    }
    m_state->delivered = 0;
    // Both the signal and the Stream get this wrapper, so frames count alike whichever sends them.
    handlers.buffer = [state = m_state, buffer = std::move(handlers.buffer)](SpeechAudioBuffer delivered) {
        state->delivered += delivered.frames;
        buffer(std::move(delivered));
    };
    auto signal = SignalCaptureSource::open(device, deliveryThread, handlers);
    if (!signal)
        return nullptr;
    auto stream = std::make_unique<Stream>(m_state, std::move(signal), deliveryThread, std::move(handlers));
    {
        std::lock_guard lock(m_state->streamMutex);
        m_state->running = stream.get();
    }
    return stream;
}

void FakeCaptureSource::setFailingDevices(QStringList ids) {
    std::lock_guard lock(m_state->mutex);
    m_state->failing = std::move(ids);
}

void FakeCaptureSource::connectDevice(const SpeechDevice &device) {
    std::vector<SpeechDevice> list = devices();
    // Read before the list changes and handed back by id, so connecting a device does not shift
    // the default.
    const std::optional<SpeechDevice> standard = defaultDevice();
    list.push_back(device);
    setDevices(std::move(list), standard ? std::optional(standard->id) : std::nullopt);
    emit deviceConnected(device.id);
}

void FakeCaptureSource::disconnectDevice(const QString &id) {
    std::vector<SpeechDevice> list = devices();
    const std::optional<SpeechDevice> standard = defaultDevice();
    std::erase_if(list, [&](const SpeechDevice &d) { return d.id == id; });
    // The former default's id is passed on even if that device was just removed. The running
    // stream is left alone; failRunningDevice reports a failure.
    setDevices(std::move(list), standard ? std::optional(standard->id) : std::nullopt);
    emit deviceDisconnected(id);
}

bool FakeCaptureSource::setSignalFromFile(const QString &path, SpeechAudioFormat format) {
    QFile file(path);
    if (!format.isValid() || format.bytesPerSample() == 0 || !file.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = file.readAll();
    const qint64 frameBytes = qint64(format.channelCount) * format.bytesPerSample();
    // Drops an incomplete last frame: 1003 bytes of stereo Int16, at 4 bytes a frame, become 1000.
    data.truncate(data.size() / frameBytes * frameBytes);
    if (data.isEmpty())
        return false;
    setSignal(format, std::move(data));
    return true;
}

QByteArray FakeCaptureSource::tone(const SpeechAudioFormat &format, double frequency, double amplitude, qint64 frames) {
    const double step = 2.0 * std::numbers::pi * frequency / format.sampleRate;
    return render(format, frames, [&](qint64 i, int) { return amplitude * std::sin(step * double(i)); });
}

QByteArray FakeCaptureSource::constant(const SpeechAudioFormat &format, double value, qint64 frames) {
    return render(format, frames, [&](qint64, int) { return value; });
}

QByteArray FakeCaptureSource::channelConstants(const SpeechAudioFormat &format, const std::vector<double> &values,
                                               qint64 frames) {
    // Channels without a value are silent, and surplus values are ignored.
    return render(format, frames, [&](qint64, int c) { return size_t(c) < values.size() ? values[size_t(c)] : 0.0; });
}

bool FakeCaptureSource::deliver(qint64 frames, qint64 perBuffer) {
    // Held until the delivery ends, so the stream cannot be destroyed meanwhile. The result only
    // says that a stream was there; a stopped one gets no buffers and still gives true.
    std::lock_guard lock(m_state->streamMutex);
    if (!m_state->running)
        return false;
    m_state->running->deliver(*this, frames, perBuffer);
    return true;
}

bool FakeCaptureSource::deliverBuffer(const SpeechAudioBuffer &buffer) {
    std::lock_guard lock(m_state->streamMutex);
    if (!m_state->running)
        return false;
    m_state->running->deliverBuffer(buffer);
    return true;
}

bool FakeCaptureSource::failRunningDevice() {
    std::lock_guard lock(m_state->streamMutex);
    if (!m_state->running)
        return false;
    m_state->running->fail();
    return true;
}

bool FakeCaptureSource::holdDelivery() {
    std::lock_guard lock(m_state->streamMutex);
    std::lock_guard holdLock(m_state->holdMutex);
    // The hold works through the running stream's home object, and only one can exist at a time.
    if (!m_state->running || m_state->hold)
        return false;
    m_state->hold.emplace(m_state->running->home());
    return m_state->hold->held();
}

void FakeCaptureSource::releaseDelivery() {
    std::lock_guard lock(m_state->holdMutex);
    m_state->hold.reset();
}

qint64 FakeCaptureSource::deliveredFrames() const {
    return m_state->delivered;
}

QStringList FakeCaptureSource::openAttempts() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->attempts;
}

QString FakeCaptureSource::runningDevice() const {
    // Waits for an on-demand delivery under way, so a buffer handler must not call this during
    // one: each would wait for the other.
    std::lock_guard lock(m_state->streamMutex);
    return m_state->running ? m_state->running->device().id : QString();
}

void FakeCaptureSource::holdOpens() {
    std::lock_guard lock(m_state->mutex);
    m_state->holding = true;
}

void FakeCaptureSource::releaseOpens() {
    {
        // Changing the flag under the mutex keeps an open from missing the wake-up between its
        // check and its sleep. Several opens may be waiting, so all are notified.
        std::lock_guard lock(m_state->mutex);
        m_state->holding = false;
    }
    m_state->released.notify_all();
}

} // namespace velmora
