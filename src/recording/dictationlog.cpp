/*
 * Creates the dictation logger on first use and shares it afterwards.
 */
#include "recording/dictationlog.h"

namespace velmora::Log {

const Logger &dictation() {
    static const Logger logger("dictation");
    return logger;
}

} // namespace velmora::Log
