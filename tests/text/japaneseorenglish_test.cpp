/*
 * Checks the choice between Japanese and English, which weighs the letters of each script and may
 * find neither. The first test fixes the weights and the tie, the second the length of text that
 * is read. Both compare an optional, where no value means that no letter counted.
 */
#include "text/japaneseorenglish.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(JapaneseOrEnglish, WeighsJapaneseLettersThreeTimesLatinOnes) {
    using L = JapaneseOrEnglish;
    struct Case {
        const char *name;
        QString text;
        std::optional<L> language;
    };
    // One kana weighs 3: against three Latin letters it is a 3 to 3 tie, which goes to Japanese,
    // and against four it loses 3 to 4.
    const QList<Case> cases{
        {"empty", "", std::nullopt},
        {"digits and punctuation", "12,345.67!", std::nullopt},
        {"English", "The meeting moved to Thursday.", L::English},
        {"kana", QStringLiteral("こんにちは"), L::Japanese},
        {"kanji only", QStringLiteral("東京"), L::Japanese},
        {"one kana against three Latin letters", QStringLiteral("あabc"), L::Japanese},
        {"one kana against four Latin letters", QStringLiteral("あabcd"), L::English},
        {"accented Latin counts as Latin", QStringLiteral("éé"), L::English},
        {"the prolonged sound mark is Japanese", QStringLiteral("ーab"), L::Japanese},
        {"Hangul counts for neither", QStringLiteral("안녕하세요"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dominantJapaneseOrEnglish(c.text), c.language) << c.name;
}

TEST(JapaneseOrEnglish, ReadsOnlyTheFirst2000Characters) {
    const QString english = QString(2000, u'a');
    EXPECT_EQ(dominantJapaneseOrEnglish(english + QString(3000, QChar(0x3042))), JapaneseOrEnglish::English);
    // Flags are two code points each but one character: the window still ends after 2000.
    QString flags;
    // The kana is character 2000, the last one read. Reading on would add ten Latin letters and
    // give English; a window of 2000 code points would end among the flags and give no language.
    for (int i = 0; i < 1999; ++i)
        flags += QStringLiteral("🇯🇵");
    EXPECT_EQ(dominantJapaneseOrEnglish(flags + QStringLiteral("あ") + QString(10, u'a')), JapaneseOrEnglish::Japanese);
}

} // namespace
