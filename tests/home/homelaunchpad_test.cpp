#include "home/homelaunchpad.h"

#include "home/launchpadeditor.h"
#include "library/libraryfixture.h"
#include "notes/fakesleep.h"
#include "notes/notesstore.h"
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
        test::run(store->load(openReady(), 10s, FakeSleep::function(sleeper), [] {}));
        launchpad = new HomeLaunchpad({store.get(), &handoff, &navigation, nullptr}, &window);
        window.resize(900, 400);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override { test::run(store->flush()); }

    void type(const QString &text) {
        launchpad->editor()->setFocus();
        launchpad->editor()->insertPlainText(text);
    }

    std::shared_ptr<FakeSleep> sleeper = std::make_shared<FakeSleep>();
    std::unique_ptr<NotesStore> store;
    QWidget window;
    HomeLaunchpad *launchpad = nullptr;
};

TEST_F(HomeLaunchpadTest, SaveNoteStoresTheTextAndEmptiesTheBox) {
    type(QStringLiteral("The quick brown fox jumps over the lazy dog and keeps running"));
    EXPECT_EQ(store->quickNote(), QStringLiteral("The quick brown fox jumps over the lazy dog and keeps running"));
    launchpad->saveButton()->click();
    ASSERT_EQ(store->notes().size(), 1);
    EXPECT_TRUE(store->notes().first().text.startsWith(QStringLiteral("The quick brown fox jumps over the lazy…\n\n")));
    EXPECT_TRUE(store->quickNote().isEmpty());
    EXPECT_TRUE(launchpad->editor()->toPlainText().isEmpty());
    EXPECT_EQ(launchpad->editor()->status(), QStringLiteral("Saved to Notes."));
    // The status goes after its time, by itself.
    EXPECT_TRUE(waitUntil([&] { return !launchpad->saved(); }, 10s));
    EXPECT_TRUE(launchpad->editor()->status().isEmpty());
}

TEST_F(HomeLaunchpadTest, ABlankBoxOnlyTakesTheFocus) {
    for (const QString &text : {QString(), QStringLiteral("  \n\t ")}) {
        store->setQuickNote(text);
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
    EXPECT_EQ(store->notes().first().text, QStringLiteral("A thought"));
}

TEST_F(HomeLaunchpadTest, SendingHandsTheTextOverBeforeTheBoxLetsItGo) {
    type(QStringLiteral("  Bonjour tout le monde \n"));
    // The tool is busy with a run: the text waits for it, and stays in the box meanwhile.
    translateTarget.beginRun();
    launchpad->toolButton(WorkspaceTool::Translate)->click();
    EXPECT_EQ(navigation.page(), WorkspacePage::tool(WorkspaceTool::Translate));
    EXPECT_EQ(store->quickNote(), QStringLiteral("  Bonjour tout le monde \n"));
    QSignalSpy delivered(&handoff, &ToolHandoff::delivered);
    translateTarget.endRun();
    ASSERT_TRUE(delivered.wait(test::kPatienceMs));
    ASSERT_EQ(translateTarget.received.size(), 1);
    // Exactly as typed, white space and all.
    EXPECT_EQ(translateTarget.received.first().first, QStringLiteral("  Bonjour tout le monde \n"));
    EXPECT_TRUE(store->quickNote().isEmpty());
}

TEST_F(HomeLaunchpadTest, SendingABlankBoxOnlyOpensTheTool) {
    store->setQuickNote(QStringLiteral("   "));
    launchpad->toolButton(WorkspaceTool::Summarize)->click();
    EXPECT_EQ(navigation.page(), WorkspacePage::tool(WorkspaceTool::Summarize));
    EXPECT_TRUE(summarizeTarget.received.isEmpty());
    EXPECT_EQ(store->quickNote(), QStringLiteral("   "));
}

TEST_F(HomeLaunchpadTest, TheEditorGrowsFromThreeToTenLines) {
    LaunchpadEditor *editor = launchpad->editor();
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
    ASSERT_TRUE(waitUntil([&] { return launchpad->editor()->hasFocus(); }));
    QTest::keyClick(launchpad->editor(), Qt::Key_Escape);
    EXPECT_FALSE(launchpad->editor()->hasFocus());
    EXPECT_EQ(store->quickNote(), QStringLiteral("x"));
}

TEST_F(HomeLaunchpadTest, TheDictateButtonNeverTakesTheFocus) {
    EXPECT_EQ(launchpad->dictateButton()->focusPolicy(), Qt::NoFocus);
    launchpad->dictateButton()->click();
    EXPECT_TRUE(waitUntil([&] { return launchpad->editor()->hasFocus(); }));
    EXPECT_EQ(launchpad->dictateButton()->text(), QStringLiteral("Dictate"));
}

TEST_F(HomeLaunchpadTest, TheActionRowDropsTitlesAsTheBoxNarrows) {
    int last = 0;
    for (const int width : {1200, 700, 560, 420, 300}) {
        window.resize(width, 400);
        launchpad->resize(width, launchpad->height());
        EXPECT_GE(launchpad->candidate(), last) << width;
        last = launchpad->candidate();
    }
    EXPECT_EQ(last, 4);
    window.resize(1200, 400);
    launchpad->resize(1200, launchpad->height());
    EXPECT_EQ(launchpad->candidate(), 1);
}

TEST_F(HomeLaunchpadTest, WithoutAReadyStoreTheTextStays) {
    NotesStore unloaded(defaults);
    auto *box = new HomeLaunchpad({&unloaded, &handoff, &navigation, nullptr}, &window);
    unloaded.setQuickNote(QStringLiteral("kept"));
    box->saveNote();
    EXPECT_EQ(unloaded.quickNote(), QStringLiteral("kept"));
    EXPECT_FALSE(box->saved());
    EXPECT_TRUE(unloaded.notes().isEmpty());
}

} // namespace
