#pragma once

// The settings more than one subsystem reads.

#include "core/settingkey.h"

namespace velmora {

// The interface language: "system", "en" or "ja". Speech takes it as the first guess of the
// speaker's language.
inline const SettingKey<QString> kAppLanguage{QStringLiteral("appLanguage"), QStringLiteral("system")};

} // namespace velmora
