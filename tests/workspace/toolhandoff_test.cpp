/*
 * Checks how a result leaves one tool for somewhere else: another writing tool, a new note, a text
 * file, the clipboard or an email. ToolHandoff does the work against the fakes inherited from
 * HandoffFakes, which record what they receive and can be told to fail. Sending opens the target's
 * page, logs, and hands over the text once the target has no run in progress; delivered() marks
 * that last step. Refused requests must leave the page, the history and the log as they were.
 */
#include "workspace/toolhandoff.h"

#include "core/log.h"
#include "handofffakes.h"
#include "support/testsupport.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// The fakes are a base class, so they are constructed before log and outlive it. Each test gets a
// fresh capture and can rely on the log being empty at its start.
class ToolHandoffTest : public ::testing::Test, protected HandoffFakes {
protected:
    LogCapture log;
};

} // namespace

TEST_F(ToolHandoffTest, SendingOpensThePageHandsTheTextAndLogs) {
    handoff.send("  hello  ", WorkspaceTool::Proofread);
    EXPECT_EQ(navigation.page(), WorkspacePage::tool(WorkspaceTool::Proofread));
    EXPECT_FALSE(navigation.fromPinned());
    ASSERT_EQ(proofreadTarget.received.size(), 1);
    // The text arrives untrimmed. The second value tells the target whether to start a run, and it
    // follows the text model's readiness.
    EXPECT_EQ(proofreadTarget.received[0], std::make_pair(QString("  hello  "), true));
    EXPECT_TRUE(log.contains("app", LogLevel::Default, "Sent text to proofread"));

    // Created after the first send, so that the count covers only the second one.
    QSignalSpy delivered(&handoff, &ToolHandoff::delivered);
    textModel.ready = false; // the page still opens and gets the text, without a run
    handoff.send("bonjour", WorkspaceTool::Translate);
    EXPECT_EQ(navigation.page(), WorkspacePage::tool(WorkspaceTool::Translate));
    ASSERT_TRUE(waitUntil([&] { return delivered.count() == 1; }));
    // value(0) gives a default pair if nothing was received, so a missing delivery fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(translateTarget.received.value(0), std::make_pair(QString("bonjour"), false));
    EXPECT_TRUE(log.contains("app", "Sent text to translate"));
}

TEST_F(ToolHandoffTest, OnlyTheThreeWritingToolsReceiveText) {
    for (WorkspaceTool tool :
         {WorkspaceTool::Dictation, WorkspaceTool::VoiceCompose, WorkspaceTool::Redact, WorkspaceTool::Humanize}) {
        handoff.send("text", tool);
        EXPECT_EQ(navigation.page(), WorkspacePage::home());
    }
    // A refused send leaves no trace: no log line that claims the text was sent, and no step back
    // to a page that was never opened.
    EXPECT_TRUE(log.messages("app").isEmpty());
    EXPECT_TRUE(navigation.history().backSteps().isEmpty());
}

// A writing tool whose session is not built takes nothing: its page does not open empty, the
// text is not claimed as sent, and Send to does not offer it.
TEST_F(ToolHandoffTest, AToolWithoutASessionIsNeitherSentToNorOffered) {
    // Replaces the whole set of targets. The Proofread and Summarize fakes still exist but are no
    // longer registered, and must receive nothing.
    handoff.setTargets({{WorkspaceTool::Translate, &translateTarget}});
    for (WorkspaceTool tool : {WorkspaceTool::Summarize, WorkspaceTool::Proofread}) {
        EXPECT_FALSE(handoff.accepts(tool));
        handoff.send("text", tool);
        EXPECT_EQ(navigation.page(), WorkspacePage::home());
    }
    EXPECT_TRUE(handoff.accepts(WorkspaceTool::Translate));
    EXPECT_TRUE(log.messages("app").isEmpty());
    EXPECT_TRUE(proofreadTarget.received.isEmpty());
    EXPECT_TRUE(summarizeTarget.received.isEmpty());
}

TEST_F(ToolHandoffTest, AToolReceivesTheTextOnceItsRunningRunHasEnded) {
    QSignalSpy delivered(&handoff, &ToolHandoff::delivered);
    summarizeTarget.beginRun();
    handoff.send("new text", WorkspaceTool::Summarize);
    // Logged before the session has the text, which waits for the stopped run to end.
    EXPECT_TRUE(log.contains("app", "Sent text to summarize"));
    EXPECT_TRUE(summarizeTarget.received.isEmpty());
    EXPECT_EQ(delivered.count(), 0);
    // Sending alone does not hand over the text; the end of the run does, possibly a little later,
    // hence the wait.
    summarizeTarget.endRun();
    ASSERT_TRUE(waitUntil([&] { return delivered.count() == 1; }));
    EXPECT_EQ(summarizeTarget.received, (QList<std::pair<QString, bool>>{{"new text", true}}));
}

TEST_F(ToolHandoffTest, NewNotesOpenTheNoteOrChangeNothing) {
    ASSERT_TRUE(handoff.newNoteWithOriginal("original", "result"));
    // The original and the result become one note, separated by an empty line. The new note is
    // also selected, so that the notes page opens on it.
    EXPECT_EQ(notes.created, QStringList{"original\n\nresult"});
    EXPECT_EQ(navigation.page(), WorkspacePage::notes());
    EXPECT_EQ(notes.selected, notes.notes.first().id);

    navigation.open(WorkspacePage::home());
    // Text of nothing but white space makes no note, even with the store ready. Below, a store
    // that is not ready refuses real text, and in both cases the page stays where it was.
    EXPECT_FALSE(handoff.newNote(" \n "));
    notes.ready = false;
    EXPECT_FALSE(handoff.newNote("text"));
    EXPECT_EQ(navigation.page(), WorkspacePage::home());
    EXPECT_EQ(notes.created.size(), 1);
}

TEST_F(ToolHandoffTest, SaveAsFileWritesUtf8OrSaysWhatFailed) {
    QTemporaryDir dir;
    QSignalSpy saved(&handoff, &ToolHandoff::saved);
    // The answer stands for the path chosen in the save dialog; an empty optional means that the
    // dialog was cancelled.
    prompts.answer = dir.filePath("Translate.txt");
    handoff.saveAsFile(QString::fromUtf8("こんにちは\nworld"), "Translate");
    EXPECT_EQ(prompts.proposed, QStringList{"Translate.txt"});
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(readFile(dir.filePath("Translate.txt")), QByteArray("こんにちは\nworld"));

    prompts.answer.reset(); // cancelled: nothing written, nothing said
    handoff.saveAsFile("x", "Other");
    EXPECT_EQ(saved.count(), 1);
    EXPECT_TRUE(prompts.failures.isEmpty());

    // A folder that cannot be written (even by root).
    prompts.answer = "/sys/velmora-test.txt";
    handoff.saveAsFile("x", "x");
    ASSERT_EQ(prompts.failures.size(), 1);
    EXPECT_EQ(prompts.failures[0].first, QString::fromUtf8("“velmora-test.txt” couldn't be saved."));
    EXPECT_EQ(prompts.failures[0].second, "You don't have permission to save files in this folder.");
    // 13 is EACCES, the POSIX error for missing permission, which is also what the message above
    // tells the user in words.
    EXPECT_TRUE(log.contains("app", LogLevel::Error, "Save as file failed: NSPOSIXErrorDomain 13"));

    prompts.answer = dir.filePath("missing/folder/x.txt");
    handoff.saveAsFile("x", "x");
    ASSERT_EQ(prompts.failures.size(), 2);
    // Only checks that some reason is given; its wording is left open for this kind of failure.
    EXPECT_FALSE(prompts.failures[1].second.isEmpty());
}

TEST(ToolHandoffFileNameTest, ProposedNamesAreSafeAndFit) {
    struct Case {
        QString stem;
        QString expected;
    };
    const QString longAscii(300, u'a');
    // Slashes become hyphens, null characters are dropped, and tabs and line breaks become spaces.
    // The test for an empty name comes after this cleaning, so a lone null character also ends up
    // as Untitled. The long name keeps 251 letters, which with the 4 bytes of .txt makes exactly
    // 255.
    const Case cases[] = {
        {"Translate", "Translate.txt"},
        {"Q3/Q4 plan", "Q3-Q4 plan.txt"},
        {QString("a") + QChar(0) + "b", "ab.txt"},
        {"line\tbreak\n", "line break .txt"},
        {"", "Untitled.txt"},
        {QString(QChar(0)), "Untitled.txt"},
        {longAscii, QString(251, u'a') + ".txt"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ToolHandoff::proposedFileName(c.stem), c.expected) << c.stem.toStdString();

    // Three bytes a character: cut whole, within 255 bytes.
    const QString japanese = QString::fromUtf8("議事録").repeated(40);
    const QString name = ToolHandoff::proposedFileName(japanese);
    EXPECT_LE(name.toUtf8().size(), 255);
    // 83 characters take 249 bytes, 253 with the extension. One more would make 256 and exceed the
    // limit, so the name ends below 255 and not in the middle of a character.
    EXPECT_EQ(name, japanese.left(83) + ".txt");
    // An emoji with a skin tone is never split.
    const QString emoji = QString("x").repeated(245) + QString::fromUtf8("👍🏽") + "y";
    const QString cut = ToolHandoff::proposedFileName(emoji);
    // After 245 letters, 6 of the 251 bytes are left. The thumb alone, at 4 bytes, would fit, but
    // with its skin tone it needs 8, so the pair is dropped as a whole.
    EXPECT_EQ(cut, QString("x").repeated(245) + ".txt");
    for (const QString &n : {name, cut}) {
        EXPECT_FALSE(n.contains(u'/'));
        EXPECT_FALSE(n.contains(QChar(0)));
    }
}

TEST_F(ToolHandoffTest, ShareOffersCopyAndEmail) {
    handoff.share("a & b\nc");
    ASSERT_TRUE(prompts.shownMenu);
    const auto actions = prompts.shownMenu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "Copy");
    EXPECT_EQ(actions[1]->text(), "Email");
    actions[0]->trigger();
    EXPECT_EQ(QString::fromUtf8(clipboard.paste().value_or(QByteArray())), "a & b\nc");
    actions[1]->trigger();
    ASSERT_EQ(urls.opened.size(), 1);
    const QUrl url = urls.opened[0];
    EXPECT_EQ(url.scheme(), "mailto");
    // The ampersand has to be encoded in the link, or the body would end at it. Line breaks are
    // sent as CRLF, the form used in mail, although the copied text keeps its plain newline.
    EXPECT_EQ(QUrlQuery(url).queryItemValue("body", QUrl::FullyDecoded), "a & b\r\nc");

    urls.succeeds = false;
    // The same menu item is used again, now with opening the link set to fail; the user is told
    // instead of the click doing nothing.
    actions[1]->trigger();
    ASSERT_EQ(prompts.failures.size(), 1);
    EXPECT_EQ(prompts.failures[0].first, "No mail program could be opened.");

    // Too long for one message: the item is there but disabled.
    handoff.share(QString(ToolHandoff::kMaxMailtoBytes, u'x'));
    // The text alone is as long as the limit for the link, at one byte a letter, and is already
    // refused. The actions are read from the menu again, since the list above belongs to the
    // earlier share.
    EXPECT_FALSE(prompts.shownMenu->actions()[1]->isEnabled());
}
