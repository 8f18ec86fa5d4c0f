/*
 * Creates the "llm" logger on first use and returns that same one afterwards.
 */
#include "llm/llmlog.h"

namespace velmora::Log {

const Logger &llm() {
    static const Logger logger("llm");
    return logger;
}

} // namespace velmora::Log
