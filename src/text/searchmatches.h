#pragma once

// Where search terms occur in a text, and a one-line excerpt around the first occurrence: the
// one rule every list of search results and every highlight follows.

#include "text/textrange.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <bitset>

#include <optional>

namespace velmora {

// Every occurrence of every non-empty term, compared by case folding only (accents and width
// must match; no locale). Each term is searched again from one character after the start of
// its last occurrence, so overlapping occurrences count. Sorted by start, and a range that
// overlaps or touches the one before it is merged into it.
QList<TextRange> matchRanges(const QStringList &terms, QStringView text);

// An excerpt of the text starting up to back user-perceived characters before the first
// occurrence of any term, moved forward past the first white space before the occurrence so it
// begins on a word, at most length characters long, on one line (each run of white space
// becomes one space, none at either end) and led by "…" when it does not start at the start
// of the text. None when no term occurs.
std::optional<QString> searchSnippet(const QString &text, const QStringList &terms, qsizetype back, qsizetype length);

// A text kept beside its case folding, for asking many times whether search terms occur in it,
// as matchRanges would find them. A set of the folded text's pairs of adjacent units turns away
// most texts that lack a term before any search of the text.
class SearchableText {
public:
    SearchableText() = default;
    explicit SearchableText(QString text);

    const QString &text() const { return m_text; }

    // The terms as containsAll takes them: case-folded, empty ones left out.
    static QStringList foldTerms(const QStringList &terms);
    // Whether every one of the folded terms occurs; true without terms.
    bool containsAll(const QStringList &foldedTerms) const;

private:
    static constexpr qsizetype kPairBits = 2048;
    static qsizetype pairBit(char16_t first, char16_t second);
    // Whether every pair of adjacent units of the folded term may occur in the folded text.
    bool mayContain(const QString &foldedTerm) const;

    QString m_text;
    QString m_folded;
    std::bitset<kPairBits> m_pairs;
};

// The text as rich text, escaped, with each match range on a background of the given colour
// (any colour Qt's rich text reads, such as "#ffffe7a3") and line breaks kept.
QString highlightedHtml(const QString &text, const QStringList &terms, const QString &color);

} // namespace velmora
