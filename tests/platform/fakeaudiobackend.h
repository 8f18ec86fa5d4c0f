#pragma once

#include "platform/audiobackend.h"

#include <chrono>
#include <memory>

namespace velmora {

// A sound server with one microphone, for the tests of what records through the sound module.
// The microphone records in real time by the steady clock (a constant level for the first half
// of every second, silence for the rest) and keeps what its reader has not yet taken in a buffer
// of bounded length, as a sound server does: a reader held for longer finds the oldest part
// overwritten, and is not told. It hands over a period at a time on the reader's thread (the one
// that opened it). Records only 32-bit float; plays nothing.
class FakeAudioBackend : public AudioBackend {
public:
    struct Microphone {
        AudioStreamFormat format{48000, 1, AudioStreamFormat::Sample::Float};
        // How long a recording waits for its reader before it is overwritten.
        std::chrono::milliseconds buffer{std::chrono::seconds(2)};
        std::chrono::milliseconds period{20};
    };
    static constexpr float kLevel = 0.3f;

    explicit FakeAudioBackend(Microphone microphone);
    ~FakeAudioBackend() override;

    AudioDevice defaultOutput() override { return {}; }
    AudioDevice defaultInput() override;
    QList<AudioDevice> inputs() override;
    bool isFormatSupported(const AudioDevice &device, const AudioStreamFormat &format) override;
    std::unique_ptr<AudioOutputStream> openOutput(const AudioDevice &, const AudioStreamFormat &) override {
        return nullptr;
    }
    std::unique_ptr<AudioInputStream> openInput(const AudioDevice &device, const AudioStreamFormat &format) override;
    std::unique_ptr<AudioDeviceWatch> watchInputs(std::function<void()> changed) override;

    // Holds the thread that reads the running recording until releaseReader(); false when no
    // recording runs or its thread did not take the hold.
    bool holdReader();
    void releaseReader();
    // Of the recordings since this backend was made: the frames recorded, those the reader took
    // and those overwritten before it did.
    qint64 recordedFrames() const;
    qint64 readFrames() const;
    qint64 overwrittenFrames() const;

private:
    class Recording;
    class Input;
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace velmora
