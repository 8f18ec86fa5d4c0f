/*
 * Turns D-Bus signals from logind and the screen savers into the one interrupted signal. Nothing
 * is subscribed until start, which connects what needs no session path at once and asks logind for
 * this process's session without blocking. When the answer comes, watchSession adds the signals of
 * that session. The slots then filter out the opposite moments, such as waking or unlocking, and
 * pass on the rest.
 */
#include "platform/sessionevents.h"

#include "core/log.h"
#include "platform/sessionbus.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <unistd.h>

namespace velmora {

namespace {
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
} // namespace

// Reaching a bus loads the D-Bus library and greets its daemon: that waits for start, after the
// window has been built.
LogindSessionEvents::LogindSessionEvents()
    : LogindSessionEvents(QDBusConnection(QString()), QDBusConnection(QString())) {
    // The two connections made above have empty names and are not connected; this flag tells start
    // to replace them with the real buses.
    m_ownBuses = true;
}

LogindSessionEvents::LogindSessionEvents(QDBusConnection systemBus, QDBusConnection sessionBus, QObject *parent)
    : SessionEvents(parent), m_system(std::move(systemBus)), m_session(std::move(sessionBus)) {}

void LogindSessionEvents::start() {
    // A second call would look up the session and subscribe again.
    if (m_started)
        return;
    m_started = true;
    if (m_ownBuses) {
        m_system = QDBusConnection::systemBus();
        m_session = QDBusConnection::sessionBus();
    }

    if (m_system.isConnected()) {
        // SLOT names the slot as text matched at run time, so a renamed slot or changed argument
        // still compiles but no longer receives the signal.
        m_system.connect(QString::fromLatin1(kLogindService), kLogindPath, kManagerInterface,
                         QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
        // The session of this process; a process outside any session gets no Lock signal.
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kLogindService), kLogindPath,
                                                           kManagerInterface, QStringLiteral("GetSessionByPID"));
        // The method takes an unsigned 32-bit number; a plain pid_t would be sent as a signed one
        // and not match its signature.
        call << quint32(::getpid());
        auto *watcher = new QDBusPendingCallWatcher(m_system.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
            // On an error m_sessionPath stays empty, yet sessionResolved is still emitted, so
            // whoever waits for the lookup is not left hanging.
            QDBusPendingReply<QDBusObjectPath> reply = *w;
            w->deleteLater();
            if (!reply.isError())
                watchSession(reply.value().path());
            emit sessionResolved();
        });
    } else {
        Log::app().notice("No system bus: sleep and screen lock are not watched");
    }

    if (m_session.isConnected()) {
        // The empty service name accepts the signal from any sender. The same interface is watched
        // at two paths, since desktops differ in which one they use.
        m_session.connect(QString(), QStringLiteral("/org/freedesktop/ScreenSaver"),
                          QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), this,
                          SLOT(screenSaverActiveChanged(bool)));
        m_session.connect(QString(), QStringLiteral("/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
                          QStringLiteral("ActiveChanged"), this, SLOT(screenSaverActiveChanged(bool)));
        m_session.connect(QString(), QStringLiteral("/org/gnome/ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver"),
                          QStringLiteral("ActiveChanged"), this, SLOT(screenSaverActiveChanged(bool)));
    } else if (qgetenv("DBUS_SESSION_BUS_ADDRESS") != SessionBus::kNoBus) {
        // A session found without a bus at the start has said so already.
        Log::app().notice("No session bus: the screen saver is not watched");
    }
}

void LogindSessionEvents::watchSession(const QString &path) {
    if (path.isEmpty())
        return;
    m_sessionPath = path;
    m_system.connect(QString::fromLatin1(kLogindService), path, kSessionInterface, QStringLiteral("Lock"), this,
                     SLOT(sessionLocked()));
    // Active is a property and has no signal of its own, so its changes arrive through the general
    // PropertiesChanged.
    m_system.connect(QString::fromLatin1(kLogindService), path, kPropertiesInterface,
                     QStringLiteral("PropertiesChanged"), this,
                     SLOT(sessionPropertiesChanged(QString,QVariantMap,QStringList)));
}

// logind sends true before the machine sleeps and false after it wakes; only the first interrupts.
void LogindSessionEvents::prepareForSleep(bool starting) {
    if (starting)
        emit interrupted(Kind::Sleep);
}

void LogindSessionEvents::sessionLocked() {
    emit interrupted(Kind::ScreenLock);
}

void LogindSessionEvents::sessionPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                                   const QStringList &) {
    if (interface != kSessionInterface)
        return;
    // The map holds only what changed. With Active false the user has left this session and it
    // interrupts; with Active true, or a map without Active, nothing happens.
    const auto active = changed.constFind(QStringLiteral("Active"));
    if (active != changed.constEnd() && !active->toBool())
        emit interrupted(Kind::SessionResign);
}

void LogindSessionEvents::screenSaverActiveChanged(bool active) {
    if (active)
        emit interrupted(Kind::ScreenLock);
}

} // namespace velmora
