/*
 * Makes one file refuse changes, by the immutable flag or, failing that, by a read-only bind
 * mount. The constructor records in m_how which way took hold, and release() undoes that one.
 * Before mounting, the program's own descriptors are looked up in /proc, because one open for
 * writing rules the mount out.
 */
#include "support/unwritablefile.h"

#include "support/readonlyfolder.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace velmora::test {

namespace {

// A bind mount of the file over itself, then made read-only. A mount copied into a user namespace
// keeps its flags locked: the remount repeats them.
bool mountReadOnly(const QByteArray &file) {
    // The bind makes the file a mount point of its own, so the remount below affects this file and
    // not the file system it lies on. MS_RDONLY has to wait for that remount, as the first bind
    // ignores it.
    if (::mount(file.constData(), file.constData(), nullptr, MS_BIND, nullptr) != 0)
        return false;
    struct Flag {
        unsigned long has;
        unsigned long keep;
    };
    static constexpr Flag kLocked[] = {{ST_NOSUID, MS_NOSUID},         {ST_NODEV, MS_NODEV},
                                       {ST_NOEXEC, MS_NOEXEC},         {ST_NOATIME, MS_NOATIME},
                                       {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME}};
    struct statvfs stat {};
    unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY;
    if (::statvfs(file.constData(), &stat) == 0) {
        for (const Flag &flag : kLocked) {
            // For a file on a nosuid, nodev mount this adds MS_NOSUID and MS_NODEV; leaving out a
            // locked flag would make the remount fail.
            if (stat.f_flag & flag.has)
                flags |= flag.keep;
        }
    }
    if (::mount(nullptr, file.constData(), nullptr, flags, nullptr) != 0) {
        ::umount2(file.constData(), MNT_DETACH);
        return false;
    }
    return true;
}

// Whether a descriptor of this program has the file open for writing.
bool openForWriting(const QByteArray &file) {
    struct stat target {};
    if (::stat(file.constData(), &target) != 0)
        return false;
    DIR *descriptors = ::opendir("/proc/self/fd");
    if (!descriptors)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(descriptors)) {
        const QByteArray name(entry->d_name);
        struct stat held {};
        // Comparing device and inode also finds a descriptor opened through another path or a hard
        // link.
        if (::stat(("/proc/self/fd/" + name).constData(), &held) != 0 || held.st_dev != target.st_dev ||
            held.st_ino != target.st_ino)
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + QString::fromLatin1(name));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : info.readAll().split('\n')) {
            // The flags are octal: 02001 masked with O_ACCMODE gives 1, O_WRONLY, while 02000
            // gives 0, O_RDONLY.
            if (line.startsWith("flags:") && (line.mid(6).trimmed().toInt(nullptr, 8) & O_ACCMODE) != O_RDONLY)
                found = true;
        }
    }
    ::closedir(descriptors);
    return found;
}

} // namespace

UnwritableFile::UnwritableFile(const QString &file) : m_file(QFile::encodeName(file)) {
    if (setImmutable(file, true))
        m_how = How::Immutable;
    else if (!openForWriting(m_file) && mountReadOnly(m_file))
        m_how = How::ReadOnlyMount;
    // Only a refusal that holds counts.
    if (ok() && ::access(m_file.constData(), W_OK) == 0)
        release();
}

UnwritableFile::~UnwritableFile() {
    release();
}

void UnwritableFile::release() {
    switch (m_how) {
    case How::None: break;
    case How::Immutable: setImmutable(QFile::decodeName(m_file), false); break;
    case How::ReadOnlyMount: ::umount2(m_file.constData(), MNT_DETACH); break;
    }
    // Makes a second call, such as the destructor's after an explicit release, do nothing.
    m_how = How::None;
}

} // namespace velmora::test
