#pragma once

#include "core/settingkey.h"

namespace velmora {

// The keys the General pane owns.

// Whether the tray menu is shown; stored false also makes closing the window quit.
inline const SettingKey<bool> kShowInMenuBar{QStringLiteral("showInMenuBar"), true};
// "system", "light" or "dark"; anything else reads as "system".
inline const SettingKey<QString> kAppearance{QStringLiteral("appearance"), QStringLiteral("system")};
// The name the Home greeting uses, stored as typed.
inline const SettingKey<QString> kNickname{QStringLiteral("nickname"), QString()};
// Launch override, only read: "system", "light" or "dark" in place of the stored appearance.
inline const SettingKey<QString> kAppearanceOverride{QStringLiteral("appearanceOverride"), QString()};

} // namespace velmora
