#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class QSocketNotifier;
class QTimer;

namespace velmora {

// Tells when the system runs short of memory, so idle models can be unloaded.
class MemoryPressureSource : public QObject {
    Q_OBJECT
public:
    enum class Level { Warning, Critical };

    using QObject::QObject;
    // Begins watching; events arrive on the main thread.
    virtual void start() = 0;

signals:
    void pressure(velmora::MemoryPressureSource::Level level);
};

// The kernel's pressure stall information for memory. Where the kernel lets this process
// register a trigger on the file, the kernel wakes us; otherwise the file is read every poll
// interval and a stall of at least the threshold within it counts as pressure: "some" stall is
// a warning, "full" stall (every task stalled) is critical. Without the file nothing is watched.
//
// The file is the whole machine's, and tasks stall on memory also while the kernel recycles the
// page cache of busy disks or other containers reach their own limits, with most memory still
// available. So a stall counts only while the memory available (MemAvailable) is below a share
// of all memory: then there is a shortage that unloading models relieves.
class PsiMemoryPressure : public MemoryPressureSource {
    Q_OBJECT
public:
    enum class Mode { Off, Trigger, Poll };

    struct Options {
        QString path = QStringLiteral("/proc/pressure/memory");
        // Stall time within the window that counts as pressure (7.5 %).
        std::chrono::microseconds stall{150'000};
        // The trigger window: a multiple of 2 s, which unprivileged processes may use.
        std::chrono::microseconds window{2'000'000};
        std::chrono::milliseconds pollInterval{2000};
        bool useTrigger = true;
        // Where MemTotal and MemAvailable are read; a file that cannot be read gates nothing.
        QString meminfoPath = QStringLiteral("/proc/meminfo");
        // Stalls count while MemAvailable is below this share of MemTotal.
        double availableShare = 0.10;
    };

    PsiMemoryPressure();
    explicit PsiMemoryPressure(Options options, QObject *parent = nullptr);
    ~PsiMemoryPressure() override;

    void start() override;
    Mode mode() const { return m_mode; }

    struct Totals {
        qint64 some = 0; // microseconds
        std::optional<qint64> full;
    };
    // The "total=" stall counters of a pressure file; none when the text is not one.
    static std::optional<Totals> parse(const QByteArray &text);

    struct Memory {
        qint64 totalKiB = 0;
        qint64 availableKiB = 0;
    };
    // MemTotal and MemAvailable of a meminfo file; none when either is missing.
    static std::optional<Memory> parseMeminfo(const QByteArray &text);

private:
    bool startTrigger();
    void startPoll();
    void poll();
    void triggerFired();
    void stop(const char *why);
    // Whether memory is short enough for a stall to count.
    bool shortOfMemory() const;

    Options m_options;
    Mode m_mode = Mode::Off;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_timer = nullptr;
    std::optional<Totals> m_last;
};

} // namespace velmora
