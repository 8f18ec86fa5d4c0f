#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace velmora {

// A signal read in order a piece at a time, so that a long one is never held whole: the
// "microphoneFile" sound file, decoded as it plays.
class SignalReader {
public:
    virtual ~SignalReader() = default;
    // The next whole frames, at most frames of them; none past the signal's end.
    virtual QByteArray read(qint64 frames) = 0;
    // Back to the first frame; false when the signal can't be read again.
    virtual bool rewind() = 0;
};

} // namespace velmora
