#pragma once

// The settings speech keeps in the defaults store.

#include "core/settingkey.h"

namespace velmora {

// The speaker's language code, one of SpeechPreferences::supportedLanguages(); stored only when
// the user chooses one.
inline const SettingKey<QString> kSpeechLanguage{QStringLiteral("speechLanguage"), QString()};
// Set beside "speechLanguage" when the user chose it. Earlier versions stored the language they
// computed at every launch, unmarked.
inline const SettingKey<bool> kSpeechLanguageChosen{QStringLiteral("speechLanguageChosen"), false};
// The unique ID of the picked input; absent: the system's default input.
inline const SettingKey<QString> kSpeechDevice{QStringLiteral("speechDevice"), QString()};
// How long an idle model stays loaded, in seconds (SpeechUnloadInterval's stored form).
inline const SettingKey<qint64> kSpeechUnloadInterval{QStringLiteral("speechUnloadInterval"), 300};
inline const SettingKey<bool> kSpeechSoundsEnabled{QStringLiteral("speechSoundsEnabled"), true};
inline const SettingKey<bool> kSpeechMuteOutputEnabled{QStringLiteral("speechMuteOutputEnabled"), true};
inline const SettingKey<bool> kSpeechCleanupEnabled{QStringLiteral("speechCleanupEnabled"), true};

// Whether the accessibility prompt was shown once; later requests open the settings pane.
inline const SettingKey<bool> kAccessibilityPrompted{QStringLiteral("accessibilityPrompted"), false};

// The speech engine program to start (also the launch argument -speechHelperPath PATH); empty:
// the one installed beside Velmora.
inline const SettingKey<QString> kSpeechHelperPath{QStringLiteral("speechHelperPath"), QString()};
// The built-in speech engine's model folder (also -speechEngineModel PATH); empty: where the
// pocketsphinx-en-us package installs it.
inline const SettingKey<QString> kSpeechEngineModel{QStringLiteral("speechEngineModel"), QString()};

} // namespace velmora
