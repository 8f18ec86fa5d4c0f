#pragma once

#include "speech/speecherror.h"

#include <QString>

namespace velmora {

// Turns a staged recording (raw little-endian Float32 samples, 16 kHz mono) into an Apple
// Lossless ".m4a" file. Reads the source in one-second blocks, so any length of recording
// needs the same small amount of memory.
class RecordingAudioArchive {
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kBlockFrames = 16000;

    // Blocking. Returns the number of samples written. On failure nothing is left at the
    // destination; the source is never changed.
    static qint64 convert(const QString &source, const QString &destination);
};

} // namespace velmora
