#include "platform/sessionbus.h"

#include "support/testsupport.h"

#include <QDir>
#include <QLocalServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;

// A bus is reachable when an address names one or the runtime folder holds the user bus's
// socket; a file or folder named "bus" is no socket, and an empty address names nothing.
TEST(SessionBus, IsReachableOnlyThroughAnAddressOrTheUserBusSocket) {
    QTemporaryDir withSocket, withFile, withFolder, empty;
    QLocalServer server;
    ASSERT_TRUE(server.listen(withSocket.path() + QStringLiteral("/bus")));
    test::writeFile(withFile.path() + QStringLiteral("/bus"), "x");
    QDir(withFolder.path()).mkdir(QStringLiteral("bus"));
    const struct {
        const char *session;
        QByteArray address;
        QString runtimeFolder;
        bool reachable;
    } cases[] = {
        {"an address", "unix:path=/nowhere", empty.path(), true},
        {"an address and no runtime folder", "unix:path=/nowhere", QString(), true},
        {"the user bus socket", "", withSocket.path(), true},
        {"a file named bus", "", withFile.path(), false},
        {"a folder named bus", "", withFolder.path(), false},
        {"an empty runtime folder", "", empty.path(), false},
        {"no runtime folder", "", QString(), false},
        {"a runtime folder that is not there", "", empty.path() + QStringLiteral("/gone"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SessionBus::isReachable(c.address, c.runtimeFolder.toLocal8Bit()), c.reachable) << c.session;
}
