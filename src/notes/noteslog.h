#pragma once

#include "core/log.h"

namespace velmora::Log {

// Notes: the store, saving, export. Category "notes" under the bundle identifier.
const Logger &notes();

} // namespace velmora::Log
