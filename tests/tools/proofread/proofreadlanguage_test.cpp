/*
 * Checks that language codes map to languages and back without loss, and that a suggestion's id
 * and its equality are separate things.
 */
#include "tools/proofread/proofreadlanguage.h"
#include "tools/proofread/proofreadsuggestion.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(ProofreadLanguage, OnlyTheTwoExactCodesNameALanguage) {
    const struct {
        const char *code;
        std::optional<ProofreadLanguage> language;
    } cases[] = {{"en", ProofreadLanguage::English},
                 {"ja", ProofreadLanguage::Japanese},
                 {"EN", std::nullopt},
                 {"english", std::nullopt},
                 {"ja-JP", std::nullopt},
                 {"", std::nullopt}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // The whole code and its case must match: "EN" and "ja-JP" give no language rather than
        // the nearest one.
        const auto language = proofreadLanguageFromCode(QString::fromLatin1(c.code));
        EXPECT_EQ(language, c.language);
        if (language) {
            EXPECT_EQ(proofreadLanguageCode(*language), QString::fromLatin1(c.code));
        }
    }
}

TEST(ProofreadSuggestion, AMovedCopyKeepsItsIdButIsAnotherSuggestion) {
    const ProofreadSuggestion made{QUuid::createUuid(), {4, 9}, QStringLiteral("recieve"), QStringLiteral("receive")};
    ProofreadSuggestion moved = made;
    EXPECT_EQ(moved, made);
    // The range takes part in equality but leaves the id alone, so code that means the same
    // suggestion after a move must compare ids.
    moved.range = {6, 11};
    EXPECT_EQ(moved.id, made.id);
    EXPECT_NE(moved, made);
}
