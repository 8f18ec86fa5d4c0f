#pragma once

// The read side of History: the list of entries (optionally searched), the tools in use and
// the detail of one entry. Every function runs inside Library::read on the open connection.

#include "library/records.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace velmora {

struct HistoryEntry {
    QUuid id;
    QString tool;
    QDateTime createdAt;
    std::optional<QString> text;
    std::optional<ActivityEvent::Outcome> outcome;
    std::optional<QString> audioPath;
    std::optional<QString> matchText;

    bool operator==(const HistoryEntry &) const = default;

    static HistoryEntry fromRow(const SQLite::Statement &row);
    struct Statement {
        QString sql;
        QStringList arguments;
    };
    // sources: Library::Tasks and/or Library::Notes; terms from Library::searchTerms. The
    // statements run are appended to `ran` when given. With an offset the list starts that many
    // entries in (a window around an entry far back).
    static QList<HistoryEntry> fetchAll(SQLite::Database &db, const std::optional<QStringList> &terms, int sources,
                                        const std::optional<QSet<QString>> &tools, std::optional<int> limit,
                                        QList<Statement> *ran = nullptr, int offset = 0);
    // Where the entry stands in the whole list fetchAll gives for the same search (0: first);
    // none when it is not in that list. A search of the runs with fewer hits than `probeRows`
    // counts them from its hits, any other by testing the runs newer than the entry.
    static std::optional<int> fetchPosition(SQLite::Database &db, const std::optional<QStringList> &terms, int sources,
                                            const std::optional<QSet<QString>> &tools, const QUuid &id,
                                            int probeRows = 4000);
    static QSet<QString> fetchUsedTools(SQLite::Database &db);
    // Tools by their newest visible entry, newest first.
    static QStringList fetchRecentTools(SQLite::Database &db, int limit);
};

struct HistoryEntryDetail {
    QUuid id;
    QString tool;
    QDateTime createdAt;
    QList<LibraryArtifact> artifacts;
    // Of the attempt whose output text the entry holds (a later attempt kept beside it does not
    // describe it), else of the newest attempt.
    std::optional<ActivityEvent::Outcome> outcome;
    std::optional<QString> measurements;

    // None when the task is missing, still active or its content was deleted.
    static std::optional<HistoryEntryDetail> fetch(SQLite::Database &db, const QUuid &id);
};

} // namespace velmora
