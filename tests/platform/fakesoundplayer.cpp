/*
 * Records each sound, then returns 0 when unavailable, the fixed duration if set, or the WAV's
 * length (0 if unreadable).
 */
#include "platform/fakesoundplayer.h"

namespace velmora {

double FakeSoundPlayer::play(const QByteArray &wav) {
    played.append(wav);
    if (!available)
        return 0;
    if (duration)
        return *duration;
    const std::optional<WavFormat> format = readWav(wav);
    return format ? format->seconds() : 0;
}

} // namespace velmora
