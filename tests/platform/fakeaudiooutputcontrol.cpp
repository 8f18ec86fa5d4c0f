/*
 * Looks devices up in a map the test fills; an unreachable server, an unlisted device or one
 * without a mute gives an unknown state and a failed write.
 */
#include "platform/fakeaudiooutputcontrol.h"

namespace velmora {

std::optional<QString> FakeAudioOutputControl::defaultOutput() {
    if (!reachable || defaultDevice.isEmpty())
        return std::nullopt;
    return defaultDevice;
}

AudioOutputControl::MuteState FakeAudioOutputControl::muteState(const QString &device) {
    auto it = devices.find(device);
    if (!reachable || it == devices.end() || !it->second.hasMute)
        return MuteState::Unknown;
    return it->second.muted ? MuteState::Muted : MuteState::Unmuted;
}

bool FakeAudioOutputControl::setMuted(const QString &device, bool muted) {
    // Logged before the checks, so a refused write is listed too.
    writes.append(device + (muted ? QStringLiteral("=1") : QStringLiteral("=0")));
    auto it = devices.find(device);
    if (!reachable || refusesWrites || it == devices.end() || !it->second.hasMute)
        return false;
    it->second.muted = muted;
    return true;
}

} // namespace velmora
