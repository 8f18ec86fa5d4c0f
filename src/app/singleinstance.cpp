#include "app/singleinstance.h"

#include "core/paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <algorithm>

#include <unistd.h>

namespace velmora {

namespace {
constexpr QByteArrayView kActivate = "activate\n";
constexpr QByteArrayView kAcknowledge = "ok\n";
constexpr QByteArrayView kQuitting = "quitting\n";
} // namespace

QString SingleInstance::defaultFolder() {
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QDir(runtime).exists())
        return runtime;
    return QDir::tempPath();
}

QString SingleInstance::notAnsweringText() {
    return tr("Velmora is already running but isn't answering: it may be stopped or not responding. This copy "
              "won't start beside it.\n\nWait for it to come forward, or end it (for example in a system "
              "monitor) and start Velmora again.");
}

SingleInstance::SingleInstance(QString folder, std::unique_ptr<DisplayClaim> display, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_display(std::move(display)) {
    if (m_display)
        connect(m_display.get(), &DisplayClaim::activationRequested, this, &SingleInstance::activationRequested);
}

SingleInstance::~SingleInstance() {
    if (m_server)
        m_server->close();
}

QString SingleInstance::lockPath() const {
    return m_folder + QLatin1Char('/') + QLatin1String(kBundleIdentifier) + QStringLiteral("-") +
           QString::number(::getuid()) + QStringLiteral(".lock");
}

QString SingleInstance::socketPath() const {
    return m_folder + QLatin1Char('/') + QLatin1String(kBundleIdentifier) + QStringLiteral("-") +
           QString::number(::getuid()) + QStringLiteral(".socket");
}

void SingleInstance::setTerminating() {
    m_terminating = true;
    if (m_display)
        m_display->setQuitting();
}

SingleInstance::Outcome SingleInstance::enforce(std::chrono::milliseconds wait) {
    const QDeadlineTimer deadline(wait);
    // The display first, then the lock: every copy takes them in this order, so two copies
    // starting together never each hold one while waiting for the other to answer.
    if (m_display) {
        if (const std::optional<Outcome> other = claimDisplay(deadline))
            return *other;
    }
    m_lock = std::make_unique<QLockFile>(lockPath());
    // Only a lock whose process is gone is stale, never one that is merely old.
    m_lock->setStaleLockTime(0);
    for (;;) {
        if (m_lock->tryLock(0)) {
            listen();
            return Outcome::First;
        }
        if (m_lock->error() != QLockFile::LockFailedError) {
            // The folder is unusable: running a second copy is better than not running at all.
            return Outcome::First;
        }
        const Answer answer = askRunningCopyToActivate(deadline);
        if (answer == Answer::Activated)
            return Outcome::AnotherIsRunning;
        if (deadline.hasExpired())
            return Outcome::AnotherIsNotAnswering;
        // The other copy took the lock and is about to listen, or is quitting and will
        // release the lock: this copy then takes over.
        QThread::msleep(answer == Answer::Quitting ? 100 : 25);
    }
}

std::optional<SingleInstance::Outcome> SingleInstance::claimDisplay(QDeadlineTimer deadline) {
    for (;;) {
        if (m_display->claim() != DisplayClaim::Outcome::HeldByAnother)
            return std::nullopt;
        const DisplayClaim::Answer answer = m_display->askHolderToActivate(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));
        if (answer == DisplayClaim::Answer::Activated)
            return Outcome::AnotherIsRunning;
        if (deadline.hasExpired())
            return Outcome::AnotherIsNotAnswering;
        // The holder is quitting and lets go of the display soon, or has just ended: this copy
        // then takes over.
        if (answer == DisplayClaim::Answer::Quitting)
            QThread::msleep(100);
    }
}

bool SingleInstance::listen() {
    // A socket file left by a crashed copy would make listen() fail; the lock makes it ours.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath()))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                const QByteArray line = socket->readLine(64);
                const QByteArrayView answer = m_terminating ? kQuitting : kAcknowledge;
                socket->write(answer.data(), answer.size());
                socket->flush();
                socket->disconnectFromServer();
                if (line == kActivate && !m_terminating)
                    emit activationRequested();
            });
        }
    });
    return true;
}

SingleInstance::Answer SingleInstance::askRunningCopyToActivate(QDeadlineTimer deadline) {
    // Each wait ends with the caller's: a stopped copy's socket still accepts, and never answers.
    const auto within = [&deadline](int most) { return int(std::clamp<qint64>(deadline.remainingTime(), 1, most)); };
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(within(1000)))
        return Answer::None;
    socket.write(kActivate.data(), kActivate.size());
    if (!socket.waitForBytesWritten(within(1000)))
        return Answer::None;
    // The answer says the request reached a copy that runs its event loop.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(within(2000)))
            return Answer::None;
    }
    const QByteArray line = socket.readLine(64);
    if (line == kAcknowledge)
        return Answer::Activated;
    return line == kQuitting ? Answer::Quitting : Answer::None;
}

} // namespace velmora
