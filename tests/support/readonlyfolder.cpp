/*
 * Makes a folder refuse new entries while an object lives. The constructor applies the refusal
 * through set() and tests it, and m_ok then tells the destructor whether there is anything to
 * undo.
 */
#include "support/readonlyfolder.h"

#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::test {

ReadOnlyFolder::ReadOnlyFolder(const QString &folder) : m_folder(folder) {
    m_ok = set(true);
    // Root is stopped only by the flag: check that it holds.
    if (m_ok && ::access(QFile::encodeName(m_folder).constData(), W_OK) == 0) {
        set(false);
        m_ok = false;
    }
}

ReadOnlyFolder::~ReadOnlyFolder() {
    if (m_ok)
        set(false);
}

bool setImmutable(const QString &path, bool on) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // FS_IOC_SETFLAGS replaces the whole set, so the flags just read are carried over and only
        // the immutable bit changes.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

bool ReadOnlyFolder::set(bool readOnly) const {
    // Clearing gives mode 0755, whatever mode the folder had before.
    if (::geteuid() != 0)
        return ::chmod(QFile::encodeName(m_folder).constData(), readOnly ? 0555 : 0755) == 0;
    return setImmutable(m_folder, readOnly);
}

} // namespace velmora::test
