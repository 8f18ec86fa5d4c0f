#pragma once

// When a write the Library refused is tried again: a fixed few seconds after it failed, or as soon
// as the Library's next write succeeds (the storage takes writes again), whichever comes first; and
// again after each failure, for as long as the program runs. Nothing is given up: what the user
// typed waits in memory until the disk takes it. A Library that can't be written for the rest of
// the run (found damaged) is not tried again.

#include "core/cancellationtoken.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class Library;

class WriteRetry : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInterval{3000};

    // The wait before a try; it may end early (or throw) once the token is cancelled.
    using Sleep = std::function<QCoro::Task<>(std::chrono::milliseconds, CancellationToken)>;
    // Sleeps on the clock that keeps counting while the system sleeps.
    static Sleep continuousSleep();

    // Without a Library, only the interval brings the next try.
    WriteRetry(std::shared_ptr<Library> library, Sleep sleep, QObject *parent = nullptr);
    ~WriteRetry() override;

    // Something failed to be written: due() comes once, after the interval or the Library's next
    // successful write. Arming again while armed changes nothing.
    void arm();
    void disarm();
    bool isArmed() const { return m_wait.has_value(); }

signals:
    void due();

private:
    static QCoro::Task<> wait(QPointer<WriteRetry> self, Sleep sleep, CancellationToken token);
    void fire();

    std::weak_ptr<Library> m_library;
    Sleep m_sleep;
    std::optional<CancellationSource> m_wait;
};

} // namespace velmora
