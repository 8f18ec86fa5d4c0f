#include "platform/sessionbus.h"
#include "platform/sessionevents.h"

#include "core/log.h"
#include "support/testsupport.h"

#include "privatebus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

namespace velmora {
// Kinds by name in failure messages.
void PrintTo(SessionEvents::Kind kind, std::ostream *os) {
    switch (kind) {
    case SessionEvents::Kind::Sleep: *os << "Sleep"; return;
    case SessionEvents::Kind::ScreenLock: *os << "ScreenLock"; return;
    case SessionEvents::Kind::SessionResign: *os << "SessionResign"; return;
    }
}
} // namespace velmora

using namespace velmora;

namespace {

// logind's manager as far as the watcher asks it: the session of a process.
class FakeLogindManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    static inline const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/_34");
public slots:
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(kSessionPath); }
};

void sendSignal(QDBusConnection &bus, const QString &path, const QString &interface, const QString &name,
                const QVariantList &arguments) {
    QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
    message.setArguments(arguments);
    ASSERT_TRUE(bus.send(message));
}

class SessionEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(system.isRunning());
        ASSERT_TRUE(session.isRunning());
        logind = system.connect(QStringLiteral("logind"));
        ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
        ASSERT_TRUE(logind.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager,
                                          QDBusConnection::ExportAllSlots));
        screenSaver = session.connect(QStringLiteral("screensaver"));
    }

    test::PrivateBus system{QStringLiteral("system")};
    test::PrivateBus session{QStringLiteral("session")};
    FakeLogindManager manager;
    QDBusConnection logind{QString()};
    QDBusConnection screenSaver{QString()};
};

} // namespace

// Every source of an interruption reaches the watcher; the events that are not interruptions
// (waking up, unlocking, becoming active) do not.
TEST_F(SessionEventsTest, ReportsSleepLockAndResignFromTheBuses) {
    QDBusConnection appSystem = system.connect(QStringLiteral("app"));
    QDBusConnection appSession = session.connect(QStringLiteral("app"));
    LogindSessionEvents events(appSystem, appSession);
    QSignalSpy resolved(&events, &LogindSessionEvents::sessionResolved);
    QSignalSpy spy(&events, &SessionEvents::interrupted);
    events.start();
    ASSERT_TRUE(resolved.wait(test::kPatienceMs));
    EXPECT_EQ(events.sessionPath(), FakeLogindManager::kSessionPath);
    // Qt asks the bus for the watcher's signals without waiting for an answer, and the bus may
    // read another connection's signals first. A call answered on each of the watcher's
    // connections comes after its requests, so the bus has them all once it returns.
    for (QDBusConnection *bus : {&appSystem, &appSession}) {
        const QDBusMessage reply = bus->call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
    const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    const QString login1 = QStringLiteral("/org/freedesktop/login1");
    const QString path = FakeLogindManager::kSessionPath;

    sendSignal(logind, login1, manager, QStringLiteral("PrepareForSleep"), {false});
    sendSignal(logind, login1, manager, QStringLiteral("PrepareForSleep"), {true});
    sendSignal(logind, QStringLiteral("/org/freedesktop/login1/session/_99"), sessionInterface, QStringLiteral("Lock"),
               {});
    sendSignal(logind, path, sessionInterface, QStringLiteral("Lock"), {});
    sendSignal(logind, path, properties, QStringLiteral("PropertiesChanged"),
               {sessionInterface, QVariantMap{{QStringLiteral("Active"), true}}, QStringList()});
    sendSignal(logind, path, properties, QStringLiteral("PropertiesChanged"),
               {sessionInterface, QVariantMap{{QStringLiteral("Active"), false}}, QStringList()});
    sendSignal(screenSaver, QStringLiteral("/org/freedesktop/ScreenSaver"),
               QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), {false});
    sendSignal(screenSaver, QStringLiteral("/org/gnome/ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver"),
               QStringLiteral("ActiveChanged"), {true});

    // Waited for but not asserted: the comparison below shows which kinds did not arrive.
    if (test::waitUntil([&] { return spy.count() >= 4; }))
        test::spin(std::chrono::milliseconds(100)); // nothing further may arrive
    QList<SessionEvents::Kind> kinds;
    for (const auto &call : spy)
        kinds.append(call.at(0).value<SessionEvents::Kind>());
    // Signals from two connections may interleave; each expected kind arrives exactly once.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (QList<SessionEvents::Kind>{SessionEvents::Kind::Sleep, SessionEvents::Kind::ScreenLock,
                                                 SessionEvents::Kind::ScreenLock, SessionEvents::Kind::SessionResign}));
}

// Without any bus the watcher says so once per bus and stays usable; a session the program found
// without a bus at its start said so then, so the watcher names only the system bus.
TEST(SessionEvents, NoBusIsLoggedAndHarmless) {
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QString systemLine = QStringLiteral("No system bus: sleep and screen lock are not watched");
    const QString sessionLine = QStringLiteral("No session bus: the screen saver is not watched");
    for (const auto &[given, expected] :
         {std::pair{QByteArray("unix:path=/nonexistent/bus"), QStringList{systemLine, sessionLine}},
          std::pair{QByteArray(SessionBus::kNoBus), QStringList{systemLine}}}) {
        SCOPED_TRACE(given.toStdString());
        qputenv("DBUS_SESSION_BUS_ADDRESS", given);
        LogCapture log;
        LogindSessionEvents events(QDBusConnection(QStringLiteral("none-system")),
                                   QDBusConnection(QStringLiteral("none-session")));
        QSignalSpy spy(&events, &SessionEvents::interrupted);
        events.start();
        events.start();
        EXPECT_EQ(log.messages(QStringLiteral("app")), expected);
        EXPECT_EQ(spy.count(), 0);
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

#include "sessionevents_test.moc"
