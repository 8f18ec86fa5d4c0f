#pragma once

#include "core/coresettings.h"
#include "core/settingkey.h"

namespace velmora {

// The keys the General pane owns.

// Whether the tray menu is shown; stored false also makes closing the window quit.
inline const SettingKey<bool> kShowInMenuBar{QStringLiteral("showInMenuBar"), true};
// "system", "light" or "dark"; anything else reads as "system".
inline const SettingKey<QString> kAppearance{QStringLiteral("appearance"), QStringLiteral("system")};
// Launch override, only read: "system", "light" or "dark" in place of the stored appearance.
inline const SettingKey<QString> kAppearanceOverride{QStringLiteral("appearanceOverride"), QString()};

} // namespace velmora
