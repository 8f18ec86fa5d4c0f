#pragma once

#include "core/log.h"

namespace velmora::Log {

// Proofread: its checks, chunks and History entries. Category "proofread" under the bundle
// identifier.
const Logger &proofread();

} // namespace velmora::Log
