#include "core/atomicfile.h"

#include "core/error.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

[[noreturn]] void failWith(int error) {
    throw PosixError(error != 0 ? error : EIO);
}

} // namespace

void AtomicFile::write(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    // Unbuffered, so every byte is written here, where a failure is seen, and none is left for
    // commit() to write and lose.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        failWith(errno);
    errno = 0;
    if (file.write(bytes) != bytes.size())
        failWith(errno);
    // What the disk took must be all there, and on it, before the rename makes it the file.
    const int handle = file.handle();
    if (::fsync(handle) != 0)
        failWith(errno);
    struct stat info {};
    if (::fstat(handle, &info) != 0)
        failWith(errno);
    if (info.st_size != bytes.size())
        failWith(ENOSPC);
    errno = 0;
    if (!file.commit())
        failWith(errno);
    // The rename itself survives a power cut once the folder is synced.
    const int folder =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace velmora
