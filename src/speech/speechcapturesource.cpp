#include "speech/speechcapturesource.h"

#include "platform/audiobackend.h"
#include "platform/audiobackendloader.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <utility>

namespace velmora {

int SpeechAudioFormat::bytesPerSample() const {
    switch (sampleFormat) {
    case SpeechSampleFormat::UInt8: return 1;
    case SpeechSampleFormat::Int16: return 2;
    case SpeechSampleFormat::Int32:
    case SpeechSampleFormat::Float32: return 4;
    case SpeechSampleFormat::Float64: return 8;
    case SpeechSampleFormat::Unknown: return 0;
    }
    return 0;
}

void runOn(QObject *context, const std::function<void()> &job) {
    if (QThread::currentThread() == context->thread())
        job();
    else
        QMetaObject::invokeMethod(context, job, Qt::BlockingQueuedConnection);
}

namespace {

SpeechSampleFormat sampleFormatOf(AudioStreamFormat::Sample sample) {
    switch (sample) {
    case AudioStreamFormat::Sample::UInt8: return SpeechSampleFormat::UInt8;
    case AudioStreamFormat::Sample::Int16: return SpeechSampleFormat::Int16;
    case AudioStreamFormat::Sample::Int32: return SpeechSampleFormat::Int32;
    case AudioStreamFormat::Sample::Float: return SpeechSampleFormat::Float32;
    case AudioStreamFormat::Sample::Unknown: break;
    }
    return SpeechSampleFormat::Unknown;
}

SpeechDevice deviceOf(const AudioDevice &device) {
    return {QString::fromUtf8(device.id), device.description};
}

// An input stream in the device's preferred format, living on the delivery thread.
class QtCaptureStream : public SpeechCaptureStream {
public:
    QtCaptureStream(SpeechDevice device, QObject *home) : m_device(std::move(device)), m_home(home) {}

    ~QtCaptureStream() override {
        runOn(m_home, [this] {
            QObject::disconnect(m_readyRead);
            m_source.reset();
        });
        m_home->deleteLater();
    }

    const SpeechDevice &device() const override { return m_device; }

    // On the delivery thread: whether the device runs.
    bool start(AudioBackend &backend, const AudioDevice &device, SpeechCaptureSource::Handlers handlers) {
        const AudioStreamFormat format = device.preferredFormat;
        if (!format.isValid() || !backend.isFormatSupported(device, format))
            return false;
        SpeechAudioFormat delivered{format.sampleRate, format.channels, sampleFormatOf(format.sample), true};
        m_source = backend.openInput(device, format);
        if (!m_source)
            return false;
        QIODevice *io = m_source->start();
        if (!io || m_source->hasError() || m_source->state() == AudioStreamState::Stopped)
            return false;
        m_io = io;
        m_format = delivered;
        m_bytesPerFrame = format.bytesPerFrame();
        m_handlers = std::move(handlers);
        m_readyRead = QObject::connect(io, &QIODevice::readyRead, io, [this] { deliverRecorded(); });
        m_source->setStateHandler([source = m_source.get(), failed = m_handlers.failed](AudioStreamState) {
            if (source->hasError() && failed)
                failed();
        });
        return true;
    }

    void stop() override {
        runOn(m_home, [this] {
            if (m_source) {
                // What the device recorded but this thread had not yet taken (it was busy, or
                // the machine was) is part of the recording too.
                deliverRecorded();
                m_lost = measureLoss();
                QObject::disconnect(m_readyRead);
                m_source->setStateHandler(nullptr);
                m_source->stop();
                m_io = nullptr;
            }
        });
    }

    std::chrono::milliseconds lostAudio() const override {
        std::chrono::milliseconds lost{0};
        runOn(m_home, [&] { lost = m_lost; });
        return lost;
    }

private:
    // On the delivery thread: every whole frame the device has for us; a frame's first bytes
    // wait for the rest.
    void deliverRecorded() {
        if (!m_io)
            return;
        QByteArray data = std::exchange(m_partialFrame, {}) + m_io->readAll();
        const qint64 frames = m_bytesPerFrame > 0 ? data.size() / m_bytesPerFrame : 0;
        m_partialFrame = data.mid(frames * m_bytesPerFrame);
        if (frames <= 0)
            return;
        data.truncate(frames * m_bytesPerFrame);
        if (!m_clock.isValid()) {
            // The first buffer ends now; the device records on by this clock from here.
            m_clock.start();
            m_firstFrames = frames;
        }
        m_delivered += frames;
        m_handlers.buffer(SpeechAudioBuffer{m_format, frames, std::move(data)});
    }

    // On the delivery thread, after the last delivery. The sound server keeps a recording for a
    // reader that is late only as long as its buffer lasts, then drops the oldest part without a
    // word to the client: the frames handed over falling short of the time the device ran is
    // the only sign of it. Not counted as lost: the period the server had not yet sent at the
    // stop, a busy machine's scheduling, and a device clock a little slower than this one.
    std::chrono::milliseconds measureLoss() const {
        const qint64 rate = m_format.sampleRate;
        if (!m_clock.isValid() || rate <= 0)
            return {};
        constexpr qint64 kSecond = 1'000'000'000;
        const qint64 elapsed = m_clock.nsecsElapsed();
        const qint64 recorded = elapsed / kSecond * rate + elapsed % kSecond * rate / kSecond;
        const qint64 shortfall = recorded - (m_delivered - m_firstFrames);
        const qint64 period = std::min(m_firstFrames, rate / 4);
        const qint64 tolerance = rate / 4 + period + recorded / 1000;
        if (shortfall <= tolerance)
            return {};
        return std::chrono::milliseconds(shortfall * 1000 / rate);
    }

    SpeechDevice m_device;
    QObject *m_home;
    std::unique_ptr<AudioInputStream> m_source;
    QMetaObject::Connection m_readyRead;
    QIODevice *m_io = nullptr;
    SpeechAudioFormat m_format;
    int m_bytesPerFrame = 0;
    QByteArray m_partialFrame;
    SpeechCaptureSource::Handlers m_handlers;
    // Delivery thread: the clock from the first buffer on, the frames of that buffer and of all
    // handed over, and what the stop measured as lost.
    QElapsedTimer m_clock;
    qint64 m_firstFrames = 0;
    qint64 m_delivered = 0;
    std::chrono::milliseconds m_lost{0};
};

} // namespace

struct QtSpeechCaptureSource::State {
    std::shared_ptr<AudioBackendLoader> audio;
    mutable std::mutex mutex;
    QList<AudioDevice> inputs;
    AudioDevice defaultInput;
    // Set once the list was first read, on the source's thread.
    AudioBackend *backend = nullptr;
    std::unique_ptr<AudioDeviceWatch> watch;
    bool listed = false;
};

QtSpeechCaptureSource::QtSpeechCaptureSource(std::shared_ptr<AudioBackendLoader> audio, QObject *parent)
    : SpeechCaptureSource(parent), m_state(std::make_unique<State>()) {
    m_state->audio = std::move(audio);
}

QtSpeechCaptureSource::~QtSpeechCaptureSource() = default;

void QtSpeechCaptureSource::listDevices() {
    if (m_state->listed)
        return;
    m_state->listed = true;
    // Without the sound module there are no inputs (its loader logged why).
    m_state->backend = m_state->audio->backend();
    if (!m_state->backend)
        return;
    m_state->watch = m_state->backend->watchInputs([this] { reload(true); });
    // Nobody has seen a list before this one, so none of it is news.
    reload(false);
}

void QtSpeechCaptureSource::listHereIfNeeded() const {
    // Other threads read the list as last read; whoever starts them lists first.
    if (QThread::currentThread() == thread() && !m_state->listed)
        const_cast<QtSpeechCaptureSource *>(this)->listDevices();
}

void QtSpeechCaptureSource::reload(bool announce) {
    QList<AudioDevice> inputs = m_state->backend->inputs();
    // The sound server also lists the loopback of every output ("<sink>.monitor"); only
    // microphones and other real inputs are speech inputs.
    inputs.removeIf([](const AudioDevice &device) { return device.id.endsWith(".monitor"); });
    const AudioDevice defaultInput = m_state->backend->defaultInput();
    QList<AudioDevice> old;
    {
        std::lock_guard lock(m_state->mutex);
        old = std::exchange(m_state->inputs, inputs);
        m_state->defaultInput = defaultInput;
    }
    if (!announce)
        return;
    auto contains = [](const QList<AudioDevice> &list, const QByteArray &id) {
        return std::any_of(list.begin(), list.end(), [&](const AudioDevice &d) { return d.id == id; });
    };
    for (const AudioDevice &device : old)
        if (!contains(inputs, device.id))
            emit deviceDisconnected(QString::fromUtf8(device.id));
    for (const AudioDevice &device : inputs)
        if (!contains(old, device.id))
            emit deviceConnected(QString::fromUtf8(device.id));
}

std::vector<SpeechDevice> QtSpeechCaptureSource::devices() const {
    listHereIfNeeded();
    std::lock_guard lock(m_state->mutex);
    std::vector<SpeechDevice> list;
    for (const AudioDevice &device : m_state->inputs)
        list.push_back(deviceOf(device));
    return list;
}

std::optional<SpeechDevice> QtSpeechCaptureSource::defaultDevice() const {
    listHereIfNeeded();
    std::lock_guard lock(m_state->mutex);
    if (m_state->defaultInput.isNull())
        return std::nullopt;
    return deviceOf(m_state->defaultInput);
}

std::unique_ptr<SpeechCaptureStream> QtSpeechCaptureSource::open(const SpeechDevice &device, QThread *deliveryThread,
                                                                 Handlers handlers) {
    listHereIfNeeded();
    AudioDevice chosen;
    {
        std::lock_guard lock(m_state->mutex);
        for (const AudioDevice &input : m_state->inputs)
            if (QString::fromUtf8(input.id) == device.id)
                chosen = input;
        if (chosen.isNull() && !m_state->defaultInput.isNull() &&
            QString::fromUtf8(m_state->defaultInput.id) == device.id)
            chosen = m_state->defaultInput;
    }
    if (chosen.isNull())
        return nullptr;
    // A listed device means the list was read through the backend.
    AudioBackend &backend = *m_state->backend;
    auto *home = new QObject;
    home->moveToThread(deliveryThread);
    auto stream = std::make_unique<QtCaptureStream>(device, home);
    bool running = false;
    runOn(home, [&] { running = stream->start(backend, chosen, handlers); });
    if (!running)
        return nullptr;
    return stream;
}

} // namespace velmora
