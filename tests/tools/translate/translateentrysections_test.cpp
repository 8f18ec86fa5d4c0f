/*
 * Builds the translation sections of a History entry from handmade details and checks what the
 * reader would see. Artifacts supply the texts and languages, the outcome decides the note, and
 * the encoded measurements supply the tone. The view's content() exposes the values it picked,
 * while original() and translation() expose the widgets made from them; a section that is not
 * shown has a null widget. Expected counts come from the same counting functions where the text is
 * long, and are written out where it is short.
 */
#include "tools/translate/translateentrysections.h"

#include "text/wordcount.h"
#include "tools/translate/translatemeasurements.h"
#include "ui/copybutton.h"
#include "ui/styledlabel.h"
#include "workspace/handofffakes.h"
#include "workspace/sendtobutton.h"

#include "support/testsupport.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// A short text of a section, shown by a label.
QLabel *label(QWidget *text) {
    // The section exposes its text as a general widget, so this gives null if something other than
    // a label shows it.
    return qobject_cast<QLabel *>(text);
}

} // namespace

using namespace velmora;
using namespace velmora::test;

namespace {

const QString kJapanese = QStringLiteral("本日の会議は木曜日に変更になりました。");
const QString kEnglish = QStringLiteral("Today's meeting has moved to Thursday.");

// Language and value are both optional, so a test can build an artifact with empty text or with no
// text at all, which the view treats differently from a filled one. The kind can be changed
// afterwards, as the audio case does.
LibraryArtifact text(LibraryArtifact::Role role, std::optional<QString> language, std::optional<QString> value) {
    LibraryArtifact artifact;
    artifact.id = QUuid::createUuid();
    artifact.role = role;
    artifact.kind = LibraryArtifact::Kind::Text;
    artifact.language = std::move(language);
    artifact.text = std::move(value);
    return artifact;
}

// Uses the real encoder, so the string has the form the view decodes. The 19 is the length of
// kJapanese, but the facts line does not need it: the same count is expected when there are no
// measurements.
QString measurementsWithTone(TranslateTone tone) {
    TranslateMeasurements measurements;
    measurements.tone = tone;
    measurements.sourceCharacters = 19;
    return measurements.encoded();
}

// The hand-off and its fakes come from the base class, so they are built anew for each test and
// outlive the views created in the test body.
class TranslateEntrySectionsTest : public ::testing::Test, protected HandoffFakes {
protected:
    TranslateEntrySectionsTest() : HandoffFakes(false) {}

    // The order of the artifacts matters, because the view picks the first usable input and the
    // last usable output.
    HistoryEntryDetail detail(QList<LibraryArtifact> artifacts, std::optional<ActivityEvent::Outcome> outcome,
                              std::optional<QString> measurements) {
        HistoryEntryDetail d;
        d.id = QUuid::createUuid();
        d.tool = QStringLiteral("translate");
        d.artifacts = std::move(artifacts);
        d.outcome = outcome;
        d.measurements = std::move(measurements);
        return d;
    }
};

} // namespace

TEST_F(TranslateEntrySectionsTest, ACompletedRunShowsBothTextsWithTheirLanguagesToneAndLength) {
    using Role = LibraryArtifact::Role;
    // The empty second argument means no search terms, so the labels hold the plain text without
    // marking and can be compared directly.
    TranslateEntrySections view(detail({text(Role::Input, "ja", kJapanese), text(Role::Output, "en", kEnglish)},
                                       ActivityEvent::Outcome::Completed, measurementsWithTone(TranslateTone::Natural)),
                                {}, handoff);
    const auto &original = view.original();
    ASSERT_NE(original.widget, nullptr);
    EXPECT_EQ(original.title->text(), "Original");
    EXPECT_EQ(original.facts->text(),
              QString::fromUtf8("日本語 · %1 characters").arg(countCharactersExceptWhiteSpace(kJapanese)));
    EXPECT_EQ(label(original.text)->text(), kJapanese);
    // The view is never shown, so isVisible would be false for everything. isVisibleTo tells
    // whether the note would appear once the view does.
    EXPECT_FALSE(original.note->isVisibleTo(&view));
    EXPECT_EQ(original.copy->copyText(), kJapanese);
    EXPECT_EQ(original.sendTo->content()->text, kJapanese);
    // The original is sent on its own, while the translation below takes the original along with
    // it.
    EXPECT_EQ(original.sendTo->content()->original, std::nullopt);
    EXPECT_EQ(original.sendTo->content()->fileName, "Original");

    const auto &translation = view.translation();
    ASSERT_NE(translation.widget, nullptr);
    EXPECT_EQ(translation.title->text(), "Translation");
    // English is measured in words and Japanese in characters. The tone appears only here, not
    // beside the original.
    EXPECT_EQ(translation.facts->text(), QString("English · Natural tone · %1 words").arg(countWords(kEnglish, "en")));
    EXPECT_FALSE(translation.note->isVisibleTo(&view));
    EXPECT_EQ(translation.copy->copyText(), kEnglish);
    EXPECT_EQ(translation.sendTo->content()->text, kEnglish);
    EXPECT_EQ(translation.sendTo->content()->original, kJapanese);
    EXPECT_EQ(translation.sendTo->content()->from, WorkspaceTool::Translate);
}

TEST_F(TranslateEntrySectionsTest, TheNoteFollowsTheOutcomeAndWhetherTextCameBack) {
    using Role = LibraryArtifact::Role;
    using Outcome = ActivityEvent::Outcome;
    // Two words, which is the count expected in the facts line below.
    const QString partial = QStringLiteral("Today's meeting");
    // Five outcomes, counting none, each with and without output text. Partial, failed and
    // interrupted behave alike: the text alone decides between "stopted partway" and "failed". The
    // other two never have a note, so without text they leave nothing to show and the section is
    // not made.
    const struct {
        const char *name;
        std::optional<Outcome> outcome;
        bool withText;
        std::optional<QString> note;
        bool section;
    } cases[] = {
        {"partial with text", Outcome::Partial, true, "The translation stopped partway through.", true},
        {"failed with text", Outcome::Failed, true, "The translation stopped partway through.", true},
        {"interrupted with text", Outcome::Interrupted, true, "The translation stopped partway through.", true},
        {"partial without text", Outcome::Partial, false, "Translation failed.", true},
        {"failed without text", Outcome::Failed, false, "Translation failed.", true},
        {"interrupted without text", Outcome::Interrupted, false, "Translation failed.", true},
        {"completed with text", Outcome::Completed, true, std::nullopt, true},
        {"no outcome with text", std::nullopt, true, std::nullopt, true},
        {"completed without text", Outcome::Completed, false, std::nullopt, false},
        {"no outcome without text", std::nullopt, false, std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without text there is no output artifact at all, rather than an empty one.
        QList<LibraryArtifact> artifacts{text(Role::Input, "ja", kJapanese)};
        if (c.withText)
            artifacts.append(text(Role::Output, "en", partial));
        TranslateEntrySections view(detail(artifacts, c.outcome, measurementsWithTone(TranslateTone::Business)), {},
                                    handoff);
        EXPECT_EQ(view.content().note, c.note);
        // This must be an ASSERT, because the checks below dereference the section's widgets. Rows
        // without a section end here.
        ASSERT_EQ(view.translation().widget != nullptr, c.section);
        if (!c.section)
            continue;
        const auto &translation = view.translation();
        // The note's label exists even when there is nothing to say; it is only hidden.
        EXPECT_EQ(translation.note->isVisibleTo(&view), c.note.has_value());
        if (c.note) {
            EXPECT_EQ(translation.note->text(), *c.note);
        }
        // A failed run without text still has a section for its note, but nothing to copy or send,
        // so these controls are hidden along with the text.
        EXPECT_EQ(translation.copy->isVisibleTo(&view), c.withText);
        EXPECT_EQ(translation.sendTo->isVisibleTo(&view), c.withText);
        EXPECT_EQ(translation.text->isVisibleTo(&view), c.withText);
        if (c.withText) {
            EXPECT_EQ(translation.copy->copyText(), partial);
            EXPECT_EQ(translation.facts->text(), "English · Business tone · 2 words");
        } else {
            // Only the tone is left to tell.
            EXPECT_EQ(translation.facts->text(), "Business tone");
        }
    }
}

TEST_F(TranslateEntrySectionsTest, MeasurementsWithoutAUsableToneShowNoToneAndNothingElseChanges) {
    using Role = LibraryArtifact::Role;
    // Four ways to have no tone: no measurements, text that is not JSON, a tone that is not known,
    // and no tone key. In each the entry must still open, and the tone drops out of the facts line
    // together with its separator.
    const std::optional<QString> measurements[] = {std::nullopt, QStringLiteral("{not json"),
                                                   QStringLiteral("{\"tone\":\"formal\"}"), QStringLiteral("{}")};
    for (const std::optional<QString> &m : measurements) {
        SCOPED_TRACE(m.value_or("none").toStdString());
        TranslateEntrySections view(detail({text(Role::Input, "ja", kJapanese), text(Role::Output, "en", kEnglish)},
                                           ActivityEvent::Outcome::Completed, m),
                                    {}, handoff);
        EXPECT_EQ(view.content().tone, std::nullopt);
        EXPECT_EQ(view.translation().facts->text(), QString("English · %1 words").arg(countWords(kEnglish, "en")));
        EXPECT_EQ(view.original().facts->text(),
                  QString::fromUtf8("日本語 · %1 characters").arg(countCharactersExceptWhiteSpace(kJapanese)));
    }
}

TEST_F(TranslateEntrySectionsTest, WhichArtifactsAreShown) {
    using Role = LibraryArtifact::Role;
    // The audio artifact comes first and even carries text, so it is passed over only if the view
    // looks at the kind.
    LibraryArtifact audio = text(Role::Input, "en", QStringLiteral("not text"));
    audio.kind = LibraryArtifact::Kind::Audio;
    // The first input text, and the last output text that is not empty.
    TranslateEntrySections view(
        detail({audio, text(Role::Input, "fr", QStringLiteral("Bonjour tout le monde")),
                text(Role::Input, "ja", kJapanese), text(Role::Output, "en", QStringLiteral("First try.")),
                text(Role::Output, "en", kEnglish), text(Role::Output, "en", QString()),
                text(Role::Output, "en", std::nullopt)},
               std::nullopt, std::nullopt),
        {}, handoff);
    // The French input wins over the later Japanese one. Of the four outputs, the last has no text
    // and the one before it is empty, so the choice falls back to kEnglish and not to "First
    // try.".
    EXPECT_EQ(view.content().inputText, "Bonjour tout le monde");
    EXPECT_EQ(view.content().outputText, kEnglish);
    // A language other than the two has no name, and its length is in words.
    EXPECT_EQ(view.original().facts->text(), "4 words");

    // An empty original still counts as one; an entry with nothing shows nothing.
    TranslateEntrySections empty(detail({text(Role::Input, "en", QString())}, std::nullopt, std::nullopt), {}, handoff);
    // An empty string is enough for an original, though not for a translation. With no outcome
    // there is no note either, so the translation section is missing.
    EXPECT_NE(empty.original().widget, nullptr);
    EXPECT_EQ(empty.translation().widget, nullptr);
    TranslateEntrySections nothing(detail({}, std::nullopt, std::nullopt), {}, handoff);
    EXPECT_EQ(nothing.original().widget, nullptr);
    EXPECT_EQ(nothing.translation().widget, nullptr);
}

TEST_F(TranslateEntrySectionsTest, SearchTermsAreMarkedInBothTexts) {
    using Role = LibraryArtifact::Role;
    // The term is in capitals and both texts have it in small letters, so a match must ignore
    // case.
    TranslateEntrySections view(detail({text(Role::Input, "en", QStringLiteral("The meeting")),
                                        text(Role::Output, "ja", QString::fromUtf8("会議 meeting"))},
                                       ActivityEvent::Outcome::Completed, std::nullopt),
                                {QStringLiteral("MEETING")}, handoff);
    // Marking turns the label's text into rich text, and one span means one marked match.
    EXPECT_EQ(label(view.original().text)->text().count(QStringLiteral("<span")), 1);
    EXPECT_EQ(label(view.translation().text)->text().count(QStringLiteral("<span")), 1);
    // Japanese counts its characters other than white space.
    EXPECT_EQ(view.translation().facts->text(), QString::fromUtf8("日本語 · 9 characters"));
}

TEST_F(TranslateEntrySectionsTest, SwitchingTheLanguageRelabelsAllButTheLanguageNames) {
    using Role = LibraryArtifact::Role;
    // A partial outcome is used so that the note is there to be relabelled too.
    TranslateEntrySections view(detail({text(Role::Input, "ja", kJapanese), text(Role::Output, "en", kEnglish)},
                                       ActivityEvent::Outcome::Partial, measurementsWithTone(TranslateTone::Casual)),
                                {}, handoff);
    // The counts are the Workspace's texts, shared by every tool's History entry.
    std::optional<test::JapaneseTranslators> translators(std::in_place);
    // The change reaches the view through events, so the test waits for the title. The other
    // labels are read right after it without waiting, so they have to be updated by then as well.
    EXPECT_TRUE(test::waitUntil([&] { return view.original().title->text() != "Original"; }));
    EXPECT_EQ(view.original().title->text(), QString::fromUtf8("原文"));
    EXPECT_EQ(view.translation().title->text(), QString::fromUtf8("翻訳"));
    EXPECT_EQ(view.translation().note->text(), QString::fromUtf8("翻訳は途中で止まりました。"));
    // The language keeps its own name in either interface language, while the tone and the unit of
    // the count are translated.
    EXPECT_EQ(view.translation().facts->text(),
              QString::fromUtf8("English · カジュアルなトーン · %1 語").arg(countWords(kEnglish, "en")));
    EXPECT_EQ(view.original().facts->text(),
              QString::fromUtf8("日本語 · %1 文字").arg(countCharactersExceptWhiteSpace(kJapanese)));
    // Destroying the translators brings the English texts back, which shows that the view follows
    // each switch and not just the first.
    translators.reset();
    EXPECT_TRUE(test::waitUntil([&] { return view.original().title->text() == "Original"; }));
}
