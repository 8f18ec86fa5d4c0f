#pragma once

#include "core/log.h"

namespace velmora::Log {

// Capture, the speech helper and the recorder. Category "speech" under the bundle identifier.
const Logger &speech();

} // namespace velmora::Log
