/*
 * Creates the logger on the first call and returns that same object afterwards.
 */
#include "tools/summarize/summarizelog.h"

namespace velmora::Log {

const Logger &summarize() {
    static const Logger logger("summarize");
    return logger;
}

} // namespace velmora::Log
