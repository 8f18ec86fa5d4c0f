/*
 * Builds history entries by hand and checks what the two sections of a past summary show: the
 * original text and the summary, each with a title, a facts line and buttons to copy it and send
 * it on. text() makes the artifacts, measurementsWithStyle() the stored measurements, and detail()
 * joins them with an outcome into the record the view is built from. The tests then read the
 * view's content and its widgets without showing a window. A section with nothing to show has a
 * null widget.
 */
#include "tools/summarize/summarizeentrysections.h"

#include "text/wordcount.h"
#include "tools/summarize/summarizemeasurements.h"
#include "ui/copybutton.h"
#include "ui/styledlabel.h"
#include "workspace/handofffakes.h"
#include "workspace/sendtobutton.h"

#include "support/testsupport.h"

#include <QLabel>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// A short text of a section, shown by a label.
QLabel *label(QWidget *text) {
    // The cast gives null for a widget that is not a QLabel, and callers use the result at once,
    // so the texts in these tests have to stay ones that a label shows.
    return qobject_cast<QLabel *>(text);
}

} // namespace

using namespace velmora;
using namespace velmora::test;

namespace {

const QString kJapanese = QString::fromUtf8("本日の会議は木曜日に変更になりました。資料は前日までに共有します。");
const QString kEnglish = QStringLiteral("- The meeting moves to Thursday.\n- Materials are shared the day before.");

// An absent value and an empty one are different inputs: nullopt makes an artifact with no text at
// all, QString() one whose text is empty. The view is expected to skip both when it picks a
// summary.
LibraryArtifact text(LibraryArtifact::Role role, std::optional<QString> language, std::optional<QString> value) {
    LibraryArtifact artifact;
    artifact.id = QUuid::createUuid();
    artifact.role = role;
    artifact.kind = LibraryArtifact::Kind::Text;
    artifact.language = std::move(language);
    artifact.text = std::move(value);
    return artifact;
}

// Unset fields are left out of the stored form, so SummaryStyle::Short gives
// {"countVersion":1,"style":"short"}.
QString measurementsWithStyle(SummaryStyle style) {
    SummarizeMeasurements measurements;
    measurements.style = style;
    measurements.countVersion = 1;
    return measurements.encoded();
}

class SummarizeEntrySectionsTest : public ::testing::Test, protected HandoffFakes {
protected:
    SummarizeEntrySectionsTest() : HandoffFakes(false) {}

    HistoryEntryDetail detail(QList<LibraryArtifact> artifacts, std::optional<ActivityEvent::Outcome> outcome,
                              std::optional<QString> measurements) {
        HistoryEntryDetail d;
        d.id = QUuid::createUuid();
        d.tool = QStringLiteral("summarize");
        d.artifacts = std::move(artifacts);
        d.outcome = outcome;
        d.measurements = std::move(measurements);
        return d;
    }
};

} // namespace

TEST_F(SummarizeEntrySectionsTest, ACompletedRunShowsBothTextsWithStyleLanguageAndLength) {
    using Role = LibraryArtifact::Role;
    SummarizeEntrySections view(detail({text(Role::Input, "ja", kJapanese), text(Role::Output, "en", kEnglish)},
                                       ActivityEvent::Outcome::Completed,
                                       measurementsWithStyle(SummaryStyle::KeyPoints)),
                                {}, handoff);
    const auto &original = view.original();
    ASSERT_NE(original.widget, nullptr);
    EXPECT_EQ(original.title->text(), "Original");
    // A Japanese text counts characters even though its summary is English.
    EXPECT_EQ(original.facts->text(),
              QString("Japanese · %1 characters").arg(countCharactersExceptWhiteSpace(kJapanese)));
    // The label holds HTML, so the text is escaped there, while the copy button hands out the
    // plain text.
    EXPECT_EQ(label(original.text)->text(), kJapanese.toHtmlEscaped());
    EXPECT_EQ(original.copy->copyText(), kJapanese);
    EXPECT_EQ(original.sendTo->content()->original, std::nullopt);
    EXPECT_EQ(original.sendTo->content()->fileName, "Original");

    const auto &summary = view.summary();
    ASSERT_NE(summary.widget, nullptr);
    EXPECT_EQ(summary.title->text(), "Summary");
    EXPECT_EQ(summary.facts->text(), QString("Key points · English · %1 words").arg(countWords(kEnglish, "en")));
    // The view is not shown, so isVisible() would be false for its children. isVisibleTo() tells
    // whether a child would appear if the view did.
    EXPECT_FALSE(summary.note->isVisibleTo(&view));
    EXPECT_EQ(summary.copy->copyText(), kEnglish);
    EXPECT_EQ(summary.sendTo->content()->text, kEnglish);
    EXPECT_EQ(summary.sendTo->content()->original, kJapanese);
    EXPECT_EQ(summary.sendTo->content()->from, WorkspaceTool::Summarize);
    EXPECT_EQ(summary.sendTo->content()->fileName, "Summary");
}

TEST_F(SummarizeEntrySectionsTest, TheNoteFollowsTheOutcomeAndWhetherTextCameBack) {
    using Role = LibraryArtifact::Role;
    using Outcome = ActivityEvent::Outcome;
    const QString partial = QStringLiteral("The meeting moves");
    // Text decides between the two notes: a partial, failed or interrupted run with text stopped
    // partway, and without text it failed. A completed run, or one with no outcome, has no note,
    // so without text its section is left out. An empty text counts as none, which gives Failed
    // with QString() the same note as Failed with no artifact.
    const struct {
        const char *name;
        std::optional<Outcome> outcome;
        std::optional<QString> output; // none: no output artifact
        std::optional<QString> note;
        bool section;
    } cases[] = {
        {"partial with text", Outcome::Partial, partial, "The summary stopped partway through.", true},
        {"failed with text", Outcome::Failed, partial, "The summary stopped partway through.", true},
        {"interrupted with text", Outcome::Interrupted, partial, "The summary stopped partway through.", true},
        {"partial without text", Outcome::Partial, std::nullopt, "Summary failed.", true},
        {"failed without text", Outcome::Failed, std::nullopt, "Summary failed.", true},
        {"failed with an empty text", Outcome::Failed, QString(), "Summary failed.", true},
        {"interrupted without text", Outcome::Interrupted, std::nullopt, "Summary failed.", true},
        {"completed with text", Outcome::Completed, partial, std::nullopt, true},
        {"no outcome with text", std::nullopt, partial, std::nullopt, true},
        {"completed with an empty text", Outcome::Completed, QString(), std::nullopt, false},
        {"no outcome without text", std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<LibraryArtifact> artifacts{text(Role::Input, "en", kEnglish)};
        // QString() is still a value, so the empty-text cases do append an artifact, one with an
        // empty text.
        if (c.output)
            artifacts.append(text(Role::Output, "en", c.output));
        SummarizeEntrySections view(detail(artifacts, c.outcome, measurementsWithStyle(SummaryStyle::Short)), {},
                                    handoff);
        EXPECT_EQ(view.content().note, c.note);
        ASSERT_EQ(view.summary().widget != nullptr, c.section);
        if (!c.section)
            continue;
        const bool withText = c.output && !c.output->isEmpty();
        const auto &summary = view.summary();
        EXPECT_EQ(summary.note->isVisibleTo(&view), c.note.has_value());
        if (c.note) {
            EXPECT_EQ(summary.note->text(), *c.note);
        }
        EXPECT_EQ(summary.copy->isVisibleTo(&view), withText);
        EXPECT_EQ(summary.sendTo->isVisibleTo(&view), withText);
        EXPECT_EQ(summary.text->isVisibleTo(&view), withText);
        // Without text only the style is left to tell.
        EXPECT_EQ(summary.facts->text(),
                  withText ? QStringLiteral("Short · English · 3 words") : QStringLiteral("Short"));
    }
}

TEST_F(SummarizeEntrySectionsTest, MeasurementsWithoutAUsableStyleOnlyLoseTheStyle) {
    using Role = LibraryArtifact::Role;
    // Four ways to have no style: no measurements, text that is not JSON, a style name that is
    // unknown, and valid measurements that leave the style out. Each one drops the style from the
    // facts line and keeps the rest.
    const std::optional<QString> measurements[] = {std::nullopt, QStringLiteral("{not json"),
                                                   QStringLiteral("{\"style\":\"bullets\"}"),
                                                   QStringLiteral("{\"countVersion\":1}")};
    for (const std::optional<QString> &m : measurements) {
        SCOPED_TRACE(m.value_or("none").toStdString());
        SummarizeEntrySections view(detail({text(Role::Input, "fr", QStringLiteral("Bonjour tout le monde")),
                                            text(Role::Output, std::nullopt, kEnglish)},
                                           ActivityEvent::Outcome::Completed, m),
                                    {}, handoff);
        EXPECT_EQ(view.content().style, std::nullopt);
        // Any language has a name; an output without a code starts with its count.
        EXPECT_EQ(view.original().facts->text(), "French · 4 words");
        EXPECT_EQ(view.summary().facts->text(), QString("%1 words").arg(countWords(kEnglish)));
    }
}

TEST_F(SummarizeEntrySectionsTest, WhichArtifactsAreShownAndWhatIsHighlighted) {
    using Role = LibraryArtifact::Role;
    // The audio artifact comes first and has a text of its own, so its kind is the one thing that
    // keeps it from being taken as the input.
    LibraryArtifact audio = text(Role::Input, "en", QStringLiteral("not text"));
    audio.kind = LibraryArtifact::Kind::Audio;
    // The first input text, and the last output text that is not empty.
    SummarizeEntrySections view(
        detail({audio, text(Role::Input, "en", QStringLiteral("The meeting is on Thursday.")),
                text(Role::Input, "ja", kJapanese), text(Role::Output, "en", QStringLiteral("First try.")),
                text(Role::Output, "en", QStringLiteral("- Meeting on Thursday.")), text(Role::Output, "en", QString()),
                text(Role::Output, "en", std::nullopt)},
               std::nullopt, std::nullopt),
        {QStringLiteral("MEETING")}, handoff);
    EXPECT_EQ(view.content().inputText, "The meeting is on Thursday.");
    // Of the four outputs, the last has no text and the one before it is empty, so both are passed
    // over and "- Meeting on Thursday." wins over the older "First try."
    EXPECT_EQ(view.content().outputText, "- Meeting on Thursday.");
    // A match is wrapped in a span, so one span means one match. The term is MEETING and the texts
    // have meeting and Meeting, so the search ignores case.
    EXPECT_EQ(label(view.original().text)->text().count(QStringLiteral("<span")), 1);
    EXPECT_EQ(label(view.summary().text)->text().count(QStringLiteral("<span")), 1);

    SummarizeEntrySections plain(detail({text(Role::Input, "en", QStringLiteral("The meeting"))},
                                        ActivityEvent::Outcome::Completed, std::nullopt),
                                 {}, handoff);
    EXPECT_EQ(label(plain.original().text)->text().count(QStringLiteral("<span")), 0);
    // A completed run without an output artifact has no summary section, though its original is
    // still shown.
    EXPECT_EQ(plain.summary().widget, nullptr);
    SummarizeEntrySections nothing(detail({}, std::nullopt, std::nullopt), {}, handoff);
    EXPECT_EQ(nothing.original().widget, nullptr);
    EXPECT_EQ(nothing.summary().widget, nullptr);
}

TEST_F(SummarizeEntrySectionsTest, SwitchingToJapaneseRelabelsEverythingAndNamesLanguagesInJapanese) {
    using Role = LibraryArtifact::Role;
    SummarizeEntrySections view(detail({text(Role::Input, "ja", kJapanese), text(Role::Output, "en", kEnglish)},
                                       ActivityEvent::Outcome::Partial, measurementsWithStyle(SummaryStyle::KeyPoints)),
                                {}, handoff);
    // A QLocale made without arguments is a copy of the current default, so it has to be taken
    // before setDefault() changes it.
    const QLocale previous;
    // The in-app language sets the default locale before it loads its translations.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    // The optional lets the translators be removed in the middle of the test, which is what
    // switches the interface back to English below.
    std::optional<test::JapaneseTranslators> japanese(std::in_place);
    // Qt posts the language change to the widgets, so the new labels appear once events have run,
    // and waitUntil() gives them time. A failed EXPECT lets the test go on to restore the locale,
    // which an ASSERT would skip.
    EXPECT_TRUE(test::waitUntil([&] { return view.original().title->text() != "Original"; }));
    EXPECT_EQ(view.original().title->text(), QString::fromUtf8("原文"));
    EXPECT_EQ(view.summary().title->text(), QString::fromUtf8("要約"));
    EXPECT_EQ(view.summary().note->text(), QString::fromUtf8("要約は途中で止まりました。"));
    EXPECT_EQ(view.summary().facts->text(), QString::fromUtf8("要点 · 英語 · %1 語").arg(countWords(kEnglish, "en")));
    EXPECT_EQ(view.original().facts->text(),
              QString::fromUtf8("日本語 · %1 文字").arg(countCharactersExceptWhiteSpace(kJapanese)));
    japanese.reset();
    QLocale::setDefault(previous);
    EXPECT_TRUE(test::waitUntil([&] { return view.original().title->text() == "Original"; }));
    EXPECT_EQ(view.original().facts->text(),
              QString("Japanese · %1 characters").arg(countCharactersExceptWhiteSpace(kJapanese)));
}
