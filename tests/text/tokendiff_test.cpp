#include "text/tokendiff.h"

#include "support/testsupport.h"

#include <random>

using namespace velmora;

namespace {

QStringList textsOf(const QList<TextToken> &tokens) {
    QStringList texts;
    for (const TextToken &token : tokens)
        texts.append(token.text);
    return texts;
}

// The first sequence with every hunk's old run replaced by its new run, from the last hunk to
// the first so that the earlier indices hold.
QStringList applied(QStringList from, const QStringList &to, const QList<DiffHunk> &hunks) {
    for (auto hunk = hunks.crbegin(); hunk != hunks.crend(); ++hunk) {
        from.remove(hunk->oldStart, hunk->oldEnd - hunk->oldStart);
        for (qsizetype k = hunk->newEnd - 1; k >= hunk->newStart; --k)
            from.insert(hunk->oldStart, to[k]);
    }
    return from;
}

// The length of a longest common subsequence, by the textbook table.
qsizetype commonLength(const QStringList &a, const QStringList &b) {
    QList<QList<qsizetype>> table(a.size() + 1, QList<qsizetype>(b.size() + 1, 0));
    for (qsizetype i = 1; i <= a.size(); ++i) {
        for (qsizetype j = 1; j <= b.size(); ++j)
            table[i][j] = a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1 : std::max(table[i - 1][j], table[i][j - 1]);
    }
    return table[a.size()][b.size()];
}

QStringList composed(QStringList tokens) {
    for (QString &token : tokens)
        token = token.normalized(QString::NormalizationForm_C);
    return tokens;
}

// What every answer must be: hunks in order, each changing something, parted by at least one
// unchanged token, that turn from into to (up to canonical equivalence) with the fewest tokens
// removed plus inserted.
void expectShortestScript(const QStringList &rawFrom, const QStringList &rawTo, const QList<DiffHunk> &hunks) {
    const QStringList from = composed(rawFrom);
    const QStringList to = composed(rawTo);
    qsizetype changed = 0;
    for (qsizetype k = 0; k < hunks.size(); ++k) {
        const DiffHunk &hunk = hunks[k];
        EXPECT_LE(hunk.oldStart, hunk.oldEnd);
        EXPECT_LE(hunk.newStart, hunk.newEnd);
        EXPECT_GT(hunk.oldEnd - hunk.oldStart + hunk.newEnd - hunk.newStart, 0);
        if (k > 0) {
            const qsizetype unchanged = hunk.oldStart - hunks[k - 1].oldEnd;
            EXPECT_GE(unchanged, 1);
            EXPECT_EQ(hunk.newStart - hunks[k - 1].newEnd, unchanged);
        }
        changed += hunk.oldEnd - hunk.oldStart + hunk.newEnd - hunk.newStart;
    }
    EXPECT_EQ(applied(from, to, hunks), to);
    EXPECT_EQ(changed, from.size() + to.size() - 2 * commonLength(from, to));
}

struct DiffCase {
    const char *name;
    QString from;
    QString to;
    QList<DiffHunk> hunks;
};
void PrintTo(const DiffCase &c, std::ostream *os) {
    *os << c.name;
}

class DiffTokensTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(DiffTokensTest, GroupsEachPointOfChange) {
    const QList<TextToken> from = patternTokens(GetParam().from);
    const QList<TextToken> to = patternTokens(GetParam().to);
    const QList<DiffHunk> hunks = diffTokens(from, to);
    EXPECT_EQ(hunks, GetParam().hunks);
    expectShortestScript(textsOf(from), textsOf(to), hunks);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DiffTokensTest,
    ::testing::Values(
        DiffCase{"BothEmpty", {}, {}, {}},
        DiffCase{"Unchanged", QStringLiteral("The cat sat."), QStringLiteral("The cat sat."), {}},
        DiffCase{"FromNothing", {}, QStringLiteral("New text"), {{0, 0, 0, 3}}},
        DiffCase{"ToNothing", QStringLiteral("Old text"), {}, {{0, 3, 0, 0}}},
        DiffCase{"OneWordReplaced", QStringLiteral("The cat sat."), QStringLiteral("The dog sat."), {{2, 3, 2, 3}}},
        // Three words changed with single spaces between them stay three hunks; joining them
        // is the caller's choice.
        DiffCase{"ChangesPartedBySpaces",
                 QStringLiteral("Many student depends of the library"),
                 QStringLiteral("Many students depend on the library"),
                 {{2, 3, 2, 3}, {4, 5, 4, 5}, {6, 7, 6, 7}}},
        DiffCase{"FullStopAddedAtTheEnd", QStringLiteral("Stop now"), QStringLiteral("Stop now."), {{3, 3, 3, 4}}},
        DiffCase{"InsertionBetweenTokens", QStringLiteral("a cat"), QStringLiteral("a black cat"), {{2, 2, 2, 4}}},
        DiffCase{"SpaceBeforeFullStopRemoved",
                 QStringLiteral("the meeting ."),
                 QStringLiteral("the meeting."),
                 {{3, 4, 3, 3}}},
        DiffCase{
            "CanonicallyEquivalentWordsAreEqual", QStringLiteral("cafe\u0301 ok"), QStringLiteral("caf\u00e9 ok"), {}},
        DiffCase{"SurrogatePairsCompareWhole",
                 QStringLiteral("I \U0001F600 it"),
                 QStringLiteral("I \U0001F601 it"),
                 {{2, 3, 2, 3}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DiffTokensTest, DoubledWordComesOutAsOneDeletionOfAWordAndItsSpace) {
    // Which of the two "the" goes is the script's choice; either way it is one deletion of a
    // word and one space.
    const QStringList from = textsOf(patternTokens(QStringLiteral("the the cat")));
    const QStringList to = textsOf(patternTokens(QStringLiteral("the cat")));
    const QList<DiffHunk> hunks = diffTokens(from, to);
    ASSERT_EQ(hunks.size(), 1);
    EXPECT_EQ(hunks[0].oldEnd - hunks[0].oldStart, 2);
    EXPECT_EQ(hunks[0].newStart, hunks[0].newEnd);
    expectShortestScript(from, to, hunks);
}

TEST(DiffTokensTest, JapaneseTokensDiffWithTheirOwnWords) {
    const QList<TextToken> from = wordTokens(QStringLiteral("資料をを明日までに送ります。"), QStringLiteral("ja"));
    const QList<TextToken> to = wordTokens(QStringLiteral("資料を明日までに送ります。"), QStringLiteral("ja"));
    const QList<DiffHunk> hunks = diffTokens(from, to);
    ASSERT_EQ(hunks.size(), 1);
    EXPECT_EQ(hunks[0].newStart, hunks[0].newEnd);
    QString removed;
    for (qsizetype k = hunks[0].oldStart; k < hunks[0].oldEnd; ++k)
        removed += from[k].text;
    EXPECT_EQ(removed, QStringLiteral("を"));
    expectShortestScript(textsOf(from), textsOf(to), hunks);
}

TEST(DiffTokensTest, EveryScriptIsShortestOverRandomSequences) {
    // A small alphabet makes many equally short scripts and long common runs, where a wrong
    // index or a missed grouping shows.
    std::mt19937 random(26);
    const QStringList alphabet{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral(" ")};
    const auto sequence = [&] {
        QStringList tokens;
        const auto length = std::uniform_int_distribution<int>(0, 14)(random);
        for (int k = 0; k < length; ++k)
            tokens.append(alphabet[std::uniform_int_distribution<qsizetype>(0, alphabet.size() - 1)(random)]);
        return tokens;
    };
    for (int round = 0; round < 400; ++round) {
        const QStringList from = sequence();
        const QStringList to = sequence();
        SCOPED_TRACE((from.join(u',') + QStringLiteral(" -> ") + to.join(u',')).toStdString());
        expectShortestScript(from, to, diffTokens(from, to));
        if (HasFailure())
            break;
    }
}

} // namespace
