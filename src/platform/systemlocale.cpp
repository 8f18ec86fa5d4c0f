/*
 * Keeps the list of preferred interface languages and updates it when the system locale service
 * reports a change. The list starts from Qt's system locale; start() then subscribes to property
 * changes on the bus. A change either carries the new locale entries or only marks them as
 * outdated, in which case fetch() asks for them asynchronously. Both ways end in adopt(), which
 * parses the entries with languagesOf() and emits changed() only for a list that is new and not
 * empty.
 */
#include "platform/systemlocale.h"

#include "core/log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLocale>

namespace velmora {

namespace {
const QString kPath = QStringLiteral("/org/freedesktop/locale1");
const QString kInterface = QStringLiteral("org.freedesktop.locale1");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kLocale = QStringLiteral("Locale");
} // namespace

// Reaching the bus loads the D-Bus library and greets its daemon: that waits for start.
Locale1SystemLocale::Locale1SystemLocale() : Locale1SystemLocale(QDBusConnection(QString())) {
    // The delegated constructor has stored an unconnected placeholder; this flag tells start() to
    // replace it with the real system bus.
    m_ownBus = true;
}

Locale1SystemLocale::Locale1SystemLocale(QDBusConnection systemBus, QObject *parent)
    : SystemLocale(parent), m_bus(std::move(systemBus)), m_languages(QLocale::system().uiLanguages()) {}

QStringList Locale1SystemLocale::preferredLanguages() const {
    return m_languages;
}

void Locale1SystemLocale::start() {
    if (m_started)
        return;
    // Set before the bus is tried, so a second call neither subscribes twice nor tries again after
    // a failure.
    m_started = true;
    if (m_ownBus)
        m_bus = QDBusConnection::systemBus();
    if (!m_bus.isConnected()) {
        Log::app().notice("System language changes are not followed: no system bus");
        return;
    }
    m_bus.connect(QString::fromLatin1(kService), kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(propertiesChanged(QString,QVariantMap,QStringList)));
}

// Collects the entries by name, then reads them in order of precedence. "LANGUAGE=ja:en" gives
// "ja" and "en" even when LANG is also set; with only "LANG=ja_JP.UTF-8" the result is that one
// name.
QStringList Locale1SystemLocale::languagesOf(const QStringList &localeEntries) {
    QMap<QString, QString> values;
    for (const QString &entry : localeEntries) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        // Skips entries without "=" or without a name before it. If a name occurs twice, the later
        // value wins.
        if (equals > 0)
            values.insert(entry.left(equals), entry.mid(equals + 1));
    }
    QStringList languages;
    for (const QString &name : values.value(QStringLiteral("LANGUAGE")).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        languages.append(name);
    if (languages.isEmpty()) {
        // The first variable that has a value decides alone; the ones after it are not added as
        // fallbacks.
        for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const QString value = values.value(QString::fromLatin1(variable));
            if (!value.isEmpty()) {
                languages.append(value);
                break;
            }
        }
    }
    // "C" and "POSIX" name no language.
    languages.removeIf([](const QString &name) {
        // The encoding is cut off for the comparison, so "C.UTF-8" is dropped as well as "C".
        const QString bare = name.section(QLatin1Char('.'), 0, 0);
        return bare == QLatin1String("C") || bare == QLatin1String("POSIX");
    });
    return languages;
}

void Locale1SystemLocale::propertiesChanged(const QString &interface, const QVariantMap &changed,
                                            const QStringList &invalidated) {
    // The subscription is to the object's path and covers all its interfaces, so changes of the
    // others are sorted out here.
    if (interface != kInterface)
        return;
    if (changed.contains(kLocale))
        adopt(changed.value(kLocale).toStringList());
    else if (invalidated.contains(kLocale))
        fetch();
}

void Locale1SystemLocale::fetch() {
    QDBusMessage get =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), kPath, kProperties, QStringLiteral("Get"));
    get.setArguments({kInterface, kLocale});
    // The watcher is a child of this object, so a call still pending at destruction goes with it
    // and the lambda can't run on a dead object.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isError()) {
            Log::app().error("System language not read: %{public}s", {reply.error().message()});
            return;
        }
        adopt(reply.value().variant().toStringList());
    });
}

void Locale1SystemLocale::adopt(const QStringList &localeEntries) {
    const QStringList languages = languagesOf(localeEntries);
    // An empty result keeps the languages known so far, and an unchanged one is not announced.
    if (languages.isEmpty() || languages == m_languages)
        return;
    // Stored before the signal, so that a slot calling preferredLanguages() gets the new list.
    m_languages = languages;
    Log::app().notice("System language changed: %{public}s", {languages.join(QLatin1Char(':'))});
    emit changed();
}

} // namespace velmora
