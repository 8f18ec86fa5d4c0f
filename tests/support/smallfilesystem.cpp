/*
 * Mounts a tmpfs of limited size over a folder, and detaches it in the destructor if the mount
 * succeeded.
 */
#include "support/smallfilesystem.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace velmora::test {

SmallFileSystem::SmallFileSystem(const QString &folder, qint64 bytes) : m_folder(QFile::encodeName(folder)) {
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0)
        m_mounted = true;
    else
        m_error = QString::fromUtf8(std::strerror(errno));
}

SmallFileSystem::~SmallFileSystem() {
    if (m_mounted)
        ::umount2(m_folder.constData(), MNT_DETACH);
}

// Call only when mounted() is true: otherwise the writes fill the disk beneath the folder. With
// O_APPEND a second call for the same name adds to the file, and the result counts just the bytes
// of that call.
qint64 SmallFileSystem::fill(const QString &name) const {
    const QByteArray path = m_folder + '/' + QFile::encodeName(name);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;
    const QByteArray block(4096, 'f');
    qint64 total = 0;
    for (;;) {
        const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        // A short write is counted and tried again; an error such as ENOSPC ends the loop.
        if (n <= 0)
            break;
        total += n;
    }
    ::close(fd);
    return total;
}

} // namespace velmora::test
