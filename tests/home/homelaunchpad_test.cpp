/*
 * Exercises Home's quick-start box on top of a notes store, which keeps the box's text as the
 * quick note: typing in the editor changes the quick note, and setting the quick note changes the
 * editor. From there the text is either saved as a note or handed to a tool, and the box gives it
 * up only after the receiving side has written it. Most checks therefore look at both sides, first
 * while that write is pending and then after waiting for its end. The store is loaded from the
 * library before the box is used, and flushed at the end.
 */
#include "home/homelaunchpad.h"

#include "home/launchpadeditor.h"
#include "library/draftstore.h"
#include "library/fakesleep.h"
#include "library/libraryfixture.h"
#include "library/records.h"
#include "notes/notesstore.h"
#include "notes/quicknotedraft.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "workspace/handofffakes.h"

#include "support/testsupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

class HomeLaunchpadTest : public LibraryTest, protected HandoffFakes {
protected:
    void SetUp() override {
        store = std::make_unique<NotesStore>(defaults);
        library = openReady();
        test::run(store->load(library, 10s, FakeSleep::function(sleeper), [] {}));
        // The null pointer stands where the dictation coordinator would go, so the box in these
        // tests has no dictation to run.
        launchpad = new HomeLaunchpad({store.get(), &handoff, &navigation, nullptr}, &window);
        window.resize(900, 400);
        window.show();
        window.activateWindow();
        // A widget has the focus only while its window is active, so the focus checks below depend
        // on this. If it fails here, the test body does not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Pending writes are finished while the library is still open; the members are destroyed only
    // afterwards.
    void TearDown() override { test::run(store->flush()); }

    // Inserts the whole text in one go at the cursor and not key by key. The cursor ends up after
    // it, so a second call continues the text.
    void type(const QString &text) {
        launchpad->editor()->setFocus();
        launchpad->editor()->insertPlainText(text);
    }

    std::shared_ptr<FakeSleep> sleeper = std::make_shared<FakeSleep>();
    std::shared_ptr<Library> library;
    std::unique_ptr<NotesStore> store;
    // Declared after the store so that it goes first: the box it owns points to the store.
    QWidget window;
    HomeLaunchpad *launchpad = nullptr;
};

TEST_F(HomeLaunchpadTest, SaveNoteStoresTheTextAndEmptiesTheBox) {
    type(QStringLiteral("The quick brown fox jumps over the lazy dog and keeps running"));
    EXPECT_EQ(store->quickNote(), QStringLiteral("The quick brown fox jumps over the lazy dog and keeps running"));
    launchpad->saveButton()->click();
    // The note is listed as soon as the click returns, while the box empties only later, so the
    // first is asserted at once and the second is waited for.
    ASSERT_EQ(store->notes().size(), 1);
    // A long text gets a title line of its own: its start, cut at a word end after 39 characters
    // and closed with an ellipsis, then an empty line.
    EXPECT_TRUE(store->notes().first().text.startsWith(QStringLiteral("The quick brown fox jumps over the lazy…\n\n")));
    // The box lets the text go once the note is written.
    ASSERT_TRUE(waitUntil([&] { return store->quickNote().isEmpty(); }));
    EXPECT_TRUE(launchpad->editor()->toPlainText().isEmpty());
    EXPECT_EQ(launchpad->editor()->status(), QStringLiteral("Saved to Notes."));
    // The status goes after its time, by itself.
    EXPECT_TRUE(waitUntil([&] { return !launchpad->saved(); }, 10s));
    EXPECT_TRUE(launchpad->editor()->status().isEmpty());
}

TEST_F(HomeLaunchpadTest, ABlankBoxOnlyTakesTheFocus) {
    for (const QString &text : {QString(), QStringLiteral("  \n\t ")}) {
        store->setQuickNote(text);
        // The focus is put elsewhere in each round, since the round before left it in the editor
        // and the check below would then prove nothing.
        launchpad->saveButton()->setFocus();
        QTest::keyClick(launchpad->saveButton(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_TRUE(store->notes().isEmpty());
        EXPECT_TRUE(waitUntil([&] { return launchpad->editor()->hasFocus(); }));
        EXPECT_FALSE(launchpad->saved());
    }
}

TEST_F(HomeLaunchpadTest, CtrlReturnSavesFromTheEditor) {
    type(QStringLiteral("A thought"));
    QTest::keyClick(launchpad->editor(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(store->notes().size(), 1);
    // A short text is stored as it is, with no title line put in front.
    EXPECT_EQ(store->notes().first().text, QStringLiteral("A thought"));
}

TEST_F(HomeLaunchpadTest, SendingHandsTheTextOverBeforeTheBoxLetsItGo) {
    type(QStringLiteral("  Bonjour tout le monde \n"));
    // The tool is busy with a run: the text waits for it, and stays in the box meanwhile.
    translateTarget.beginRun();
    launchpad->toolButton(WorkspaceTool::Translate)->click();
    // The page opens at once even though the tool is busy; only the text has to wait.
    EXPECT_EQ(navigation.page(), WorkspacePage::tool(WorkspaceTool::Translate));
    EXPECT_EQ(store->quickNote(), QStringLiteral("  Bonjour tout le monde \n"));
    EXPECT_EQ(translateTarget.draftWrites, 0);
    translateTarget.endRun();
    ASSERT_TRUE(waitUntil([&] { return store->quickNote().isEmpty(); }));
    ASSERT_EQ(translateTarget.received.size(), 1);
    // Exactly as typed, white space and all, and kept in the tool's draft before the box let go.
    EXPECT_EQ(translateTarget.received.first().first, QStringLiteral("  Bonjour tout le monde \n"));
    EXPECT_EQ(translateTarget.draftWrites, 1);
}

// The quick note's draft goes only once the tool's draft holds the text: a crash while the
// tool writes finds the text in the box's draft, and a write that fails leaves it in the box.
TEST_F(HomeLaunchpadTest, TheBoxLetsGoOnlyOnceTheToolsDraftIsWritten) {
    // Reads the quick note as a restart would find it. The flush comes first because the store may
    // still hold unwritten changes; no row at all means that nothing is kept.
    const auto storedQuickNote = [&]() -> std::optional<QString> {
        test::run(store->flush());
        const auto row = test::run(library->read(
            [](SQLite::Database &db) { return LibraryDraft::fetch(db, QString::fromLatin1(QuickNoteDraft::kTool)); }));
        if (!row)
            return std::nullopt;
        return DraftStore<QuickNoteDraft>::decode(row->content).text;
    };
    struct Case {
        const char *name;
        bool written;
        std::optional<QString> typedMeanwhile;
        QString leftInBox;
    };
    const QString text = QStringLiteral("Summarise this, please.");
    const Case cases[] = {
        {"written", true, std::nullopt, QString()},
        {"the write failed", false, std::nullopt, text},
        {"more typed while it wrote", true, QStringLiteral(" And this."), text + QStringLiteral(" And this.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one box, and the failed write leaves its text there, so each case starts
        // by emptying it.
        store->setQuickNote(QString());
        type(text);
        summarizeTarget.holdDraftWrite();
        // The target also lives through all the cases, so its counters are compared with their
        // value before the click and not with fixed numbers.
        const int writes = summarizeTarget.draftWrites;
        launchpad->toolButton(WorkspaceTool::Summarize)->click();
        ASSERT_TRUE(waitUntil([&] { return summarizeTarget.draftWrites == writes + 1; }));
        EXPECT_EQ(summarizeTarget.received.last().first, text);
        // The tool has the text but is still writing it: the box and its draft keep it.
        EXPECT_EQ(store->quickNote(), text);
        EXPECT_EQ(storedQuickNote(), text);
        // Typed between the handoff and the answer, this follows the text already sent. The box
        // must then keep "Summarise this, please. And this." whole, although the tool's write
        // succeeds: what it holds is no longer what was sent.
        if (c.typedMeanwhile)
            type(*c.typedMeanwhile);
        const int answers = summarizeTarget.draftAnswers;
        summarizeTarget.endDraftWrite(c.written);
        // The box lets go, or not, on the turn the write's answer arrives.
        ASSERT_TRUE(waitUntil([&] { return summarizeTarget.draftAnswers == answers + 1; }));
        EXPECT_EQ(store->quickNote(), c.leftInBox);
        // An emptied box leaves no stored draft behind, not a draft with empty text, so the
        // expected value is then nullopt.
        EXPECT_EQ(storedQuickNote(), c.leftInBox.isEmpty() ? std::nullopt : std::optional(c.leftInBox));
    }
}

TEST_F(HomeLaunchpadTest, SendingABlankBoxOnlyOpensTheTool) {
    store->setQuickNote(QStringLiteral("   "));
    launchpad->toolButton(WorkspaceTool::Summarize)->click();
    EXPECT_EQ(navigation.page(), WorkspacePage::tool(WorkspaceTool::Summarize));
    EXPECT_TRUE(summarizeTarget.received.isEmpty());
    // The blanks are not tidied away: a text of white space counts as nothing to send, but it
    // stays as typed.
    EXPECT_EQ(store->quickNote(), QStringLiteral("   "));
}

TEST_F(HomeLaunchpadTest, TheEditorGrowsFromThreeToTenLines) {
    LaunchpadEditor *editor = launchpad->editor();
    // Heights are measured in the editor's own line height, so the test holds with any font.
    const int line = editor->lineHeight();
    EXPECT_EQ(editor->textAreaHeight(), 3 * line);
    type(QStringLiteral("1\n2\n3"));
    // Three lines and room for a fourth.
    EXPECT_EQ(editor->textAreaHeight(), 4 * line);
    type(QStringLiteral("\n4\n5\n6\n7\n8\n9\n10\n11\n12"));
    EXPECT_EQ(editor->textAreaHeight(), 10 * line);
    EXPECT_EQ(editor->height(), 10 * line + 2 * LaunchpadEditor::kTopInset);
}

TEST_F(HomeLaunchpadTest, EscapeLeavesTheEditor) {
    type(QStringLiteral("x"));
    // The focus has to be there first, or its absence after Escape would show nothing.
    ASSERT_TRUE(waitUntil([&] { return launchpad->editor()->hasFocus(); }));
    QTest::keyClick(launchpad->editor(), Qt::Key_Escape);
    EXPECT_FALSE(launchpad->editor()->hasFocus());
    EXPECT_EQ(store->quickNote(), QStringLiteral("x"));
}

TEST_F(HomeLaunchpadTest, TheDictateButtonNeverTakesTheFocus) {
    EXPECT_EQ(launchpad->dictateButton()->focusPolicy(), Qt::NoFocus);
    // With no dictation behind it, the click still moves the focus into the editor, and the title
    // does not change to that of a running dictation.
    launchpad->dictateButton()->click();
    EXPECT_TRUE(waitUntil([&] { return launchpad->editor()->hasFocus(); }));
    EXPECT_EQ(launchpad->dictateButton()->text(), QStringLiteral("Dictate"));
}

TEST_F(HomeLaunchpadTest, TheActionRowDropsTitlesAsTheBoxNarrows) {
    int last = 0;
    for (const int width : {1200, 700, 560, 420, 300}) {
        window.resize(width, 400);
        // No layout places the box in this window, so it has to be resized by hand along with it.
        launchpad->resize(width, launchpad->height());
        // Neighbouring widths may share an arrangement, so the number may stay the same but never
        // fall as the box narrows.
        EXPECT_GE(launchpad->candidate(), last) << width;
        last = launchpad->candidate();
    }
    EXPECT_EQ(last, 4);
    window.resize(1200, 400);
    launchpad->resize(1200, launchpad->height());
    // Going from 300 straight back to 1200 returns to the first arrangement, so the choice depends
    // on the present width and not on the one before.
    EXPECT_EQ(launchpad->candidate(), 1);
}

TEST_F(HomeLaunchpadTest, WithoutAReadyStoreTheTextStays) {
    NotesStore unloaded(defaults);
    auto *box = new HomeLaunchpad({&unloaded, &handoff, &navigation, nullptr}, &window);
    unloaded.setQuickNote(QStringLiteral("kept"));
    // This store was never loaded, so it cannot take a note: the box must neither report a save
    // nor empty itself, or the text would be lost.
    box->saveNote();
    EXPECT_EQ(unloaded.quickNote(), QStringLiteral("kept"));
    EXPECT_FALSE(box->saved());
    EXPECT_TRUE(unloaded.notes().isEmpty());
}

} // namespace
