#pragma once

// Faults of the storage under the program's Library, made while the program runs (a full disk,
// files that refuse writes, a damaged file), and a record of the writes of drafts and notes as
// the Library's connection tries them.

#include "library/library.h"
#include "support/readonlyfolder.h"
#include "support/smallfilesystem.h"
#include "support/testsupport.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace velmora::test {

// A fault the storage under the Library takes on while the program runs, and takes off again.
class StorageFault {
public:
    virtual ~StorageFault() = default;
    // Before the launch (a file system to mount under the Library).
    virtual bool prepare() { return true; }
    // While it runs; false when this machine can't.
    virtual bool start() = 0;
    virtual void end() {}
};

// The Library's folder on a small disk of its own, filled up while the program runs.
class FullDisk : public StorageFault {
public:
    explicit FullDisk(QString root) : m_root(std::move(root)) {}
    bool prepare() override {
        m_disk.emplace(m_root, 16 * 1024 * 1024);
        return m_disk->mounted();
    }
    bool start() override { return m_disk->fill() > 0; }
    void end() override { QFile::remove(filler()); }
    // Gives this much room back to the Library, the disk staying full otherwise.
    bool free(qint64 bytes) {
        QFile file(filler());
        return file.resize(std::max<qint64>(0, file.size() - bytes));
    }

private:
    QString filler() const { return m_root + QStringLiteral("/filler"); }
    QString m_root;
    std::optional<SmallFileSystem> m_disk;
};

// The database, its log and the log's index made immutable while the program runs.
class UnwritableFiles : public StorageFault {
public:
    explicit UnwritableFiles(const QString &database)
        : m_files{database, database + QStringLiteral("-wal"), database + QStringLiteral("-shm")} {}
    ~UnwritableFiles() override { end(); }
    bool start() override {
        for (const QString &file : std::as_const(m_files)) {
            if (!QFile::exists(file))
                continue;
            if (!setImmutable(file, true))
                return false;
            m_set.append(file);
        }
        return !m_set.isEmpty();
    }
    void end() override {
        for (const QString &file : std::as_const(m_set))
            setImmutable(file, false);
        m_set.clear();
    }

private:
    QStringList m_files;
    QStringList m_set;
};

// Garbage over the database and its log while the program runs; the next page the Library reads
// from them finds the damage.
class DamagedFiles : public StorageFault {
public:
    DamagedFiles(QString database, std::function<std::shared_ptr<Library>()> library)
        : m_database(std::move(database)), m_library(std::move(library)) {}
    bool start() override {
        for (const QString &path : {m_database, m_database + QStringLiteral("-wal")}) {
            QFile file(path);
            if (!file.exists())
                continue;
            if (!file.open(QIODevice::ReadWrite))
                return false;
            QByteArray garbage(file.size(), Qt::Uninitialized);
            for (qsizetype i = 0; i < garbage.size(); ++i)
                garbage[i] = char((i * 7919 + 13) & 0xff);
            file.write(garbage);
        }
        // The pages the connection holds in memory are let go, as under memory pressure, so that
        // the next read goes to the file.
        run(m_library()->read([](SQLite::Database &db) { db.exec("PRAGMA shrink_memory"); }));
        return true;
    }

private:
    QString m_database;
    std::function<std::shared_ptr<Library>()> m_library;
};

// Every write of a draft, a note or a History text the Library's connection tries, in order,
// whether the storage then takes it or not: "<tool>: <content>" for a draft row, "note: <text>"
// for a note, "artifact: <text>" for a run's text (its output, or an edit of it).
class TriedWrites {
public:
    // Made on the running program's Library by a write of its own, so before any fault.
    explicit TriedWrites(Library &library) {
        run(library.write([state = m_state](SQLite::Database &db) {
            auto *held = new std::shared_ptr<State>(state);
            sqlite3_create_function_v2(db.getHandle(), "velmoraTried", 2, SQLITE_UTF8, held, &TriedWrites::tried,
                                       nullptr, nullptr,
                                       [](void *data) { delete static_cast<std::shared_ptr<State> *>(data); });
            for (const char *event : {"INSERT", "UPDATE"}) {
                db.exec(std::string("CREATE TEMP TRIGGER velmoraTriedDraft") + event + " BEFORE " + event +
                        " ON draft BEGIN SELECT velmoraTried(new.tool, new.content); END");
                db.exec(std::string("CREATE TEMP TRIGGER velmoraTriedNote") + event + " BEFORE " + event +
                        " ON note BEGIN SELECT velmoraTried('note', new.text); END");
                db.exec(std::string("CREATE TEMP TRIGGER velmoraTriedArtifact") + event + " BEFORE " + event +
                        " ON artifact WHEN new.text IS NOT NULL BEGIN SELECT velmoraTried('artifact', new.text); END");
            }
        }));
    }

    QStringList all() const {
        const std::lock_guard lock(m_state->mutex);
        return m_state->tries;
    }
    // The tries of `key`'s row holding `text`.
    qsizetype count(const QString &key, const QString &text) const {
        const QStringList tries = all();
        return std::count_if(tries.cbegin(), tries.cend(), [&](const QString &t) {
            return t.startsWith(key + QStringLiteral(": ")) && t.contains(text);
        });
    }

private:
    struct State {
        mutable std::mutex mutex;
        QStringList tries;
    };
    static void tried(sqlite3_context *context, int, sqlite3_value **values) {
        auto &state = *static_cast<std::shared_ptr<State> *>(sqlite3_user_data(context));
        const auto text = [&](int i) {
            const auto *utf8 = reinterpret_cast<const char *>(sqlite3_value_text(values[i]));
            return utf8 ? QString::fromUtf8(utf8) : QString();
        };
        const std::lock_guard lock(state->mutex);
        state->tries.append(text(0) + QStringLiteral(": ") + text(1));
        sqlite3_result_null(context);
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace velmora::test
