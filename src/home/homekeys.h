#pragma once

// The settings the Home page reads.

#include "core/settingkey.h"

namespace velmora {

// Read-only overrides of the banner's moment, for looking at every landscape: a time of day
// ("morning", "day", "evening", "night") and a season ("spring"…; any other word, none).
inline const SettingKey<QString> kHomeTime{QStringLiteral("homeTime"), QString()};
inline const SettingKey<QString> kHomeSeason{QStringLiteral("homeSeason"), QString()};

} // namespace velmora
