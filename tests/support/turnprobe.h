#pragma once

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace velmora::test {

// Reads a count of some work at every turn of the event loop while it lives, and keeps the most
// it grew from one turn to the next: how much of that work one turn did. It is a queued call
// that queues itself again, and the event loop runs the calls queued before a pass over them
// began, so each pass runs it once, after the calls queued ahead of it.
class TurnProbe : public QObject {
public:
    explicit TurnProbe(std::function<qint64()> count) : m_count(std::move(count)), m_last(m_count()) { queue(); }

    // The most the count grew between two turns so far, that going on now included.
    qint64 mostInATurn() const { return std::max(m_most, m_count() - m_last); }
    int turns() const { return m_turns; }

private:
    void queue() {
        QTimer::singleShot(0, this, [this] {
            const qint64 now = m_count();
            m_most = std::max(m_most, now - m_last);
            m_last = now;
            ++m_turns;
            queue();
        });
    }

    std::function<qint64()> m_count;
    qint64 m_last;
    qint64 m_most = 0;
    int m_turns = 0;
};

} // namespace velmora::test
