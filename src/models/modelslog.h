#pragma once

#include "core/log.h"

namespace velmora::Log {

// The model files: downloads, checks, removal. Category "models" under the bundle identifier.
const Logger &models();

} // namespace velmora::Log
