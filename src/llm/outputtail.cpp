/*
 * Splits a pipe's bytes into lines as they arrive: drain() carries an unfinished line in m_partial
 * from one read to the next and hands ended ones to keep(), and the queries look at both.
 */
#include "llm/outputtail.h"

#include <QSocketNotifier>

#include <cerrno>
#include <unistd.h>

namespace velmora {

OutputTail::OutputTail(int fd, QObject *parent) : QObject(parent), m_fd(fd) {
    if (m_fd < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &OutputTail::drain);
}

OutputTail::~OutputTail() = default;

void OutputTail::drain() {
    if (m_fd < 0)
        return;
    char buffer[16384];
    // Reading goes on until the end of the pipe or an error such as EAGAIN, so a blocking
    // descriptor would hold this thread while the child is silent.
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // The end of the pipe: nothing more will come, and an open notifier would fire for ever.
            if (got == 0 && m_notifier)
                m_notifier->setEnabled(false);
            break;
        }
        qsizetype start = 0;
        for (qsizetype i = 0; i < got; ++i) {
            if (buffer[i] != '\n')
                continue;
            // With 390 bytes left from an earlier read and 50 more before the newline, 10 are
            // added, filling the 400.
            m_partial.append(buffer + start, qMin(i - start, kMaxLineBytes - m_partial.size()));
            keep(std::exchange(m_partial, {}));
            start = i + 1;
        }
        // Only the start of an overlong line is kept.
        m_partial.append(buffer + start, qMax<qsizetype>(0, qMin(got - start, kMaxLineBytes - m_partial.size())));
    }
}

void OutputTail::keep(QByteArray line) {
    if (line.endsWith('\r'))
        line.chop(1);
    // Blank lines are dropped first, so they push none of the 12 kept lines out.
    if (line.trimmed().isEmpty())
        return;
    m_lines.push_back(std::move(line));
    while (m_lines.size() > size_t(kMaxLines))
        m_lines.pop_front();
}

QStringList OutputTail::lines() const {
    QStringList out;
    for (const QByteArray &line : m_lines)
        out.append(QString::fromUtf8(line));
    if (!m_partial.trimmed().isEmpty())
        out.append(QString::fromUtf8(m_partial));
    return out;
}

bool OutputTail::contains(QByteArrayView text) const {
    for (const QByteArray &line : m_lines) {
        if (line.contains(text))
            return true;
    }
    return m_partial.contains(text);
}

} // namespace velmora
