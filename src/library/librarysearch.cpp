/*
 * Turns a typed query into SQL that finds the stored texts holding all its terms. terms() splits
 * the query, filter() sends longer terms to full-text MATCH and shorter ones to LIKE, rows()
 * selects from the search shards, and hitSql() joins those rows to their sources and ranks them
 * within each task. SQL and arguments are built side by side, so the arguments must follow the
 * order of the question marks: those of the rows first, then those of the conditions.
 */
#include "library/librarysearch.h"

#include "library/migrations.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace velmora {

// The query " Foo bar FOO " gives Foo and bar: repeats are found in lower case, and the first
// spelling and the order are kept. A query that is missing or only white space gives none, not an
// empty list.
std::optional<QStringList> LibrarySearch::terms(const std::optional<QString> &query) {
    QStringList terms;
    QSet<QString> seen;
    const QString text = query.value_or(QString());
    QString piece;
    // Runs at each white space and once after the loop; the check for an empty piece lets runs of
    // spaces pass without making empty terms.
    auto finish = [&] {
        if (piece.isEmpty())
            return;
        const QString folded = piece.toLower();
        if (!seen.contains(folded)) {
            seen.insert(folded);
            terms.append(piece);
        }
        piece.clear();
    };
    for (auto it = text.cbegin(); it != text.cend(); ++it) {
        char32_t scalar = it->unicode();
        // Both halves of a pair are taken in one turn, so the loop never meets the second half
        // alone. A surrogate without its partner falls through and stays in the term as it is.
        if (it->isHighSurrogate() && it + 1 != text.cend() && (it + 1)->isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(*it, *(it + 1));
            if (QChar::isSpace(scalar)) {
                finish();
                ++it;
                continue;
            }
            piece += *it;
            ++it;
            piece += *it;
            continue;
        }
        // Line and paragraph separators and the ideographic space count as white space too. A NUL
        // stays in its term: no stored text holds one, so that term finds nothing.
        if (QChar::isSpace(scalar) || scalar == 0x2028 || scalar == 0x2029 || scalar == 0x85)
            finish();
        else
            piece += *it;
    }
    finish();
    if (terms.isEmpty())
        return std::nullopt;
    return terms;
}

// One such term is enough, since a text must hold all of them.
bool LibrarySearch::findsNothing(const QStringList &terms) {
    return std::any_of(terms.cbegin(), terms.cend(), [](const QString &term) { return term.contains(QChar(0)); });
}

namespace {

// A long term is probed with this many pieces of this many scalars, spread over it.
constexpr int kProbePieces = 4;
// With the count above this sets the limit for a term probed whole: 4 * 16 = 64 scalars.
constexpr qsizetype kProbePieceScalars = 16;

// Inside quotes the full-text query takes words such as OR and signs such as * as plain text. A
// quote in the term is doubled, so a"b becomes "a""b".
QString ftsPhrase(QString term) {
    return QLatin1Char('"') + term.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Short terms past this many reach SQL as one JSON argument: a condition per term would make
// the statement grow with the query until SQLite refuses its expression tree.
constexpr qsizetype kMaxLikeConditions = 8;

// The term 50%_a becomes %50\%\_a%, which matches those characters literally. This relies on the
// ESCAPE clause in the conditions that filter() writes.
QString likePattern(const QString &term) {
    QString escaped;
    for (QChar c : term) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace

LibrarySearch::Filter LibrarySearch::filter(const QStringList &terms, const QString &text) {
    // Length is counted in scalars, not UTF-16 units: two emoji outside the basic plane take four
    // units but are two scalars, and so go to LIKE.
    QStringList longTerms, shortTerms;
    for (const QString &term : terms)
        (term.toUcs4().size() >= 3 ? longTerms : shortTerms).append(term);

    Filter filter;
    if (!longTerms.isEmpty()) {
        QStringList phrases, pieces;
        bool probing = false;
        for (const QString &term : longTerms) {
            phrases.append(ftsPhrase(term));
            filter.phrasePatterns.append(likePattern(term));
            const QList<uint> scalars = term.toUcs4();
            const qsizetype length = scalars.size();
            if (length <= kProbePieces * kProbePieceScalars) {
                pieces.append(phrases.last());
                continue;
            }
            probing = true;
            for (int i = 0; i < kProbePieces; ++i) {
                // The pieces run from the term's start to its end: for 100 scalars they begin at
                // 0, 28, 56 and 84, and the last ends at 100. As the length is above 64 here, they
                // don't overlap.
                const qsizetype at = i * (length - kProbePieceScalars) / (kProbePieces - 1);
                pieces.append(ftsPhrase(QString::fromUcs4(reinterpret_cast<const char32_t *>(scalars.constData() + at),
                                                          kProbePieceScalars)));
            }
        }
        filter.phrases = phrases.join(QLatin1Char(' '));
        // Without a term over the limit the pieces would equal the phrases, and a probe would only
        // repeat the match.
        if (probing)
            filter.probe = pieces.join(QLatin1Char(' '));
    }
    if (shortTerms.size() <= kMaxLikeConditions) {
        for (const QString &term : shortTerms) {
            filter.textConditions.append(text + QStringLiteral(" LIKE ? ESCAPE '\\'"));
            filter.textArguments.append(likePattern(term));
        }
    } else {
        QJsonArray patterns;
        for (const QString &term : shortTerms)
            patterns.append(likePattern(term));
        // Asks that no pattern exists which the text fails to match, which comes to the same as
        // joining the conditions with AND.
        filter.textConditions.append(QStringLiteral("NOT EXISTS (SELECT 1 FROM json_each(?) WHERE ") + text +
                                     QStringLiteral(" NOT LIKE json_each.value ESCAPE '\\')"));
        filter.textArguments.append(QString::fromUtf8(QJsonDocument(patterns).toJson(QJsonDocument::Compact)));
    }
    return filter;
}

// Each shard's arm adds its own arguments, the probe before the phrases, as their question marks
// stand in the SQL. With short terms alone an arm selects the whole shard and leaves the choice to
// where().
LibrarySearch::HitQuery LibrarySearch::Filter::rows() const {
    HitQuery query;
    QStringList arms;
    for (int k = 0; k < LibraryMigrations::kSearchShards; ++k) {
        const QString shard = LibraryMigrations::searchShard(k);
        QString arm;
        if (probe) {
            // The probe is a subquery of one row at most, made the outer loop, so the shard's own
            // match never starts when the probe finds nothing there.
            arm = QStringLiteral("SELECT %1.rowid AS id, %1.text FROM (SELECT 1 FROM %1 WHERE %1 MATCH ? LIMIT 1) "
                                 "CROSS JOIN %1")
                      .arg(shard);
            query.arguments.append(*probe);
        } else {
            arm = QStringLiteral("SELECT rowid AS id, text FROM ") + shard;
        }
        if (phrases) {
            arm += QStringLiteral(" WHERE ") + shard + QStringLiteral(" MATCH ?");
            query.arguments.append(*phrases);
        }
        arms.append(arm);
    }
    query.sql = arms.join(QStringLiteral(" UNION ALL "));
    return query;
}

// Without short terms the SQL is empty, and hitSql() then leaves out WHERE.
LibrarySearch::HitQuery LibrarySearch::Filter::where() const {
    return {textConditions.join(QStringLiteral(" AND ")), textArguments};
}

// A task's hits are numbered from 1, output artifacts before others and newer before older. The
// LEFT JOIN keeps a source without an artifact, whose null role and date sort last. The conditions
// apply before the numbering, so rank 1 is a row that met them. Both parameters become part of the
// statement, so the user's text must come through the arguments.
QString LibrarySearch::hitSql(const QString &rows, const QString &where) {
    return QStringLiteral("SELECT s.taskId, s.noteId, searchText.text,\n"
                          "  row_number() OVER (PARTITION BY s.taskId ORDER BY a.role = 'output' DESC, "
                          "a.createdAt DESC) AS rank\n"
                          "FROM (") +
           rows +
           QStringLiteral(") AS searchText JOIN searchSource s ON s.id = searchText.id\n"
                          "LEFT JOIN artifact a ON a.id = s.sourceId") +
           (where.isEmpty() ? QString() : QStringLiteral("\nWHERE ") + where);
}

LibrarySearch::HitQuery LibrarySearch::hitQuery(const QStringList &terms) {
    const Filter filter = LibrarySearch::filter(terms);
    const HitQuery rows = filter.rows();
    const HitQuery where = filter.where();
    return {hitSql(rows.sql, where.sql), rows.arguments + where.arguments};
}

} // namespace velmora
