#pragma once

#include <QByteArray>

namespace velmora {

// How this process reaches the desktop session's message bus. With no address given and no
// bus at the user's runtime folder, libdbus would start a bus of its own ("autolaunch"): it
// forks from whichever thread first asks (Qt's D-Bus thread) and waits for the child to write
// the new bus's address. A child forked from a threaded process can hang before it runs
// anything (an allocator lock held by another thread at the fork), and then the program waits
// for that address for good, at its start. So a session without a bus is one without D-Bus
// features: the screen saver is not watched, the file manager is reached through xdg-open,
// the desktop's appearance is not followed.
class SessionBus {
public:
    // The address given to libdbus where there is no bus: a kind it knows none of, so every
    // connection fails at once and nothing is started.
    static constexpr const char *kNoBus = "disabled:";

    // True when a bus can be reached without starting one: address (DBUS_SESSION_BUS_ADDRESS)
    // names one, or runtimeFolder (XDG_RUNTIME_DIR) holds the user bus's socket "bus".
    static bool isReachable(const QByteArray &address, const QByteArray &runtimeFolder);

    // Where the environment names no reachable bus, gives libdbus kNoBus for the rest of the
    // process; true then. Call it first in main(), while the process has one thread.
    static bool turnOffWhereThereIsNone();
};

} // namespace velmora
