/*
 * Builds history entries from artifacts and checks what ProofreadEntrySections shows for them: an
 * original section, a corrected section and a note for checks that stopped early. Each test makes
 * the artifacts with text(), wraps them with detail() and hands them to the view together with the
 * search terms and the handoff of the fakes. Sections and note are null when there is nothing to
 * show, so tests settle their presence before reading them. Expected sizes come from the shared
 * counting functions and not from fixed numbers.
 */
#include "tools/proofread/proofreadentrysections.h"

#include "text/characters.h"
#include "text/countlabel.h"
#include "text/wordcount.h"
#include "ui/copybutton.h"
#include "ui/styledlabel.h"
#include "workspace/entrysection.h"
#include "workspace/handofffakes.h"
#include "workspace/sendtobutton.h"

#include "support/testsupport.h"

#include <QLabel>
#include <QLayout>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// A short text of a section, shown by a label.
QLabel *label(QWidget *text) {
    // Gives null for a widget of another type. The tests call text() on the result directly, so
    // the widget passed in has to be a QLabel.
    return qobject_cast<QLabel *>(text);
}

} // namespace

using namespace velmora;
using namespace velmora::test;

namespace {

// The number of search marks expected further down rests on the exact words of these two
// sentences, so a change here means counting again there.
const QString kEnglish = QStringLiteral("Their going to the meeting on thursday, arent they?");
const QString kCorrected = QStringLiteral("They're going to the meeting on Thursday, aren't they?");
const QString kJapanese = QString::fromUtf8("会議は木曜日にに変更されました。 資料は前日までに共有します。");

// The language and the content can be left out to build artifacts with a missing code or without
// text. The kind is Text; a test that needs another one changes it afterwards.
LibraryArtifact text(LibraryArtifact::Role role, std::optional<QString> language, std::optional<QString> value) {
    LibraryArtifact artifact;
    artifact.id = QUuid::createUuid();
    artifact.role = role;
    artifact.kind = LibraryArtifact::Kind::Text;
    artifact.language = std::move(language);
    artifact.text = std::move(value);
    return artifact;
}

class ProofreadEntrySectionsTest : public ::testing::Test, protected HandoffFakes {
protected:
    ProofreadEntrySectionsTest() : HandoffFakes(false) {}

    // The tool is fixed to proofread, so the tests vary only the artifacts and the outcome.
    static HistoryEntryDetail detail(QList<LibraryArtifact> artifacts, std::optional<ActivityEvent::Outcome> outcome) {
        HistoryEntryDetail d;
        d.id = QUuid::createUuid();
        d.tool = QStringLiteral("proofread");
        d.artifacts = std::move(artifacts);
        d.outcome = outcome;
        return d;
    }
};

using Role = LibraryArtifact::Role;
using Outcome = ActivityEvent::Outcome;

} // namespace

TEST_F(ProofreadEntrySectionsTest, AFinishedCheckShowsTheOriginalWithItsLanguageAndTheCorrectedTextWithItsSize) {
    ProofreadEntrySections view(
        detail({text(Role::Input, "en", kEnglish), text(Role::Output, "en", kCorrected)}, Outcome::Completed), {},
        handoff);
    ASSERT_NE(view.original(), nullptr);
    EXPECT_EQ(view.original()->label(), "Original");
    // Only the original names its language; the corrected section shows its size alone.
    EXPECT_EQ(view.original()->stats(), (QStringList{"English", QString("%1 words").arg(countWords(kEnglish, "en"))}));
    // The label holds HTML, because search terms are marked with span tags, so the expected text
    // has to be escaped. The copy and send actions hand on the plain text.
    EXPECT_EQ(label(view.originalText())->text(), kEnglish.toHtmlEscaped());
    // static_cast does no check at run time, so this relies on the section holding an
    // EntryTextActions.
    auto *originalActions = static_cast<EntryTextActions *>(view.original()->actions());
    EXPECT_EQ(originalActions->copy()->copyText(), kEnglish);
    EXPECT_EQ(originalActions->sendTo()->content()->text, kEnglish);
    EXPECT_EQ(originalActions->sendTo()->content()->original, std::nullopt);
    EXPECT_EQ(originalActions->sendTo()->content()->fileName, "Original");
    // From no tool: every tool is offered, Proofread too.
    EXPECT_EQ(originalActions->sendTo()->content()->from, std::nullopt);

    ASSERT_NE(view.corrected(), nullptr);
    EXPECT_EQ(view.corrected()->label(), "Corrected");
    EXPECT_EQ(view.corrected()->stats(), QStringList{QString("%1 words").arg(countWords(kCorrected, "en"))});
    EXPECT_EQ(label(view.correctedText())->text(), kCorrected.toHtmlEscaped());
    EXPECT_EQ(view.note(), nullptr);
    auto *correctedActions = static_cast<EntryTextActions *>(view.corrected()->actions());
    EXPECT_EQ(correctedActions->copy()->copyText(), kCorrected);
    EXPECT_EQ(correctedActions->sendTo()->content()->original, std::nullopt);
    EXPECT_EQ(correctedActions->sendTo()->content()->fileName, "Corrected");
}

TEST_F(ProofreadEntrySectionsTest, OnlyAPartialCheckCarriesTheNoteAboveTheCorrectedText) {
    const struct {
        const char *name;
        std::optional<Outcome> outcome;
        bool note;
    } cases[] = {
        {"partial", Outcome::Partial, true}, {"completed", Outcome::Completed, false},
        {"failed", Outcome::Failed, false},  {"interrupted", Outcome::Interrupted, false},
        {"no outcome", std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ProofreadEntrySections view(
            detail({text(Role::Input, "en", kEnglish), text(Role::Output, "en", kCorrected)}, c.outcome), {}, handoff);
        // The corrected section has to be there whatever the outcome; only the note depends on it.
        ASSERT_NE(view.corrected(), nullptr);
        // Fatal on a mismatch, since note() is read below in the row that expects one.
        ASSERT_EQ(view.note() != nullptr, c.note);
        if (c.note) {
            EXPECT_EQ(view.note()->text(), "The check stopped before the end of the text.");
            EXPECT_EQ(view.note()->color(), ColorName::TextSecondary);
            // Above the text, in the corrected section.
            EXPECT_TRUE(view.corrected()->isAncestorOf(view.note()));
            // indexOf gives -1 for a widget outside the layout, so the comparison also fails if
            // the corrected text is not laid out together with the note.
            EXPECT_LT(view.note()->parentWidget()->layout()->indexOf(view.note()),
                      view.note()->parentWidget()->layout()->indexOf(view.correctedText()));
        }
    }
}

TEST_F(ProofreadEntrySectionsTest, MissingPiecesHideTheirPartAndTheLastOutputWins) {
    // Has the input role and some text, but the wrong kind. It comes first in its row, so the view
    // has to pass over it to reach the English input.
    LibraryArtifact audio = text(Role::Input, "en", QStringLiteral("not text"));
    audio.kind = LibraryArtifact::Kind::Audio;
    // The first text input is shown but the last output, so "second input" and "first" must not
    // appear. Without an input, the output's code is not used for counting: the Japanese text
    // marked "en" is counted in characters. An input without a language code shows only its size,
    // so its stats have one entry and not two.
    const struct {
        const char *name;
        QList<LibraryArtifact> artifacts;
        std::optional<QString> original;
        std::optional<QString> corrected;
        QStringList originalStats;
        QStringList correctedStats;
    } cases[] = {
        {"several outputs: the last",
         {audio, text(Role::Input, "en", kEnglish), text(Role::Input, "en", QStringLiteral("second input")),
          text(Role::Output, "en", QStringLiteral("first")), text(Role::Output, "en", kCorrected)},
         kEnglish,
         kCorrected,
         {"English", QString("%1 words").arg(countWords(kEnglish, "en"))},
         {QString("%1 words").arg(countWords(kCorrected, "en"))}},
        {"no input: the output counted by what it looks like, not by its own code",
         {text(Role::Output, "en", kJapanese)},
         std::nullopt,
         kJapanese,
         {},
         {QString("%1 characters").arg(countCharactersExceptWhiteSpace(kJapanese))}},
        {"no language code: no name, the count decides",
         {text(Role::Input, std::nullopt, kEnglish)},
         kEnglish,
         std::nullopt,
         {QString("%1 words").arg(countWords(kEnglish))},
         {}},
        {"an input without text", {text(Role::Input, "en", std::nullopt)}, std::nullopt, std::nullopt, {}, {}},
        {"nothing", {}, std::nullopt, std::nullopt, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ProofreadEntrySections view(detail(c.artifacts, Outcome::Partial), {}, handoff);
        // Presence is settled first and fatally, because the sections are read right after it. A
        // row without a text expects no section at all, not an empty one.
        ASSERT_EQ(view.original() != nullptr, c.original.has_value());
        ASSERT_EQ(view.corrected() != nullptr, c.corrected.has_value());
        if (c.original) {
            EXPECT_EQ(label(view.originalText())->text(), c.original->toHtmlEscaped());
            EXPECT_EQ(view.original()->stats(), c.originalStats);
        }
        if (c.corrected) {
            EXPECT_EQ(label(view.correctedText())->text(), c.corrected->toHtmlEscaped());
            EXPECT_EQ(view.corrected()->stats(), c.correctedStats);
        }
    }
}

TEST_F(ProofreadEntrySectionsTest, AJapaneseOriginalCountsCharactersInBothSections) {
    // Drops the doubled に and is one character shorter than the original, so a section that showed
    // the other one's count would fail.
    const QString corrected = QString::fromUtf8("会議は木曜日に変更されました。 資料は前日までに共有します。");
    ProofreadEntrySections view(
        detail({text(Role::Input, "ja", kJapanese), text(Role::Output, "en", corrected)}, Outcome::Completed), {},
        handoff);
    // The output's own code is not read: the original's decides.
    EXPECT_EQ(view.original()->stats(),
              (QStringList{"Japanese", QString("%1 characters").arg(countCharactersExceptWhiteSpace(kJapanese))}));
    EXPECT_EQ(view.corrected()->stats(),
              QStringList{QString("%1 characters").arg(countCharactersExceptWhiteSpace(corrected))});
}

TEST_F(ProofreadEntrySectionsTest, SearchTermsAreMarkedInBothTextsWhateverTheirCase) {
    // For "they" and "meeting" the original has two matches, as "Their" is none. The corrected
    // text has three, since the start of "They're" counts as well: a term also matches inside a
    // longer word, whatever its case.
    const struct {
        QStringList terms;
        int originalMarks;
        int correctedMarks;
    } cases[] = {{{}, 0, 0}, {{"THURSDAY"}, 1, 1}, {{"they", "meeting"}, 2, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.terms.join(',').toStdString());
        ProofreadEntrySections view(
            detail({text(Role::Input, "en", kEnglish), text(Role::Output, "en", kCorrected)}, Outcome::Completed),
            c.terms, handoff);
        // Each match opens one span, so counting the opening tags counts the matches.
        EXPECT_EQ(label(view.originalText())->text().count(QStringLiteral("<span")), c.originalMarks);
        EXPECT_EQ(label(view.correctedText())->text().count(QStringLiteral("<span")), c.correctedMarks);
    }
}

TEST_F(ProofreadEntrySectionsTest, SwitchingToJapaneseRelabelsTheSectionsAndNamesTheLanguageInJapanese) {
    ProofreadEntrySections view(
        detail({text(Role::Input, "en", kEnglish), text(Role::Output, "en", kCorrected)}, Outcome::Partial), {},
        handoff);
    // A default-built QLocale copies the current default, which is kept here to be put back at the
    // end.
    const QLocale previous;
    // The locale changes before the translators are installed, so that the relabelling they set
    // off already finds Japanese as the default.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    // Held in an optional so that the translators can be removed at a chosen point, before the
    // locale is restored.
    std::optional<test::JapaneseTranslators> japanese(std::in_place);
    // The new labels may arrive only after events have been handled, so the test waits for the
    // first one to change. The checks from here on are not fatal, because leaving the test early
    // would skip putting the locale back for later tests.
    EXPECT_TRUE(test::waitUntil([&] { return view.original()->label() != "Original"; }));
    EXPECT_EQ(view.original()->label(), QString::fromUtf8("元のテキスト"));
    EXPECT_EQ(view.corrected()->label(), QString::fromUtf8("校正後"));
    EXPECT_EQ(view.note()->text(), QString::fromUtf8("この確認はテキストの最後まで終わる前に止まりました。"));
    EXPECT_EQ(view.original()->stats().value(0), QString::fromUtf8("英語"));
    // The file name offered when sending follows the language as well, so it cannot serve as a
    // fixed key.
    EXPECT_EQ(static_cast<EntryTextActions *>(view.corrected()->actions())->sendTo()->content()->fileName,
              QString::fromUtf8("校正後"));
    japanese.reset();
    QLocale::setDefault(previous);
}
