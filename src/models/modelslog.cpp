/*
 * Provides the logger that the model code writes its messages to.
 */
#include "models/modelslog.h"

namespace velmora::Log {

const Logger &models() {
    // Built on the first call, so it is usable even from code that runs during static
    // initialisation.
    static const Logger logger("models");
    return logger;
}

} // namespace velmora::Log
