#pragma once

namespace velmora {

// OpenSSL's libcrypto, opened on the first call into it instead of at start: only checking a
// model file's fingerprint uses it, and opening it cost the start about as much as any other
// single library. The program calls its functions as usual; this file's counterpart defines
// each one it uses and passes the call on.
class CryptoLibrary {
public:
    // Whether it has been opened in this process.
    static bool isLoaded();
};

} // namespace velmora
