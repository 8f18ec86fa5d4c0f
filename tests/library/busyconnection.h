#pragma once

#include "library/library.h"
#include "support/testsupport.h"

#include <memory>
#include <semaphore>

namespace velmora::test {

// Keeps the Library's connection busy from construction until released (or destroyed), as a long
// write of other work does: every read and write asked for meanwhile waits its turn behind it.
class BusyConnection {
public:
    explicit BusyConnection(Library &library)
        : m_holding(library.read([gate = m_gate](SQLite::Database &) {
              gate->entered.release();
              gate->open.acquire();
          })) {
        m_gate->entered.acquire();
    }
    ~BusyConnection() { release(); }
    BusyConnection(const BusyConnection &) = delete;
    BusyConnection &operator=(const BusyConnection &) = delete;

    void release() {
        if (m_released)
            return;
        m_released = true;
        m_gate->open.release();
        run(std::move(m_holding));
    }

private:
    struct Gate {
        std::binary_semaphore entered{0};
        std::binary_semaphore open{0};
    };
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
    QCoro::Task<> m_holding;
    bool m_released = false;
};

} // namespace velmora::test
