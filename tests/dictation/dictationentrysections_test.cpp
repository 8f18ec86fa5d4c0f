// A dictation's sections in History for each way a run ends and each delivery.

#include "dictation/dictationentrysections.h"

#include "dictation/dictationmeasurements.h"
#include "ui/button.h"
#include "ui/copybutton.h"
#include "ui/styledlabel.h"
#include "workspace/handofffakes.h"
#include "workspace/recordingentryfiles.h"
#include "workspace/sendtobutton.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// A short text of a section, shown by a label.
QLabel *label(QWidget *text) {
    // Gives null when the widget is no QLabel.
    return qobject_cast<QLabel *>(text);
}

} // namespace

using namespace velmora;
using namespace velmora::test;

namespace {

using Outcome = ActivityEvent::Outcome;
using Delivery = DictationMeasurements::Delivery;

// The base supplies the artifacts, the locator, the player and the fake that records revealed
// files. Tests either call plan(), which yields plain data without widgets, or build the whole
// view and look at its parts.
class EntrySectionsTest : public ::testing::Test, protected RecordingEntryFiles {
protected:
    // Makes an Output text, the role that is shown as the transcript. Passing std::nullopt stands
    // for an entry stored without a language, which differs from leaving the argument out.
    static LibraryArtifact transcript(const QString &text, std::optional<QString> language = QStringLiteral("en")) {
        return RecordingEntryFiles::text(LibraryArtifact::Role::Output, text, std::move(language));
    }
    // Encodes the measurements as the entry stores them, so the view has to decode them again; the
    // cases with broken or unknown values pass their string directly instead.
    static std::optional<QString> delivered(std::optional<Delivery> delivery) {
        DictationMeasurements m;
        m.delivery = delivery;
        return m.encoded();
    }

    // Has to stay above handoff, which refers to a member of it.
    test::HandoffFakes fakes;
    ToolHandoff &handoff = fakes.handoff;
};

TEST_F(EntrySectionsTest, EachOutcomeGetsItsSectionsNoteAndStats) {
    // The fields up to measurements are the input, the rest is what the view must show. A missing
    // text means that no artifact is added, while an empty one adds an artifact without words.
    struct Case {
        const char *name;
        std::optional<Outcome> outcome;
        bool audioKept;
        std::optional<QString> text;
        std::optional<QString> measurements;
        bool recording;
        bool transcriptSection;
        std::optional<QString> note;
        QStringList stats;
    };
    const QString words = QStringLiteral("Hello there, this is four words? no six.");
    // Counted by hand: Hello, there, this, is, four, words, no, six. That makes 8, whatever the
    // sentence and the name of this constant say; punctuation does not add to it.
    const QString six = QStringLiteral("8 words");
    // The note depends on the outcome together with the text: an interrupted run with words
    // stopped partway, one without them stopped before any. A completed run without text has no
    // transcript section at all, while the other outcomes keep one to carry their note.
    // Delivery::None adds no stat, and measurements that cannot be read or name an unknown
    // delivery cost only the delivery stat, not the word count.
    const QList<Case> cases{
        {"completed, pasted, audio kept",
         Outcome::Completed,
         true,
         words,
         delivered(Delivery::Pasted),
         true,
         true,
         std::nullopt,
         {six, QStringLiteral("Pasted")}},
        {"completed without text",
         Outcome::Completed,
         true,
         std::nullopt,
         delivered(Delivery::None),
         true,
         false,
         std::nullopt,
         {}},
        {"an empty text counts as none",
         Outcome::Completed,
         false,
         QString(),
         std::nullopt,
         false,
         false,
         std::nullopt,
         {}},
        {"failed without text",
         Outcome::Failed,
         false,
         std::nullopt,
         std::nullopt,
         false,
         true,
         QStringLiteral("Transcription failed."),
         {}},
        {"failed with text",
         Outcome::Failed,
         true,
         words,
         delivered(Delivery::Failed),
         true,
         true,
         QStringLiteral("Transcription didn't finish."),
         {six, QStringLiteral("Couldn't paste")}},
        {"partial with text",
         Outcome::Partial,
         true,
         words,
         delivered(Delivery::Pasted),
         true,
         true,
         QStringLiteral("Part of the recording couldn't be transcribed."),
         {six, QStringLiteral("Pasted")}},
        {"partial without text",
         Outcome::Partial,
         true,
         std::nullopt,
         std::nullopt,
         true,
         true,
         QStringLiteral("Transcription failed."),
         {}},
        {"interrupted with text",
         Outcome::Interrupted,
         true,
         words,
         delivered(Delivery::None),
         true,
         true,
         QStringLiteral("The recording was interrupted partway through."),
         {six}},
        {"interrupted without text",
         Outcome::Interrupted,
         false,
         std::nullopt,
         std::nullopt,
         false,
         true,
         QStringLiteral("The recording was interrupted before any words were transcribed."),
         {}},
        {"no outcome",
         std::nullopt,
         false,
         words,
         delivered(Delivery::Pasted),
         false,
         true,
         std::nullopt,
         {six, QStringLiteral("Pasted")}},
        {"unreadable measurements",
         Outcome::Completed,
         false,
         words,
         QStringLiteral("{not json"),
         false,
         true,
         std::nullopt,
         {six}},
        {"an unknown delivery",
         Outcome::Completed,
         false,
         words,
         QStringLiteral("{\"delivery\":\"mailed\"}"),
         false,
         true,
         std::nullopt,
         {six}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HistoryEntryDetail detail;
        detail.tool = QStringLiteral("dictation");
        detail.outcome = c.outcome;
        detail.measurements = c.measurements;
        // The audio artifact is listed in each case, and audioKept alone decides whether the
        // recording section is expected. The counter gives each case a path of its own, from
        // Assets/1/a.m4a on, so a file kept for one case cannot be found by the next.
        detail.artifacts.append(audio(QStringLiteral("Assets/%1/a.m4a").arg(++n), c.audioKept));
        if (c.text)
            detail.artifacts.append(transcript(*c.text));
        DictationEntrySections view(detail, {}, locator(), player(), handoff);
        EXPECT_EQ(view.recordingSection() != nullptr, c.recording);
        EXPECT_EQ(view.transcriptSection() != nullptr, c.transcriptSection);
        const auto &section = view.sections().transcript;
        // Ends the whole test on a mismatch, as the lines below read the section. The check after
        // it is for the cases that rightly have none.
        ASSERT_EQ(section.has_value(), c.transcriptSection);
        if (!section)
            continue;
        EXPECT_EQ(section->label, QStringLiteral("Transcript"));
        EXPECT_EQ(section->note, c.note);
        EXPECT_EQ(section->stats, c.stats);
        // Copy button, text and send button appear together, and only for a text with something in
        // it. A failed run without words still has its section, but just the note inside.
        const bool text = c.text && !c.text->isEmpty();
        EXPECT_EQ(view.copyButton() != nullptr, text);
        EXPECT_EQ(view.transcriptText() != nullptr, text);
        EXPECT_EQ(view.noteLabel() != nullptr, c.note.has_value());
        if (view.noteLabel()) {
            EXPECT_EQ(view.noteLabel()->color(), ColorName::TextSecondary);
        }
        if (view.copyButton()) {
            EXPECT_EQ(view.copyButton()->copyText(), c.text);
        }
        // What is copied can be sent on as well, as a dictation's text.
        EXPECT_EQ(view.sendToButton() != nullptr, text);
        if (view.sendToButton()) {
            // Checked with an assertion that stops the test, since the next two lines read the
            // content.
            ASSERT_TRUE(view.sendToButton()->content().has_value());
            EXPECT_EQ(view.sendToButton()->content()->text, *c.text);
            EXPECT_EQ(view.sendToButton()->content()->from, WorkspaceTool::Dictation);
        }
    }
}

TEST_F(EntrySectionsTest, TheLastOutputTextIsTheTranscriptAndTheFirstAudioTheRecording) {
    HistoryEntryDetail detail;
    detail.outcome = Outcome::Completed;
    // The two kinds are mixed on purpose: the recording is the first audio although a text stands
    // before it, and the transcript is the last text although audio stands between the two.
    detail.artifacts = {transcript(QStringLiteral("older text")), audio(QStringLiteral("first.m4a")),
                        audio(QStringLiteral("second.m4a")), transcript(QStringLiteral("newer text here"))};
    const auto plan = DictationEntrySections::plan(detail, locator());
    ASSERT_TRUE(plan.recording.has_value());
    EXPECT_TRUE(plan.recording->toLocalFile().endsWith(QStringLiteral("first.m4a")));
    EXPECT_EQ(plan.transcript->text, QStringLiteral("newer text here"));
    // The count also tells the texts apart: "older text" would give 2 words.
    EXPECT_EQ(plan.transcript->stats.value(0), QStringLiteral("3 words"));
}

// The one Recording section of every entry page: a kept recording gets its player; raw samples
// kept when archiving failed only the way to their file.
TEST_F(EntrySectionsTest, TheRecordingIsTheSharedSectionWithAPlayerForTheArchivesFormat) {
    // The cases differ in the path alone, so the player has to follow from the file's format. The
    // section itself is expected for both.
    const struct {
        const char *name;
        QString path;
        bool player;
    } cases[] = {
        {"a kept recording", QStringLiteral("Assets/t/rec.m4a"), true},
        {"raw samples", QStringLiteral("Assets/u/raw.f32"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HistoryEntryDetail detail;
        detail.outcome = Outcome::Completed;
        detail.artifacts = {audio(c.path), transcript(QStringLiteral("kept words"))};
        DictationEntrySections view(detail, {}, locator(), player(), handoff);
        RecordingEntrySection *section = view.recordingSection();
        ASSERT_NE(section, nullptr);
        EXPECT_NE(view.transcriptSection(), nullptr);
        EXPECT_EQ(section->recording()->playButton() != nullptr, c.player);
        section->recording()->revealButton()->click();
        // Reading the last entry of an empty list is undefined, so a click that revealed nothing
        // has to stop the test here.
        ASSERT_FALSE(reveal.revealed.isEmpty());
        // The fake collects the files of both cases, so the newest entry belongs to this click.
        // The artifact holds a path relative to the root, and the absolute one must come out.
        EXPECT_EQ(reveal.revealed.last(), QDir(root.path()).filePath(c.path));
    }

    // A page that was given no player shows the section without one.
    HistoryEntryDetail detail;
    detail.artifacts = {audio(QStringLiteral("Assets/v/rec.m4a")), transcript(QStringLiteral("kept words"))};
    DictationEntrySections view(detail, {}, locator(), {}, handoff);
    ASSERT_NE(view.recordingSection(), nullptr);
    EXPECT_EQ(view.recordingSection()->recording()->playButton(), nullptr);
}

TEST_F(EntrySectionsTest, TheTranscriptIsCountedAndMarkedByTheSharedRules) {
    // Japanese counts its characters other than white space, also when no language was stored.
    struct Case {
        QString text;
        std::optional<QString> language;
        QString label;
    };
    // The first text has 5 and 2 characters, with the space and the line end left out, which gives
    // 7. The second has 6, 3 and 11 with its punctuation, which gives 20, and must be recognised
    // as Japanese from the text alone. The English label has no singular, so one word reads "1
    // words".
    const QList<Case> cases{
        {QStringLiteral("こんにちは 世界\n"), QStringLiteral("ja"), QStringLiteral("7 characters")},
        {QStringLiteral("こんにちは、世界。今日はいい天気ですね。"), std::nullopt, QStringLiteral("20 characters")},
        {QStringLiteral("one"), QStringLiteral("en"), QStringLiteral("1 words")},
    };
    for (const Case &c : cases) {
        HistoryEntryDetail detail;
        detail.artifacts = {transcript(c.text, c.language)};
        const auto plan = DictationEntrySections::plan(detail, locator());
        ASSERT_TRUE(plan.transcript.has_value());
        EXPECT_EQ(plan.transcript->stats.value(0), c.label) << c.text.toStdString();
    }

    HistoryEntryDetail detail;
    detail.artifacts = {transcript(QStringLiteral("Say <b>Hello</b> hello"))};
    // The second argument holds the search words to mark in the transcript.
    DictationEntrySections view(detail, {QStringLiteral("hello")}, locator(), player(), handoff);
    ASSERT_NE(view.transcriptText(), nullptr);
    const QString html = label(view.transcriptText())->text();
    // Case does not matter, so both "Hello" and "hello" are marked.
    EXPECT_EQ(html.count(QStringLiteral("<span style=\"background-color:")), 2);
    // Tags in the dictated text are escaped before the marks are added, so they show as typed and
    // do not format the label.
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;")));
}

} // namespace

namespace {

TEST_F(EntrySectionsTest, TheTextsFollowTheApplicationLanguage) {
    // Held in an optional so that the translators can be removed in the middle of the test.
    std::optional<test::JapaneseTranslators> translators(std::in_place);
    HistoryEntryDetail detail;
    detail.outcome = Outcome::Interrupted;
    detail.measurements = delivered(Delivery::Pasted);
    detail.artifacts = {transcript(QStringLiteral("two words"))};
    const auto plan = DictationEntrySections::plan(detail, locator());
    // Removed before the checks: the plan must already hold finished Japanese texts, made while
    // plan() ran, and not look them up later.
    translators.reset();
    ASSERT_TRUE(plan.transcript.has_value());
    EXPECT_EQ(plan.transcript->label, QStringLiteral("文字起こし"));
    // The application's language chooses the wording and the transcript's own language the way of
    // counting: this English text is counted in words, 2 of them, under a Japanese label.
    EXPECT_EQ(plan.transcript->stats, (QStringList{QStringLiteral("2 語"), QStringLiteral("ペースト済み")}));
    EXPECT_EQ(plan.transcript->note, QStringLiteral("録音が途中で中断されました。"));
}

} // namespace
