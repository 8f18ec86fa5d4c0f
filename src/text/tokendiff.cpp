#include "text/tokendiff.h"

// Debian's dtl (Wu, Manber and Myers' O(NP) algorithm) gives a shortest edit script over any
// sequence; what it cannot do, comparing by canonical equivalence and grouping into hunks, is
// done here around it.
#include <dtl/dtl.hpp>

#include <vector>

namespace velmora {

namespace {

std::vector<QString> canonical(const QStringList &tokens) {
    std::vector<QString> composed;
    composed.reserve(size_t(tokens.size()));
    for (const QString &token : tokens)
        composed.push_back(token.normalized(QString::NormalizationForm_C));
    return composed;
}

} // namespace

QList<DiffHunk> diffTokens(const QStringList &from, const QStringList &to) {
    QList<bool> removed(from.size(), false);
    QList<bool> inserted(to.size(), false);
    if (from.isEmpty() || to.isEmpty()) {
        // dtl is not meant for an empty side; everything there is one hunk or nothing.
        removed.fill(true);
        inserted.fill(true);
    } else {
        dtl::Diff<QString, std::vector<QString>> diff(canonical(from), canonical(to));
        diff.compose();
        // The script's indices count from 1.
        for (const auto &[token, info] : diff.getSes().getSequence()) {
            if (info.type == dtl::SES_DELETE)
                removed[qsizetype(info.beforeIdx - 1)] = true;
            else if (info.type == dtl::SES_ADD)
                inserted[qsizetype(info.afterIdx - 1)] = true;
        }
    }

    QList<DiffHunk> hunks;
    qsizetype i = 0;
    qsizetype j = 0;
    const qsizetype m = from.size();
    const qsizetype n = to.size();
    while (true) {
        while (i < m && j < n && !removed[i] && !inserted[j]) {
            ++i;
            ++j;
        }
        if (i == m && j == n)
            break;
        DiffHunk hunk{i, i, j, j};
        while (hunk.oldEnd < m && removed[hunk.oldEnd])
            ++hunk.oldEnd;
        while (hunk.newEnd < n && inserted[hunk.newEnd])
            ++hunk.newEnd;
        if (hunk.oldEnd == i && hunk.newEnd == j) {
            // Only a script that does not lead to the second sequence stops here: rather than
            // loop, the rest differs as a whole.
            hunk.oldEnd = m;
            hunk.newEnd = n;
        }
        hunks.append(hunk);
        i = hunk.oldEnd;
        j = hunk.newEnd;
    }
    return hunks;
}

QList<DiffHunk> diffTokens(const QList<TextToken> &from, const QList<TextToken> &to) {
    const auto texts = [](const QList<TextToken> &tokens) {
        QStringList list;
        list.reserve(tokens.size());
        for (const TextToken &token : tokens)
            list.append(token.text);
        return list;
    };
    return diffTokens(texts(from), texts(to));
}

} // namespace velmora
