#pragma once

#include "core/settingkey.h"

namespace velmora {

// The note list's search text at launch; only ever given from outside (a launch argument).
inline const SettingKey<QString> kNoteQuery{QStringLiteral("noteQuery"), {}};

} // namespace velmora
