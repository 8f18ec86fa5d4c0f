#pragma once

#include "speech/speechaudiobuffer.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThread;

namespace velmora {

class AudioBackendLoader;

// An audio input the user can pick: its unique ID (stored in "speechDevice") and its name.
struct SpeechDevice {
    QString id;
    QString name;
    bool operator==(const SpeechDevice &) const = default;
};

// Runs job on the thread that owns context and waits for it; at once when called there. How a
// source's streams start and stop on their delivery thread.
void runOn(QObject *context, const std::function<void()> &job);

// One running device: delivers buffers in the device's own format until stopped. Released
// by its capture worker.
class SpeechCaptureStream {
public:
    virtual ~SpeechCaptureStream() = default;
    virtual const SpeechDevice &device() const = 0;
    // Stops delivery; no buffer arrives after it returns.
    virtual void stop() = 0;
    // Once stopped: how much of what the device recorded never reached us (the sound server's
    // buffer overran while the delivery thread was held); zero when it all did.
    virtual std::chrono::milliseconds lostAudio() const { return {}; }
};

// The audio input hardware: the device list, the default input, opening a device, and
// connect/disconnect notifications. devices(), defaultDevice() and open() may be called from
// any thread once the list is read (listDevices()); the signals are emitted on the source's own
// thread, for changes after the list was first read.
class SpeechCaptureSource : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        // Every delivered buffer, on the delivery thread.
        std::function<void(SpeechAudioBuffer)> buffer;
        // The running device failed (any thread).
        std::function<void()> failed;
    };

    using QObject::QObject;

    // Reads the device list and starts following it, unless done already. On the source's own
    // thread; a source may read it lazily, as asking the sound server takes time at start-up.
    virtual void listDevices() {}
    // The input devices, in discovery order.
    virtual std::vector<SpeechDevice> devices() const = 0;
    // The system's default input, if any.
    virtual std::optional<SpeechDevice> defaultDevice() const = 0;
    // Starts the device, delivering on deliveryThread; null when it cannot be started (it is
    // gone, or cannot give audio in any format it offers).
    virtual std::unique_ptr<SpeechCaptureStream> open(const SpeechDevice &device, QThread *deliveryThread,
                                                      Handlers handlers) = 0;

signals:
    void deviceConnected(const QString &id);
    void deviceDisconnected(const QString &id);
};

// The real inputs, through the sound module (platform/audiobackendloader). Built on the main
// thread; reads the device list when first asked for it on that thread (connecting to the sound
// server is kept out of the program's start), then follows it as it changes.
class QtSpeechCaptureSource : public SpeechCaptureSource {
    Q_OBJECT
public:
    explicit QtSpeechCaptureSource(std::shared_ptr<AudioBackendLoader> audio, QObject *parent = nullptr);
    ~QtSpeechCaptureSource() override;

    std::vector<SpeechDevice> devices() const override;
    std::optional<SpeechDevice> defaultDevice() const override;
    void listDevices() override;
    std::unique_ptr<SpeechCaptureStream> open(const SpeechDevice &device, QThread *deliveryThread,
                                              Handlers handlers) override;

private:
    struct State;
    void listHereIfNeeded() const;
    void reload(bool announce);
    std::unique_ptr<State> m_state;
};

} // namespace velmora
