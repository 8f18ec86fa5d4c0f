/*
 * Keeps the one Voice Compose logger, built on first use.
 */
#include "tools/voicecompose/voicecomposelog.h"

namespace velmora::Log {

const Logger &voiceCompose() {
    static const Logger logger("voiceCompose");
    return logger;
}

} // namespace velmora::Log
