#pragma once

// The References of the History and quick switcher benchmarks: the plain SQL a careful developer
// would write against the same Library file for the same rows, without any of Velmora's own
// queries.

#include "library/library.h"
#include "library/migrations.h"

#include "eventwait.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <utility>

namespace velmora::bench {

namespace plainsql {

inline QString likePattern(const QString &term) {
    QString escaped;
    for (QChar c : term) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// Reads every row of the statement, each row's text taken as a QString; the number of rows.
inline qsizetype readRows(SQLite::Statement &statement, int textColumn) {
    qsizetype rows = 0;
    while (statement.executeStep()) {
        const QString text = QString::fromUtf8(statement.getColumn(textColumn).getText());
        rows += text.isNull() ? 0 : 1;
    }
    return rows;
}

} // namespace plainsql

// The newest `page` runs whose output holds every word of the query, with their texts: the
// terms of three characters or more as FTS5 phrases in each search shard, newest hits first
// (rowids grow as texts are written), shorter ones by LIKE on the shard's text; without a
// long term, LIKE over the runs newest first. The time and the rows read.
inline std::pair<double, qsizetype> plainNewestRuns(Library &library, const QString &query, int page) {
    QElapsedTimer clock;
    clock.start();
    const qsizetype rows = run(library.read([query, page](SQLite::Database &db) {
        QStringList phrases, patterns;
        for (const QString &term : query.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (term.size() >= 3)
                phrases.append(QLatin1Char('"') + term + QLatin1Char('"'));
            else
                patterns.append(plainsql::likePattern(term));
        }
        const QString limit = QString::number(page);
        QString sql;
        QStringList arguments;
        if (!phrases.isEmpty()) {
            QStringList shards;
            for (int k = 0; k < LibraryMigrations::kSearchShards; ++k) {
                // Runs' texts only: the notes' share the index.
                QString arm = QStringLiteral("SELECT * FROM (SELECT %1.rowid AS id FROM %1 "
                                             "JOIN searchSource ON searchSource.id = %1.rowid "
                                             "WHERE %1 MATCH ? AND searchSource.taskId IS NOT NULL")
                                  .arg(LibraryMigrations::searchShard(k));
                arguments.append(phrases.join(QLatin1Char(' ')));
                for (const QString &pattern : std::as_const(patterns)) {
                    arm += QStringLiteral(" AND %1.text LIKE ? ESCAPE '\\'").arg(LibraryMigrations::searchShard(k));
                    arguments.append(pattern);
                }
                shards.append(arm +
                              QStringLiteral(" ORDER BY %1.rowid DESC LIMIT ").arg(LibraryMigrations::searchShard(k)) +
                              limit + QLatin1Char(')'));
            }
            sql = QStringLiteral("WITH hit AS (") + shards.join(QStringLiteral(" UNION ALL ")) +
                  QStringLiteral(") SELECT t.id, t.tool, t.createdAt, a.text FROM hit h "
                                 "JOIN searchSource s ON s.id = h.id JOIN task t ON t.id = s.taskId "
                                 "JOIN artifact a ON a.id = s.sourceId "
                                 "WHERE t.status != 'active' AND t.contentDeletedAt IS NULL "
                                 "ORDER BY t.createdAt DESC LIMIT ") +
                  limit;
        } else {
            sql = QStringLiteral("SELECT t.id, t.tool, t.createdAt, a.text FROM task t "
                                 "JOIN artifact a ON a.taskId = t.id AND a.role = 'output' AND a.kind = 'text' "
                                 "WHERE t.status != 'active' AND t.contentDeletedAt IS NULL");
            for (const QString &pattern : std::as_const(patterns)) {
                sql += QStringLiteral(" AND a.text LIKE ? ESCAPE '\\'");
                arguments.append(pattern);
            }
            sql += QStringLiteral(" ORDER BY t.createdAt DESC LIMIT ") + limit;
        }
        SQLite::Statement statement(db, sql.toStdString());
        for (int i = 0; i < arguments.size(); ++i)
            statement.bind(i + 1, arguments.at(i).toStdString());
        return plainsql::readRows(statement, 3);
    }));
    return {double(clock.nsecsElapsed()) / 1e6, rows};
}

// A run far back opened: the newest page, the count of runs newer than it, then `page` runs
// around it with their texts. The time and the rows read.
inline std::pair<double, qsizetype> plainWindowAround(Library &library, const QUuid &id, int page) {
    QElapsedTimer clock;
    clock.start();
    const qsizetype rows = run(library.read([id, page](SQLite::Database &db) {
        const std::string listed = "SELECT t.id, t.tool, t.createdAt, a.text FROM task t "
                                   "LEFT JOIN artifact a ON a.taskId = t.id AND a.role = 'output' AND a.kind = 'text' "
                                   "WHERE t.status != 'active' AND t.contentDeletedAt IS NULL "
                                   "ORDER BY t.createdAt DESC LIMIT ? OFFSET ?";
        SQLite::Statement first(db, listed);
        first.bind(1, page);
        first.bind(2, 0);
        qsizetype read = plainsql::readRows(first, 3);
        SQLite::Statement count(db, "SELECT count(*) FROM task WHERE status != 'active' AND contentDeletedAt IS NULL "
                                    "AND createdAt > (SELECT createdAt FROM task WHERE id = ?)");
        count.bind(1, id.toString(QUuid::WithoutBraces).toUpper().toStdString());
        count.executeStep();
        const int newer = count.getColumn(0).getInt();
        SQLite::Statement around(db, listed);
        around.bind(1, page);
        around.bind(2, std::max(0, newer - page / 2));
        read += plainsql::readRows(around, 3);
        return read;
    }));
    return {double(clock.nsecsElapsed()) / 1e6, rows};
}

// A run far back opened under a search of one long term: the count of the term's runs newer
// than it (FTS5 over the search shards), then `page` of them around it with their texts, newest
// first. The time and the rows read.
inline std::pair<double, qsizetype> plainSearchedWindowAround(Library &library, const QString &term, const QUuid &id,
                                                              int page) {
    QElapsedTimer clock;
    clock.start();
    const qsizetype rows = run(library.read([term, id, page](SQLite::Database &db) {
        QStringList shards;
        for (int k = 0; k < LibraryMigrations::kSearchShards; ++k)
            shards.append(
                QStringLiteral("SELECT rowid AS id FROM %1 WHERE %1 MATCH ?1").arg(LibraryMigrations::searchShard(k)));
        const QString runs = QStringLiteral("WITH hit AS (") + shards.join(QStringLiteral(" UNION ALL ")) +
                             QStringLiteral("), runs AS (SELECT DISTINCT s.taskId AS id FROM hit h "
                                            "JOIN searchSource s ON s.id = h.id WHERE s.taskId IS NOT NULL) ");
        const std::string phrase = (QLatin1Char('"') + term + QLatin1Char('"')).toStdString();
        SQLite::Statement count(db,
                                (runs + QStringLiteral("SELECT count(*) FROM runs r JOIN task t ON t.id = r.id "
                                                       "WHERE t.status != 'active' AND t.contentDeletedAt IS NULL "
                                                       "AND t.createdAt > (SELECT createdAt FROM task WHERE id = ?2)"))
                                    .toStdString());
        count.bind(1, phrase);
        count.bind(2, id.toString(QUuid::WithoutBraces).toUpper().toStdString());
        count.executeStep();
        const int newer = count.getColumn(0).getInt();
        SQLite::Statement around(
            db,
            (runs + QStringLiteral("SELECT t.id, t.tool, t.createdAt, a.text FROM runs r JOIN task t ON t.id = r.id "
                                   "LEFT JOIN artifact a ON a.taskId = t.id AND a.role = 'output' AND a.kind = 'text' "
                                   "WHERE t.status != 'active' AND t.contentDeletedAt IS NULL "
                                   "ORDER BY t.createdAt DESC LIMIT ?2 OFFSET ?3"))
                .toStdString());
        around.bind(1, phrase);
        around.bind(2, page);
        around.bind(3, std::max(0, newer - page / 2));
        return plainsql::readRows(around, 3);
    }));
    return {double(clock.nsecsElapsed()) / 1e6, rows};
}

} // namespace velmora::bench
