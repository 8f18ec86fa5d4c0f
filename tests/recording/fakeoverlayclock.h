#pragma once

#include "recording/overlayclock.h"

namespace velmora {

class FakeOverlayClock : public OverlayClock {
public:
    explicit FakeOverlayClock(double start = 800'000'000.0) : m_now(start) {}
    double now() const override { return m_now; }
    std::shared_ptr<void> after(std::chrono::milliseconds delay, std::function<void()> callback) override;
    std::shared_ptr<void> every(std::chrono::milliseconds interval, std::function<void()> callback) override;

    // Moves time on, firing every callback that falls due on the way, in order of due time.
    void advance(std::chrono::milliseconds by);
    // Callbacks still waiting (their handles held).
    int pending() const;

private:
    struct Entry {
        double due;
        std::weak_ptr<void> handle;
        std::function<void()> callback;
        // Seconds to the next call of a repeating one; 0 for once.
        double interval = 0;
    };
    void add(Entry entry);
    double m_now;
    std::multimap<std::pair<double, quint64>, Entry> m_entries;
    quint64 m_sequence = 0;
};

} // namespace velmora
