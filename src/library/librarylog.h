#pragma once

#include "core/log.h"

namespace velmora::Log {

// The History database, drafts and their migrations. Category "library" under the bundle identifier.
const Logger &library();

} // namespace velmora::Log
