/*
 * Watches the kernel's memory stall figures and emits pressure() when stalls are long while little
 * memory is available. start() first tries a kernel trigger, whose notifier calls triggerFired();
 * failing that, a timer has poll() compare the file's running totals with the reading before. Both
 * paths ask shortOfMemory() before they emit. m_mode says which one runs, and stays Off when
 * neither could start.
 */
#include "platform/memorypressure.h"

#include "core/error.h"
#include "core/log.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace velmora {

namespace {
// The whole (small) pressure file; errno in error when it cannot be read.
std::optional<QByteArray> readPressureFile(const QString &path, int &error) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    QByteArray text;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved before close(), which may overwrite errno.
            error = errno;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        text.append(buffer, n);
    }
    ::close(fd);
    return text;
}
} // namespace

PsiMemoryPressure::PsiMemoryPressure() : PsiMemoryPressure(Options{}) {}

PsiMemoryPressure::PsiMemoryPressure(Options options, QObject *parent)
    : MemoryPressureSource(parent), m_options(std::move(options)) {}

PsiMemoryPressure::~PsiMemoryPressure() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// A line such as "some avg10=0.00 total=1500" sets some to 1500. The full line may be missing, but
// without a some total, or with one that is not a number, the whole text is refused.
std::optional<PsiMemoryPressure::Totals> PsiMemoryPressure::parse(const QByteArray &text) {
    Totals totals;
    bool haveSome = false;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        for (const QByteArray &field : fields) {
            if (!field.startsWith("total="))
                continue;
            bool ok = false;
            // "total=" is six characters long; the number follows.
            const qint64 value = field.mid(6).toLongLong(&ok);
            if (!ok)
                return std::nullopt;
            if (fields.first() == "some") {
                totals.some = value;
                haveSome = true;
            } else if (fields.first() == "full") {
                totals.full = value;
            }
        }
    }
    if (!haveSome)
        return std::nullopt;
    return totals;
}

// "MemTotal: 16000000 kB" splits into three fields, of which the second is the value. Lines
// without a number there are skipped, not refused as in parse().
std::optional<PsiMemoryPressure::Memory> PsiMemoryPressure::parseMeminfo(const QByteArray &text) {
    std::optional<qint64> total;
    std::optional<qint64> available;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        bool ok = false;
        const qint64 value = fields.at(1).toLongLong(&ok);
        if (!ok)
            continue;
        if (fields.first() == "MemTotal:")
            total = value;
        else if (fields.first() == "MemAvailable:")
            available = value;
    }
    if (!total || !available)
        return std::nullopt;
    return Memory{*total, *available};
}

bool PsiMemoryPressure::shortOfMemory() const {
    int error = 0;
    const auto text = readPressureFile(m_options.meminfoPath, error);
    const std::optional<Memory> memory = text ? parseMeminfo(*text) : std::nullopt;
    // Without usable figures the answer is yes, so the stall reading alone decides.
    if (!memory)
        return true;
    // With a share of 0.1 and 16000000 KiB in total, memory is short below 1600000 KiB.
    return double(memory->availableKiB) < double(memory->totalKiB) * m_options.availableShare;
}

void PsiMemoryPressure::start() {
    if (m_mode != Mode::Off)
        return;
    if (m_options.useTrigger && startTrigger())
        return;
    startPoll();
}

bool PsiMemoryPressure::startTrigger() {
    const QByteArray path = QFile::encodeName(m_options.path);
    const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Only the kernel's own file takes a trigger; anything else is read by the poll.
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0 || fs.f_type != PROC_SUPER_MAGIC) {
        ::close(fd);
        return false;
    }
    // A stall of 150000 and a window of 1000000, both in microseconds, give "some 150000 1000000":
    // 150 ms of stalling within one second.
    const QByteArray trigger = "some " + QByteArray::number(qint64(m_options.stall.count())) + ' ' +
                               QByteArray::number(qint64(m_options.window.count()));
    // The kernel overwrites the last byte it is given with a zero, so the terminator is sent
    // along; otherwise the window would lose its last digit.
    if (::write(fd, trigger.constData(), size_t(trigger.size()) + 1) < 0) {
        ::close(fd);
        return false;
    }
    // The trigger lasts only as long as its descriptor, which therefore stays open until the
    // destructor.
    m_fd = fd;
    m_mode = Mode::Trigger;
    // The kernel signals a trigger as priority data (POLLPRI), which Qt reports as an exception,
    // not as a read.
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PsiMemoryPressure::triggerFired);
    return true;
}

// The trigger is set on the some figure, so this path reports Warning; Critical comes from the
// poll alone.
void PsiMemoryPressure::triggerFired() {
    // Reading clears nothing: the trigger fires at most once per window while it holds.
    if (shortOfMemory())
        emit pressure(Level::Warning);
}

void PsiMemoryPressure::startPoll() {
    int error = 0;
    const auto text = readPressureFile(m_options.path, error);
    if (!text) {
        Log::app().notice("Memory pressure is not watched: %{public}s", {Log::errorCode(PosixError(error))});
        return;
    }
    // The totals only ever grow, so the first reading is just the baseline for poll().
    m_last = parse(*text);
    if (!m_last) {
        Log::app().notice("Memory pressure is not watched: %{public}s", {"unreadable"});
        return;
    }
    m_mode = Mode::Poll;
    m_timer = new QTimer(this);
    m_timer->setInterval(m_options.pollInterval);
    connect(m_timer, &QTimer::timeout, this, &PsiMemoryPressure::poll);
    m_timer->start();
}

void PsiMemoryPressure::poll() {
    int error = 0;
    const auto text = readPressureFile(m_options.path, error);
    const std::optional<Totals> now = text ? parse(*text) : std::nullopt;
    if (!now) {
        stop("the pressure file went away");
        return;
    }
    // Holds a value here, since the timer starts only after startPoll() has stored a first
    // reading.
    const Totals previous = *m_last;
    m_last = now;
    // The threshold scales with the time between two reads, as the trigger's with its window.
    const double scale = double(std::chrono::microseconds(m_options.pollInterval).count()) /
                         double(std::max<qint64>(m_options.window.count(), 1));
    // A stall of 150000 µs per 1 s window, polled every 5 s, gives a scale of 5 and a threshold of
    // 750000 µs.
    const double threshold = double(m_options.stall.count()) * scale;
    // Needs the full figure in both readings. It is tested first because it alone makes the level
    // Critical.
    const bool full = now->full && previous.full && double(*now->full - *previous.full) >= threshold;
    if (!full && double(now->some - previous.some) < threshold)
        return;
    if (!shortOfMemory())
        return;
    emit pressure(full ? Level::Critical : Level::Warning);
}

// The timer is stopped but stays a child of this object, and with the mode Off start() may be
// called again.
void PsiMemoryPressure::stop(const char *why) {
    Log::app().notice("Memory pressure is not watched: %{public}s", {why});
    if (m_timer)
        m_timer->stop();
    m_mode = Mode::Off;
}

} // namespace velmora
