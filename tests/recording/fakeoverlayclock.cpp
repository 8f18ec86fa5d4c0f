/*
 * Simulated time for overlay tests: callbacks wait in a map sorted by due time and run only inside
 * advance(), on the caller's thread, for as long as the caller holds the returned handle.
 */
#include "recording/fakeoverlayclock.h"

namespace velmora {

namespace {
double seconds(std::chrono::milliseconds span) {
    return static_cast<double>(span.count()) / 1000.0;
}
} // namespace

void FakeOverlayClock::add(Entry entry) {
    const double due = entry.due;
    // The sequence number makes callbacks with equal due times run in the order they were added.
    m_entries.emplace(std::pair{due, m_sequence++}, std::move(entry));
}

std::shared_ptr<void> FakeOverlayClock::after(std::chrono::milliseconds delay, std::function<void()> callback) {
    auto handle = std::make_shared<int>(0);
    add({m_now + seconds(delay), handle, std::move(callback)});
    return handle;
}

std::shared_ptr<void> FakeOverlayClock::every(std::chrono::milliseconds interval, std::function<void()> callback) {
    auto handle = std::make_shared<int>(0);
    // The repeat is at least 1 ms, because an interval of 0 marks a one-time entry.
    add({m_now + seconds(interval), handle, std::move(callback),
         seconds(std::max(interval, std::chrono::milliseconds(1)))});
    return handle;
}

void FakeOverlayClock::advance(std::chrono::milliseconds by) {
    const double end = m_now + seconds(by);
    // Near 800,000,000 a double's steps are about 0.0000001 s, so the tolerance catches callbacks
    // that rounding puts just past the end.
    while (!m_entries.empty() && m_entries.begin()->first.first <= end + 1e-6) {
        auto node = m_entries.extract(m_entries.begin());
        Entry &entry = node.mapped();
        m_now = std::max(m_now, entry.due);
        if (entry.handle.expired())
            continue;
        entry.callback();
        // Checked again because the callback may have dropped its own handle. With a 100 ms
        // interval, advancing 350 ms calls it at 100, 200 and 300.
        if (entry.interval > 0 && !entry.handle.expired()) {
            entry.due = m_now + entry.interval;
            add(std::move(entry));
        }
    }
    m_now = end;
}

int FakeOverlayClock::pending() const {
    int count = 0;
    // Entries with dropped handles stay in the map until advance() reaches them, so its size would
    // count too many.
    for (const auto &[key, entry] : m_entries)
        count += entry.handle.expired() ? 0 : 1;
    return count;
}

} // namespace velmora
