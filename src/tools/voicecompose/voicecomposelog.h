#pragma once

#include "core/log.h"

namespace velmora::Log {

// Voice Compose: its runs, re-runs and page. Category "voiceCompose" under the bundle identifier.
const Logger &voiceCompose();

} // namespace velmora::Log
