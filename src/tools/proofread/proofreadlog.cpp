/*
 * Holds the one Proofread logger, created on first use.
 */
#include "tools/proofread/proofreadlog.h"

namespace velmora::Log {

const Logger &proofread() {
    static const Logger logger("proofread");
    return logger;
}

} // namespace velmora::Log
