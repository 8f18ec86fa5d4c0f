/*
 * Asks a file manager over D-Bus and takes any outcome but a normal reply as the reason to fall
 * back.
 */
#include "platform/filereveal.h"

#include "platform/urlopener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

namespace velmora {

bool DesktopFileReveal::reveal(const QString &path) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Blocks the calling thread for at most 2000 ms; a timeout comes back as an error message.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    // For /music/a.ogg this opens /music.
    return m_opener.openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace velmora
