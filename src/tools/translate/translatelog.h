#pragma once

#include "core/log.h"

namespace velmora::Log {

// Translate: its runs, drafts and History entries. Category "translate" under the bundle identifier.
const Logger &translate();

} // namespace velmora::Log
