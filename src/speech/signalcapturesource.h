#pragma once

#include "speech/signalreader.h"
#include "speech/speechcapturesource.h"

#include <chrono>
#include <memory>

namespace velmora {

// A microphone that plays a signal (raw samples, looped) in real time: the sound file of the
// "microphoneFile" launch setting, read as it plays.
class SignalCaptureSource : public SpeechCaptureSource {
    Q_OBJECT
public:
    explicit SignalCaptureSource(QObject *parent = nullptr);
    ~SignalCaptureSource() override;

    std::vector<SpeechDevice> devices() const override;
    std::optional<SpeechDevice> defaultDevice() const override;
    std::unique_ptr<SpeechCaptureStream> open(const SpeechDevice &device, QThread *deliveryThread,
                                              Handlers handlers) override;

    // The device list, without notifications.
    void setDevices(std::vector<SpeechDevice> devices, std::optional<QString> defaultID);
    // The samples each stream delivers, looped: whole frames in format.
    void setSignal(SpeechAudioFormat format, QByteArray samples);
    // The same read from reader as the streams deliver it (interleaved frames in format), back
    // from its start at its end.
    void setSignal(SpeechAudioFormat format, std::unique_ptr<SignalReader> reader);
    // Streams deliver the signal on their own every interval; with zero they deliver nothing.
    void setLiveInterval(std::chrono::milliseconds interval);

protected:
    // The next frames of the looped signal, as one buffer; empty without a signal.
    SpeechAudioBuffer nextFrames(qint64 frames);

private:
    class Stream;
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace velmora
