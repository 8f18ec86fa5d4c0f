/*
 * Checks which proofreading edits EditFilter keeps, drops or alters. Small helpers build edits
 * from a chunk, and keptCount() runs the filter on them and counts what is left. The tests go from
 * the rule for a whole chunk to the rules for a single edit, and then to swaps between US and
 * British spelling. The spelling rule gets its knowledge from a callback that takes a word and a
 * language; two tests answer it from small fixed word sets, and the last asks installed Hunspell
 * dictionaries. An empty callback switches that rule off.
 */
#include "text/spellchecker.h"
#include "tools/proofread/editfilter.h"

#include <QHash>
#include <QSet>

#include <tuple>

#include <gtest/gtest.h>

using namespace velmora;
using Edit = EditExtractor::Edit;

namespace {

// An edit replacing the first occurrence of original in the chunk (or inserting at index).
Edit replacing(const QString &chunk, const QString &original, const QString &replacement) {
    // The original must occur in the chunk: indexOf gives -1 for a missing text, and the range
    // would then start before the chunk.
    const qsizetype at = chunk.indexOf(original);
    return {{at, at + original.size()}, original, replacement};
}
// An insertion is an edit with an empty range, start equal to end, and no original text.
Edit inserting(qsizetype at, const QString &replacement) {
    return {{at, at}, QString(), replacement};
}

// The defaults leave out spelling, the end rule and protected ranges, so a caller names just the
// rule it is about. The offset is where the chunk starts in the coordinates of the protected
// ranges.
qsizetype keptCount(const QList<Edit> &edits, const QString &chunk, const LanguageProfile &profile,
                    const EditFilter::Spelling &spelling = {}, bool endRule = false,
                    const QList<TextRange> &protectedRanges = {}, qsizetype offset = 0) {
    const EditFilter::Result result =
        EditFilter::filter(edits, chunk, offset, endRule, protectedRanges, profile, spelling);
    // An edit must be either kept or counted as dropped, so none can vanish unnoticed. This has to
    // be an EXPECT, as the ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(result.kept.size() + result.dropped, edits.size());
    return result.kept.size();
}

// Makes one edit for each of the first count words by turning it into capitals. The chunk needs
// lower-case words with single spaces between them: two spaces in a row would give an empty word
// and an empty edit.
QList<Edit> wordEdits(const QString &chunk, int count) {
    QList<Edit> edits;
    const QStringList words = chunk.split(u' ');
    qsizetype at = 0;
    for (int i = 0; i < words.size(); ++i) {
        if (i < count)
            edits.append({{at, at + words[i].size()}, words[i], words[i].toUpper()});
        // Moves past the word and the one space after it, also for words that are not edited.
        at += words[i].size() + 1;
    }
    return edits;
}

} // namespace

// The share of changed words does not decide alone: 6 of 10 is a rewrite, but 3 of 4, a larger
// share, is not. A change to the rule has to keep both short and long chunks in view.
TEST(EditFilter, AChunkChangedTooMuchIsDroppedWhole) {
    const QString ten = QStringLiteral("a b c d e f g h i j");
    const QString four = QStringLiteral("a b c d");
    const struct {
        const char *name;
        QString chunk;
        int changed;
        bool rewritten;
    } cases[] = {
        {"6 of 10 words", ten, 6, true},
        {"5 of 10 words", ten, 5, false},
        {"3 of 4 words", four, 3, false},
        {"4 of 4 words", four, 4, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Edit> edits = wordEdits(c.chunk, c.changed);
        EXPECT_EQ(EditFilter::isRewrite(edits, c.chunk, LanguageProfile::english()), c.rewritten);
        // A rewrite loses all its edits, even those that would pass one by one; otherwise all of
        // them stay.
        EXPECT_EQ(keptCount(edits, c.chunk, LanguageProfile::english()), c.rewritten ? 0 : c.changed);
    }
    // Straightened quotes change no words, however many.
    const QString quoted = QStringLiteral("‘a’ ‘b’ c");
    // Builds one edit for each of the four curly marks. They touch two of the three words, yet no
    // letter changes, so the chunk must not count as a rewrite.
    QList<Edit> straightened;
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == u'‘' || quoted[i] == u'’')
            straightened.append({{i, i + 1}, QString(quoted[i]), QStringLiteral("'")});
    }
    EXPECT_FALSE(EditFilter::isRewrite(straightened, quoted, LanguageProfile::english()));
    EXPECT_EQ(keptCount(straightened, quoted, LanguageProfile::english()), 4);
}

TEST(EditFilter, EachRuleDropsAtItsBoundary) {
    // Twelve words, so that an edit of five stays under half of the chunk and meets the limit on
    // one edit, not the rule for rewrites.
    const QString chunk = QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
    const QString japanese = QStringLiteral("新しいコンピューターシステムを導入した。");
    // The added list has four words and four punctuation marks. It would be over the limit of four
    // if the marks counted as words.
    const QString listed = chunk + QStringLiteral(" a, b, c, d.");
    // Rows come mostly in pairs on the two sides of a limit: five words are dropped and four kept,
    // eleven Japanese units dropped and ten kept. When a limit is changed, both rows of its pair
    // have to move.
    const struct {
        const char *name;
        const LanguageProfile &profile;
        QString chunk;
        Edit edit;
        bool kept;
        // With this set, an insertion at the very end of the chunk is dropped if it adds words
        // without closing punctuation, so " and more" goes while "." and " and more." stay. The
        // same words at position 2 stay, as that is not the end.
        bool endRule = false;
        // Compared with the edit after the offset is added. With offset 5 and the range 10 to 20,
        // an insertion at 5 lands on 10 and one at 15 lands on 20; both touch an edge and stay. An
        // insertion at 6 lands on 11, inside, and is dropped.
        QList<TextRange> protectedRanges = {};
        // Replacing 14 to 16 with offset 5 covers 19 to 21, which takes in the last protected
        // unit, so it is dropped. Replacing 15 to 17 starts at 20, just past the range, and is
        // kept.
        qsizetype offset = 0;
    } cases[] = {
        {"five words on one side", LanguageProfile::english(), chunk,
         replacing(chunk, QStringLiteral("one two three four five"), QStringLiteral("one")), false},
        {"four words on one side", LanguageProfile::english(), chunk,
         replacing(chunk, QStringLiteral("one two three four"), QStringLiteral("one")), true},
        {"punctuation does not count", LanguageProfile::english(), listed,
         replacing(listed, QStringLiteral("a, b, c, d."), QStringLiteral("a b c d")), true},
        {"Japanese side of 11 units", LanguageProfile::japanese(), japanese,
         replacing(japanese, QStringLiteral("コンピューターシステム"), QStringLiteral("機械")), false},
        {"Japanese side of 10 units", LanguageProfile::japanese(), japanese,
         replacing(japanese, QStringLiteral("コンピューターシステ"), QStringLiteral("機械")), true},
        {"insertion at a protected start",
         LanguageProfile::english(),
         chunk,
         inserting(5, QStringLiteral("x")),
         true,
         false,
         {{10, 20}},
         5},
        {"insertion at a protected end",
         LanguageProfile::english(),
         chunk,
         inserting(15, QStringLiteral("x")),
         true,
         false,
         {{10, 20}},
         5},
        {"insertion inside a protected range",
         LanguageProfile::english(),
         chunk,
         inserting(6, QStringLiteral("x")),
         false,
         false,
         {{10, 20}},
         5},
        {"one unit over a protected range",
         LanguageProfile::english(),
         chunk,
         {{14, 16}, chunk.sliced(14, 2), QStringLiteral("x")},
         false,
         false,
         {{10, 20}},
         5},
        {"just after a protected range",
         LanguageProfile::english(),
         chunk,
         {{15, 17}, chunk.sliced(15, 2), QStringLiteral("x")},
         true,
         false,
         {{10, 20}},
         5},
        {"one space to two",
         LanguageProfile::english(),
         chunk,
         {{3, 4}, QStringLiteral(" "), QStringLiteral("  ")},
         true},
        {"a space to a line feed",
         LanguageProfile::english(),
         chunk,
         {{3, 4}, QStringLiteral(" "), QStringLiteral("\n")},
         false},
        {"Japanese white space",
         LanguageProfile::japanese(),
         QStringLiteral("はい いいえ"),
         {{2, 3}, QStringLiteral(" "), QString()},
         false},
        {"full stop at a heading's end", LanguageProfile::english(), QStringLiteral("Title"),
         inserting(5, QStringLiteral(".")), true, true},
        {"words at a heading's end", LanguageProfile::english(), QStringLiteral("Title"),
         inserting(5, QStringLiteral(" and more")), false, true},
        {"a sentence at a heading's end", LanguageProfile::english(), QStringLiteral("Title"),
         inserting(5, QStringLiteral(" and more.")), true, true},
        {"words inside a heading", LanguageProfile::english(), QStringLiteral("Title"),
         inserting(2, QStringLiteral(" and more")), true, true},
        {"words at a paragraph's end", LanguageProfile::english(), QStringLiteral("Title"),
         inserting(5, QStringLiteral(" and more")), true, false},
        {"corner bracket to a curly quote",
         LanguageProfile::japanese(),
         QStringLiteral("「はい」"),
         {{0, 1}, QStringLiteral("「"), QStringLiteral("“")},
         false},
        {"apostrophe to a double quote",
         LanguageProfile::english(),
         QStringLiteral("'yes'"),
         {{0, 1}, QStringLiteral("'"), QStringLiteral("\"")},
         false},
        {"curly double quote straightened",
         LanguageProfile::english(),
         QStringLiteral("“yes”"),
         {{0, 1}, QStringLiteral("“"), QStringLiteral("\"")},
         true},
        {"a quote removed",
         LanguageProfile::english(),
         QStringLiteral("\"yes"),
         {{0, 1}, QStringLiteral("\""), QString()},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row goes in as a list of one edit and without a spelling callback, so the result is
        // 1 or 0 and the rule on spelling varieties has no part in it.
        EXPECT_EQ(keptCount({c.edit}, c.chunk, c.profile, {}, c.endRule, c.protectedRanges, c.offset), c.kept ? 1 : 0);
    }
}

TEST(EditFilter, SpellingSwapsBetweenUSAndBritishEnglishAreDropped) {
    // The sets overlap on purpose: "gray" and "grey" are right in both, "organize" is right in
    // both, and "organise" is right in British English alone. Together they tell a real swap from
    // a free choice between two accepted forms.
    const QHash<QString, QSet<QString>> dictionaries{
        {QStringLiteral("en_US"),
         {QStringLiteral("color"), QStringLiteral("organize"), QStringLiteral("gray"), QStringLiteral("grey"),
          QStringLiteral("the"), QStringLiteral("receive")}},
        {QStringLiteral("en_GB"),
         {QStringLiteral("colour"), QStringLiteral("organize"), QStringLiteral("organise"), QStringLiteral("gray"),
          QStringLiteral("grey"), QStringLiteral("the"), QStringLiteral("receive")}},
    };
    // This callback gives a definite answer for any word. A language without an entry yields an
    // empty set, so its words count as misspelled.
    const EditFilter::Spelling spelling = [&](const QString &word, const QString &language) -> std::optional<bool> {
        return dictionaries.value(language).contains(word);
    };
    // The two flags say whether the edit is kept with the word sets and without them. "organize"
    // to "organise" is dropped with them, because it leaves a form right in both for one right in
    // a single variety.
    const struct {
        const char *name;
        QString original;
        QString replacement;
        bool withDictionaries;
        bool withoutDictionaries;
    } cases[] = {
        {"British to US", QStringLiteral("colour"), QStringLiteral("color"), false, true},
        {"US to British", QStringLiteral("color"), QStringLiteral("colour"), false, true},
        {"wrong in both", QStringLiteral("recieve"), QStringLiteral("receive"), true, true},
        {"right in both, into one variety only", QStringLiteral("organize"), QStringLiteral("organise"), false, true},
        {"right in both, into another right in both", QStringLiteral("gray"), QStringLiteral("grey"), true, true},
        {"a swap with a word around it", QStringLiteral("the colour"), QStringLiteral("the color"), false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chunk = QStringLiteral("It is ") + c.original + u'.';
        const Edit edit = replacing(chunk, c.original, c.replacement);
        EXPECT_EQ(keptCount({edit}, chunk, LanguageProfile::english(), spelling), c.withDictionaries ? 1 : 0);
        // Without a callback the filter cannot know the varieties, so even a plain swap passes. In
        // the Japanese check below, "the colour" is exactly ten units long and so stays within the
        // limit on a Japanese side.
        EXPECT_EQ(keptCount({edit}, chunk, LanguageProfile::english(), {}), c.withoutDictionaries ? 1 : 0);
        // Japanese checks never ask.
        EXPECT_EQ(keptCount({edit}, chunk, LanguageProfile::japanese(), spelling), 1);
    }
    // The words come back as original, then replacement. The second edit adds none to the list.
    EXPECT_EQ(EditFilter::spellingWords(
                  {replacing(QStringLiteral("a colour b"), QStringLiteral("colour"), QStringLiteral("color")),
                   replacing(QStringLiteral("the cat"), QStringLiteral("the cat"), QStringLiteral("a cat"))},
                  LanguageProfile::english()),
              (QStringList{QStringLiteral("colour"), QStringLiteral("color")}));
}

// A real fix merged with a swap keeps the fix and the original's spelling: a British writer's
// doubled "colour colour" is offered as "colour", never as "color".
TEST(EditFilter, ASwapInsideALongerEditIsTakenBackAndTheFixKept) {
    // Each variety has its own form of "colour" and "centre", while the shared words let a row mix
    // a swap with a change that must stand.
    const QHash<QString, QSet<QString>> dictionaries{
        {QStringLiteral("en_US"),
         {QStringLiteral("color"), QStringLiteral("center"), QStringLiteral("gray"), QStringLiteral("grey"),
          QStringLiteral("organize"), QStringLiteral("the"), QStringLiteral("receive"), QStringLiteral("is")}},
        {QStringLiteral("en_GB"),
         {QStringLiteral("colour"), QStringLiteral("centre"), QStringLiteral("gray"), QStringLiteral("grey"),
          QStringLiteral("organize"), QStringLiteral("organise"), QStringLiteral("the"), QStringLiteral("receive"),
          QStringLiteral("is")}},
    };
    // Collects the words the filter looks up, to be compared with what spellingWords announces.
    QStringList asked;
    const EditFilter::Spelling spelling = [&](const QString &word, const QString &language) -> std::optional<bool> {
        asked.append(word);
        // As Hunspell does, a word spelled right takes a capital at the start of a sentence.
        return dictionaries.value(language).contains(word.toLower());
    };
    // In "teh colour" to "the color", "teh" is wrong in both varieties, so its fix stays, and
    // "color" is turned back to "colour". In "colour centre" to "color center", turning both words
    // back would leave the original text, so nothing is left to offer and the edit is dropped.
    const struct {
        const char *name;
        QString original;
        QString replacement;
        std::optional<QString> offered; // none: dropped
    } cases[] = {
        {"a doubled British word", QStringLiteral("colour colour"), QStringLiteral("color"), QStringLiteral("colour")},
        {"another", QStringLiteral("centre centre"), QStringLiteral("center"), QStringLiteral("centre")},
        {"a doubled US word", QStringLiteral("color color"), QStringLiteral("colour"), QStringLiteral("color")},
        {"a typo beside a swap", QStringLiteral("teh colour"), QStringLiteral("the color"),
         QStringLiteral("the colour")},
        {"a swap of two words", QStringLiteral("colour centre"), QStringLiteral("color center"), std::nullopt},
        {"into one variety only", QStringLiteral("organize it"), QStringLiteral("organise it"), std::nullopt},
        {"a capital kept", QStringLiteral("Colour colour"), QStringLiteral("Color"), QStringLiteral("Colour")},
        {"punctuation around", QStringLiteral("colour, colour."), QStringLiteral("color."), QStringLiteral("colour.")},
        {"both right in both", QStringLiteral("gray colour"), QStringLiteral("grey color"),
         QStringLiteral("grey colour")},
        {"no swap", QStringLiteral("colour colour"), QStringLiteral("colour"), QStringLiteral("colour")},
        {"a typo only", QStringLiteral("recieve is"), QStringLiteral("receive is"), QStringLiteral("receive is")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Three words stand around a two-word original, so two of five words are touched.
        const QString chunk = QStringLiteral("We saw ") + c.original + QStringLiteral(" there.");
        const Edit edit = replacing(chunk, c.original, c.replacement);
        // The callback keeps appending to the same list, so words from the row before must go
        // first.
        asked.clear();
        const EditFilter::Result result =
            EditFilter::filter({edit}, chunk, 0, false, {}, LanguageProfile::english(), spelling);
        // The checker looks up only the words the rule asks about.
        const QStringList looked = EditFilter::spellingWords({edit}, LanguageProfile::english());
        // The check runs one way: a looked-up word must have been announced, but an announced word
        // need not be looked up. as_const stops the loop from detaching the shared list.
        for (const QString &word : std::as_const(asked))
            EXPECT_TRUE(looked.contains(word)) << word.toStdString();
        // A dropped edit leaves no kept entry to read, so the row ends here, before kept[0] and
        // the value of offered are used.
        if (!c.offered) {
            EXPECT_TRUE(result.kept.isEmpty());
            EXPECT_EQ(result.dropped, 1);
            continue;
        }
        ASSERT_EQ(result.kept.size(), 1);
        // Taking a swap back changes the replacement and nothing else; range and original must
        // still match the chunk.
        EXPECT_EQ(result.kept[0].range, edit.range);
        EXPECT_EQ(result.kept[0].original, c.original);
        EXPECT_EQ(result.kept[0].replacement, *c.offered);
        // Without the dictionaries the model's edit stands as it came.
        EXPECT_EQ(EditFilter::filter({edit}, chunk, 0, false, {}, LanguageProfile::english(), {}).kept,
                  QList<Edit>{edit});
    }
}

// Repeats the spelling rule with real dictionaries, as the fixed word sets above cannot show how
// those judge the words. It depends on what is installed on the machine.
TEST(EditFilter, DebiansDictionariesTellTheVarietiesApart) {
    HunspellChecker dictionaries;
    const QStringList languages = dictionaries.languages();
    // Both varieties are needed to tell a swap from a typo, so the test is skipped, not failed,
    // when either is missing.
    if (!languages.contains(QStringLiteral("en_US")) || !languages.contains(QStringLiteral("en_GB")))
        GTEST_SKIP() << "needs hunspell-en-us and hunspell-en-gb";
    // Holds a reference to the checker, which therefore has to live as long as the callback.
    const EditFilter::Spelling spelling = [&](const QString &word, const QString &language) {
        return dictionaries.isSpelledCorrectly(word, language);
    };
    // "their" and "there" are both ordinary words in either variety, so that edit is no swap and
    // stays, although it replaces one correct word with another.
    const struct {
        QString original;
        QString replacement;
        bool kept;
    } cases[] = {
        {QStringLiteral("colour"), QStringLiteral("color"), false},
        {QStringLiteral("color"), QStringLiteral("colour"), false},
        {QStringLiteral("organize"), QStringLiteral("organise"), false},
        {QStringLiteral("analyze"), QStringLiteral("analyse"), false},
        {QStringLiteral("recieve"), QStringLiteral("receive"), true},
        {QStringLiteral("their"), QStringLiteral("there"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.original.toStdString());
        const QString chunk = QStringLiteral("We ") + c.original + QStringLiteral(" it.");
        EXPECT_EQ(keptCount({replacing(chunk, c.original, c.replacement)}, chunk, LanguageProfile::english(), spelling),
                  c.kept ? 1 : 0);
    }
    // Inside a longer edit too.
    for (const auto &[doubled, corrected, offered] :
         {std::tuple{"colour colour", "color", "colour"}, std::tuple{"centre centre", "center", "centre"}}) {
        // The tuple holds plain C strings, hence the QLatin1String wrappers; the words must stay
        // within Latin-1.
        const QString chunk = QStringLiteral("The %1 is open.").arg(QLatin1String(doubled));
        const EditFilter::Result result =
            EditFilter::filter({replacing(chunk, QLatin1String(doubled), QLatin1String(corrected))}, chunk, 0, false,
                               {}, LanguageProfile::english(), spelling);
        ASSERT_EQ(result.kept.size(), 1) << doubled;
        // The doubled word is reduced to one, and in the spelling the writer used: "colour colour"
        // with the correction "color" gives "colour".
        EXPECT_EQ(result.kept[0].replacement, QLatin1String(offered));
    }
}
