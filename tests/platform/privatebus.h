/*
 * Runs a dbus-daemon as a child process for the lifetime of the object and hands out connections
 * to it. The constructor keeps the first line the daemon prints as the bus address, and connect()
 * opens its connections there. The destructor closes those connections before it ends the daemon.
 */
#pragma once

#include "support/testsupport.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace velmora::test {

// A private message bus for one test; listening where the session bus's configuration says, or
// at listenAddress (a user bus's socket, "unix:path=$XDG_RUNTIME_DIR/bus").
class PrivateBus {
public:
    explicit PrivateBus(const QString &name, const QString &listenAddress = {}) : m_name(name) {
        m_process.setProgram(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")));
        QStringList arguments{QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                              QStringLiteral("--print-address=1")};
        if (!listenAddress.isEmpty())
            arguments.append(QStringLiteral("--address=") + listenAddress);
        // With --nofork the daemon stays the very process that m_process started, so endProcess()
        // can reach it.
        m_process.setArguments(arguments);
        m_address = test::startAndReadFirstLine(m_process);
    }
    ~PrivateBus() {
        for (const QString &c : m_connections)
            QDBusConnection::disconnectFromBus(c);
        test::endProcess(m_process);
    }
    QDBusConnection connect(const QString &who) {
        // Qt keeps connection names per process, so the prefix keeps "app" on two buses apart, as
        // "system-app" and "session-app".
        const QString name = m_name + QLatin1Char('-') + who;
        m_connections.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }
    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }

private:
    QString m_name;
    QProcess m_process;
    QString m_address;
    QStringList m_connections;
};

} // namespace velmora::test
