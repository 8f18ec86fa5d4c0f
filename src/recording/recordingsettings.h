#pragma once

// The settings the recording tools share in the defaults store.

#include "core/settingkey.h"

namespace velmora {

// The speaker's field of work (a DictationField's stored form), the name of an "other" field,
// the free description of their work, and their vocabulary, newest first.
inline const SettingKey<QString> kDictationField{QStringLiteral("dictationField"), QStringLiteral("unspecified")};
inline const SettingKey<QString> kDictationFieldName{QStringLiteral("dictationFieldName"), QString()};
inline const SettingKey<QString> kDictationAbout{QStringLiteral("dictationAbout"), QString()};
inline const SettingKey<QStringList> kDictationVocabulary{QStringLiteral("dictationVocabulary"), QStringList()};

// The sound output a recording muted and has not given back yet, kept so that an output muted
// when Velmora was killed is unmuted at the next launch.
inline const SettingKey<QString> kMutedOutputDevice{QStringLiteral("mutedOutputDevice"), QString()};

} // namespace velmora
