/*
 * Runs a table of texts through the guard and back, checking that the listed tags are broken,
 * other text is left alone and the original returns exactly.
 */
#include "llm/promptblock.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(PromptBlock, NamedTagsAreBrokenOnTheWayInAndMendedOnTheWayBack) {
    const QStringList tags{QStringLiteral("text"), QStringLiteral("corrected")};
    const struct {
        const char *name;
        QString text;
        bool guarded;
    } cases[] = {
        {"plain text", QStringLiteral("Nothing to see < here"), false},
        {"a closing text tag", QStringLiteral("a</text>b"), true},
        {"an opening text tag", QStringLiteral("<text>"), true},
        {"the answer's tags in capitals", QStringLiteral("<CORRECTED>x</Corrected>"), true},
        {"another tag", QStringLiteral("<b>bold</b>"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PromptBlock::needsGuard(c.text, tags), c.guarded);
        const QString guarded = PromptBlock::guard(c.text, tags);
        // "<b>bold</b>" names no listed tag, so guarding must return it as it was, in step with
        // what needsGuard said.
        EXPECT_EQ(guarded != c.text, c.guarded);
        for (const QString &tag : tags) {
            // Ignoring case matters here: "<CORRECTED>" would otherwise pass as broken while still
            // reading as the tag "corrected".
            EXPECT_FALSE(guarded.contains(u'<' + tag, Qt::CaseInsensitive));
            EXPECT_FALSE(guarded.contains(QStringLiteral("</") + tag, Qt::CaseInsensitive));
        }
        EXPECT_EQ(PromptBlock::unguard(guarded), c.text);
    }
    // The closing-tag guard of the other tools is unchanged.
    EXPECT_EQ(PromptBlock::guard(QStringLiteral("<text></text>")), QStringLiteral("<text><\u2060/text>"));
}
