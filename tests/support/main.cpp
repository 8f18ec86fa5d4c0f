// Test entry: one application object for the whole test program, so coroutines have an
// event loop; each test gets a fresh temporary home from TempHome.
#include "support/mountnamespace.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#ifdef VELMORA_TEST_GUI
#include <QApplication>
using TestApp = QApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

#include <csignal>

int main(int argc, char **argv) {
    velmora::test::enterPrivateMountNamespace();
    std::signal(SIGPIPE, SIG_IGN);
    // No test reaches the session's bus or starts one: libdbus would fork a bus starter from Qt's
    // D-Bus thread, in these test programs and in the programs they start, and a child forked
    // from a threaded, sanitised program can hang before it runs anything. Tests that need a bus
    // start their own.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own helpers folder is beside the program; the tests' is the build's.
    if (qEnvironmentVariableIsEmpty("VELMORA_HELPERS_DIR"))
        qputenv("VELMORA_HELPERS_DIR", VELMORA_HELPERS_DIR);
    TestApp app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    velmora::test::installListeners();
    return RUN_ALL_TESTS();
}
