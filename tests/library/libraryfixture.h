#pragma once

#include "library/library.h"
#include "library/migrations.h"
#include "support/readonlyfolder.h"
#include "support/testsupport.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <ostream>

// Readable strings in test failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace velmora::test {

// Makes a file impossible to remove while it lives: immutable when the test runs as root (who
// may remove anything else), its folder read-only otherwise.
class Unremovable {
public:
    explicit Unremovable(const QString &file) : m_file(file), m_folder(QFileInfo(file).absolutePath()) {
        if (geteuid() == 0)
            m_ok = setImmutable(m_file, true);
        else
            m_ok = ::chmod(QFile::encodeName(m_folder).constData(), 0555) == 0;
    }
    ~Unremovable() {
        if (!m_ok)
            return;
        if (geteuid() == 0)
            setImmutable(m_file, false);
        else
            ::chmod(QFile::encodeName(m_folder).constData(), 0755);
    }
    Unremovable(const Unremovable &) = delete;
    Unremovable &operator=(const Unremovable &) = delete;

    // False when the file system offers neither way.
    bool ok() const { return m_ok; }

private:
    QString m_file;
    QString m_folder;
    bool m_ok = false;
};

// Garbage over every page of the search index's largest shard, which neither the opening nor the
// pages read; returns how many pages.
inline int damageSearchShard(const QString &database) {
    QList<qint64> pages;
    {
        SQLite::Database db(database.toStdString(), SQLite::OPEN_READONLY);
        const std::string shard = db.execAndGet("SELECT name FROM dbstat WHERE name LIKE 'searchShard%\\_data' "
                                                "ESCAPE '\\' GROUP BY name ORDER BY count(*) DESC LIMIT 1")
                                      .getString();
        SQLite::Statement s(db, "SELECT pageno FROM dbstat WHERE name = ?");
        s.bind(1, shard);
        while (s.executeStep())
            pages.append(s.getColumn(0).getInt64());
    }
    QFile file(database);
    if (!file.open(QIODevice::ReadWrite))
        return 0;
    const qsizetype page = 4096;
    for (const qint64 number : pages) {
        QByteArray garbage(page, Qt::Uninitialized);
        for (qsizetype i = 0; i < page; ++i)
            garbage[i] = char((i * 7919 + 13) & 0xff);
        file.seek((number - 1) * page);
        file.write(garbage);
    }
    return int(pages.size());
}

// Garbage over every page of one table in the database file itself (its log, where there is one,
// is neither read nor changed); returns how many pages.
inline int damageTable(const QString &database, const std::string &table) {
    QList<qint64> pages;
    {
        SQLite::Database db(QUrl::fromLocalFile(database).toEncoded().toStdString() + "?immutable=1",
                            SQLite::OPEN_READONLY | SQLite::OPEN_URI);
        SQLite::Statement s(db, "SELECT pageno FROM dbstat WHERE name = ?");
        s.bind(1, table);
        while (s.executeStep())
            pages.append(s.getColumn(0).getInt64());
    }
    QFile file(database);
    if (pages.isEmpty() || !file.open(QIODevice::ReadWrite))
        return 0;
    constexpr qsizetype kPage = 4096;
    for (const qint64 number : pages) {
        QByteArray garbage(kPage, Qt::Uninitialized);
        for (qsizetype i = 0; i < kPage; ++i)
            garbage[i] = char((i * 7919 + 13) & 0xff);
        file.seek((number - 1) * kPage);
        file.write(garbage);
    }
    return int(pages.size());
}

// A fresh temporary home with a Library folder path inside it (not yet created).
class LibraryTest : public ::testing::Test {
protected:
    TempHome home;
    QString root = home.dataHome() + QStringLiteral("/com.velmora.app");

    QString dbPath() const { return root + QStringLiteral("/Library.sqlite"); }

    std::shared_ptr<Library> openReady() {
        auto library = Library::open(root);
        EXPECT_TRUE(library->status().isReady());
        m_opened = library;
        return library;
    }

    // A database at the n-th migration, made the way an earlier build would have made it.
    void makeDatabaseAt(int migrations) {
        QDir().mkpath(root);
        SQLite::Database db(dbPath().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(std::string("CREATE TABLE \"") + LibraryMigrations::kTrackingTable +
                "\" (identifier TEXT NOT NULL PRIMARY KEY)");
        for (int i = 0; i < migrations; ++i) {
            const auto &m = LibraryMigrations::registered().at(std::size_t(i));
            m.apply(db);
            SQLite::Statement s(db, std::string("INSERT INTO \"") + LibraryMigrations::kTrackingTable +
                                        "\" (identifier) VALUES (?)");
            s.bind(1, m.identifier.toStdString());
            s.exec();
        }
    }

    // The sourceIds of the texts the search index finds for a long term, sorted, by a connection of
    // the test's own.
    QStringList indexed(const QString &term, const QString &path = {}) {
        const Library::HitQuery rows = Library::searchFilter({term}).rows();
        return onDatabase(path, [&rows](SQLite::Database &db) {
            SQLite::Statement s(db, "SELECT s.sourceId FROM (" + rows.sql.toStdString() +
                                        ") AS searchText JOIN searchSource s ON s.id = searchText.id ORDER BY "
                                        "s.sourceId");
            for (int i = 0; i < rows.arguments.size(); ++i)
                s.bind(i + 1, rows.arguments[i].toStdString());
            QStringList out;
            while (s.executeStep())
                out.append(QString::fromStdString(s.getColumn(0).getString()));
            return out;
        });
    }

    // Runs one statement and returns the first column of each row.
    QStringList query(const std::string &sql, const QString &path = {}) {
        return onDatabase(path, [&sql](SQLite::Database &db) {
            SQLite::Statement s(db, sql);
            QStringList out;
            while (s.executeStep())
                out.append(s.getColumn(0).isNull() ? QStringLiteral("<null>")
                                                   : QString::fromStdString(s.getColumn(0).getString()));
            return out;
        });
    }

private:
    // On the Library's connection while the one openReady() gave is open (it keeps the file to
    // itself), else on a connection of the test's own.
    template <typename F>
    QStringList onDatabase(const QString &path, F fn) {
        if (const std::shared_ptr<Library> library = m_opened.lock(); library && path.isEmpty())
            return test::run(library->read([&fn](SQLite::Database &db) { return fn(db); }));
        SQLite::Database db((path.isEmpty() ? dbPath() : path).toStdString(), SQLite::OPEN_READONLY);
        return fn(db);
    }

    std::weak_ptr<Library> m_opened;
};

} // namespace velmora::test
