#pragma once

#include "support/testsupport.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace velmora::test {

// A private message bus for one test.
class PrivateBus {
public:
    explicit PrivateBus(const QString &name) : m_name(name) {
        m_process.setProgram(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")));
        m_process.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                                QStringLiteral("--print-address=1")});
        m_address = test::startAndReadFirstLine(m_process);
    }
    ~PrivateBus() {
        for (const QString &c : m_connections)
            QDBusConnection::disconnectFromBus(c);
        test::endProcess(m_process);
    }
    QDBusConnection connect(const QString &who) {
        const QString name = m_name + QLatin1Char('-') + who;
        m_connections.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }
    bool isRunning() const { return !m_address.isEmpty(); }

private:
    QString m_name;
    QProcess m_process;
    QString m_address;
    QStringList m_connections;
};

} // namespace velmora::test
