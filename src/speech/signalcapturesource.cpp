/*
 * Plays a looped signal as if it were a microphone. The source and its streams hold one State,
 * whose mutex guards the device list, the signal and the play position. A started stream's timer
 * works out from the clock how many frames are due, takes them from the State and passes them to
 * the buffer handler. nextFrames takes frames by the same route without a timer, so it moves the
 * same position on. The signal is either held as bytes or pulled from a reader, and setting one
 * drops the other.
 */
#include "speech/signalcapturesource.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace velmora {

namespace {

// count frames of a looped signal of total frames, starting at frame start.
QByteArray slice(const SpeechAudioFormat &format, const QByteArray &signal, qint64 start, qint64 count) {
    const qint64 frameBytes = qint64(format.channelCount) * format.bytesPerSample();
    const qint64 total = frameBytes > 0 ? signal.size() / frameBytes : 0;
    // Also keeps the modulo below from dividing by zero; a trailing partial frame was already
    // dropped by the division.
    if (total == 0)
        return {};
    QByteArray out(count * frameBytes, Qt::Uninitialized);
    const int size = format.bytesPerSample();
    for (qint64 i = 0; i < count; ++i) {
        // Wraps at the end: with 5 frames in total, start 4 and count 3 copy frames 4, 0 and 1.
        const qint64 from = (start + i) % total;
        if (format.interleaved) {
            std::memcpy(out.data() + i * frameBytes, signal.constData() + from * frameBytes, frameBytes);
        } else {
            // Planar data holds each channel as one run, total samples long in the signal and
            // count long in the piece. With total 5 and count 3, frame 4 of channel 1 goes from
            // sample 9 to sample 3.
            for (int c = 0; c < format.channelCount; ++c)
                std::memcpy(out.data() + (c * count + i) * size, signal.constData() + (c * total + from) * size, size);
        }
    }
    return out;
}

} // namespace

struct SignalCaptureSource::State {
    mutable std::mutex mutex;
    std::vector<SpeechDevice> devices;
    std::optional<QString> defaultID;
    SpeechAudioFormat format{48000, 2, SpeechSampleFormat::Float32, true};
    QByteArray signal;
    std::unique_ptr<SignalReader> reader;
    qint64 position = 0;
    std::chrono::milliseconds liveInterval{0};

    SpeechAudioBuffer next(qint64 frames) {
        std::lock_guard lock(mutex);
        SpeechAudioBuffer buffer;
        buffer.format = format;
        buffer.data = reader ? read(frames) : slice(format, signal, position, frames);
        const qint64 frameBytes = qint64(format.channelCount) * format.bytesPerSample();
        // Counted from the bytes actually obtained, so an empty signal gives 0 frames and leaves
        // the position where it was.
        buffer.frames = frameBytes > 0 ? buffer.data.size() / frameBytes : 0;
        position += buffer.frames;
        return buffer;
    }

    // frames from the reader, from its start again at its end; fewer only when it can't be read
    // again or gives nothing from its start.
    QByteArray read(qint64 frames) {
        // Runs under the mutex that next() holds.
        const qint64 frameBytes = qint64(format.channelCount) * format.bytesPerSample();
        QByteArray out;
        bool rewound = false;
        while (frameBytes > 0 && out.size() < frames * frameBytes) {
            const QByteArray more = reader->read(frames - out.size() / frameBytes);
            if (!more.isEmpty()) {
                out += more;
                rewound = false;
            } else if (rewound || !reader->rewind()) {
                break;
            } else {
                // A second empty read straight after a rewind ends the loop, which would otherwise
                // spin forever on an empty reader. A 3-frame reader asked for 7 frames gives 3, 3
                // and 1, with a rewind before each of the last two.
                rewound = true;
            }
        }
        return out;
    }
};

// A started device: a timer on the delivery thread hands over what played since it last did, by
// the clock, so a late tick (a busy machine, a held thread) catches up instead of losing time, as
// a microphone's buffer would keep it. Ticks and stop both run on that thread, so once stop() has
// returned no buffer can follow; stop hands over what played until then first.
class SignalCaptureSource::Stream : public SpeechCaptureStream {
public:
    Stream(std::shared_ptr<State> state, SpeechDevice device, QThread *thread, Handlers handlers)
        : m_state(std::move(state)), m_device(std::move(device)), m_home(new QObject), m_handlers(std::move(handlers)) {
        m_home->moveToThread(thread);
    }

    ~Stream() override {
        stop();
        // A QTimer must be stopped and destroyed on its own thread; for a stream never started
        // this deletes null.
        runOn(m_home, [this] { delete m_timer; });
        m_home->deleteLater();
    }

    const SpeechDevice &device() const override { return m_device; }

    void start(std::chrono::milliseconds interval) {
        runOn(m_home, [this, interval] {
            m_clock.start();
            // Created here rather than in the constructor so that it belongs to the delivery
            // thread and ticks there.
            m_timer = new QTimer;
            QObject::connect(m_timer, &QTimer::timeout, [this] { deliverPlayed(); });
            m_timer->start(interval);
        });
    }

    void stop() override {
        runOn(m_home, [this] {
            // Must come before the flag is set, since deliverPlayed() does nothing once stopped.
            // The destructor's repeated stop() therefore delivers nothing more.
            deliverPlayed();
            m_stopped = true;
            if (m_timer)
                m_timer->stop();
        });
    }

private:
    // On the delivery thread.
    void deliverPlayed() {
        if (m_stopped || !m_clock.isValid())
            return;
        qint64 rate = 0;
        {
            // Released before next(), which locks the same non-recursive mutex.
            std::lock_guard lock(m_state->mutex);
            rate = m_state->format.sampleRate;
        }
        const qint64 elapsed = m_clock.nsecsElapsed();
        constexpr qint64 kSecond = 1'000'000'000;
        // Whole seconds and the remainder are scaled apart, because elapsed * rate would overflow
        // after about 53 hours at 48000. For 1.5 s at that rate: 48000 + 24000 = 72000 frames.
        const qint64 played = elapsed / kSecond * rate + elapsed % kSecond * rate / kSecond;
        if (played <= m_delivered)
            return;
        SpeechAudioBuffer buffer = m_state->next(played - m_delivered);
        // Advances by the frames due, even if fewer came, so a silent stretch isn't made up for in
        // a burst later.
        m_delivered = played;
        if (buffer.frames > 0)
            m_handlers.buffer(std::move(buffer));
    }

    std::shared_ptr<State> m_state;
    SpeechDevice m_device;
    QObject *m_home;
    Handlers m_handlers;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_clock;
    // Frames handed over since start.
    qint64 m_delivered = 0;
    bool m_stopped = false;
};

SignalCaptureSource::SignalCaptureSource(QObject *parent)
    : SpeechCaptureSource(parent), m_state(std::make_shared<State>()) {}

SignalCaptureSource::~SignalCaptureSource() = default;

std::vector<SpeechDevice> SignalCaptureSource::devices() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->devices;
}

std::optional<SpeechDevice> SignalCaptureSource::defaultDevice() const {
    std::lock_guard lock(m_state->mutex);
    if (!m_state->defaultID)
        return std::nullopt;
    for (const SpeechDevice &device : m_state->devices)
        if (device.id == *m_state->defaultID)
            return device;
    return std::nullopt;
}

std::unique_ptr<SpeechCaptureStream> SignalCaptureSource::open(const SpeechDevice &device, QThread *deliveryThread,
                                                               Handlers handlers) {
    std::chrono::milliseconds live{0};
    {
        std::lock_guard lock(m_state->mutex);
        const bool present = std::any_of(m_state->devices.begin(), m_state->devices.end(),
                                         [&](const SpeechDevice &d) { return d.id == device.id; });
        if (!present)
            return nullptr;
        // Read once at opening: a later setLiveInterval() affects only streams opened after it.
        live = m_state->liveInterval;
    }
    auto stream = std::make_unique<Stream>(m_state, device, deliveryThread, std::move(handlers));
    if (live.count() > 0)
        stream->start(live);
    return stream;
}

void SignalCaptureSource::setDevices(std::vector<SpeechDevice> devices, std::optional<QString> defaultID) {
    std::lock_guard lock(m_state->mutex);
    m_state->devices = std::move(devices);
    m_state->defaultID = std::move(defaultID);
}

void SignalCaptureSource::setSignal(SpeechAudioFormat format, QByteArray samples) {
    std::lock_guard lock(m_state->mutex);
    m_state->format = format;
    m_state->signal = std::move(samples);
    // next() prefers a reader whenever there is one, so it has to go for these samples to play.
    m_state->reader.reset();
    m_state->position = 0;
}

void SignalCaptureSource::setSignal(SpeechAudioFormat format, std::unique_ptr<SignalReader> reader) {
    std::lock_guard lock(m_state->mutex);
    m_state->format = format;
    m_state->signal.clear();
    m_state->reader = std::move(reader);
    m_state->position = 0;
}

void SignalCaptureSource::setLiveInterval(std::chrono::milliseconds interval) {
    std::lock_guard lock(m_state->mutex);
    m_state->liveInterval = interval;
}

SpeechAudioBuffer SignalCaptureSource::nextFrames(qint64 frames) {
    return m_state->next(frames);
}

} // namespace velmora
