#pragma once

#include "core/settingkey.h"

namespace velmora {

// The note list's search text at launch; only ever given from outside (a launch argument).
inline const SettingKey<QString> kNoteQuery{QStringLiteral("noteQuery"), {}};

// The note to open when the Notes page first shows; only ever given from outside.
inline const SettingKey<QString> kNoteID{QStringLiteral("noteID"), {}};

} // namespace velmora
