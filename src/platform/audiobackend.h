#pragma once

// The sound server as the program's audio classes use it, behind plain interfaces: the
// implementation lives in a module of its own (velmora-audio), opened on the first use of
// sound (AudioBackendLoader), so the program starts without the media framework and the sound
// server's client libraries. Nothing here is a QObject: a class's meta-object must live on one
// side only.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;

namespace velmora {

struct AudioStreamFormat {
    enum class Sample { Unknown, UInt8, Int16, Int32, Float };
    int sampleRate = 0;
    int channels = 0;
    Sample sample = Sample::Unknown;

    int bytesPerFrame() const {
        switch (sample) {
        case Sample::UInt8: return channels;
        case Sample::Int16: return channels * 2;
        case Sample::Int32:
        case Sample::Float: return channels * 4;
        case Sample::Unknown: return 0;
        }
        return 0;
    }
    bool isValid() const { return sampleRate > 0 && channels > 0 && sample != Sample::Unknown; }
};

// One device as the backend listed it. The handle is the backend's own record of it; a device
// without one is no device.
struct AudioDevice {
    QByteArray id;
    QString description;
    AudioStreamFormat preferredFormat;
    std::shared_ptr<const void> handle;

    bool isNull() const { return !handle; }
};

enum class AudioStreamState { Active, Suspended, Stopped, Idle };

// A running output or input. Lives on the thread that opened it and is used and deleted there;
// the state handler is called there too.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    virtual void setStateHandler(std::function<void(AudioStreamState)> handler) = 0;
    virtual void stop() = 0;
    virtual AudioStreamState state() const = 0;
    // Whether the stream failed: it could not open, or the device went away.
    virtual bool hasError() const = 0;
};

class AudioOutputStream : public AudioStream {
public:
    // Plays what source gives until it runs dry (Idle) or is stopped.
    virtual void start(QIODevice *source) = 0;
    // Microseconds of sound handed to the device since start.
    virtual qint64 processedUSecs() const = 0;
};

class AudioInputStream : public AudioStream {
public:
    // The device to read recorded sound from, owned by the stream; null when it did not start.
    virtual QIODevice *start() = 0;
};

// Following the input list: ends when deleted.
class AudioDeviceWatch {
public:
    virtual ~AudioDeviceWatch() = default;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // A null device when there is none. The lists are read on the main thread.
    virtual AudioDevice defaultOutput() = 0;
    virtual AudioDevice defaultInput() = 0;
    virtual QList<AudioDevice> inputs() = 0;
    virtual bool isFormatSupported(const AudioDevice &device, const AudioStreamFormat &format) = 0;

    // On the thread the stream is to live on.
    virtual std::unique_ptr<AudioOutputStream> openOutput(const AudioDevice &device,
                                                          const AudioStreamFormat &format) = 0;
    virtual std::unique_ptr<AudioInputStream> openInput(const AudioDevice &device, const AudioStreamFormat &format) = 0;

    // Calls changed on this (the main) thread whenever the input list changes.
    virtual std::unique_ptr<AudioDeviceWatch> watchInputs(std::function<void()> changed) = 0;
};

// The module's one export: a new backend, owned by the caller.
using AudioBackendFactory = AudioBackend *(*)();
constexpr const char *kAudioBackendFactory = "velmora_create_audio_backend";

} // namespace velmora
