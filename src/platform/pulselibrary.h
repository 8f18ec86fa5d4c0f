#pragma once

namespace velmora {

// PulseAudio's client library, opened on the first call into it instead of at start: only
// muting the output while dictating asks the sound server anything from the program itself. The
// program calls its functions as usual; this file's counterpart defines each one it uses and
// passes the call on.
class PulseLibrary {
public:
    // Whether it has been opened in this process.
    static bool isLoaded();
};

} // namespace velmora
