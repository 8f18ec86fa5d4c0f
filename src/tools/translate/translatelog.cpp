/*
 * Holds Translate's one shared logger, built on the first call.
 */
#include "tools/translate/translatelog.h"

namespace velmora::Log {

const Logger &translate() {
    static const Logger logger("translate");
    return logger;
}

} // namespace velmora::Log
