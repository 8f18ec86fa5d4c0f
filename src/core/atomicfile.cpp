#include "core/atomicfile.h"

#include "core/error.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

[[noreturn]] void failWith(int error) {
    throw PosixError(error != 0 ? error : EIO);
}

void syncFolder(const QString &path) {
    const int folder =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// Puts the finished temporary file under the name unless something is there already.
int moveWithoutReplacing(const QByteArray &from, const QByteArray &to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that rename: a hard link fails just the same on an existing name.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

// Opens a new file under a fresh name beside path with the permissions any new file of the user
// gets (0666 less the umask, as the kernel applies it), unlike mkstemp's private 0600: the
// file is renamed into place as it is.
int openTemporary(const QFileInfo &info, QByteArray &name) {
    const QString stem = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.');
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = QFile::encodeName(stem + QString::number(QRandomGenerator::global()->generate(), 36));
        const int handle = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (handle >= 0 || errno != EEXIST)
            return handle;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

void AtomicFile::create(const QString &path, const QByteArray &bytes) {
    const QFileInfo info(path);
    QByteArray temporary;
    const int handle = openTemporary(info, temporary);
    if (handle < 0)
        failWith(errno);
    int error = 0;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(handle, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        written += n;
    }
    struct stat status {};
    if (error == 0 && ::fsync(handle) != 0)
        error = errno;
    if (error == 0 && ::fstat(handle, &status) != 0)
        error = errno;
    if (error == 0 && status.st_size != bytes.size())
        error = ENOSPC;
    if (::close(handle) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = moveWithoutReplacing(temporary, QFile::encodeName(info.absoluteFilePath()));
    if (error != 0) {
        ::unlink(temporary.constData());
        failWith(error);
    }
    syncFolder(path);
}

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
    syncFolder(path);
}

} // namespace velmora
