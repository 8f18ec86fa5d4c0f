// The sound module: the audio backend on Qt Multimedia. Built as its own shared module and
// opened on the first use of sound, so only it needs Qt Multimedia and the sound server's
// libraries.

#include "platform/audiobackend.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QMediaDevices>

namespace velmora {
namespace {

// Unknown leaves the switch and shares the last return with any value outside the enum, so the
// result is always a Qt format.
QAudioFormat::SampleFormat qtSample(AudioStreamFormat::Sample sample) {
    switch (sample) {
    case AudioStreamFormat::Sample::UInt8: return QAudioFormat::UInt8;
    case AudioStreamFormat::Sample::Int16: return QAudioFormat::Int16;
    case AudioStreamFormat::Sample::Int32: return QAudioFormat::Int32;
    case AudioStreamFormat::Sample::Float: return QAudioFormat::Float;
    case AudioStreamFormat::Sample::Unknown: break;
    }
    return QAudioFormat::Unknown;
}

// The way back from qtSample. The default takes Qt's own Unknown and any format without a
// counterpart here.
AudioStreamFormat::Sample sampleOf(QAudioFormat::SampleFormat sample) {
    switch (sample) {
    case QAudioFormat::UInt8: return AudioStreamFormat::Sample::UInt8;
    case QAudioFormat::Int16: return AudioStreamFormat::Sample::Int16;
    case QAudioFormat::Int32: return AudioStreamFormat::Sample::Int32;
    case QAudioFormat::Float: return AudioStreamFormat::Sample::Float;
    default: return AudioStreamFormat::Sample::Unknown;
    }
}

// An Unknown sample type passes through as QAudioFormat::Unknown, which makes the whole Qt format
// invalid instead of picking a substitute.
QAudioFormat qtFormat(const AudioStreamFormat &format) {
    QAudioFormat qt;
    qt.setSampleRate(format.sampleRate);
    qt.setChannelCount(format.channels);
    qt.setSampleFormat(qtSample(format.sample));
    return qt;
}

AudioStreamState stateOf(QAudio::State state) {
    switch (state) {
    case QAudio::ActiveState: return AudioStreamState::Active;
    case QAudio::SuspendedState: return AudioStreamState::Suspended;
    case QAudio::StoppedState: return AudioStreamState::Stopped;
    case QAudio::IdleState: return AudioStreamState::Idle;
    }
    return AudioStreamState::Stopped;
}

// The handle keeps a copy of the Qt device, which qtDevice later casts back. The id and
// description alone could not open a stream.
AudioDevice deviceOf(const QAudioDevice &device) {
    // A null device, as Qt gives when there is no default, becomes an empty AudioDevice without a
    // handle.
    if (device.isNull())
        return {};
    const QAudioFormat preferred = device.preferredFormat();
    return {device.id(),
            device.description(),
            {preferred.sampleRate(), preferred.channelCount(), sampleOf(preferred.sampleFormat())},
            std::make_shared<const QAudioDevice>(device)};
}

// Dereferences without a check: the device must not be null and its handle must come from
// deviceOf. The reference is good only while a copy of that handle lives.
const QAudioDevice &qtDevice(const AudioDevice &device) {
    return *static_cast<const QAudioDevice *>(device.handle.get());
}

// Qt's sink or source with the calls both kinds of stream share.
template <class Base, class Qt>
class QtStream : public Base {
public:
    explicit QtStream(std::unique_ptr<Qt> stream) : m_stream(std::move(stream)) {}
    // Disconnects before stopping, because stop() can emit stateChanged and would then call a
    // handler whose owner may be going away.
    ~QtStream() override {
        QObject::disconnect(m_stateChanged);
        m_stream->stop();
    }

    // Holds one handler at a time: the old connection is dropped first, and an empty function just
    // leaves the stream without one. The stream is also the connection's context, so the handler
    // is gone once the stream is destroyed.
    void setStateHandler(std::function<void(AudioStreamState)> handler) override {
        QObject::disconnect(m_stateChanged);
        if (handler)
            m_stateChanged = QObject::connect(m_stream.get(), &Qt::stateChanged, m_stream.get(),
                                              [handler](QAudio::State state) { handler(stateOf(state)); });
    }
    void stop() override { m_stream->stop(); }
    AudioStreamState state() const override { return stateOf(m_stream->state()); }
    bool hasError() const override { return m_stream->error() != QAudio::NoError; }

protected:
    // Owned here and never null: every method uses it unchecked.
    std::unique_ptr<Qt> m_stream;
    QMetaObject::Connection m_stateChanged;
};

class QtOutputStream : public QtStream<AudioOutputStream, QAudioSink> {
public:
    using QtStream::QtStream;
    // Qt pulls the samples from source as the device needs them. The stream does not take
    // ownership, so source must stay alive and open until the stream stops.
    void start(QIODevice *source) override { m_stream->start(source); }
    qint64 processedUSecs() const override { return m_stream->processedUSecs(); }
};

class QtInputStream : public QtStream<AudioInputStream, QAudioSource> {
public:
    using QtStream::QtStream;
    // Recorded samples are read from the returned device. It belongs to the Qt source, so callers
    // must not delete it or use it after this stream is gone.
    QIODevice *start() override { return m_stream->start(); }
};

// Watches for as long as the object lives: destroying it destroys m_media and with it the
// connection.
class QtDeviceWatch : public AudioDeviceWatch {
public:
    explicit QtDeviceWatch(std::function<void()> changed) {
        QObject::connect(&m_media, &QMediaDevices::audioInputsChanged, &m_media, std::move(changed));
    }

private:
    QMediaDevices m_media;
};

class QtAudioBackend : public AudioBackend {
public:
    AudioDevice defaultOutput() override { return deviceOf(QMediaDevices::defaultAudioOutput()); }
    AudioDevice defaultInput() override { return deviceOf(QMediaDevices::defaultAudioInput()); }
    QList<AudioDevice> inputs() override {
        QList<AudioDevice> list;
        for (const QAudioDevice &device : QMediaDevices::audioInputs())
            list.append(deviceOf(device));
        return list;
    }
    bool isFormatSupported(const AudioDevice &device, const AudioStreamFormat &format) override {
        // The null test must come first, since qtDevice dereferences the handle.
        return !device.isNull() && qtDevice(device).isFormatSupported(qtFormat(format));
    }

    // The stream comes back idle, and playing begins with its start(). The format is not checked
    // here; isFormatSupported answers that beforehand.
    std::unique_ptr<AudioOutputStream> openOutput(const AudioDevice &device, const AudioStreamFormat &format) override {
        if (device.isNull())
            return nullptr;
        return std::make_unique<QtOutputStream>(std::make_unique<QAudioSink>(qtDevice(device), qtFormat(format)));
    }
    std::unique_ptr<AudioInputStream> openInput(const AudioDevice &device, const AudioStreamFormat &format) override {
        if (device.isNull())
            return nullptr;
        return std::make_unique<QtInputStream>(std::make_unique<QAudioSource>(qtDevice(device), qtFormat(format)));
    }
    std::unique_ptr<AudioDeviceWatch> watchInputs(std::function<void()> changed) override {
        return std::make_unique<QtDeviceWatch>(std::move(changed));
    }
};

} // namespace
} // namespace velmora

// C linkage keeps the symbol's name unmangled, so it can be looked up by that name once the module
// is open. Each call makes a new backend, which the caller owns.
extern "C" Q_DECL_EXPORT velmora::AudioBackend *velmora_create_audio_backend() {
    return new velmora::QtAudioBackend;
}
