/*
 * Tests how phraseWrapped steers line breaks by adding or swapping single characters. Text with
 * kana gains invisible joiners and keeps its spaces, while other text only has its last space
 * turned into a no-break space. The first test compares whole results; the second checks rules on
 * each character of the wrapped text.
 */
#include "tools/proofread/phrasewrapped.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// U+2060, the word joiner: it has no width and forbids a line break at its place.
constexpr QChar kJoiner(0x2060);

} // namespace

TEST(PhraseWrapped, OtherTextKeepsItsLastTwoWordsTogether) {
    // The last space is swapped even when nothing follows it. Kanji alone do not make a text
    // Japanese: without kana it follows the same rule as English.
    const struct {
        const char *name;
        QString text;
        QString wrapped;
    } cases[] = {
        {"empty", QString(), QString()},
        {"no space, no kana", QStringLiteral("Nothing"), QStringLiteral("Nothing")},
        {"a sentence", QStringLiteral("Check the text again"), QStringLiteral("Check the text\u00A0again")},
        {"a trailing space", QStringLiteral("Ends here "), QStringLiteral("Ends here\u00A0")},
        {"kanji and Latin without kana", QStringLiteral("東京 Tokyo"), QStringLiteral("東京\u00A0Tokyo")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(phraseWrapped(c.text), c.wrapped);
    }
}

TEST(PhraseWrapped, JapaneseOnlyGainsJoinersWhereALineMustNotBreak) {
    const QString texts[] = {
        QStringLiteral("文章を確認しました。次の提案に進みます"),
        QStringLiteral("「保存」を押すと、変更（自動）が反映されます。"),
        QStringLiteral("修正候補は ありません。スペースも 残ります"),
        QStringLiteral("サーバーのログを見てください"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString wrapped = phraseWrapped(text);
        QString stripped = wrapped;
        stripped.remove(kJoiner);
        EXPECT_EQ(stripped, text);
        EXPECT_FALSE(wrapped.startsWith(kJoiner));
        for (qsizetype i = 1; i < wrapped.size(); ++i) {
            const QChar c = wrapped[i];
            if (c == kJoiner) {
                EXPECT_NE(wrapped[i - 1], u'、');
                EXPECT_NE(wrapped[i - 1], u'。');
                continue;
            }
            const QChar before = wrapped[i - 1];
            const bool afterBreakMark = before == u'、' || before == u'。';
            // The range ends just before the katakana letters, so those may start a line; of the
            // katakana signs only the long mark ー is added. In 文章を the を needs a joiner before it,
            // but after 、 or 。 none is asked for, as a line may break there.
            const bool mustJoin = (c.unicode() >= 0x3041 && c.unicode() <= 0x30A0) || c == u'」' || c == u'）' ||
                                  c == u'ー' || c == u'。' || c == u'、';
            if (mustJoin && !afterBreakMark && before != kJoiner)
                ADD_FAILURE() << "no joiner before unit " << i;
        }
        // Spaces stay spaces in Japanese text.
        EXPECT_EQ(wrapped.count(u' '), text.count(u' '));
        EXPECT_FALSE(wrapped.contains(QChar(0x00A0)));
    }
}
