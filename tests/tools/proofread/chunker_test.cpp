/*
 * Checks how Markdown text becomes chunks for proofreading: the scanner finds the blocks,
 * sentences cuts a block into ranges, and group joins neighbouring ranges up to a target span. The
 * first tests run the whole path through chunksOf, and the later ones call sentences and group
 * directly to reach their limits. Ranges are UTF-16 positions in the full source text, not in the
 * block.
 */
#include "tools/proofread/chunker.h"

#include <gtest/gtest.h>

using namespace velmora;
using Kind = MarkdownScanner::BlockKind;

namespace {

// A sentence of exactly length UTF-16 units ending in a full stop.
QString sentenceOf(qsizetype length) {
    QString text = QStringLiteral("Word");
    // Stops one unit short to leave room for the full stop. For 120 the text grows 4, 9, 14 and so
    // on up to 119, and the stop makes 120.
    while (text.size() < length - 1)
        text += QStringLiteral(" word");
    text.truncate(length - 1);
    // A cut just after a word would leave a space before the full stop. For a length of 6, "Word "
    // becomes "Wordx" and the result is "Wordx.".
    if (text.endsWith(u' '))
        text[text.size() - 1] = u'x';
    return text + u'.';
}

QList<Chunker::Chunk> chunksOf(const QString &text, const LanguageProfile &profile) {
    return Chunker::chunks(text, MarkdownScanner::scan(text).blocks, profile);
}

QStringList chunkTexts(const QList<Chunker::Chunk> &chunks) {
    QStringList out;
    for (const auto &chunk : chunks)
        out.append(chunk.text);
    return out;
}

} // namespace

// Two limits apply, three sentences and the target span. Two sentences of 120 with a space span
// 241 and share a chunk; a third would make 362, so it starts a new one.
TEST(Chunker, GroupsUpToThreeSentencesOfOneBlock) {
    const QString s120 = sentenceOf(120);
    const struct {
        const char *name;
        QString text;
        const LanguageProfile &profile;
        QStringList chunks;
        QList<bool> last;
    } cases[] = {
        {"no blocks", QString(), LanguageProfile::english(), {}, {}},
        {"four short sentences",
         QStringLiteral("One. Two. Three. Four."),
         LanguageProfile::english(),
         {QStringLiteral("One. Two. Three."), QStringLiteral("Four.")},
         {false, true}},
        {"target of 300",
         s120 + u' ' + s120 + u' ' + s120,
         LanguageProfile::english(),
         {s120 + u' ' + s120, s120},
         {false, true}},
        {"a long sentence alone",
         sentenceOf(400) + QStringLiteral(" Short."),
         LanguageProfile::english(),
         {sentenceOf(400), QStringLiteral("Short.")},
         {false, true}},
        {"adjacent blocks never share",
         QStringLiteral("# Title\nBody."),
         LanguageProfile::english(),
         {QStringLiteral("Title"), QStringLiteral("Body.")},
         {true, true}},
        {"line breaks between sentences stay in the chunk",
         QStringLiteral("- First line.\n  Second line."),
         LanguageProfile::english(),
         {QStringLiteral("First line.\n  Second line.")},
         {true}},
        {"Japanese full stops",
         QStringLiteral("今日は晴れです。明日は雨です。"),
         LanguageProfile::japanese(),
         {QStringLiteral("今日は晴れです。明日は雨です。")},
         {true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Chunker::Chunk> chunks = chunksOf(c.text, c.profile);
        EXPECT_EQ(chunkTexts(chunks), c.chunks);
        QList<bool> last;
        for (const auto &chunk : chunks) {
            // The flag is counted per block, not per text, so a heading followed by a body gives
            // true twice.
            last.append(chunk.isLastInBlock);
            // The chunk must be an exact slice of the source, including line breaks and
            // indentation between its sentences, so that its range can be used to find the text
            // again.
            EXPECT_EQ(chunk.text, c.text.sliced(chunk.range.start, chunk.range.length()));
        }
        EXPECT_EQ(last, c.last);
    }
}

TEST(Chunker, ChunksKeepTheirBlocksKind) {
    const QString text = QStringLiteral("## Heading here\n- An item.\nA paragraph.");
    const QList<Chunker::Chunk> chunks = chunksOf(text, LanguageProfile::english());
    ASSERT_EQ(chunks.size(), 2); // the plain line continues the list item
    // The range leaves out the "## " marker: the heading text starts at 3 and its 12 units end at
    // 15.
    EXPECT_EQ(chunks[0], (Chunker::Chunk{{3, 15}, QStringLiteral("Heading here"), Kind::Heading, true}));
    EXPECT_EQ(chunks[1].kind, Kind::ListItem);
    EXPECT_EQ(chunks[1].text, QStringLiteral("An item.\nA paragraph."));
}

TEST(Chunker, OverlongSentencesAreCutIntoTrimmedPiecesWithinTheCap) {
    const struct {
        const char *name;
        QString text;
        const LanguageProfile &profile;
    } cases[] = {
        {"English without a full stop", QString(5000, u'a'), LanguageProfile::english()},
        {"English words", QString(QStringLiteral("word ")).repeated(400), LanguageProfile::english()},
        {"Japanese without a full stop", QString(5000, u'あ'), LanguageProfile::japanese()},
        {"emoji all along", QStringLiteral("😀").repeated(1000), LanguageProfile::english()},
        {"marks all along", QStringLiteral("e\u0301\u0302").repeated(400), LanguageProfile::japanese()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Passes the whole text as one block, without the scanner, so that only the cutting is
        // tested.
        const QList<TextRange> sentences = Chunker::sentences({0, c.text.size()}, c.text, c.profile);
        // With no pieces the loop below would check nothing and pass.
        ASSERT_FALSE(sentences.isEmpty());
        qsizetype end = 0;
        for (const TextRange &piece : sentences) {
            // Gaps are allowed because spaces between pieces are trimmed away, but pieces may not
            // overlap or go back.
            EXPECT_GE(piece.start, end);
            EXPECT_GT(piece.length(), 0);
            EXPECT_LE(piece.length(), c.profile.sentenceCap);
            EXPECT_FALSE(c.text[piece.start].isSpace());
            EXPECT_FALSE(c.text[piece.end - 1].isSpace());
            EXPECT_FALSE(c.text[piece.start].isLowSurrogate());
            // A piece starting with this accent would have been cut away from its "e".
            EXPECT_NE(c.text[piece.start], QChar(0x0301));
            end = piece.end;
        }
    }
}

// Six units exceed the cap of 4, and a split at 0 would loop forever, so one unit is taken
// instead: 0-1, then 1-2. The remaining four units fit the cap and stay whole as 2-6.
TEST(Chunker, ASplitPointOfZeroStillAdvances) {
    LanguageProfile stubborn = LanguageProfile::english();
    stubborn.sentenceCap = 4;
    stubborn.splitPoint = [](QStringView, qsizetype) -> qsizetype { return 0; };
    const QString text = QStringLiteral("abcdef");
    EXPECT_EQ(Chunker::sentences({0, 6}, text, stubborn), (QList<TextRange>{{0, 1}, {1, 2}, {2, 6}}));
}

// The span runs from the start of the first range to the end of the last, gaps included, and may
// equal the target: 0-100 and 150-300 join at exactly 300. A single range longer than the target
// still gets a group of its own.
TEST(Chunker, GroupingFollowsTheTarget) {
    const struct {
        const char *name;
        QList<TextRange> ranges;
        QList<qsizetype> sizes;
    } cases[] = {
        {"empty", {}, {}},
        {"span 241 joins, 362 does not", {{0, 120}, {121, 241}, {242, 362}}, {2, 1}},
        {"span exactly 300 joins", {{0, 100}, {150, 300}}, {2}},
        {"at most three", {{0, 1}, {2, 3}, {4, 5}, {6, 7}}, {3, 1}},
        {"a long range alone", {{0, 500}, {501, 510}}, {1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<qsizetype> sizes;
        for (const auto &group : Chunker::group(c.ranges, 300))
            sizes.append(group.size());
        EXPECT_EQ(sizes, c.sizes);
    }
}
