#pragma once

#include "core/settingkey.h"

namespace velmora {

// Launch overrides of the quick switcher, read once when it is built and never written: start
// with the panel open, with this query, on this chip.
inline const SettingKey<bool> kQuickSwitcherOverride{QStringLiteral("quickSwitcher"), false};
inline const SettingKey<QString> kQuickSwitcherQueryOverride{QStringLiteral("quickSwitcherQuery"), {}};
inline const SettingKey<QString> kQuickSwitcherScopeOverride{QStringLiteral("quickSwitcherScope"), {}};

} // namespace velmora
