// A Voice Compose run in History: its recording, and the written text with the format, the count
// and a note for each way a run can end.

#include "tools/voicecompose/voicecomposeentrysections.h"

#include "ui/copybutton.h"
#include "ui/styledlabel.h"
#include "workspace/entrysection.h"
#include "workspace/handofffakes.h"
#include "workspace/recordingentryfiles.h"
#include "workspace/sendtobutton.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// A short text of a section, shown by a label.
QLabel *label(QWidget *text) {
    return qobject_cast<QLabel *>(text);
}

} // namespace

using namespace velmora;
using namespace velmora::test;

namespace {

using Outcome = ActivityEvent::Outcome;
using M = VoiceComposeMeasurements;

// Expected when some text exists but the run did not end well: a partial run whose writing was
// truncated or timed out, or a failed or interrupted one.
const QString kStopped = QStringLiteral("The text stopped partway through.");
// Expected when a partial run has text and its measurements give the writing as finished or give
// no end, which leaves the transcript as the part that fell short.
const QString kPartialTranscript = QStringLiteral("Part of the recording couldn't be transcribed.");
const QString kInterrupted = QStringLiteral("The recording was interrupted before any words were transcribed.");
// Expected for a failed run without text whose measurements hold no clean-up value, or are absent
// or unreadable. A recorded clean-up, even a skipped one, shows that transcription was over, and
// the note is then kWritingFailed.
const QString kTranscriptionFailed = QStringLiteral("Transcription failed.");
const QString kWritingFailed = QStringLiteral("Couldn't write the text.");

class VoiceComposeEntryTest : public ::testing::Test, protected RecordingEntryFiles {
protected:
    static LibraryArtifact output(const QString &value, std::optional<QString> language = QStringLiteral("en")) {
        return text(LibraryArtifact::Role::Output, value, std::move(language));
    }
    // Goes through the real encoder, so a change to the stored names reaches these tests too. A
    // field passed as nullopt gets no key: Email, Applied and Finished give
    // {"cleanup":"applied","end":"finished","format":"email"}, while three empty ones would give
    // {}.
    static QString measured(std::optional<ComposeFormat> format, std::optional<M::Cleanup> cleanup,
                            std::optional<M::End> end) {
        M m;
        m.format = format;
        m.cleanup = cleanup;
        m.end = end;
        return m.encoded();
    }

    HandoffFakes fakes;
};

// The outcome alone does not settle the note. Whether there is text, whether a clean-up was
// recorded and how the writing ended count as well, so the same outcome appears below with
// different notes.
TEST_F(VoiceComposeEntryTest, EachWayARunEndsGetsItsNoteAndStats) {
    struct Case {
        const char *name;
        std::optional<Outcome> outcome;
        std::optional<QString> text; // the output text; an empty one counts as none
        std::optional<QString> measurements;
        // False just for the entry with neither an outcome nor text. A failed run without text
        // still gets the section, which carries its note.
        bool resultSection;
        std::optional<QString> note;
        // The format comes first, then the word count. Either is left out when unknown: without
        // readable measurements there is no format, and without text no count.
        QStringList stats;
    };
    const QString email = QStringLiteral("Hi Dana,\n\nThe report is ready.\n\nBest regards,");
    // Hi, Dana, The, report, is, ready, Best and regards; punctuation and blank lines add nothing.
    const QString words = QStringLiteral("8 words");
    const QList<Case> cases{
        {"completed",
         Outcome::Completed,
         email,
         measured(ComposeFormat::Email, M::Cleanup::Applied, M::End::Finished),
         true,
         std::nullopt,
         {QStringLiteral("Email"), words}},
        {"completed without measurements", Outcome::Completed, email, std::nullopt, true, std::nullopt, {words}},
        {"no outcome and no text", std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, {}},
        {"no outcome with text", std::nullopt, email, std::nullopt, true, std::nullopt, {words}},
        {"partial, the writing cut short",
         Outcome::Partial,
         email,
         measured(ComposeFormat::BulletPoints, M::Cleanup::Applied, M::End::Truncated),
         true,
         kStopped,
         {QStringLiteral("Bullet points"), words}},
        {"partial, the writing finished",
         Outcome::Partial,
         email,
         measured(ComposeFormat::Email, M::Cleanup::Applied, M::End::Finished),
         true,
         kPartialTranscript,
         {QStringLiteral("Email"), words}},
        {"partial, no end recorded",
         Outcome::Partial,
         email,
         measured(std::nullopt, M::Cleanup::Skipped, std::nullopt),
         true,
         kPartialTranscript,
         {words}},
        {"partial without text",
         Outcome::Partial,
         std::nullopt,
         measured(ComposeFormat::Email, M::Cleanup::Skipped, M::End::Stopped),
         true,
         kWritingFailed,
         {QStringLiteral("Email")}},
        {"failed writing, no text",
         Outcome::Failed,
         std::nullopt,
         measured(std::nullopt, M::Cleanup::Skipped, std::nullopt),
         true,
         kWritingFailed,
         {}},
        {"failed before any clean-up",
         Outcome::Failed,
         std::nullopt,
         measured(ComposeFormat::Email, std::nullopt, std::nullopt),
         true,
         kTranscriptionFailed,
         {QStringLiteral("Email")}},
        {"failed, measurements unreadable",
         Outcome::Failed,
         std::nullopt,
         QStringLiteral("{not json"),
         true,
         kTranscriptionFailed,
         {}},
        {"failed, an empty text is no text", Outcome::Failed, QString(), std::nullopt, true, kTranscriptionFailed, {}},
        {"failed with text",
         Outcome::Failed,
         email,
         measured(ComposeFormat::Email, M::Cleanup::Applied, M::End::Failed),
         true,
         kStopped,
         {QStringLiteral("Email"), words}},
        {"interrupted, recovered at launch",
         Outcome::Interrupted,
         std::nullopt,
         QStringLiteral(R"({"audioSeconds":3.5})"),
         true,
         kInterrupted,
         {}},
        {"interrupted with text", Outcome::Interrupted, email, std::nullopt, true, kStopped, {words}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HistoryEntryDetail detail;
        detail.tool = QStringLiteral("voiceCompose");
        detail.outcome = c.outcome;
        detail.measurements = c.measurements;
        detail.artifacts.append(audio(QStringLiteral("Assets/%1/a.m4a").arg(++n)));
        // The kept transcript is the run's input; it is never shown as the result.
        detail.artifacts.append(text(LibraryArtifact::Role::Input, QStringLiteral("the spoken words")));
        // An absent text adds no output artifact, while the QString() case adds one that is empty.
        // The view has to treat both as no text.
        if (c.text)
            detail.artifacts.append(output(*c.text));
        VoiceComposeEntrySections view(detail, {}, locator(), {}, fakes.handoff);

        EXPECT_NE(view.recordingSection(), nullptr);
        // An ASSERT ends the whole test, not just this case. It is needed here because the lines
        // below dereference the section.
        ASSERT_EQ(view.resultSection() != nullptr, c.resultSection);
        if (!view.resultSection())
            continue;
        EXPECT_EQ(view.resultSection()->label(), QStringLiteral("Result"));
        EXPECT_EQ(view.resultSection()->stats(), c.stats);
        EXPECT_EQ(view.noteLabel() != nullptr, c.note.has_value());
        if (view.noteLabel()) {
            EXPECT_EQ(view.noteLabel()->text(), *c.note);
            EXPECT_EQ(view.noteLabel()->color(), ColorName::TextSecondary);
        }
        // An empty text leaves the section and its note in place but takes away the text widget
        // and the actions together.
        const bool shown = c.text && !c.text->isEmpty();
        EXPECT_EQ(view.resultText() != nullptr, shown);
        ASSERT_EQ(view.actions() != nullptr, shown);
        if (shown) {
            EXPECT_EQ(view.actions()->copy()->copyText(), c.text);
            ASSERT_TRUE(view.actions()->sendTo()->content().has_value());
            EXPECT_EQ(view.actions()->sendTo()->content()->text, *c.text);
            EXPECT_EQ(view.actions()->sendTo()->content()->fileName, QStringLiteral("Result"));
        }
    }
}

// After a re-run the entry's newest output is the new text, and its latest measurements the
// re-run's format.
TEST_F(VoiceComposeEntryTest, TheNewestOutputAndTheFirstRecordingAreShown) {
    HistoryEntryDetail detail;
    detail.outcome = Outcome::Completed;
    detail.measurements = measured(ComposeFormat::BulletPoints, std::nullopt, M::End::Finished);
    // The expected picks go opposite ways: the first recording in the list, but the last output.
    detail.artifacts = {audio(QStringLiteral("first.m4a")), output(QStringLiteral("Hi,\n\nHello there.")),
                        audio(QStringLiteral("second.m4a")), output(QStringLiteral("- Hello there."))};
    VoiceComposeEntrySections view(detail, {}, locator(), {}, fakes.handoff);
    ASSERT_NE(view.recordingSection(), nullptr);
    EXPECT_TRUE(view.recordingSection()->url().toLocalFile().endsWith(QStringLiteral("first.m4a")));
    EXPECT_EQ(view.content().text, QStringLiteral("- Hello there."));
    // The leading dash is not a word, so "- Hello there." counts as 2.
    EXPECT_EQ(view.resultSection()->stats(), (QStringList{QStringLiteral("Bullet points"), QStringLiteral("2 words")}));
}

TEST_F(VoiceComposeEntryTest, ARecordingThatIsGoneOrUnplayableHasNoSection) {
    struct Case {
        const char *name;
        LibraryArtifact audio;
    };
    LibraryArtifact noPath = audio(QStringLiteral("x.m4a"), false);
    // With the path reset there is nothing to look up, whereas the other case has a path that
    // leads to no file. Both must drop the recording section and keep the text.
    noPath.filePath.reset();
    const QList<Case> cases{
        {"file gone", audio(QStringLiteral("Assets/t/gone.m4a"), false)},
        {"no path stored", noPath},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HistoryEntryDetail detail;
        detail.outcome = Outcome::Completed;
        detail.artifacts = {c.audio, output(QStringLiteral("kept words"))};
        VoiceComposeEntrySections view(detail, {}, locator(), {}, fakes.handoff);
        EXPECT_EQ(view.recordingSection(), nullptr);
        EXPECT_NE(view.resultSection(), nullptr);
    }

    // Raw samples kept when archiving failed: the way to the file, but no player.
    HistoryEntryDetail detail;
    detail.artifacts = {audio(QStringLiteral("Assets/t/raw.f32")), output(QStringLiteral("kept words"))};
    // A player is passed here, unlike in the other tests, so the absent play button is down to the
    // kind of file and not to the lack of a player.
    VoiceComposeEntrySections view(detail, {}, locator(), player(), fakes.handoff);
    ASSERT_NE(view.recordingSection(), nullptr);
    EXPECT_EQ(view.recordingSection()->recording()->playButton(), nullptr);
    EXPECT_NE(view.recordingSection()->recording()->revealButton(), nullptr);
}

TEST_F(VoiceComposeEntryTest, TheTextIsCountedInItsLanguageAndSearchTermsAreMarked) {
    HistoryEntryDetail detail;
    detail.outcome = Outcome::Completed;
    detail.measurements = measured(ComposeFormat::JapaneseBusinessMail, M::Cleanup::Applied, M::End::Finished);
    detail.artifacts = {output(QStringLiteral("お世話になっております。\n報告書 です。"), QStringLiteral("ja"))};
    VoiceComposeEntrySections view(detail, {QStringLiteral("報告書")}, locator(), {}, fakes.handoff);
    // The first line has 12 characters with its full stop and the second has 6, 報告書 and です。, which
    // makes 18: the line break and the space are not counted. The output's own language, ja, is
    // what turns the count from words into characters.
    EXPECT_EQ(view.resultSection()->stats(),
              (QStringList{QStringLiteral("Japanese business email"), QStringLiteral("18 characters")}));
    ASSERT_NE(view.resultText(), nullptr);
    EXPECT_TRUE(label(view.resultText())->text().contains(QStringLiteral("background-color")))
        << label(view.resultText())->text().toStdString();
    EXPECT_TRUE(label(view.resultText())->wordWrap());
    EXPECT_TRUE(label(view.resultText())->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// The view is built in English and stays the same object throughout, so its label, note, format
// and file name have to change in place.
TEST_F(VoiceComposeEntryTest, TheSectionFollowsTheInterfaceLanguage) {
    HistoryEntryDetail detail;
    detail.outcome = Outcome::Partial;
    detail.measurements = measured(ComposeFormat::Email, M::Cleanup::Applied, M::End::TimedOut);
    detail.artifacts = {output(QStringLiteral("Hi Dana, the report"))};
    VoiceComposeEntrySections view(detail, {}, locator(), {}, fakes.handoff);
    {
        // The translators last until the closing brace. Their removal there is what brings the
        // English texts back for the checks after it.
        JapaneseTranslators japanese;
        // The new language need not have reached the view once the translators are built, hence
        // the wait. The section's label serves as the sign; the other texts are then checked
        // without waiting again.
        ASSERT_TRUE(waitUntil([&] { return view.resultSection()->label() != QStringLiteral("Result"); }));
        EXPECT_EQ(view.resultSection()->label(), QStringLiteral("結果"));
        EXPECT_EQ(view.noteLabel()->text(), QStringLiteral("文章の作成が途中で止まりました。"));
        // value(0) gives an empty string for an empty list, so a missing format fails the
        // comparison instead of reading out of range.
        EXPECT_EQ(view.resultSection()->stats().value(0), QStringLiteral("メール"));
        EXPECT_EQ(view.actions()->sendTo()->content()->fileName, QStringLiteral("結果"));
    }
    ASSERT_TRUE(waitUntil([&] { return view.resultSection()->label() == QStringLiteral("Result"); }));
    EXPECT_EQ(view.noteLabel()->text(), kStopped);
}

} // namespace
