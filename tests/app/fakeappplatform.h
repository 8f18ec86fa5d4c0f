#pragma once

#include "app/appplatform.h"
#include "app/fakeappplatform.h"

namespace velmora {

// Fakes of every layer: a microphone that is granted but silent, trust given, nothing raised,
// no sound, keys the test presses.
AppPlatform fakeAppPlatform();

} // namespace velmora
