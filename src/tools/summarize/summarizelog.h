#pragma once

#include "core/log.h"

namespace velmora::Log {

// Summarize: its runs, drafts and History entries. Category "summarize" under the bundle identifier.
const Logger &summarize();

} // namespace velmora::Log
