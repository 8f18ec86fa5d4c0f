/*
 * Checks how DictationContext splits, stores and limits the user's vocabulary, and how it turns
 * its settings into a CleanupContext. The vocabulary tests start from static splitting, then go
 * through addVocabulary and removeVocabulary, comparing the context's list with what reached
 * Defaults. A context takes its values from Defaults when it is built, so tests that need stored
 * values write them first. Stored text is kept as typed; the last tests show that trimming,
 * joining lines and cutting to length happen on the way into the cleanup context.
 */
#include "recording/dictationcontext.h"
#include "recording/recordingsettings.h"

#include "core/defaults.h"
#include "support/testsupport.h"

#include <QSignalSpy>

using namespace velmora;

namespace velmora {
// Has to be in velmora, the namespace of CleanupContext, because GoogleTest finds PrintTo by
// argument-dependent lookup. An unset optional prints as "none", so a failure shows it apart from
// an empty string.
void PrintTo(const CleanupContext &c, std::ostream *os) {
    *os << "{" << (c.field ? c.field->toStdString() : "none") << ", " << (c.about ? c.about->toStdString() : "none")
        << ", [" << c.vocabulary.join(QStringLiteral(", ")).toStdString() << "]}";
}
} // namespace velmora

namespace {

// Counts from 0, so numbered(100) ends at term99. No two terms are equal when case is ignored, so
// none of them merge.
QStringList numbered(int count, const QString &prefix = QStringLiteral("term")) {
    QStringList terms;
    for (int i = 0; i < count; ++i)
        terms.append(prefix + QString::number(i));
    return terms;
}

// ---------------------------------------------------------------------------------------------
// Splitting free text into terms.

struct SplitCase {
    const char *name;
    QString text;
    QStringList terms;
};
void PrintTo(const SplitCase &c, std::ostream *os) {
    *os << c.name;
}

class VocabularyTermsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(VocabularyTermsTest, SplitsTrimsAndDropsEmptyPieces) {
    EXPECT_EQ(DictationContext::vocabularyTerms(GetParam().text), GetParam().terms);
}

// GoogleTest builds each test's name from the case name, so names must be unique and free of
// spaces or punctuation. Duplicates survive here because merging spellings is left to
// addVocabulary. In the last case U+0301 combines with the comma into one user-perceived
// character, which is no longer a separator.
INSTANTIATE_TEST_SUITE_P(
    Texts, VocabularyTermsTest,
    ::testing::Values(
        SplitCase{"CommasAndSpaces",
                  QStringLiteral(" Kubernetes , gRPC,Postgres "),
                  {QStringLiteral("Kubernetes"), QStringLiteral("gRPC"), QStringLiteral("Postgres")}},
        SplitCase{
            "IdeographicComma", QStringLiteral("東京\u3001大阪"), {QStringLiteral("東京"), QStringLiteral("大阪")}},
        SplitCase{"FullWidthCommaDoesNotSplit", QStringLiteral("a\uFF0Cb"), {QStringLiteral("a\uFF0Cb")}},
        SplitCase{"EveryKindOfLineBreak",
                  QStringLiteral("a\r\nb\rc\nd\u0085e\u2028f\u2029g\u000Bh\u000Ci"),
                  {"a", "b", "c", "d", "e", "f", "g", "h", "i"}},
        SplitCase{"TabsAndNoBreakSpacesAreTrimmed", QStringLiteral("\t\u00A0Swift\u3000\t"), {QStringLiteral("Swift")}},
        SplitCase{"InnerSpacesStay", QStringLiteral("New York Times"), {QStringLiteral("New York Times")}},
        SplitCase{"DuplicatesAndOrderStay", QStringLiteral("b,a,b"), {"b", "a", "b"}},
        SplitCase{"OnlySeparators", QStringLiteral(" , ,\n\r\n,\u3001 "), {}},
        SplitCase{"CommaWithCombiningMarkIsNoSeparator", QStringLiteral("a,\u0301b"), {QStringLiteral("a,\u0301b")}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Adding and removing terms.

class DictationContextTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so nothing stored by one test reaches the
    // next.
    Defaults defaults{QString{}};
    // Reads past the context, to tell what was written from what the context holds in memory.
    QStringList stored() const { return defaults.stringList(QStringLiteral("dictationVocabulary")); }
};

TEST_F(DictationContextTest, NewTermsGoInFrontAndAReAddedTermMovesWithItsNewSpelling) {
    DictationContext context(defaults);
    // addVocabulary returns the terms it refused, so an empty list means that nothing was turned
    // away.
    EXPECT_TRUE(context.addVocabulary(QStringLiteral("a, b")).isEmpty());
    EXPECT_EQ(context.vocabulary(), (QStringList{"a", "b"}));
    // "B" matches the stored "b" without regard to case, so the old entry goes and the new
    // spelling takes its place in the text's order: c and B in front, then the remaining a.
    EXPECT_TRUE(context.addVocabulary(QStringLiteral("c\nB")).isEmpty());
    EXPECT_EQ(context.vocabulary(), (QStringList{"c", "B", "a"}));
    EXPECT_EQ(stored(), (QStringList{"c", "B", "a"}));

    // Two spellings of one term in one text: the first wins, nothing is rejected.
    EXPECT_TRUE(context.addVocabulary(QStringLiteral("GraphQL, graphql")).isEmpty());
    EXPECT_EQ(context.vocabulary(), (QStringList{"GraphQL", "c", "B", "a"}));
}

// The capital İ lower-cases to two code points, i and U+0307. A one-to-one case mapping would miss
// that match and leave both spellings of the city in the list.
TEST_F(DictationContextTest, CaseFoldingIsFullUnicodeLowerCasing) {
    DictationContext context(defaults);
    context.addVocabulary(QStringLiteral("ÆSIR, İstanbul"));
    context.addVocabulary(QStringLiteral("æsir\ni\u0307stanbul"));
    EXPECT_EQ(context.vocabulary(), (QStringList{QStringLiteral("æsir"), QStringLiteral("i\u0307stanbul")}));
}

TEST_F(DictationContextTest, TermsLongerThanFiftyCharactersAreRejected) {
    DictationContext context(defaults);
    // User-perceived characters: 50 flags are 100 code points, still 50 characters.
    const QString fifty = QString(50, QLatin1Char('x'));
    // Each flag takes four UTF-16 units, so this string's size() is 200. A limit measured by
    // size() would refuse it.
    const QString flags = QString(QStringLiteral("🇯🇵")).repeated(50);
    const QString fiftyOne = QString(51, QLatin1Char('y'));
    EXPECT_TRUE(context.addVocabulary(fifty + QLatin1Char(',') + flags).isEmpty());
    EXPECT_EQ(context.vocabulary(), (QStringList{fifty, flags}));

    // A term that is too long comes back whole; it is not cut to fit.
    EXPECT_EQ(context.addVocabulary(fiftyOne), QStringList{fiftyOne});
    EXPECT_EQ(context.vocabulary(), (QStringList{fifty, flags}));

    // An entry stays as it is when a too long new spelling of it is refused.
    context.setVocabulary({fiftyOne, QStringLiteral("b")});
    // setVocabulary has taken the 51-character term without applying the limit. Its upper-case
    // form is just as long, so addVocabulary refuses it, and the refusal must come before the old
    // entry is removed or the term would be lost. The valid "c" from the same text still goes in
    // front.
    const QString shouted = fiftyOne.toUpper();
    EXPECT_EQ(context.addVocabulary(shouted + QStringLiteral("\nc")), QStringList{shouted});
    EXPECT_EQ(context.vocabulary(), (QStringList{QStringLiteral("c"), fiftyOne, QStringLiteral("b")}));
}

TEST_F(DictationContextTest, AFullVocabularyRefusesNewTermsButTakesNewSpellings) {
    defaults.setStringList(QStringLiteral("dictationVocabulary"), numbered(100));
    DictationContext context(defaults);
    // "fresh" would be entry 101 and is refused, though it comes first in the text. "TERM7"
    // replaces "term7", so the count stays at 100.
    EXPECT_EQ(context.addVocabulary(QStringLiteral("fresh, TERM7")), QStringList{QStringLiteral("fresh")});
    // Stops the test on a wrong size, since first() below needs a list that isn't empty.
    ASSERT_EQ(context.vocabulary().size(), 100);
    EXPECT_EQ(context.vocabulary().first(), QStringLiteral("TERM7"));
    EXPECT_FALSE(context.vocabulary().contains(QStringLiteral("term7")));

    // Room for exactly one: the second new term of the text is refused.
    context.removeVocabulary(QStringLiteral("term0"));
    // The removal left 99 entries: "one" makes 100 and "two" finds no room.
    EXPECT_EQ(context.addVocabulary(QStringLiteral("one, two")), QStringList{QStringLiteral("two")});
    EXPECT_EQ(context.vocabulary().size(), 100);
}

// The limit of 100 applies to adding, not to loading. Checking the stored size as well shows that
// a refused term doesn't cause the 20 extra entries to be cut off.
TEST_F(DictationContextTest, AnOverfullStoredVocabularyLoadsUnchangedAndRefusesEveryNewTerm) {
    defaults.setStringList(QStringLiteral("dictationVocabulary"), numbered(120));
    DictationContext context(defaults);
    EXPECT_EQ(context.vocabulary().size(), 120);
    EXPECT_EQ(context.addVocabulary(QStringLiteral("new")), QStringList{QStringLiteral("new")});
    EXPECT_EQ(stored().size(), 120);
}

TEST_F(DictationContextTest, TextWithoutTermsChangesAndWritesNothing) {
    DictationContext context(defaults);
    QSignalSpy written(&defaults, &Defaults::changed);
    EXPECT_TRUE(context.addVocabulary(QStringLiteral(" ,\n , \u3001")).isEmpty());
    EXPECT_EQ(written.count(), 0);
    // Also covers the constructor, which ran before the spy was attached: building a context must
    // not store a default list.
    EXPECT_FALSE(defaults.contains(QStringLiteral("dictationVocabulary")));
}

TEST_F(DictationContextTest, RemovingIsExactAndAlwaysWrites) {
    DictationContext empty(defaults);
    empty.removeVocabulary(QStringLiteral("absent"));
    // Nothing was there to remove, yet the key now exists, because removal writes even when the
    // list stays the same.
    EXPECT_TRUE(defaults.isStored(kDictationVocabulary));

    defaults.setStringList(QStringLiteral("dictationVocabulary"), {"Rust", "rust", "Rust"});
    DictationContext context(defaults);
    QSignalSpy changed(&context, &DictationContext::vocabularyChanged);
    // Takes out both exact copies and leaves "rust": unlike adding, removing respects case.
    context.removeVocabulary(QStringLiteral("Rust"));
    EXPECT_EQ(context.vocabulary(), QStringList{QStringLiteral("rust")});
    context.removeVocabulary(QStringLiteral("RUST"));
    EXPECT_EQ(context.vocabulary(), QStringList{QStringLiteral("rust")});
    EXPECT_EQ(stored(), QStringList{QStringLiteral("rust")});
    // Two copies removed in one call count as one change, and the "RUST" call, which matched
    // nothing, sends no signal.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(DictationContextTest, SettersWriteEveryTimeButNotifyOnlyOnChange) {
    DictationContext context(defaults);
    QSignalSpy fieldChanged(&context, &DictationContext::fieldChanged);
    QSignalSpy aboutChanged(&context, &DictationContext::aboutChanged);
    // Setting the value it already has still stores it.
    context.setField(DictationField::Unspecified);
    EXPECT_EQ(fieldChanged.count(), 0);
    EXPECT_EQ(defaults.string(QStringLiteral("dictationField")), QStringLiteral("unspecified"));
    context.setField(DictationField::Law);
    context.setField(DictationField::Law);
    context.setAbout(QStringLiteral("  I draft contracts  "));
    context.setAbout(QStringLiteral("  I draft contracts  "));
    EXPECT_EQ(fieldChanged.count(), 1);
    EXPECT_EQ(aboutChanged.count(), 1);
    EXPECT_EQ(defaults.string(QStringLiteral("dictationField")), QStringLiteral("law"));
    // Stored as typed.
    EXPECT_EQ(defaults.string(QStringLiteral("dictationAbout")), QStringLiteral("  I draft contracts  "));

    // A second context over the same Defaults shows that the values come back from the store,
    // outer spaces included.
    DictationContext reloaded(defaults);
    EXPECT_EQ(reloaded.field(), DictationField::Law);
    EXPECT_EQ(reloaded.about(), QStringLiteral("  I draft contracts  "));
}

// "Software" is a string but no known raw value, and the other three keys hold the wrong kind of
// value. The string "a, b" is not split into terms: a vocabulary must be stored as a list.
TEST_F(DictationContextTest, ValuesOfAnotherKindOrUnknownFieldsLoadAsDefaults) {
    defaults.setString(QStringLiteral("dictationField"), QStringLiteral("Software"));
    defaults.setInteger(QStringLiteral("dictationFieldName"), 7);
    defaults.setBool(QStringLiteral("dictationAbout"), true);
    defaults.setString(QStringLiteral("dictationVocabulary"), QStringLiteral("a, b"));
    DictationContext context(defaults);
    EXPECT_EQ(context.field(), DictationField::Unspecified);
    EXPECT_EQ(context.fieldName(), QString());
    EXPECT_EQ(context.about(), QString());
    EXPECT_EQ(context.vocabulary(), QStringList());
}

TEST(DictationFieldTest, RawValuesRoundTripExactly) {
    for (DictationField field : kAllDictationFields)
        EXPECT_EQ(dictationFieldFromString(toString(field)), field);
    // An unknown string gives nullopt, not Unspecified; falling back to the default is left to the
    // context's loading.
    EXPECT_EQ(dictationFieldFromString(QStringLiteral("dataai")), std::nullopt);
    EXPECT_EQ(promptPhrase(DictationField::DataAI), QStringLiteral("data science and AI"));
    // Other has no phrase of its own, which is why the cleanup context takes the typed field name
    // instead.
    EXPECT_EQ(promptPhrase(DictationField::Other), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// The cleanup context.

struct ContextCase {
    const char *name;
    DictationField field;
    QString fieldName;
    QString about;
    // Leaves the vocabulary empty; the test body fills it in, as it is the same for all cases.
    CleanupContext expected;
};
void PrintTo(const ContextCase &c, std::ostream *os) {
    *os << c.name;
}

class CleanupContextTest : public ::testing::TestWithParam<ContextCase> {};

TEST_P(CleanupContextTest, IsBuiltCleanedAndCut) {
    Defaults defaults{QString{}};
    DictationContext context(defaults);
    context.setField(GetParam().field);
    context.setFieldName(GetParam().fieldName);
    context.setAbout(GetParam().about);
    // The outer spaces must survive: unlike the field and the about text, vocabulary terms reach
    // the cleanup context unchanged.
    context.setVocabulary({QStringLiteral("  spaced  ")});
    CleanupContext expected = GetParam().expected;
    expected.vocabulary = {QStringLiteral("  spaced  ")};
    EXPECT_EQ(context.cleanupContext(), expected);
}

// A value with nothing left after cleaning becomes unset, not an empty string. The order of steps
// shows in the about text of 299 a's, a space and 100 b's: the cut at 300 keeps the space, and
// only a trim after the cut brings it to 299. In the last case each character is two UTF-16 units,
// so 300 characters are 600 units.
INSTANTIATE_TEST_SUITE_P(
    Settings, CleanupContextTest,
    ::testing::Values(ContextCase{"Unspecified", DictationField::Unspecified, QStringLiteral("ignored"), {}, {}},
                      ContextCase{"PhraseIgnoresTheName",
                                  DictationField::Design,
                                  QStringLiteral("Typography"),
                                  {},
                                  {QStringLiteral("design"), {}, {}}},
                      ContextCase{"OtherUsesTheNameOnOneLine",
                                  DictationField::Other,
                                  QStringLiteral("  Marine\r\n\nbiology \t"),
                                  {},
                                  {QStringLiteral("Marine biology"), {}, {}}},
                      ContextCase{"OtherWithABlankName", DictationField::Other, QStringLiteral(" \n\t "), {}, {}},
                      ContextCase{"OtherNameCutAtSixty",
                                  DictationField::Other,
                                  QString(70, QLatin1Char('n')),
                                  {},
                                  {QString(60, QLatin1Char('n')), {}, {}}},
                      ContextCase{"AboutCutAtThreeHundredThenTrimmed",
                                  DictationField::Unspecified,
                                  {},
                                  QString(299, QLatin1Char('a')) + QStringLiteral(" ") + QString(100, QLatin1Char('b')),
                                  {{}, QString(299, QLatin1Char('a')), {}}},
                      ContextCase{"AboutCountsCharactersNotCodeUnits",
                                  DictationField::Unspecified,
                                  {},
                                  QString(QStringLiteral("e\u0301")).repeated(400),
                                  {{}, QString(QStringLiteral("e\u0301")).repeated(300), {}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DictationSanitizeTest, JoinsLinesAndDropsEmptyOnes) {
    // Lines are joined with one space and not trimmed one by one, so " two " keeps its own spaces
    // and ends up with two on each side.
    EXPECT_EQ(DictationContext::sanitize(QStringLiteral("one\n\n two \r\nthree"), 100),
              QStringLiteral("one  two  three"));
    EXPECT_EQ(DictationContext::sanitize(QStringLiteral("\n\n"), 10), std::nullopt);
}

} // namespace
