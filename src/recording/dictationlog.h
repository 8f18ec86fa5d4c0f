#pragma once

#include "core/log.h"

namespace velmora::Log {

// The dictation flow: recording, cleanup, delivery, its keys and its page. Category "dictation" under the bundle
// identifier.
const Logger &dictation();

} // namespace velmora::Log
