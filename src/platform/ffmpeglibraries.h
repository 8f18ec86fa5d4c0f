#pragma once

namespace velmora {

// FFmpeg's libraries, opened on the first call into them instead of at start: with what they
// depend on they are about a hundred shared libraries, and only playing, converting and
// archiving sound use them. The program calls FFmpeg's functions as usual; this file's
// counterpart defines each one it uses and passes the call on.
class FfmpegLibraries {
public:
    // Whether any of them has been opened in this process.
    static bool isLoaded();
};

} // namespace velmora
