#pragma once

// The settings Voice Compose keeps in the defaults store.

#include "core/settingkey.h"

namespace velmora {

// The language the user speaks (one of the speech languages) and the format of the next run
// (a format's raw value).
inline const SettingKey<QString> kVoiceComposeLanguage{QStringLiteral("voiceComposeLanguage"), QString()};
inline const SettingKey<QString> kVoiceComposeFormat{QStringLiteral("voiceComposeFormat"), QStringLiteral("email")};

// Shows the page in one state for good, for screenshots and design work; set as a launch
// argument and never written.
inline const SettingKey<QString> kVoiceComposePreviewState{QStringLiteral("voiceComposePreviewState"), QString()};

} // namespace velmora
