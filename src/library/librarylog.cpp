/*
 * Makes the Library's logger at first use and shares it.
 */
#include "library/librarylog.h"

namespace velmora::Log {

const Logger &library() {
    static const Logger logger("library");
    return logger;
}

} // namespace velmora::Log
