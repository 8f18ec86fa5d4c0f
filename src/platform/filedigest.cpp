/*
 * Keeps the hashing apart from where the bytes come from. sha256OfFile opens the path and gives
 * sha256Of a source that runs readBlocks on the descriptor; readBlocks then pushes each block back
 * through the callback into the digest. Errors and cancellation travel as exceptions through all
 * three, so destructors free the context and close the descriptor.
 */
#include "platform/filedigest.h"

#include "core/error.h"

#include <QByteArray>
#include <QFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace velmora {

namespace {

constexpr qint64 kBlockBytes = 1048576;

struct DigestContext {
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    ~DigestContext() {
        EVP_MD_CTX_free(ctx);
        // Hashing runs on pool threads that may outlive the work; leave no per-thread state.
        OPENSSL_thread_stop();
    }
};

} // namespace

void readBlocks(int fd, const CancellationToken &token, const std::function<void(const char *, qint64)> &use) {
    std::unique_ptr<char[]> buffer(new char[kBlockBytes]);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), size_t(kBlockBytes));
        if (n < 0) {
            // A signal interrupted the read before any byte arrived, so the same read is simply
            // repeated.
            if (errno == EINTR)
                continue;
            throw PosixError(errno);
        }
        if (n == 0)
            return;
        token.throwIfCancelled();
        // A read may return less than a full block, so n is passed on. The next read overwrites
        // the buffer: use must not keep the pointer.
        use(buffer.get(), n);
    }
}

QString sha256Of(const std::function<void(const BlockUse &use)> &blocks) {
    DigestContext digest;
    if (!digest.ctx || EVP_DigestInit_ex(digest.ctx, EVP_sha256(), nullptr) != 1)
        throw Error(QStringLiteral("Velmora.OpenSSL"), 1, QStringLiteral("SHA-256 unavailable"));
    blocks([&](const char *data, qint64 size) { EVP_DigestUpdate(digest.ctx, data, size_t(size)); });
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(digest.ctx, md, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(md), int(length)).toHex());
}

QString sha256OfFile(const QString &path, const CancellationToken &token) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw PosixError(errno);
    struct Closer {
        int fd;
        // The error of a close after reading says nothing about the digest.
        ~Closer() { ::close(fd); }
    } closer{fd};
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return sha256Of([&](const BlockUse &use) { readBlocks(fd, token, use); });
}

} // namespace velmora
