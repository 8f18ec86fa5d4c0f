#include "support/unwritablefile.h"

#include "support/readonlyfolder.h"

#include <QFile>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace velmora::test {

namespace {

// A bind mount of the file over itself, then made read-only. A mount copied into a user namespace
// keeps its flags locked: the remount repeats them.
bool mountReadOnly(const QByteArray &file) {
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

} // namespace

UnwritableFile::UnwritableFile(const QString &file) : m_file(QFile::encodeName(file)) {
    if (setImmutable(file, true))
        m_how = How::Immutable;
    else if (mountReadOnly(m_file))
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
    m_how = How::None;
}

} // namespace velmora::test
