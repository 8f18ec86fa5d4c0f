/*
 * Checks word lookup in Hunspell dictionaries, first with tiny ones written to a temporary folder,
 * then with those installed on the system. The small ones fix the rules for encodings, incomplete
 * dictionaries and unknown languages. The installed ones show that US and British spellings are
 * told apart. Lookups go through one helper that compares three outcomes: correct, misspelt, or no
 * answer for that language.
 */
#include "text/spellchecker.h"

#include "support/testsupport.h"

#include <QTemporaryDir>

using namespace velmora;

namespace {

struct Lookup {
    QString word;
    QString language;
    // No value means that no dictionary could answer, which is not the same as false, a word that
    // the dictionary lacks.
    std::optional<bool> correct;
};

// Takes the SpellChecker interface and asks one checker all the lookups in order, so dictionaries
// used in turn must not disturb each other.
void expectLookups(SpellChecker &checker, std::initializer_list<Lookup> lookups) {
    for (const Lookup &lookup : lookups) {
        EXPECT_EQ(checker.isSpelledCorrectly(lookup.word, lookup.language), lookup.correct)
            << lookup.word.toStdString() << " in " << lookup.language.toStdString();
    }
}

// A folder of small dictionaries written for the test: one in UTF-8, one in Latin-1 (Hunspell
// reads a word in the dictionary's own encoding) and one without its affix file.
class HunspellCheckerTest : public ::testing::Test {
protected:
    // Runs before each test, so each gets its own folder. A failed assertion here ends the set-up
    // and fails the test.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        test::writeFile(path("xx_UTF.aff"), "SET UTF-8\n");
        // The first line of a .dic file is its word count, and the words follow one to a line.
        test::writeFile(path("xx_UTF.dic"), QStringLiteral("3\ncolour\ncafé\n日本語\n").toUtf8());
        test::writeFile(path("xx_LATIN.aff"), "SET ISO8859-1\n");
        // The bytes must fit the SET line of the affix file: é is one byte in Latin-1 but two in
        // UTF-8.
        test::writeFile(path("xx_LATIN.dic"), QStringLiteral("2\ncafé\nnaïve\n").toLatin1());
        test::writeFile(path("xx_HALF.dic"), "1\nword\n");
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(HunspellCheckerTest, ListsOnlyLanguagesWithBothFiles) {
    HunspellChecker checker(m_dir.path());
    // The names are expected in alphabetical order, although the UTF-8 files were written first.
    EXPECT_EQ(checker.languages(), (QStringList{QStringLiteral("xx_LATIN"), QStringLiteral("xx_UTF")}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_EQ(HunspellChecker(path("missing")).languages(), QStringList());
}

TEST_F(HunspellCheckerTest, LooksWordsUpInTheDictionarysEncoding) {
    HunspellChecker checker(m_dir.path());
    const QString utf = QStringLiteral("xx_UTF");
    const QString latin = QStringLiteral("xx_LATIN");
    // The two encodings alternate with spellings that differ by one accent: naïve is in the
    // Latin-1 dictionary and naive is not. A language with half its files, a path in its name or
    // no files gives no value.
    expectLookups(checker, {
                               {QStringLiteral("colour"), utf, true},
                               {QStringLiteral("color"), utf, false},
                               {QStringLiteral("café"), utf, true},
                               // The same word with a combining accent is the same word.
                               {QStringLiteral("cafe\u0301"), utf, true},
                               {QStringLiteral("日本語"), utf, true},
                               // Nothing to find misspelt.
                               {QString(), utf, true},
                               {QStringLiteral("café"), latin, true},
                               {QStringLiteral("naïve"), latin, true},
                               {QStringLiteral("naive"), latin, false},
                               // Latin-1 cannot hold these, so they are not in the dictionary.
                               {QStringLiteral("日本語"), latin, false},
                               {QStringLiteral("caf\U0001F600"), latin, false},
                               {QStringLiteral("word"), QStringLiteral("xx_HALF"), std::nullopt},
                               {QStringLiteral("word"), QStringLiteral("../xx_UTF"), std::nullopt},
                               {QStringLiteral("colour"), QStringLiteral("xx_NONE"), std::nullopt},
                           });
}

// The dictionaries scripts/setup.sh installs: the US and British spellings that proofreading
// must tell apart.
TEST(SystemDictionariesTest, TellUsAndBritishSpellingsApart) {
    // Without a folder argument the checker uses the installed dictionaries.
    HunspellChecker checker;
    const QStringList languages = checker.languages();
    // Stops early, since without the dictionary the lookups below would fail with no hint of the
    // cause.
    ASSERT_TRUE(languages.contains(QStringLiteral("en_US"))) << "run scripts/setup.sh";
    ASSERT_TRUE(languages.contains(QStringLiteral("en_GB"))) << "run scripts/setup.sh";
    const QString us = QStringLiteral("en_US");
    const QString gb = QStringLiteral("en_GB");
    // The rows for recieve and library get the same answer in both languages, so a checker that
    // merely tells the two apart is not enough. The last two rows accept both the straight and the
    // curly apostrophe.
    expectLookups(checker, {
                               {QStringLiteral("colour"), us, false},
                               {QStringLiteral("colour"), gb, true},
                               {QStringLiteral("color"), us, true},
                               {QStringLiteral("centre"), us, false},
                               {QStringLiteral("centre"), gb, true},
                               {QStringLiteral("center"), us, true},
                               {QStringLiteral("organising"), us, false},
                               {QStringLiteral("organising"), gb, true},
                               {QStringLiteral("recieve"), us, false},
                               {QStringLiteral("recieve"), gb, false},
                               {QStringLiteral("library"), us, true},
                               {QStringLiteral("library"), gb, true},
                               {QStringLiteral("don't"), us, true},
                               {QStringLiteral("don\u2019t"), us, true},
                           });
}

} // namespace
