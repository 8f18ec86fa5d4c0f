#pragma once

#include "core/log.h"

namespace velmora::Log {

// The language-model runtime and its server. Category "llm" under the bundle identifier.
const Logger &llm();

} // namespace velmora::Log
