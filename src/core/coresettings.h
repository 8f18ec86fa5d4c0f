#pragma once

// The settings more than one subsystem reads.

#include "core/settingkey.h"

namespace velmora {

// The interface language: "system", "en" or "ja". Speech takes it as the first guess of the
// speaker's language.
inline const SettingKey<QString> kAppLanguage{QStringLiteral("appLanguage"), QStringLiteral("system")};

// The name the Home greeting uses, stored as typed by the General pane; Home trims it.
inline const SettingKey<QString> kNickname{QStringLiteral("nickname"), QString()};

} // namespace velmora
