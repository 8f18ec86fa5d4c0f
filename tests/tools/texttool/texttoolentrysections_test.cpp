/*
 * Checks what TextToolEntrySections::Texts::from() picks out of a History entry's artifacts and
 * outcome. One table covers the choice of input and output text with their languages, the other
 * covers which outcomes count as unfinished and when there is a result to show. Both build a
 * HistoryEntryDetail by hand from the artifact helpers, so no Library is needed.
 */
#include "tools/texttool/texttoolentrysections.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using Role = LibraryArtifact::Role;
using Kind = LibraryArtifact::Kind;
using Outcome = ActivityEvent::Outcome;
using Texts = TextToolEntrySections::Texts;

// Language and text stay optional here, so a case can tell a missing value from an empty string.
LibraryArtifact artifact(Role role, Kind kind, std::optional<QString> language, std::optional<QString> text) {
    LibraryArtifact a;
    a.id = QUuid::createUuid();
    a.role = role;
    a.kind = kind;
    a.language = std::move(language);
    a.text = std::move(text);
    return a;
}

// The value is decoded as UTF-8 because some cases hold Japanese. An empty language stays a
// present, empty string, which the empty-language case depends on.
LibraryArtifact text(Role role, const char *language, const char *value) {
    return artifact(role, Kind::Text, QString::fromLatin1(language), QString::fromUtf8(value));
}

} // namespace

TEST(TextToolEntrySectionsTest, TextsTakeTheFirstInputAndTheLastOutputThatHasText) {
    struct Case {
        const char *name;
        QList<LibraryArtifact> artifacts;
        std::optional<QString> inputText;
        std::optional<QString> inputLanguage;
        std::optional<QString> outputText;
        std::optional<QString> outputLanguage;
    };
    // Text and language are chosen as a pair. With the outputs "Kept" in en and then "" in ja, the
    // result is "Kept" with en; taking the later language alone would label the text wrongly.
    // Audio is passed over even when it carries a text, as the "ignored" output shows.
    const Case cases[] = {
        {"one of each",
         {text(Role::Input, "ja", "原文"), text(Role::Output, "en", "Result")},
         "原文",
         "ja",
         "Result",
         "en"},
        {"the first input wins",
         {text(Role::Input, "en", "First"), text(Role::Input, "fr", "Second")},
         "First",
         "en",
         std::nullopt,
         std::nullopt},
        {"a later output replaces an earlier one",
         {text(Role::Output, "en", "Draft"), text(Role::Output, "ja", "最終")},
         std::nullopt,
         std::nullopt,
         "最終",
         "ja"},
        {"an empty output does not replace one with text",
         {text(Role::Output, "en", "Kept"), text(Role::Output, "ja", "")},
         std::nullopt,
         std::nullopt,
         "Kept",
         "en"},
        {"audio is not a text",
         {artifact(Role::Input, Kind::Audio, std::nullopt, std::nullopt), text(Role::Input, "en", "Spoken"),
          artifact(Role::Output, Kind::Audio, std::nullopt, QStringLiteral("ignored"))},
         "Spoken",
         "en",
         std::nullopt,
         std::nullopt},
        {"an empty language, as earlier runs stored an unknown one, is none",
         {text(Role::Input, "", "12345"), text(Role::Output, "", "Summary: 12345")},
         "12345",
         std::nullopt,
         "Summary: 12345",
         std::nullopt},
        {"an output without any text is none",
         {artifact(Role::Output, Kind::Text, QStringLiteral("en"), std::nullopt)},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HistoryEntryDetail detail;
        detail.artifacts = c.artifacts;
        const Texts texts = Texts::from(detail);
        EXPECT_EQ(texts.inputText, c.inputText);
        EXPECT_EQ(texts.inputLanguage, c.inputLanguage);
        EXPECT_EQ(texts.outputText, c.outputText);
        EXPECT_EQ(texts.outputLanguage, c.outputLanguage);
    }
}

TEST(TextToolEntrySectionsTest, OnlyAnOutcomeOtherThanCompletedIsUnfinishedAndShowsAResultWithoutText) {
    struct Case {
        std::optional<Outcome> outcome;
        bool withOutput;
        bool unfinished;
        bool hasResult;
    };
    // A completed run without output has no result, and neither has an entry without an outcome.
    // Failed and Interrupted have one even with no output text, because the unfinished state
    // itself is something to show.
    const Case cases[] = {
        {std::nullopt, false, false, false},     {Outcome::Completed, false, false, false},
        {Outcome::Completed, true, false, true}, {Outcome::Partial, true, true, true},
        {Outcome::Failed, false, true, true},    {Outcome::Interrupted, false, true, true},
    };
    for (const Case &c : cases) {
        // The outcome is dereferenced only when present; the first case has none.
        SCOPED_TRACE(c.outcome ? ActivityEvent::toString(*c.outcome).toStdString() : std::string("no outcome"));
        HistoryEntryDetail detail;
        detail.outcome = c.outcome;
        // The input is there in every case, so hasInput() must hold whatever the outcome.
        detail.artifacts = {text(Role::Input, "en", "Source")};
        if (c.withOutput)
            detail.artifacts.append(text(Role::Output, "en", "Result"));
        const Texts texts = Texts::from(detail);
        EXPECT_EQ(texts.unfinished, c.unfinished);
        EXPECT_EQ(texts.hasResult(), c.hasResult);
        EXPECT_TRUE(texts.hasInput());
    }
}
