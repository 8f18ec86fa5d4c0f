/*
 * Creates the speech logger at first use and shares it.
 */
#include "speech/speechlog.h"

namespace velmora::Log {

const Logger &speech() {
    static const Logger logger("speech");
    return logger;
}

} // namespace velmora::Log
