#pragma once

// The settings Dictation keeps in the defaults store.

#include "core/settingkey.h"

namespace velmora {

// The dictation keys: a bare fn tap (Right Ctrl) or a chord starts and stops, Escape or a chord
// cancels; a chord is stored as KeyChord's JSON form in a data value.
inline const SettingKey<bool> kToggleUsesGlobe{QStringLiteral("speech.toggleUsesGlobe"), true};
inline const SettingKey<bool> kCancelUsesEscape{QStringLiteral("speech.cancelUsesEscape"), true};
inline const SettingKey<QByteArray> kToggleChord{QStringLiteral("speech.toggleChord"), QByteArray()};
inline const SettingKey<QByteArray> kCancelChord{QStringLiteral("speech.cancelChord"), QByteArray()};

// Shows one pill of the overlay for good ("preparing", "listening", "transcribing", "failed",
// "blocked"), for screenshots and design work; set as a launch argument.
inline const SettingKey<QString> kDictationOverlayPreview{QStringLiteral("dictationOverlayPreview"), QString()};

} // namespace velmora
