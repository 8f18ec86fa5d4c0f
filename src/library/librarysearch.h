#pragma once

// The History list's search: the terms a query is split into and the SQL that finds the texts
// holding every term, through the search index's shards for the long terms and LIKE for the
// short ones.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace velmora {

class LibrarySearch {
public:
    // The characters beyond ASCII that the index folds into an ASCII letter, with that letter. A
    // text without them (and without a NUL, where LIKE stops reading) holds an ASCII term for the
    // index exactly when LIKE finds it there.
    struct FoldIntoAscii {
        char32_t from;
        char to;
    };
    static constexpr std::array<FoldIntoAscii, 2> kFoldsIntoAscii{{{U'\u017F', 's'}, {U'\u212A', 'k'}}};

    // Whitespace-separated terms without case-insensitive repeats; none when there are none.
    static std::optional<QStringList> terms(const std::optional<QString> &query);
    // Whether no stored text can hold every term: one holds a NUL, which SQLite's patterns and
    // the index would take for the end of the term.
    static bool findsNothing(const QStringList &terms);

    struct HitQuery {
        QString sql;
        QStringList arguments;
    };
    // What makes a searched text a hit for every term.
    struct Filter {
        // The long terms as one FTS5 query of phrases; none without long terms.
        std::optional<QString> phrases;
        // For very long terms: a few short pieces of each as phrases, which every text that
        // holds the terms holds too. A shard without them is passed over at the cost of those
        // pieces' lookups, instead of one lookup per character of the terms.
        std::optional<QString> probe;
        // The long terms as LIKE patterns: a text that holds each of them as it is written (ASCII
        // letters in any case) is a hit of the phrases without asking the index.
        QStringList phrasePatterns;
        // Conditions on the text for the short terms, one argument each.
        QStringList textConditions;
        QStringList textArguments;
        // The texts the index finds for the long terms (every text without them) as a table
        // expression of columns id (the searchSource row) and text, with its arguments.
        HitQuery rows() const;
        // The text conditions joined with AND (empty without short terms), with their arguments.
        HitQuery where() const;
    };
    // `text` names the column the short terms are looked for in: the searched rows' own, or the
    // artifact's or note's that it copies.
    static Filter filter(const QStringList &terms, const QString &text = QStringLiteral("searchText.text"));
    // The hit table expression over the searched rows (a table expression of columns id and
    // text, named searchText inside) that meet `where` (none when empty).
    static QString hitSql(const QString &rows, const QString &where);
    // The hits of every term over the whole index.
    static HitQuery hitQuery(const QStringList &terms);
};

} // namespace velmora
