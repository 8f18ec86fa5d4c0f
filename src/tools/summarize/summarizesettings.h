#pragma once

#include "core/settingkey.h"

namespace velmora {

// Fills the Summarize page with a fixed sample state ("typing", "missing", "running", "done",
// "edited", "short", "failed", "over"); any value, known or not, keeps the page away from its
// stored draft and from History. Read once per launch; absent means no preview.
inline const SettingKey<QString> kSummarizePreviewState{QStringLiteral("summarizePreviewState"), {}};

} // namespace velmora
