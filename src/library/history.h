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
    // A list reads at most this many characters of a run's output (a row shows two lines of it, a
    // card five): a long output is never read whole into a list.
    static constexpr qsizetype kExcerptLength = 2000;

    QUuid id;
    QString tool;
    QDateTime createdAt;
    // The output's text, or its first kExcerptLength characters when it is longer (textCut).
    std::optional<QString> text;
    bool textCut = false;
    std::optional<ActivityEvent::Outcome> outcome;
    // Of the attempt the outcome is of, read only for a run without text: what the tool's
    // placeholder tells apart (which step failed).
    std::optional<QString> measurements;
    std::optional<QString> audioPath;
    std::optional<QString> matchText;

    bool operator==(const HistoryEntry &) const = default;

    static HistoryEntry fromRow(const SQLite::Statement &row);
    struct Statement {
        QString sql;
        QStringList arguments;
    };
    // The list is in one order: newest first, entries of the same time by id, highest first.
    // sources: Library::Tasks and/or Library::Notes; terms from Library::searchTerms. The
    // statements run are appended to `ran` when given.
    static QList<HistoryEntry> fetchAll(SQLite::Database &db, const std::optional<QStringList> &terms, int sources,
                                        const std::optional<QSet<QString>> &tools, std::optional<int> limit,
                                        QList<Statement> *ran = nullptr);
    // A run that a window of the list is read around (one far back, opened from elsewhere): its
    // place in the list's order.
    struct Anchor {
        QUuid id;
        QDateTime createdAt;
        // How many listed runs come before it: exactly without a search or under one with fewer
        // hits than the probe's rows; else at most that (the runs newer than it, each tested for a
        // hit, cost more than the window itself).
        int before = 0;
        bool operator==(const Anchor &) const = default;
    };
    // The run's anchor in the list of runs (Library::Tasks) fetchAll gives for the same search;
    // none when it is not in that list.
    static std::optional<Anchor> fetchAnchor(SQLite::Database &db, const std::optional<QStringList> &terms,
                                             const std::optional<QSet<QString>> &tools, const QUuid &id,
                                             int probeRows = 4000);
    struct Window {
        QList<HistoryEntry> entries; // in list order
        int before = 0;              // how many of them come before the anchor
    };
    // Up to `before` of the listed runs nearest before the anchor, then the runs from it on:
    // `total` in all while the list holds them. Read by the anchor's place alone, however far
    // back it is; the anchor's own run need not be listed any more.
    static Window fetchAround(SQLite::Database &db, const std::optional<QStringList> &terms,
                              const std::optional<QSet<QString>> &tools, const Anchor &anchor, int before, int total,
                              int probeRows = 4000);
    // Which runs make a tool one in use: every run History lists, or only those that left an
    // output text (a dictation's words, a tool's result), not one that failed before it had any.
    enum class Runs { Listed, WithText };
    static QSet<QString> fetchUsedTools(SQLite::Database &db, Runs runs = Runs::Listed);
    // Tools by their newest visible entry, newest first.
    static QStringList fetchRecentTools(SQLite::Database &db, int limit);
    // The whole output text the list reads the start of; none without one.
    static std::optional<QString> fetchText(SQLite::Database &db, const QUuid &id);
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
