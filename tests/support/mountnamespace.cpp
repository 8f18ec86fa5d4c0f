#include "support/mountnamespace.h"

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>

namespace velmora::test {

namespace {

bool writeProcFile(const char *path, const std::string &text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return written;
}

// Of the capabilities a new user namespace gives, keeps only mounting: with the others the test
// would pass over the permissions of its own files as root does.
bool keepOnlyMounting() {
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    data[CAP_TO_INDEX(CAP_SYS_ADMIN)].permitted = CAP_TO_MASK(CAP_SYS_ADMIN);
    data[CAP_TO_INDEX(CAP_SYS_ADMIN)].effective = CAP_TO_MASK(CAP_SYS_ADMIN);
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

bool enterPrivateMountNamespace() {
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        // Past this point the program is in the new user namespace for good: one whose user is not
        // mapped would own none of its files, so it stops here instead.
        const std::string user = std::to_string(uid) + ' ' + std::to_string(uid) + " 1";
        const std::string group = std::to_string(gid) + ' ' + std::to_string(gid) + " 1";
        if (!writeProcFile("/proc/self/setgroups", "deny") || !writeProcFile("/proc/self/uid_map", user) ||
            !writeProcFile("/proc/self/gid_map", group) || !keepOnlyMounting()) {
            std::fprintf(stderr, "The test program's user namespace could not be set up: %s\n", std::strerror(errno));
            std::_Exit(1);
        }
    }
    // Mounts made here don't reach the namespace the program came from.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

} // namespace velmora::test
