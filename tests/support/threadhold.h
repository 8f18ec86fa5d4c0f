#pragma once

#include <QObject>

#include <chrono>
#include <future>
#include <memory>

namespace velmora::test {

// Holds the thread an object lives on, as a busy machine or a long job before ours would,
// until released (or destroyed). The hold is a job posted to that thread's event loop.
class ThreadHold {
public:
    // Posts the hold and waits until the thread has taken it (at most 30 s); held() says whether
    // it did: not when the object went before the job ran.
    explicit ThreadHold(QObject *context) {
        auto taken = std::make_shared<std::promise<void>>();
        std::future<void> holding = taken->get_future();
        QMetaObject::invokeMethod(context, [taken, released = m_release.get_future().share()] {
            taken->set_value();
            released.wait();
        });
        m_held = holding.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    }
    ~ThreadHold() { release(); }
    ThreadHold(const ThreadHold &) = delete;
    ThreadHold &operator=(const ThreadHold &) = delete;

    bool held() const { return m_held; }
    void release() {
        if (!m_released) {
            m_released = true;
            m_release.set_value();
        }
    }

private:
    std::promise<void> m_release;
    bool m_held = false;
    bool m_released = false;
};

} // namespace velmora::test
