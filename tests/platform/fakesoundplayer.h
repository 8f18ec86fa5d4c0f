#pragma once

#include "platform/soundplayer.h"

namespace velmora {

// Keeps what it is asked to play; plays for the file's length, or for a fixed duration.
class FakeSoundPlayer : public SoundPlayer {
public:
    double play(const QByteArray &wav) override;
    void stop() override { ++stops; }

    QList<QByteArray> played;
    int stops = 0;
    // False plays a machine without an output device.
    bool available = true;
    std::optional<double> duration;
};

} // namespace velmora
