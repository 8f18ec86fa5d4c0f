#pragma once

// What a recording tool (Dictation, Voice Compose) is built with beside the services every
// feature gets: the one recorder and what surrounds it.

#include <QString>

namespace velmora {

class DictationContext;
class SpeechPermissions;
class SpeechPreferences;
class SpeechRecorder;

struct RecordingServices {
    SpeechRecorder *recorder = nullptr;
    // The Library's folder, where a run begun before its hand-off records.
    QString libraryRoot;
    SpeechPreferences *speech = nullptr;
    SpeechPermissions *permissions = nullptr;
    // The speaker's context for cleanup.
    DictationContext *context = nullptr;
};

} // namespace velmora
