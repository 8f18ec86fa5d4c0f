#pragma once

#include "platform/audiooutputcontrol.h"

namespace velmora {

// Outputs held in memory; the test plays the user and the sound server.
class FakeAudioOutputControl : public AudioOutputControl {
public:
    struct Device {
        bool muted = false;
        bool hasMute = true;
    };

    std::optional<QString> defaultOutput() override;
    MuteState muteState(const QString &device) override;
    bool setMuted(const QString &device, bool muted) override;

    std::map<QString, Device> devices;
    QString defaultDevice;
    // False plays a sound server that is gone.
    bool reachable = true;
    // Writes the server refuses.
    bool refusesWrites = false;
    // Every write, as "device=1" or "device=0".
    QStringList writes;
};

} // namespace velmora
