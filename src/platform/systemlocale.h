#pragma once

// The languages the desktop prefers for its interface, and word when the system's language
// changes while Velmora runs, so that an interface following the system can follow it at once.

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace velmora {

class SystemLocale : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Most preferred first, as BCP 47 tags or POSIX names ("ja-JP", "ja_JP.UTF-8").
    virtual QStringList preferredLanguages() const = 0;
    // Begins watching for changes; they arrive on the main thread.
    virtual void start() = 0;

signals:
    void changed();
};

// At start the languages the process was given (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, as Qt's
// system locale reads them). The running desktop changes the system's language through systemd's
// locale service (org.freedesktop.locale1 on the system bus); once its "Locale" changes, the
// language entries of that list are the preferred ones. A bus that cannot be reached leaves the
// languages of the start.
class Locale1SystemLocale : public SystemLocale {
    Q_OBJECT
public:
    static constexpr const char *kService = "org.freedesktop.locale1";

    // The system bus, reached once started.
    Locale1SystemLocale();
    // The bus to watch (tests give a private one).
    explicit Locale1SystemLocale(QDBusConnection systemBus, QObject *parent = nullptr);

    QStringList preferredLanguages() const override;
    void start() override;

    // The preferred languages of a locale service's list ("LANG=ja_JP.UTF-8", …): LANGUAGE's
    // colon-separated entries, else LC_ALL, LC_MESSAGES or LANG; empty when none names one.
    static QStringList languagesOf(const QStringList &localeEntries);

private slots:
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void fetch();
    void adopt(const QStringList &localeEntries);

    QDBusConnection m_bus;
    bool m_ownBus = false;
    QStringList m_languages;
    bool m_started = false;
};

} // namespace velmora
