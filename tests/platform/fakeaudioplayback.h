#pragma once

#include "platform/audioplayback.h"

namespace velmora {

// Plays nothing: open answers the duration set for the path, play succeeds while an output is
// said to be there, and the test moves the position or ends playback itself.
class FakeAudioPlayback : public AudioPlayback {
    Q_OBJECT
public:
    using AudioPlayback::AudioPlayback;

    std::optional<double> open(const QString &path) override;
    bool play() override;
    void pause() override { setPlaying(false); }
    void stop() override;
    void seek(double seconds) override;
    double position() const override { return m_position; }
    bool isPlaying() const override { return m_playing; }

    // As the output would: moves on, or ends.
    void advance(double seconds);
    void end();

    std::optional<double> duration; // none: every file fails to open
    bool outputAvailable = true;
    QString opened;
    QList<double> seeks;

private:
    void setPlaying(bool playing);

    double m_position = 0;
    bool m_playing = false;
};

} // namespace velmora
