#pragma once

// Holds every statement whose SQL contains a given text, on whichever connection and thread it
// runs, from its first step until the test releases it: SQLite's statement trace calls the test
// on every connection the program opens while the object lives.

#include <sqlite3.h>

#include <QSemaphore>
#include <QString>

#include <atomic>
#include <chrono>

namespace velmora::test {

class HeldStatement {
public:
    explicit HeldStatement(QString sql) : m_sql(std::move(sql)) {
        s_held = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&HeldStatement::install));
    }
    ~HeldStatement() {
        release();
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&HeldStatement::install));
        s_held = nullptr;
    }
    HeldStatement(const HeldStatement &) = delete;
    HeldStatement &operator=(const HeldStatement &) = delete;

    // Whether such a statement began (and is held) within the time.
    bool reached(std::chrono::milliseconds within) { return m_reached.tryAcquire(1, int(within.count())); }
    // Lets the held statement go on, and every later one run unheld.
    void release() {
        if (!m_released.exchange(true))
            m_resume.release(1'000'000);
    }

private:
    static int install(sqlite3 *db, const char **, const sqlite3_api_routines *) {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &HeldStatement::traced, nullptr);
        return SQLITE_OK;
    }
    static int traced(unsigned, void *, void *statement, void *) {
        HeldStatement *self = s_held;
        const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(statement));
        if (self && sql && !self->m_released && QString::fromUtf8(sql).contains(self->m_sql)) {
            self->m_reached.release();
            self->m_resume.acquire();
        }
        return 0;
    }

    static inline HeldStatement *s_held = nullptr;
    QString m_sql;
    QSemaphore m_reached, m_resume;
    std::atomic<bool> m_released{false};
};

} // namespace velmora::test
