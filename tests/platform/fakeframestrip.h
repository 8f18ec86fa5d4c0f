#pragma once

#include "platform/framestrip.h"

namespace velmora {

// Keeps what its strip was given in a record that outlives it, for tests to read. Given a clock
// (seconds), it is paced: refresh n falls at n periods on that clock.
class FakeFrameStrip : public FrameStrip {
public:
    struct Record {
        quint64 windowId = 0;
        QRect rect;
        int frames = 0;
        QImage last;
        bool open = true;
        // Paced only: each refresh given a frame, in the order given.
        QList<quint64> refreshes;
    };
    explicit FakeFrameStrip(std::shared_ptr<Record> record, std::function<double()> now = {}, double period = 0)
        : m_record(std::move(record)), m_now(std::move(now)), m_period(period) {}
    ~FakeFrameStrip() override { m_record->open = false; }
    void setGeometry(const QRect &rect) override { m_record->rect = rect; }
    bool show(const QImage &frame) override {
        if (frame.size() != m_record->rect.size())
            return false;
        ++m_record->frames;
        m_record->last = frame.copy();
        return true;
    }
    bool isPaced() const override { return m_now && m_period > 0; }
    std::chrono::nanoseconds refreshPeriod() const override {
        return isPaced() ? std::chrono::nanoseconds(qRound64(m_period * 1e9)) : std::chrono::nanoseconds{};
    }
    QList<Slot> openSlots() override {
        QList<Slot> open;
        if (!isPaced())
            return open;
        const double now = m_now();
        const auto current = static_cast<quint64>(std::floor(now / m_period));
        const quint64 given = m_record->refreshes.isEmpty() ? 0 : m_record->refreshes.last();
        for (quint64 refresh = std::max(given, current) + 1; refresh <= current + kAhead; ++refresh)
            open.append(
                {refresh, std::chrono::nanoseconds(qRound64((static_cast<double>(refresh) * m_period - now) * 1e9))});
        return open;
    }
    bool showAt(const QImage &frame, quint64 refresh) override {
        if (!isPaced() || (!m_record->refreshes.isEmpty() && refresh <= m_record->refreshes.last()) || !show(frame))
            return false;
        m_record->refreshes.append(refresh);
        return true;
    }
    static constexpr quint64 kAhead = 8;

private:
    std::shared_ptr<Record> m_record;
    std::function<double()> m_now;
    double m_period;
};

} // namespace velmora
