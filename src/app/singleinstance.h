#pragma once

#include "platform/displayclaim.h"

#include <QDeadlineTimer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QLocalServer;

namespace velmora {

// One running copy per user and per display. The first copy claims its display (when it shows
// on one) and holds a lock file with a local socket beside it; a later copy finds the display
// claimed or the lock taken, asks the first one (over the display, or over the socket) to bring
// its window forward, and ends. So a copy started with another runtime folder (a launcher that
// sets its own, a sandbox) still finds the one on its display. A claim or a lock left by a
// crashed copy is taken over (the display frees the claim of a client that is gone; QLockFile
// sees that its process is gone). Two copies started at the same moment: only one gets the
// claim and the lock, and the other waits until the winner answers, so exactly one survives.
// A copy that holds them but does not answer (stopped, hung) is one this copy can neither bring
// forward nor run beside: the caller tells the user so, and may keep asking.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome { First, AnotherIsRunning, AnotherIsNotAnswering };

    // How long a later copy waits for the running one's answer before it tells the user.
    static constexpr std::chrono::seconds kPatience{4};

    // The lock and socket live in folder: $XDG_RUNTIME_DIR, else the temporary folder.
    static QString defaultFolder();

    // display: the claim of the display the copy shows on; none where it shows on none.
    explicit SingleInstance(QString folder = defaultFolder(), std::unique_ptr<DisplayClaim> display = nullptr,
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    // Claims the display, takes the lock and starts listening, or activates the running copy.
    // Blocks for at most the wait while the other copy is starting up; AnotherIsNotAnswering
    // when it has not answered by then. May be called again to ask once more.
    Outcome enforce(std::chrono::milliseconds wait = kPatience);

    // What a user is told when the running copy does not answer: the cause and what to do.
    static QString notAnsweringText();

    // While quitting, a later copy is told to wait for the display and the lock instead of ending.
    void setTerminating();

    QString lockPath() const;
    QString socketPath() const;

signals:
    // Another copy asked this one to come forward.
    void activationRequested();

private:
    enum class Answer { None, Activated, Quitting };
    std::optional<Outcome> claimDisplay(QDeadlineTimer deadline);
    bool listen();
    Answer askRunningCopyToActivate(QDeadlineTimer deadline);

    QString m_folder;
    std::unique_ptr<DisplayClaim> m_display;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_terminating = false;
};

} // namespace velmora
