/*
 * Checks how a finished history entry is turned into the text of a note. A table pairs section
 * labels and artifacts with the body expected from them, or with none when there is nothing to
 * write. Each row goes through HistoryEntryNote::text and through hasText, which must agree on
 * whether there is a note. The heading is checked in parts and the body to the letter.
 */
#include "history/historyentrynote.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

LibraryArtifact artifact(LibraryArtifact::Role role, std::optional<QString> text,
                         LibraryArtifact::Kind kind = LibraryArtifact::Kind::Text) {
    LibraryArtifact a;
    a.role = role;
    a.kind = kind;
    a.text = std::move(text);
    return a;
}

} // namespace

TEST(HistoryEntryNote, TheRunsTextsUnderTheirTitles) {
    using Role = LibraryArtifact::Role;
    const EntrySectionLabels both{QStringLiteral("Original"), QStringLiteral("Translation")};
    // Without a title for the input, an input text is left out of the note even when the run has
    // one.
    const EntrySectionLabels outputOnly{std::nullopt, QStringLiteral("Transcript")};
    // Texts are taken over untrimmed: two spaces are enough for a section, and "a" with its own
    // line feed is followed by three before the next heading. Only an empty text counts as none.
    const struct {
        const char *name;
        std::optional<EntrySectionLabels> labels;
        QList<LibraryArtifact> artifacts;
        std::optional<QString> body; // after the title line
    } cases[] = {
        {"input and output",
         both,
         {artifact(Role::Input, "Hallo"), artifact(Role::Output, "Hello")},
         "## Original\n\nHallo\n\n## Translation\n\nHello"},
        {"failed before any output", both, {artifact(Role::Input, "Hallo")}, "## Original\n\nHallo"},
        {"no input title: the input is left out",
         outputOnly,
         {artifact(Role::Input, "typed"), artifact(Role::Output, "said")},
         "## Transcript\n\nsaid"},
        {"an empty transcript", outputOnly, {artifact(Role::Output, "")}, std::nullopt},
        {"the newest non-empty output",
         outputOnly,
         {artifact(Role::Output, "older"), artifact(Role::Output, "newer"), artifact(Role::Output, "")},
         "## Transcript\n\nnewer"},
        {"the first input record decides",
         both,
         {artifact(Role::Input, std::nullopt), artifact(Role::Input, "later")},
         std::nullopt},
        {"a recording is no text",
         outputOnly,
         {artifact(Role::Output, "x", LibraryArtifact::Kind::Audio)},
         std::nullopt},
        {"spaces are a text", outputOnly, {artifact(Role::Output, "  ")}, "## Transcript\n\n  "},
        {"a text ending in a line feed",
         both,
         {artifact(Role::Input, "a\n"), artifact(Role::Output, "b")},
         "## Original\n\na\n\n\n## Translation\n\nb"},
        {"a tool without sections", std::nullopt, {artifact(Role::Output, "x")}, std::nullopt},
    };
    // Local time, so that the heading shows 9:05 in whatever time zone the test runs.
    const QDateTime at(QDate(2026, 3, 4), QTime(9, 5), Qt::LocalTime);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (const auto &c : cases) {
        HistoryEntryDetail detail;
        detail.artifacts = c.artifacts;
        const std::optional<QString> note = HistoryEntryNote::text("Translate", at, detail, c.labels, english);
        // Fatal, because the lines below read both the note and the expected body.
        ASSERT_EQ(note.has_value(), c.body.has_value()) << c.name;
        // What enables Save as Note, without writing the note.
        EXPECT_EQ(HistoryEntryNote::hasText(detail, c.labels), c.body.has_value()) << c.name;
        if (!note)
            continue;
        const QString title = note->section(QLatin1Char('\n'), 0, 0);
        // Only the parts are compared, as the wording between date and time comes from the
        // locale's data.
        EXPECT_TRUE(title.startsWith("# Translate on Mar 4, 2026")) << c.name << " " << title.toStdString();
        EXPECT_TRUE(title.contains("9:05")) << title.toStdString();
        // What follows the heading starts with its line feed, hence the two in front of the
        // expected body: one ends the heading and one makes the blank line.
        EXPECT_EQ(note->mid(title.size()), "\n\n" + *c.body) << c.name;
    }
}
