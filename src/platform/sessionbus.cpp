#include "platform/sessionbus.h"

#include <cstdlib>
#include <sys/stat.h>

namespace velmora {

bool SessionBus::isReachable(const QByteArray &address, const QByteArray &runtimeFolder) {
    if (!address.isEmpty())
        return true;
    if (runtimeFolder.isEmpty())
        return false;
    // libdbus itself looks for the same socket before it would start a bus.
    const QByteArray socket = runtimeFolder + "/bus";
    struct stat status {};
    return ::stat(socket.constData(), &status) == 0 && S_ISSOCK(status.st_mode);
}

bool SessionBus::turnOffWhereThereIsNone() {
    if (isReachable(qgetenv("DBUS_SESSION_BUS_ADDRESS"), qgetenv("XDG_RUNTIME_DIR")))
        return false;
    // setenv is not thread-safe: this runs before any thread exists.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", kNoBus, 1);
    return true;
}

} // namespace velmora
