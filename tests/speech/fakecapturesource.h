#pragma once

#include "speech/signalcapturesource.h"

#include <QStringList>

#include <memory>

namespace velmora {

// The tests' audio hardware: a signal microphone that also delivers on demand, with a device
// list that can change, devices that refuse to start or fail while running, and starts that
// can be held. Plays a 440 Hz tone until given another signal.
class FakeCaptureSource : public SignalCaptureSource {
    Q_OBJECT
public:
    explicit FakeCaptureSource(QObject *parent = nullptr);
    ~FakeCaptureSource() override;

    std::unique_ptr<SpeechCaptureStream> open(const SpeechDevice &device, QThread *deliveryThread,
                                              Handlers handlers) override;

    // Devices whose start fails.
    void setFailingDevices(QStringList ids);
    // Plugging in and pulling out, with their notifications.
    void connectDevice(const SpeechDevice &device);
    void disconnectDevice(const QString &id);

    // Reads a recording of raw samples in format from a file; false when it cannot be read.
    bool setSignalFromFile(const QString &path, SpeechAudioFormat format);
    // A sine wave of the given frequency and peak amplitude in format (any sample format and
    // layout), the same on every channel.
    static QByteArray tone(const SpeechAudioFormat &format, double frequency, double amplitude, qint64 frames);
    // A constant value on every sample.
    static QByteArray constant(const SpeechAudioFormat &format, double value, qint64 frames);
    // Channel c holds values[c] on every frame (0 past the end of values).
    static QByteArray channelConstants(const SpeechAudioFormat &format, const std::vector<double> &values,
                                       qint64 frames);

    // Delivers frames of the signal to the running stream in buffers of perBuffer frames and
    // returns once they are handed over; false when no stream runs.
    bool deliver(qint64 frames, qint64 perBuffer = 480);
    // Delivers one buffer as given (any format, even a broken one).
    bool deliverBuffer(const SpeechAudioBuffer &buffer);
    // Makes the running device fail.
    bool failRunningDevice();

    // Holds the thread the running stream delivers on until releaseDelivery(); false when no
    // stream runs or its thread did not take the hold.
    bool holdDelivery();
    void releaseDelivery();
    // Frames handed to the running stream's owner since it started, live or on demand.
    qint64 deliveredFrames() const;

    // Every device start tried, in order.
    QStringList openAttempts() const;
    // The ID of the running device, or empty.
    QString runningDevice() const;
    // While held, starting a device waits for releaseOpens().
    void holdOpens();
    void releaseOpens();

private:
    class Stream;
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace velmora
