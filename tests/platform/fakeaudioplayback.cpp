/*
 * Keeps a position and a playing flag that the test moves by hand, emitting signals as they
 * change; without a duration, play() fails and seek() is ignored.
 */
#include "platform/fakeaudioplayback.h"

#include <algorithm>
#include <cmath>

namespace velmora {

std::optional<double> FakeAudioPlayback::open(const QString &path) {
    stop();
    opened = path;
    return duration;
}

bool FakeAudioPlayback::play() {
    if (!duration || !outputAvailable)
        return false;
    setPlaying(true);
    return true;
}

void FakeAudioPlayback::stop() {
    m_position = 0;
    setPlaying(false);
}

void FakeAudioPlayback::seek(double seconds) {
    if (!duration || std::isnan(seconds))
        return;
    // Logged as asked, before clamping: with a duration of 10, seeking to 12 logs 12 but moves to
    // 10.
    seeks.append(seconds);
    m_position = std::clamp(seconds, 0.0, *duration);
    emit positionChanged(m_position);
}

void FakeAudioPlayback::advance(double seconds) {
    m_position = std::min(m_position + seconds, duration.value_or(0));
    emit positionChanged(m_position);
}

void FakeAudioPlayback::end() {
    stop();
    emit finished();
}

void FakeAudioPlayback::setPlaying(bool playing) {
    if (m_playing == playing)
        return;
    m_playing = playing;
    emit playingChanged(playing);
}

} // namespace velmora
