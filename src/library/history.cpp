#include "library/history.h"

#include "core/uuid.h"
#include "library/library.h"
#include "library/migrations.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace velmora {

HistoryEntry HistoryEntry::fromRow(const SQLite::Statement &row) {
    HistoryEntry e;
    e.id = column::uuid(row, "id");
    e.tool = column::text(row, "tool");
    e.createdAt = column::date(row, "createdAt");
    e.text = column::optionalText(row, "text");
    // Read one character past the excerpt, which tells that the output goes on.
    if (e.text && e.text->size() > kExcerptLength) {
        qsizetype end = 0;
        qsizetype characters = 0;
        while (end < e.text->size() && characters < kExcerptLength) {
            end += e.text->at(end).isHighSurrogate() && end + 1 < e.text->size() ? 2 : 1;
            ++characters;
        }
        if (end < e.text->size()) {
            e.text->truncate(end);
            e.textCut = true;
        }
    }
    e.outcome = column::optionalOutcome(row, "outcome");
    e.measurements = column::optionalText(row, "measurements");
    e.audioPath = column::optionalText(row, "audioPath");
    e.matchText = column::optionalText(row, "matchText");
    return e;
}

namespace {

// A statement under construction: its text and its arguments in the order of their places.
struct Builder {
    QString sql;
    QStringList arguments;
    Builder &add(const QString &text, const QStringList &args = {}) {
        sql += text;
        arguments += args;
        return *this;
    }
};

// A search whose page lies among this many hits goes from the hits to their runs; with more
// hits, walking the runs newest first reaches a page sooner.
qsizetype probeLimit(int limit) {
    return std::max<qsizetype>(1, limit) * 20;
}

// How the page's rows are chosen.
enum class Plan {
    Plain,     // no search
    Hits,      // from the hit table: the given hit rows, or every hit without them
    RunsFirst, // runs newest first, each tested for a hit, up to the limit
};

// The side of an anchor a part of a window lies on.
enum class Side {
    Before, // the runs listed before it, nearest first
    From,   // it and the runs after it
};

struct Bound {
    const HistoryEntry::Anchor &anchor;
    Side side;
};

struct ListRequest {
    const std::optional<QStringList> &terms;
    int sources;
    const std::optional<QSet<QString>> &tools;
    std::optional<int> limit;
    bool idsOnly = false; // the ids of the page alone, in its order
    // Runs of one side of an anchor only (runs alone).
    std::optional<Bound> bound = std::nullopt;
    // A RunsFirst part tests only this many of the newest runs.
    std::optional<qsizetype> walk = std::nullopt;
};

// A run History lists (of the task `alias`): finished, its content kept.
QString listedRun(const QString &alias) {
    return QStringLiteral("%1.status != 'active' AND %1.contentDeletedAt IS NULL").arg(alias);
}

// The runs' tools when filtered; `byDate` keeps SQLite from choosing the tool index over the walk
// along the dates.
void addTools(Builder &b, const std::optional<QSet<QString>> &tools, bool byDate) {
    if (!tools)
        return;
    QStringList sorted(tools->begin(), tools->end());
    std::sort(sorted.begin(), sorted.end());
    b.add((byDate ? QStringLiteral(" AND +t.tool IN (") : QStringLiteral(" AND t.tool IN (")) +
              QStringList(sorted.size(), QStringLiteral("?")).join(u',') + QStringLiteral(")"),
          sorted);
}

// The WHERE clause of the runs (task t) History lists, of the tools when filtered.
void addListedRun(Builder &b, const std::optional<QSet<QString>> &tools, bool byDate) {
    b.add(QStringLiteral(" WHERE ") + listedRun(QStringLiteral("t")));
    addTools(b, tools, byDate);
}

// The WHERE clause of every run (task t), listed or not, of the tools when filtered.
void addRunOfTools(Builder &b, const std::optional<QSet<QString>> &tools) {
    b.add(QStringLiteral(" WHERE 1"));
    addTools(b, tools, false);
}

// The runs (alias.createdAt and alias.id) on one side of the anchor. The date's range comes
// first, so the walk goes along the date index.
void addBound(Builder &b, const QString &alias, const Bound &bound) {
    const QString date = libraryDateString(bound.anchor.createdAt);
    const bool before = bound.side == Side::Before;
    b.add(QStringLiteral(" AND %1.createdAt %2 ? AND (%1.createdAt %3 ? OR %1.id %4 ?)")
              .arg(alias, before ? QStringLiteral(">=") : QStringLiteral("<="),
                   before ? QStringLiteral(">") : QStringLiteral("<"),
                   before ? QStringLiteral(">") : QStringLiteral("<=")),
          {date, date, uuidString(bound.anchor.id)});
}

// The order of a part: newest first, or from the anchor back to the newest for the runs before
// it; entries of the same time by id, highest first, so that every read of the list, a page from
// its start or a window around a run, puts them in one order.
QString partOrder(const QString &newest, const QString &id, const std::optional<Bound> &bound) {
    const QString way = bound && bound->side == Side::Before ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    return newest + way + QStringLiteral(", ") + id + way;
}

QString limitClause(std::optional<int> limit) {
    return limit ? QStringLiteral(" LIMIT ") + QString::number(*limit) : QString();
}

// A source's part of the page, newest first by `newest`. A RunsFirst part tests the runs newest
// first in a subquery whose LIMIT keeps SQLite from merging it into the outer query, which stops
// at the page's end.
void openPart(Builder &b, Plan plan) {
    if (plan == Plan::RunsFirst)
        b.add(QStringLiteral("SELECT * FROM ("));
}

void closePart(Builder &b, Plan plan, const QString &order, std::optional<int> limit,
               std::optional<qsizetype> walk = std::nullopt) {
    if (plan == Plan::RunsFirst)
        b.add(QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT ") +
              (walk ? QString::number(*walk) : QStringLiteral("-1")) + QStringLiteral(") WHERE matchText IS NOT NULL") +
              limitClause(limit));
    else
        b.add(QStringLiteral(" ORDER BY ") + order + limitClause(limit));
}

// Whether the index row s.id, a text of its owner named `text`, holds the long terms. A text
// holding each of them as written is a hit at once. When the terms are ASCII, so is a miss in a
// text that holds no character the index folds into one of the terms' letters (nor a NUL): the
// index then finds them just where LIKE does. Any other text is looked up among the hit rows,
// gathered on first use only, with the unary plus so SQLite tests membership instead of probing
// its index once per gathered row. Runs beside text in other scripts thus never gather the hits of
// a word found in most of them.
QString phraseHit(const Library::SearchFilter &filter, const QString &text, QStringList &arguments) {
    QStringList asWritten;
    bool ascii = true;
    for (const QString &pattern : filter.phrasePatterns) {
        asWritten.append(text + QStringLiteral(" LIKE ? ESCAPE '\\'"));
        arguments.append(pattern);
        ascii = ascii && std::all_of(pattern.cbegin(), pattern.cend(), [](QChar c) { return c.unicode() < 0x80; });
    }
    const Library::HitQuery rows = filter.rows();
    arguments += rows.arguments;
    QString foldable;
    if (ascii) {
        // Looked for in the text's bytes: a NUL, and the UTF-8 of each folding character whose
        // letter a term holds.
        const QString bytes = QStringLiteral("CAST(") + text + QStringLiteral(" AS BLOB)");
        QStringList found{QStringLiteral("instr(") + bytes + QStringLiteral(", X'00')")};
        const QString lowered = filter.phrasePatterns.join(QLatin1Char(' ')).toLower();
        for (const LibrarySearch::FoldIntoAscii &fold : LibrarySearch::kFoldsIntoAscii) {
            if (!lowered.contains(QLatin1Char(fold.to)))
                continue;
            const char32_t from[] = {fold.from};
            found.append(QStringLiteral("instr(") + bytes + QStringLiteral(", X'") +
                         QString::fromLatin1(QString::fromUcs4(from, 1).toUtf8().toHex().toUpper()) +
                         QStringLiteral("')"));
        }
        foldable = QStringLiteral("(") + found.join(QStringLiteral(" OR ")) + QStringLiteral(") AND ");
    }
    return QStringLiteral("((") + asWritten.join(QStringLiteral(" AND ")) + QStringLiteral(") OR (") + foldable +
           QStringLiteral("+s.id IN (SELECT id FROM (") + rows.sql + QStringLiteral("))))");
}

// The text of a RunsFirst search's best hit among the texts of a task's artifacts or a note:
// the short terms on the text itself (the very text the index holds), then the long ones, so a
// page of a word found in most runs reads about a page of runs and none of the word's hits.
void addBestHit(Builder &b, const QStringList &terms, bool note) {
    const QString text = note ? QStringLiteral("n.text") : QStringLiteral("a.text");
    const Library::SearchFilter filter = Library::searchFilter(terms, text);
    QStringList conditions = filter.textConditions;
    QStringList arguments = filter.textArguments;
    if (filter.phrases)
        conditions.append(phraseHit(filter, text, arguments));
    if (note) {
        b.add(QStringLiteral("(SELECT n.text FROM searchSource s WHERE s.sourceId = n.id AND ") +
                  conditions.join(QStringLiteral(" AND ")) + QStringLiteral(")"),
              arguments);
    } else {
        b.add(QStringLiteral("(SELECT a.text FROM artifact a") +
                  (filter.phrases ? QStringLiteral(" JOIN searchSource s ON s.sourceId = a.id") : QString()) +
                  QStringLiteral(" WHERE a.taskId = t.id AND a.text IS NOT NULL AND ") +
                  conditions.join(QStringLiteral(" AND ")) +
                  QStringLiteral(" ORDER BY a.role = 'output' DESC, a.createdAt DESC LIMIT 1)"),
              arguments);
    }
}

HistoryEntry::Statement listStatement(const ListRequest &request, Plan plan, const QStringList &hitRows) {
    Builder b;
    const bool both = (request.sources & Library::Tasks) && (request.sources & Library::Notes);

    b.add(QStringLiteral("WITH "));
    if (plan == Plan::Hits && hitRows.isEmpty()) {
        const Library::SearchFilter filter = Library::searchFilter(*request.terms);
        const Library::HitQuery rows = filter.rows();
        const Library::HitQuery where = filter.where();
        b.add(QStringLiteral("hit AS (") + Library::searchHitSql(rows.sql, where.sql) + QStringLiteral("),\n"),
              rows.arguments + where.arguments);
    } else if (plan == Plan::Hits) {
        // The hits are known: their texts are the artifacts' and notes' that the index copies.
        b.add(QStringLiteral("hit AS (") +
                  Library::searchHitSql(
                      QStringLiteral("SELECT s.id, coalesce(a.text, n.text) AS text FROM searchSource s "
                                     "LEFT JOIN artifact a ON a.id = s.sourceId LEFT JOIN note n ON n.id = s.noteId "
                                     "WHERE s.id IN (SELECT value FROM json_each(?))"),
                      QString()) +
                  QStringLiteral("),\n"),
              {QLatin1Char('[') + hitRows.join(QLatin1Char(',')) + QLatin1Char(']')});
    }

    // The page: ids, sort keys and the best hit only, limited before anything else is looked up;
    // materialized, so its limit is never taken over by the outer sort (which would then look at
    // every run).
    b.add(QStringLiteral("page AS MATERIALIZED ("));
    if (both)
        b.add(QStringLiteral("SELECT * FROM ("));
    if (request.sources & Library::Tasks) {
        openPart(b, plan);
        b.add(QStringLiteral("SELECT t.id, t.tool, t.createdAt, 0 AS isNote, NULL AS noteText, "));
        if (plan == Plan::Plain)
            b.add(QStringLiteral("NULL"));
        else if (plan == Plan::Hits)
            b.add(QStringLiteral("h.text"));
        else
            addBestHit(b, *request.terms, false);
        b.add(QStringLiteral(" AS matchText FROM task t"));
        if (plan == Plan::Hits)
            b.add(QStringLiteral(" JOIN hit h ON h.taskId = t.id AND h.rank = 1"));
        // A search walks the runs newest first whatever the tools.
        addListedRun(b, request.tools, plan == Plan::RunsFirst);
        if (request.bound)
            addBound(b, QStringLiteral("t"), *request.bound);
        closePart(b, plan, partOrder(QStringLiteral("t.createdAt"), QStringLiteral("t.id"), request.bound),
                  request.limit, request.walk);
    }
    if (both)
        b.add(QStringLiteral(") UNION ALL SELECT * FROM ("));
    if (request.sources & Library::Notes) {
        openPart(b, plan);
        b.add(QStringLiteral("SELECT n.id, 'notes' AS tool, n.updatedAt AS createdAt, 1 AS isNote, "
                             "n.text AS noteText, "));
        if (plan == Plan::Plain)
            b.add(QStringLiteral("NULL AS matchText FROM note n"));
        else if (plan == Plan::Hits)
            b.add(QStringLiteral("h.text AS matchText FROM note n JOIN hit h ON h.noteId = n.id"));
        else {
            addBestHit(b, *request.terms, true);
            b.add(QStringLiteral(" AS matchText FROM note n"));
        }
        closePart(b, plan, partOrder(QStringLiteral("n.updatedAt"), QStringLiteral("n.id"), std::nullopt),
                  request.limit);
    }
    if (both)
        b.add(QStringLiteral(") ORDER BY createdAt DESC, id DESC") + limitClause(request.limit));
    b.add(QStringLiteral(")\n"));

    const QString order = QStringLiteral("p.createdAt DESC, p.id DESC");
    if (request.idsOnly) {
        b.add(QStringLiteral("SELECT p.id FROM page p ORDER BY ") + order);
        return {b.sql, b.arguments};
    }
    // The fields of the page's rows.
    // Of the text, the excerpt and one character more (substr counts characters, not UTF-16 units).
    const QString excerpt = QString::number(HistoryEntry::kExcerptLength + 1);
    b.add(QStringLiteral(
              "SELECT p.id, p.tool, p.createdAt,\n"
              "  substr(CASE WHEN p.isNote THEN p.noteText ELSE\n"
              "  (SELECT a.text FROM artifact a WHERE a.taskId = p.id AND a.role = 'output' AND a.kind = 'text'\n"
              "   ORDER BY a.createdAt DESC LIMIT 1) END, 1, ") +
          excerpt +
          QStringLiteral(
              ") AS text,\n"
              "  (SELECT e.outcome FROM activityEvent e WHERE e.taskId = p.id AND e.kind = 'attemptFinished'\n"
              "   ORDER BY e.occurredAt DESC LIMIT 1) AS outcome,\n"
              "  CASE WHEN p.isNote OR EXISTS (SELECT 1 FROM artifact a WHERE a.taskId = p.id AND a.role = 'output'\n"
              "   AND a.kind = 'text' AND a.text <> '') THEN NULL ELSE\n"
              "  (SELECT e.measurements FROM activityEvent e WHERE e.taskId = p.id AND e.kind = 'attemptFinished'\n"
              "   ORDER BY e.occurredAt DESC LIMIT 1) END AS measurements,\n"
              "  (SELECT a.filePath FROM artifact a WHERE a.taskId = p.id AND a.kind = 'audio'\n"
              "   ORDER BY a.createdAt DESC LIMIT 1) AS audioPath,\n"
              "  p.matchText\n"
              "FROM page p ORDER BY ") +
          order);
    return {b.sql, b.arguments};
}

void bindAll(SQLite::Statement &s, const QStringList &arguments) {
    for (int i = 0; i < arguments.size(); ++i)
        bind::text(s, i + 1, arguments[i]);
}

// Up to `bound` hit rows of the search. Short terms alone the index cannot help with: the listed
// sources' own texts are read in their tables' order, where the shards would read every note's
// text besides for a search of the runs; or, when `candidates` are given (searchSource rows that
// every hit is among), only those.
HistoryEntry::Statement hitProbe(const QStringList &terms, int sources, qsizetype bound,
                                 const std::optional<QString> &candidates = std::nullopt) {
    const QString limit = QStringLiteral(" LIMIT ") + QString::number(bound);
    const Library::SearchFilter filter = Library::searchFilter(terms);
    if (filter.phrases) {
        const Library::HitQuery rows = filter.rows();
        const Library::HitQuery where = filter.where();
        return {QStringLiteral("SELECT searchText.id FROM (") + rows.sql + QStringLiteral(") AS searchText") +
                    (where.sql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.sql) + limit,
                rows.arguments + where.arguments};
    }
    QStringList arms, arguments;
    // One source's texts (`table` as `alias`), tested with the terms; `kept` is the text's own
    // condition.
    const auto arm = [&](const QString &table, const QString &alias, const QString &kept) {
        const Library::HitQuery where = Library::searchFilter(terms, alias + QStringLiteral(".text")).where();
        const QString source = table + QLatin1Char(' ') + alias;
        arms.append(QStringLiteral("SELECT s.id FROM ") +
                    (candidates ? QStringLiteral("json_each(?) c CROSS JOIN searchSource s ON s.id = c.value "
                                                 "CROSS JOIN ") +
                                      source + QStringLiteral(" ON ") + alias + QStringLiteral(".id = s.sourceId")
                                : source + QStringLiteral(" CROSS JOIN searchSource s ON s.sourceId = ") + alias +
                                      QStringLiteral(".id")) +
                    QStringLiteral(" WHERE ") + kept + where.sql);
        if (candidates)
            arguments.append(*candidates);
        arguments += where.arguments;
    };
    if (sources & Library::Tasks)
        arm(QStringLiteral("artifact"), QStringLiteral("a"), QStringLiteral("a.text IS NOT NULL AND "));
    if (sources & Library::Notes)
        arm(QStringLiteral("note"), QStringLiteral("n"), QString());
    return {QStringLiteral("SELECT id FROM (") + arms.join(QStringLiteral(" UNION ALL ")) + QLatin1Char(')') + limit,
            arguments};
}

// Occurrences of a short term in the index past this many, and its texts are read instead: a
// term found that often is in most texts, and reading them in order meets a page of hits sooner.
constexpr int kShortTermOccurrences = 20000;

// Tried once while a short term's occurrences are gathered, when they pass `after`: a term found
// that often is likely in most runs, whose newest page may be had without its rows. `found` tells
// that the page was, and the gathering stops.
struct OftenFound {
    qsizetype after;
    std::function<bool()> pageFound;
    bool tried = false;
    bool found = false;
};

// The term (of one or two characters) as the index folds it: the trigram tokenizer's first token
// of the term followed by spaces begins with it. None when the tokenizer is out of reach.
std::optional<QString> indexFolded(SQLite::Database &db, const QString &term) {
    fts5_api *api = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db.getHandle(), "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, static_cast<void *>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    void *context = nullptr;
    fts5_tokenizer tokenizer;
    Fts5Tokenizer *trigram = nullptr;
    if (!api || api->xFindTokenizer(api, "trigram", &context, &tokenizer) != SQLITE_OK ||
        tokenizer.xCreate(context, nullptr, 0, &trigram) != SQLITE_OK)
        return std::nullopt;
    const QByteArray text = (term + QStringLiteral("  ")).toUtf8();
    std::optional<QByteArray> first;
    const auto take = [](void *out, int, const char *token, int size, int, int) {
        auto *found = static_cast<std::optional<QByteArray> *>(out);
        if (!*found)
            *found = QByteArray(token, size);
        return SQLITE_OK;
    };
    const int tokenized =
        tokenizer.xTokenize(trigram, &first, FTS5_TOKENIZE_DOCUMENT, text.constData(), int(text.size()), take);
    tokenizer.xDelete(trigram);
    if (tokenized != SQLITE_OK || !first)
        return std::nullopt;
    const QList<uint> folded = QString::fromUtf8(*first).toUcs4();
    const qsizetype length = term.toUcs4().size();
    if (folded.size() < length)
        return std::nullopt;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(folded.constData()), length);
}

// The searchSource rows that may hold a term of one or two characters, as a JSON array: those
// with a trigram that starts with it, and those whose last characters hold it. None when it
// occurs too often for that to pay.
std::optional<QString> shortTermRows(SQLite::Database &db, const QString &term, OftenFound *often) {
    const std::optional<QString> folded = indexFolded(db, term);
    if (!folded)
        return std::nullopt;
    const QList<uint> scalars = term.toUcs4();
    const auto scalar = [&](qsizetype i) {
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(scalars.constData() + i), 1);
    };
    // Every trigram that starts with the term lies between it and it followed by the highest
    // two characters.
    const QString highest = QString::fromUcs4(U"\U0010FFFF\U0010FFFF", 2);
    QStringList arms;
    for (int k = 0; k < LibraryMigrations::kSearchShards; ++k)
        arms.append(QStringLiteral("SELECT doc FROM %1 WHERE term >= ?1 AND term <= ?2")
                        .arg(LibraryMigrations::searchShardTerms(k)));
    QStringList arguments{*folded, *folded + highest};
    if (scalars.size() == 1) {
        arms.append(QStringLiteral("SELECT id FROM searchTail WHERE last = lower(?3)"));
        arms.append(QStringLiteral("SELECT id FROM searchTail WHERE penult = lower(?3)"));
        arguments.append(term);
    } else {
        arms.append(QStringLiteral("SELECT id FROM searchTail WHERE penult = lower(?3) AND last = lower(?4)"));
        arguments += {scalar(0), scalar(1)};
    }
    SQLite::Statement s(db, (QStringLiteral("SELECT doc FROM (") + arms.join(QStringLiteral(" UNION ALL ")) +
                             QStringLiteral(") LIMIT ") + QString::number(kShortTermOccurrences + 1))
                                .toStdString());
    bindAll(s, arguments);
    std::vector<qint64> rows;
    while (s.executeStep()) {
        rows.push_back(s.getColumn(0).getInt64());
        if (often && !often->tried && qsizetype(rows.size()) > often->after) {
            often->tried = true;
            often->found = often->pageFound();
            if (often->found)
                return std::nullopt;
        }
    }
    if (rows.size() > std::size_t(kShortTermOccurrences))
        return std::nullopt;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QString array(QLatin1Char('['));
    for (std::size_t i = 0; i < rows.size(); ++i)
        array += (i ? QStringLiteral(",") : QString()) + QString::number(rows[i]);
    return array + QLatin1Char(']');
}

// The rows every hit of short terms alone is among, from the first of them (the longest first)
// that does not occur too often; none with a long term, or when each is too frequent.
std::optional<QString> shortTermCandidates(SQLite::Database &db, const QStringList &terms, OftenFound *often) {
    QStringList order;
    for (const QString &term : terms) {
        const qsizetype length = term.toUcs4().size();
        if (length >= 3)
            return std::nullopt;
        if (length == 2)
            order.prepend(term);
        else
            order.append(term);
    }
    // Each try costs a look at the vocabularies: two at most.
    for (qsizetype i = 0; i < std::min<qsizetype>(order.size(), 2); ++i) {
        if (std::optional<QString> rows = shortTermRows(db, order.at(i), often))
            return rows;
        if (often && often->found)
            return std::nullopt;
    }
    return std::nullopt;
}

// Up to `bound` hit rows of the search (all of them when fewer), the statement appended to `ran`;
// none when `often` found the page first.
QStringList findHits(SQLite::Database &db, const QStringList &terms, int sources, qsizetype bound,
                     QList<HistoryEntry::Statement> *ran = nullptr, OftenFound *often = nullptr) {
    const std::optional<QString> candidates = shortTermCandidates(db, terms, often);
    if (often && often->found)
        return {};
    const HistoryEntry::Statement probe = hitProbe(terms, sources, bound, candidates);
    if (ran)
        ran->append(probe);
    SQLite::Statement s(db, probe.sql.toStdString());
    bindAll(s, probe.arguments);
    QStringList rows;
    while (s.executeStep())
        rows.append(QString::number(s.getColumn(0).getInt64()));
    return rows;
}

// Up to `probeRows` hit rows of a search of the runs.
QStringList probeHits(SQLite::Database &db, const QStringList &terms, int probeRows) {
    return findHits(db, terms, Library::Tasks, probeRows);
}

// The runs (task t) History lists: kept, of the tools when filtered, and when terms are given
// a hit: one of the runs of hitRows when they are every hit, else by testing the run's texts.
void addListed(Builder &b, const std::optional<QStringList> &terms, const std::optional<QSet<QString>> &tools,
               const QStringList &hitRows) {
    addListedRun(b, tools, false);
    if (!terms)
        return;
    if (!hitRows.isEmpty()) {
        b.add(QStringLiteral(" AND t.id IN (SELECT s.taskId FROM searchSource s WHERE s.id IN "
                             "(SELECT value FROM json_each(?)))"),
              {QLatin1Char('[') + hitRows.join(QLatin1Char(',')) + QLatin1Char(']')});
    } else {
        b.add(QStringLiteral(" AND "));
        addBestHit(b, *terms, false);
        b.add(QStringLiteral(" IS NOT NULL"));
    }
}

// A hit's text longer than an excerpt, narrowed to an excerpt from a little before the first
// match of a term (compared by case folding, as the rows mark them), or to its start without one:
// a row shows a line around the match, and a long text is never handed to a list whole.
void narrowMatchText(QString &text, const QStringList &terms) {
    const qsizetype length = HistoryEntry::kExcerptLength;
    if (text.size() <= length)
        return;
    qsizetype first = -1;
    for (const QString &term : terms) {
        if (term.isEmpty())
            continue;
        const qsizetype at = text.indexOf(term, 0, Qt::CaseInsensitive);
        if (at >= 0 && (first < 0 || at < first))
            first = at;
    }
    qsizetype start = first < 0 ? 0 : std::max<qsizetype>(0, first - length / 4);
    if (start > 0 && text.at(start).isLowSurrogate())
        --start;
    qsizetype end = std::min(text.size(), start + length);
    if (end < text.size() && text.at(end).isLowSurrogate())
        --end;
    text = text.sliced(start, end - start);
}

// The entries of a list statement, in its order. The runs share one string per tool: tens of
// thousands of rows name a handful of tools, and a reader that maps a tool once knows the same
// string again without comparing its text.
QList<HistoryEntry> readEntries(SQLite::Database &db, const HistoryEntry::Statement &statement,
                                const std::optional<QStringList> &terms) {
    SQLite::Statement s(db, statement.sql.toStdString());
    bindAll(s, statement.arguments);
    QList<HistoryEntry> out;
    QStringList toolNames;
    while (s.executeStep()) {
        HistoryEntry entry = HistoryEntry::fromRow(s);
        if (entry.matchText && terms)
            narrowMatchText(*entry.matchText, *terms);
        const auto named = std::find(toolNames.cbegin(), toolNames.cend(), entry.tool);
        if (named != toolNames.cend())
            entry.tool = *named;
        else
            toolNames.append(entry.tool);
        out.append(std::move(entry));
    }
    return out;
}

} // namespace

QList<HistoryEntry> HistoryEntry::fetchAll(SQLite::Database &db, const std::optional<QStringList> &terms, int sources,
                                           const std::optional<QSet<QString>> &tools, std::optional<int> limit,
                                           QList<Statement> *ran) {
    if (terms && Library::findsNothing(*terms))
        return {};
    Plan plan = terms ? Plan::Hits : Plan::Plain;
    QStringList hitRows;
    if (terms && limit) {
        // A bounded look at the hits decides the plan; when they are few, it has found them all.
        const qsizetype bound = probeLimit(*limit);
        // Short terms found more often than that in the index: the newest `bound` runs are walked
        // first, and a page found among them is the page, without gathering the term's rows or
        // reading its texts from the oldest.
        QList<HistoryEntry> newest;
        OftenFound often{bound, [&] {
                             if (sources != Library::Tasks)
                                 return false;
                             const Statement walk = listStatement(
                                 {terms, sources, tools, limit, false, std::nullopt, bound}, Plan::RunsFirst, {});
                             if (ran)
                                 ran->append(walk);
                             newest = readEntries(db, walk, terms);
                             return newest.size() >= *limit;
                         }};
        hitRows = findHits(db, *terms, sources, bound, ran, &often);
        if (often.found)
            return newest;
        if (hitRows.size() >= bound)
            plan = Plan::RunsFirst;
        else if (hitRows.isEmpty())
            return {};
    }
    const Statement statement =
        listStatement({terms, sources, tools, limit}, plan, plan == Plan::Hits ? hitRows : QStringList());
    if (ran)
        ran->append(statement);
    return readEntries(db, statement, terms);
}

std::optional<HistoryEntry::Anchor> HistoryEntry::fetchAnchor(SQLite::Database &db,
                                                              const std::optional<QStringList> &terms,
                                                              const std::optional<QSet<QString>> &tools,
                                                              const QUuid &id, int probeRows) {
    if (terms && Library::findsNothing(*terms))
        return std::nullopt;
    // Fewer hits than the probe reads are all of them: the run is looked for among them, and
    // so are those before it.
    QStringList hitRows;
    if (terms) {
        hitRows = probeHits(db, *terms, probeRows);
        if (hitRows.isEmpty())
            return std::nullopt;
        if (hitRows.size() >= probeRows)
            hitRows.clear();
    }
    Builder target;
    target.add(QStringLiteral("SELECT t.createdAt FROM task t"));
    addListed(target, terms, tools, hitRows);
    target.add(QStringLiteral(" AND t.id = ?"), {uuidString(id)});
    SQLite::Statement found(db, target.sql.toStdString());
    bindAll(found, target.arguments);
    if (!found.executeStep())
        return std::nullopt;
    Anchor anchor{id, column::date(found, "createdAt"), 0};
    // The runs before it along the date index. With many hits the place is only an upper bound
    // (runs without a hit count too), so every run newer than it counts, listed or not: the date
    // index alone answers, where reading each run's state cost tens of milliseconds at 50,000.
    Builder newer;
    newer.add(QStringLiteral("SELECT count(*) FROM task t"));
    if (terms && hitRows.isEmpty())
        addRunOfTools(newer, tools);
    else
        addListed(newer, terms, tools, hitRows);
    addBound(newer, QStringLiteral("t"), {anchor, Side::Before});
    SQLite::Statement count(db, newer.sql.toStdString());
    bindAll(count, newer.arguments);
    count.executeStep();
    anchor.before = count.getColumn(0).getInt();
    return anchor;
}

HistoryEntry::Window HistoryEntry::fetchAround(SQLite::Database &db, const std::optional<QStringList> &terms,
                                               const std::optional<QSet<QString>> &tools, const Anchor &anchor,
                                               int before, int total, int probeRows) {
    if (terms && Library::findsNothing(*terms))
        return {};
    // Few hits are read from the hits, many by walking the runs from the anchor each way, a
    // window's worth of them whatever the distance to the list's start.
    Plan plan = terms ? Plan::Hits : Plan::Plain;
    QStringList hitRows;
    if (terms) {
        hitRows = probeHits(db, *terms, probeRows);
        if (hitRows.isEmpty())
            return {};
        if (hitRows.size() >= probeRows) {
            plan = Plan::RunsFirst;
            hitRows.clear();
        }
    }
    const auto part = [&](Side side, int limit) {
        if (limit <= 0)
            return QList<HistoryEntry>();
        return readEntries(
            db, listStatement({terms, Library::Tasks, tools, limit, false, Bound{anchor, side}}, plan, hitRows), terms);
    };
    Window window;
    window.entries = part(Side::Before, before);
    window.before = int(window.entries.size());
    window.entries += part(Side::From, total - window.before);
    return window;
}

namespace {
// The distinct tools of all runs, found by hopping from one tool to the next in the tool index:
// a handful of lookups, where a plain DISTINCT or GROUP BY reads every run (tens of milliseconds
// at 100,000 runs, ahead of every other read on the connection).
constexpr const char *kToolsSql = "WITH RECURSIVE tools(tool) AS (\n"
                                  "  SELECT MIN(tool) FROM task\n"
                                  "  UNION ALL\n"
                                  "  SELECT (SELECT MIN(tool) FROM task WHERE tool > tools.tool) FROM tools\n"
                                  "  WHERE tools.tool IS NOT NULL)\n";
// The runs of one tool that History lists, read through the tool's index.
std::string listedRunsOfTool(HistoryEntry::Runs runs = HistoryEntry::Runs::Listed) {
    std::string sql = "FROM task WHERE task.tool = tools.tool AND " + listedRun(QStringLiteral("task")).toStdString();
    if (runs == HistoryEntry::Runs::WithText)
        sql +=
            " AND EXISTS (SELECT 1 FROM artifact a WHERE a.taskId = task.id AND a.role = 'output' AND a.kind = 'text')";
    return sql;
}
// The query after the tools it reads. Appended in place rather than with a chain of
// std::string +, of which GCC 12 at -O2 falsely warns that it copies past the end of a temporary
// (-Warray-bounds).
std::string withTools(const std::string &query) {
    std::string sql(kToolsSql);
    sql += query;
    return sql;
}
} // namespace

QSet<QString> HistoryEntry::fetchUsedTools(SQLite::Database &db, Runs runs) {
    SQLite::Statement s(db, withTools("SELECT tool FROM tools WHERE tool IS NOT NULL\n"
                                      "AND EXISTS (SELECT 1 " +
                                      listedRunsOfTool(runs) + ")"));
    QSet<QString> out;
    while (s.executeStep())
        out.insert(column::text(s, "tool"));
    return out;
}

QStringList HistoryEntry::fetchRecentTools(SQLite::Database &db, int limit) {
    SQLite::Statement s(db, withTools("SELECT tool FROM (SELECT tool, (SELECT createdAt " + listedRunsOfTool() +
                                      " ORDER BY createdAt DESC LIMIT 1) AS lastAt\n"
                                      "  FROM tools WHERE tool IS NOT NULL)\n"
                                      "WHERE lastAt IS NOT NULL ORDER BY lastAt DESC LIMIT ?"));
    s.bind(1, limit);
    QStringList out;
    while (s.executeStep())
        out.append(column::text(s, "tool"));
    return out;
}

std::optional<QString> HistoryEntry::fetchText(SQLite::Database &db, const QUuid &id) {
    SQLite::Statement s(db, "SELECT a.text FROM artifact a WHERE a.taskId = ? AND a.role = 'output' AND "
                            "a.kind = 'text' ORDER BY a.createdAt DESC LIMIT 1");
    bind::uuid(s, 1, id);
    if (!s.executeStep())
        return std::nullopt;
    return column::optionalText(s, "text");
}

std::optional<HistoryEntryDetail> HistoryEntryDetail::fetch(SQLite::Database &db, const QUuid &id) {
    const std::optional<LibraryTask> task = LibraryTask::fetch(db, id);
    if (!task || task->status == LibraryTask::Status::Active || task->contentDeletedAt)
        return std::nullopt;
    HistoryEntryDetail detail;
    detail.id = task->id;
    detail.tool = task->tool;
    detail.createdAt = task->createdAt;
    detail.artifacts = LibraryArtifact::fetchAll(db, id);
    // The facts are those of the attempt whose text the entry shows: a later attempt that was
    // kept without replacing it (stopped, cut short) must not describe it.
    std::optional<QUuid> shownAttempt;
    for (const LibraryArtifact &artifact : detail.artifacts) {
        if (artifact.role == LibraryArtifact::Role::Output && artifact.kind == LibraryArtifact::Kind::Text)
            shownAttempt = artifact.attemptId;
    }
    std::optional<ActivityEvent> event;
    if (shownAttempt) {
        SQLite::Statement s(db, "SELECT * FROM activityEvent WHERE attemptId = ? AND kind = 'attemptFinished'");
        bind::uuid(s, 1, *shownAttempt);
        event = firstRow<ActivityEvent>(s);
    }
    if (!event) {
        SQLite::Statement s(db, "SELECT * FROM activityEvent WHERE taskId = ? AND kind = 'attemptFinished'\n"
                                "ORDER BY occurredAt DESC LIMIT 1");
        bind::uuid(s, 1, id);
        event = firstRow<ActivityEvent>(s);
    }
    if (event) {
        detail.outcome = event->outcome;
        detail.measurements = event->measurements;
    }
    return detail;
}

} // namespace velmora
