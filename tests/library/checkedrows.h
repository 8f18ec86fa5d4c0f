#pragma once

// A table in the Library whose check calls the test for each of its rows: a CHECK constraint calls
// the SQL function checkedRow(), which says whether the row passes. The function is there on every
// connection the program opens while the object lives (the check's own among them), on the thread
// of the statement that calls it.

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QtGlobal>

#include <functional>

namespace velmora::test {

class CheckedRows {
public:
    using RowCheck = std::function<bool(qint64 row)>;

    explicit CheckedRows(RowCheck check) : m_check(std::move(check)) {
        s_rows = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&CheckedRows::install));
    }
    ~CheckedRows() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&CheckedRows::install));
        s_rows = nullptr;
    }
    CheckedRows(const CheckedRows &) = delete;
    CheckedRows &operator=(const CheckedRows &) = delete;

    // Called from the test's check: whether the connection checking the row has been interrupted.
    // A statement started inside the running one answers SQLITE_INTERRUPT from then on (SQLite
    // clears the flag only once no statement of the connection runs).
    static bool interrupted() {
        if (!s_current)
            return false;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(s_current, "SELECT 1", -1, &statement, nullptr) != SQLITE_OK)
            return sqlite3_errcode(s_current) == SQLITE_INTERRUPT;
        const int result = sqlite3_step(statement);
        sqlite3_finalize(statement);
        return result == SQLITE_INTERRUPT;
    }

    // Adds the table with rows 1 to count, on a connection opened after this object.
    static void create(SQLite::Database &db, int count) {
        db.exec("CREATE TABLE checkedRows (n INTEGER CHECK (checkedRow(n)))");
        SQLite::Statement insert(db, "INSERT INTO checkedRows VALUES (?)");
        for (int n = 1; n <= count; ++n) {
            insert.bind(1, n);
            insert.exec();
            insert.reset();
        }
    }

private:
    static int install(sqlite3 *db, const char **, const sqlite3_api_routines *) {
        return sqlite3_create_function_v2(
            db, "checkedRow", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
            [](sqlite3_context *context, int, sqlite3_value **arguments) {
                const qint64 row = sqlite3_value_int64(arguments[0]);
                s_current = sqlite3_context_db_handle(context);
                const bool passes = !s_rows || s_rows->m_check(row);
                s_current = nullptr;
                sqlite3_result_int(context, passes ? 1 : 0);
            },
            nullptr, nullptr, nullptr);
    }

    static inline CheckedRows *s_rows = nullptr;
    // The connection whose statement calls the check, on that statement's thread.
    static inline thread_local sqlite3 *s_current = nullptr;
    RowCheck m_check;
};

} // namespace velmora::test
