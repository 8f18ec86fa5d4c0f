/*
 * Feeds a chunk and its corrected text to EditExtractor::edits and checks the edits that come
 * back, each a range in the chunk, the text found there and its replacement. The first test
 * compares whole lists with exact positions. The second takes single insertions and deletions,
 * some of which have more than one right position, so it applies the edit with applied() and
 * compares the rebuilt text. The last uses a chunk whose characters normalisation changes and
 * checks that the edit still points into the chunk as it was written.
 */
#include "tools/proofread/editextractor.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace velmora;
using Edit = EditExtractor::Edit;

namespace velmora {
// GoogleTest finds this printer by argument-dependent lookup, so it has to sit in velmora, the
// namespace of the type, and not in the unnamed one below. A failed comparison then shows [2,9)
// "recieve" -> "receive".
inline void PrintTo(const EditExtractor::Edit &e, std::ostream *os) {
    *os << '[' << e.range.start << ',' << e.range.end << ") \"" << e.original.toStdString() << "\" -> \""
        << e.replacement.toStdString() << '"';
}
} // namespace velmora

namespace {

// Goes from the last edit to the first, since a replacement of another length shifts the text
// after it but not the text before it. The edits must be in ascending order and must not overlap.
QString applied(QString text, const QList<Edit> &edits) {
    for (qsizetype i = edits.size() - 1; i >= 0; --i)
        text.replace(edits[i].range.start, edits[i].range.length(), edits[i].replacement);
    return text;
}

// Changes a copy, so the shared English profile used by other rows keeps its joining.
LanguageProfile withoutJoining() {
    LanguageProfile profile = LanguageProfile::english();
    profile.mergeAcrossSingleSpace = false;
    return profile;
}

} // namespace

TEST(EditExtractor, EditsArePositionedInTheChunk) {
    // The rows hold references to their profiles, so this one needs a name and must outlive the
    // table.
    const LanguageProfile separate = withoutJoining();
    const struct {
        const char *name;
        const LanguageProfile &profile;
        QString chunk;
        QString correction;
        // Ranges count UTF-16 units of the chunk, not of the correction, with the end left out. In
        // the joined row "student" starts at 5 and "of" ends at 23, so one edit covers 5 to 23;
        // with joining off the same text gives three.
        QList<Edit> edits;
    } cases[] = {
        {"unchanged", LanguageProfile::english(), QStringLiteral("All good."), QStringLiteral("All good."), {}},
        {"one word replaced",
         LanguageProfile::english(),
         QStringLiteral("I recieve it"),
         QStringLiteral("I receive it"),
         {{{2, 9}, QStringLiteral("recieve"), QStringLiteral("receive")}}},
        {"changes one space apart join",
         LanguageProfile::english(),
         QStringLiteral("Many student depends of the library"),
         QStringLiteral("Many students depend on the library"),
         {{{5, 23}, QStringLiteral("student depends of"), QStringLiteral("students depend on")}}},
        {"a profile that does not join",
         separate,
         QStringLiteral("Many student depends of the library"),
         QStringLiteral("Many students depend on the library"),
         {{{5, 12}, QStringLiteral("student"), QStringLiteral("students")},
          {{13, 20}, QStringLiteral("depends"), QStringLiteral("depend")},
          {{21, 23}, QStringLiteral("of"), QStringLiteral("on")}}},
        {"a full stop added at the end",
         LanguageProfile::english(),
         QStringLiteral("It works"),
         QStringLiteral("It works."),
         {{{8, 8}, QString(), QStringLiteral(".")}}},
        {"two tokens apart never join",
         LanguageProfile::english(),
         QStringLiteral("one cat, a dog"),
         QStringLiteral("one cats, a dogs"),
         {{{4, 7}, QStringLiteral("cat"), QStringLiteral("cats")},
          {{11, 14}, QStringLiteral("dog"), QStringLiteral("dogs")}}},
        {"a non-space gap never joins",
         LanguageProfile::english(),
         QStringLiteral("cat-dog"),
         QStringLiteral("cats-dogs"),
         {{{0, 3}, QStringLiteral("cat"), QStringLiteral("cats")},
          {{4, 7}, QStringLiteral("dog"), QStringLiteral("dogs")}}},
        {"surrogate pairs count twice",
         LanguageProfile::english(),
         QStringLiteral("😀 teh end"),
         QStringLiteral("😀 the end"),
         {{{3, 6}, QStringLiteral("teh"), QStringLiteral("the")}}},
        {"quote style alone is no edit",
         LanguageProfile::english(),
         QStringLiteral("It’s “fine”."),
         QStringLiteral("It's \"fine\"."),
         {}},
        {"the user's quotes stay beside a real edit",
         LanguageProfile::english(),
         QStringLiteral("Its “fine” now"),
         QStringLiteral("It's \"fine\" now"),
         {{{0, 3}, QStringLiteral("Its"), QStringLiteral("It's")}}},
        {"width alone is no edit",
         LanguageProfile::japanese(),
         QStringLiteral("ＡＢＣを１２個送ります．"),
         QStringLiteral("ABCを12個送ります。"),
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EditExtractor::edits(c.chunk, c.correction, c.profile), c.edits);
    }
}

// Removing "the " at 0 or " the" at 3 both turn "the the cat" into "the cat", so these rows check
// the result and pin no position.
TEST(EditExtractor, DeletionsAndInsertionsRebuildTheCorrection) {
    const struct {
        const char *name;
        const LanguageProfile &profile;
        QString chunk;
        QString correction;
    } cases[] = {
        {"doubled word", LanguageProfile::english(), QStringLiteral("the the cat"), QStringLiteral("the cat")},
        {"inserted word", LanguageProfile::english(), QStringLiteral("Hello world"), QStringLiteral("Hello big world")},
        {"Japanese doubled particle", LanguageProfile::japanese(), QStringLiteral("資料をを送ります。"),
         QStringLiteral("資料を送ります。")},
        {"Japanese full stop added", LanguageProfile::japanese(), QStringLiteral("時間がかかります"),
         QStringLiteral("時間がかかります。")},
        {"emoji and marks", LanguageProfile::english(), QStringLiteral("Cafe\u0301 👍🏽 is is good"),
         QStringLiteral("Cafe\u0301 👍🏽 is good")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Edit> edits = EditExtractor::edits(c.chunk, c.correction, c.profile);
        // Ends the test on a wrong count, because first() below needs a list that is not empty.
        ASSERT_EQ(edits.size(), 1);
        EXPECT_EQ(applied(c.chunk, edits), c.correction);
        const Edit &edit = edits.first();
        EXPECT_EQ(edit.original, c.chunk.sliced(edit.range.start, edit.range.length()));
        // A pure deletion has no replacement and a pure insertion no original. Text on both sides
        // would mean that a neighbouring word was drawn into the edit.
        EXPECT_TRUE(edit.original.isEmpty() || edit.replacement.isEmpty());
    }
    // A doubled word goes as one word and one space.
    const QList<Edit> doubled =
        EditExtractor::edits(QStringLiteral("the the cat"), QStringLiteral("the cat"), LanguageProfile::english());
    // The space may come before or after the word, so it is trimmed here. The length of 4 below is
    // three letters and that one space.
    EXPECT_EQ(doubled.first().original.trimmed(), QStringLiteral("the"));
    EXPECT_EQ(doubled.first().range.length(), 4);
}

TEST(EditExtractor, HalfwidthKatakanaKeepsItsPlaceInTheChunk) {
    // The correction is passed in normalised form, with full-size katakana, while the chunk stays
    // halfwidth. That difference must not become a second edit.
    const QString chunk = QStringLiteral("ﾃｽﾄをを実行");
    const QList<Edit> edits = EditExtractor::edits(
        chunk, LanguageProfile::japanese().normalize(QStringLiteral("ﾃｽﾄを実行")), LanguageProfile::japanese());
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits.first().original, QStringLiteral("を"));
    // The katakana take units 0 to 2, and either of the two particles after them may be the one
    // removed.
    EXPECT_GE(edits.first().range.start, 3);
    EXPECT_EQ(edits.first().original, chunk.sliced(edits.first().range.start, edits.first().range.length()));
}
