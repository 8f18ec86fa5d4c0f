#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusVariant;

namespace velmora {

// The desktop's light or dark preference, as the XDG desktop portal publishes it in the setting
// "color-scheme" of "org.freedesktop.appearance", followed as it changes.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    // The portal's values: 0 no preference, 1 dark, 2 light.
    enum class Scheme { NoPreference, Dark, Light };

    using QObject::QObject;
    virtual Scheme scheme() const = 0;
    // The portal's number as a scheme; anything unknown is no preference.
    static Scheme fromPortalValue(uint value);

signals:
    void schemeChanged();
};

// Reads the preference over D-Bus without starting a portal that is not running, and listens
// to its change signal. With no portal on the bus the preference stays NoPreference.
class PortalDesktopAppearance : public DesktopAppearance {
    Q_OBJECT
public:
    // The session bus, reached once the event loop runs: the answer comes through it anyway.
    PortalDesktopAppearance();
    explicit PortalDesktopAppearance(QDBusConnection bus, QObject *parent = nullptr);

    Scheme scheme() const override { return m_scheme; }

private slots:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void watch();
    void setScheme(Scheme scheme);

    QDBusConnection m_bus;
    Scheme m_scheme = Scheme::NoPreference;
};

} // namespace velmora
