#pragma once

#include "speech/speechrecorder.h"

namespace velmora {

// The recorder's failure as one of its owners names it: every owner's Failure has these four
// among its own, so both owners map them the one way.
template <class Failure>
Failure ownerFailure(SpeechRecorder::Failure failure) {
    switch (failure) {
    case SpeechRecorder::Failure::Capture: return Failure::Capture;
    case SpeechRecorder::Failure::EmptyAudio: return Failure::EmptyAudio;
    case SpeechRecorder::Failure::Helper: return Failure::Helper;
    case SpeechRecorder::Failure::Model: return Failure::Model;
    }
    return Failure::Helper;
}

} // namespace velmora
