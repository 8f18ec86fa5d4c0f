#pragma once

#include "dictation/dictationfeature.h"

namespace velmora {

struct AppPlatform;
class SpeechShortcuts;

// What Dictation reaches of the desktop through the platform's layers: its keys and taps, the
// paste into the focused program, the pill's window and whether the desktop shows a tray.
DictationFeature::Desktop dictationDesktop(const AppPlatform &platform, SpeechShortcuts &shortcuts);

} // namespace velmora
