#pragma once

// Which tokens changed between two versions of a text: the word-level difference that
// proofreading turns into suggestions.

#include "text/texttoken.h"

#include <QList>
#include <QStringList>

namespace velmora {

// One point where the two sequences part: the run [oldStart, oldEnd) of the first is removed
// and the run [newStart, newEnd) of the second is inserted in its place (token indices). A
// replacement is one hunk; an empty old run is a pure insertion, an empty new run a deletion.
struct DiffHunk {
    qsizetype oldStart = 0;
    qsizetype oldEnd = 0;
    qsizetype newStart = 0;
    qsizetype newEnd = 0;

    bool operator==(const DiffHunk &) const = default;
};

// The hunks of a shortest edit script (fewest tokens removed plus inserted; moves are not
// looked for) that turns from into to, in order. Each hunk holds every removed token and every
// inserted token that meet at its point. Tokens are equal when their texts are canonically
// equivalent ("é" precomposed or as "e" and a combining accent). Equal sequences give none.
QList<DiffHunk> diffTokens(const QStringList &from, const QStringList &to);
QList<DiffHunk> diffTokens(const QList<TextToken> &from, const QList<TextToken> &to);

} // namespace velmora
