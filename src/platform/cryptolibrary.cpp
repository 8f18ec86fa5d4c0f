// OpenSSL's libcrypto, opened on the first call into it instead of at start: only hashing a whole
// file uses it (filedigest.cpp), and opening it cost the start about as much as any other single
// library. The program calls its functions as usual; each one it uses is defined here and passes
// the call on.

#include "platform/lazylibrary.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

namespace velmora {

namespace {
#define VELMORA_STRING(x) #x
#define VELMORA_SONAME(major) "libcrypto.so." VELMORA_STRING(major)
// The version the program was built against.
constinit LazyLibrary g_crypto(VELMORA_SONAME(OPENSSL_SHLIB_VERSION));
#undef VELMORA_SONAME
#undef VELMORA_STRING
} // namespace

} // namespace velmora

VELMORA_LAZY_FUNCTION(velmora::g_crypto, EVP_MD_CTX *, EVP_MD_CTX_new, (void), ())
VELMORA_LAZY_FUNCTION(velmora::g_crypto, void, EVP_MD_CTX_free, (EVP_MD_CTX * ctx), (ctx))
VELMORA_LAZY_FUNCTION(velmora::g_crypto, const EVP_MD *, EVP_sha256, (void), ())
VELMORA_LAZY_FUNCTION(velmora::g_crypto, int, EVP_DigestInit_ex, (EVP_MD_CTX * ctx, const EVP_MD *type, ENGINE *impl),
                      (ctx, type, impl))
VELMORA_LAZY_FUNCTION(velmora::g_crypto, int, EVP_DigestUpdate, (EVP_MD_CTX * ctx, const void *d, size_t cnt),
                      (ctx, d, cnt))
VELMORA_LAZY_FUNCTION(velmora::g_crypto, int, EVP_DigestFinal_ex,
                      (EVP_MD_CTX * ctx, unsigned char *md, unsigned int *s), (ctx, md, s))
VELMORA_LAZY_FUNCTION(velmora::g_crypto, void, OPENSSL_thread_stop, (void), ())
