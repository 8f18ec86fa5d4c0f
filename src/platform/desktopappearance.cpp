/*
 * Follows the desktop's colour scheme through the portal's settings interface on D-Bus. Once a bus
 * is at hand, it subscribes to changes and asks for the current value without blocking. Both
 * answers are unwrapped, turned into a scheme and passed through one setter, which signals only
 * real changes.
 */
#include "platform/desktopappearance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>

namespace velmora {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The portal's Read answers a variant inside a variant; older ones only one.
QVariant unwrap(QVariant value) {
    // Peels however many layers there are; a value that is not wrapped comes back unchanged.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

DesktopAppearance::Scheme DesktopAppearance::fromPortalValue(uint value) {
    switch (value) {
    case 1: return Scheme::Dark;
    case 2: return Scheme::Light;
    default: return Scheme::NoPreference;
    }
}

// Reaching the bus loads the D-Bus library and greets its daemon, which would hold up the
// first window.
PortalDesktopAppearance::PortalDesktopAppearance() : DesktopAppearance(nullptr), m_bus(QString()) {
    // Until this fires, m_bus is an unconnected placeholder. With this object as context, the call
    // is dropped if the object is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_bus = QDBusConnection::sessionBus();
        watch();
    });
}

PortalDesktopAppearance::PortalDesktopAppearance(QDBusConnection bus, QObject *parent)
    : DesktopAppearance(parent), m_bus(std::move(bus)) {
    watch();
}

void PortalDesktopAppearance::watch() {
    if (!m_bus.isConnected())
        return;
    // Subscribed before the read is sent, so a change made in between is not missed.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QString,QString,QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << kGroup << kKey;
    // A portal that is not running is not started for this; the answer is then an error.
    read.setAutoStartService(false);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QVariant> reply = *call;
        if (reply.isError())
            return;
        bool ok = false;
        const uint value = unwrap(reply.value()).toUInt(&ok);
        if (ok)
            setScheme(fromPortalValue(value));
    });
}

void PortalDesktopAppearance::settingChanged(const QString &group, const QString &key, const QDBusVariant &value) {
    // The signal is shared by all the portal's settings, so others are filtered out here.
    if (group != kGroup || key != kKey)
        return;
    bool ok = false;
    const uint number = unwrap(value.variant()).toUInt(&ok);
    // A changed value that is no number resets the scheme, whereas an unreadable first answer
    // leaves it as it was.
    setScheme(ok ? fromPortalValue(number) : Scheme::NoPreference);
}

void PortalDesktopAppearance::setScheme(Scheme scheme) {
    if (scheme == m_scheme)
        return;
    // Stored before the signal, so a slot calling scheme() gets the new value.
    m_scheme = scheme;
    emit schemeChanged();
}

} // namespace velmora
