/*
 * Drives a real TranslateView against the services, model state, session and navigation that the
 * shared fixture supplies, and checks what the page shows and what it starts. A test first sets
 * fixture state such as previewState, serverProgram or editDelay, then builds the view, then
 * changes something and reads the result back through the view's accessors. The banner is the main
 * thread: a missing server program outranks the model's state, and the model's state decides it
 * otherwise. The remaining tests cover the header and recent section, the session's visibility as
 * the page is shown and hidden, relabelling on a language switch, text size and narrow layouts.
 */
#include "translatepagefixture.h"

#include "tools/texttool/texttoolrunbutton.h"
#include "tools/translate/swapbutton.h"
#include "tools/translate/translatepanes.h"
#include "tools/translate/translateview.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/languagemenu.h"
#include "ui/optionpills.h"
#include "ui/pagescaffold.h"
#include "ui/resulttextview.h"
#include "ui/styledlabel.h"
#include "ui/toolpageheader.h"
#include "ui/workspacepane.h"
#include "workspace/recentcardfactory.h"
#include "workspace/toolrecentsection.h"

#include "support/testsupport.h"
#include "workspace/pinmenuitems.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

using TranslateViewTest = TranslatePageTest;

TEST_F(TranslateViewTest, TheBannerShowsWhileTheWritingModelIsAbsentAndNothingFetchesIt) {
    using Kind = ModelStore::State::Kind;
    TranslateView view(services());
    view.resize(1000, 800);
    view.show();
    // The rows alternate between hidden and shown, so each step from the second on has to change
    // the banner. Two neighbouring rows with the same answer would pass even if the view ignored
    // the second state. Work in progress (downloading, verifying, checking) hides it; unavailable,
    // canceled and both failures show it.
    const struct {
        ModelStore::State state;
        bool banner;
    } cases[] = {
        {Kind::Ready, false},       {Kind::Unavailable, true},
        {Kind::Downloading, false}, {ModelStore::State::failed(ModelFailure::Network), true},
        {Kind::Verifying, false},   {Kind::Canceled, true},
        {Kind::Checking, false},    {ModelStore::State::failed(ModelFailure::FileSystem), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state.toString().toStdString());
        setModelState(c.state, c.state.kind == Kind::Ready);
        // showsBanner() gives the decision at once, while the widget's own visibility lags behind
        // it during the fade. That is why this line checks directly and the next one waits.
        EXPECT_EQ(view.showsBanner(), c.banner);
        // The change fades; it ends with the banner in or out.
        EXPECT_TRUE(waitUntil([&] { return view.banner()->isVisible() == c.banner; }));
    }
    // The panes stay whatever the model does.
    EXPECT_TRUE(view.panes()->isVisible());
}

TEST_F(TranslateViewTest, ThePreviewOfAMissingModelForcesTheBannerAndReduceMotionSkipsTheFade) {
    // Set before the view is built, so the page starts in the preview instead of switching to it
    // later.
    previewState = QStringLiteral("missing");
    QWidget root;
    // The setting goes on the parent window before the view exists, and the view picks it up from
    // there. Without it the direct isVisible() check below would race the fade.
    Environment::setReduceMotion(&root, true);
    auto *view = new TranslateView(services(), &root);
    root.resize(1000, 800);
    root.show();
    EXPECT_TRUE(view->showsBanner());
    EXPECT_TRUE(view->banner()->isVisible());
    EXPECT_EQ(view->banner()->messageLabel()->text(), "Translate needs the writing model.");
    EXPECT_EQ(view->banner()->linkButton()->text(), "Download in Settings");
    // The sample text is there, but nothing can run.
    EXPECT_FALSE(session().text().isEmpty());
    // The session has text at this point, so an empty source cannot be the reason the button is
    // disabled.
    EXPECT_FALSE(view->panes()->translateButton()->isEnabled());

    previewState.reset();
    resetSession();
}

// No waitUntil here on purpose: each isVisible() check follows its state change directly, so a
// fade of any length in either direction would fail the test.
TEST_F(TranslateViewTest, WithReduceMotionTheBannerComesAndGoesAtOnce) {
    QWidget root;
    Environment::setReduceMotion(&root, true);
    auto *view = new TranslateView(services(), &root);
    root.resize(1000, 800);
    root.show();
    EXPECT_FALSE(view->banner()->isVisible());
    setModelState(ModelStore::State::Kind::Unavailable, false);
    EXPECT_TRUE(view->banner()->isVisible());
    setModelState(ModelStore::State::Kind::Downloading, false);
    EXPECT_FALSE(view->banner()->isVisible());
}

TEST_F(TranslateViewTest, TheBannerLinkOpensSettingsOnModels) {
    // Set before the view is built, so the banner and its link belong to the missing model from
    // the start and no state change has to be waited for.
    setModelState(ModelStore::State::Kind::Unavailable, false);
    TranslateView view(services());
    view.show();
    view.banner()->linkButton()->click();
    EXPECT_EQ(navigation.page(), WorkspacePage::settings());
    EXPECT_EQ(navigation.settingsCategory(), SettingsCategory::Models);
}

// Without the server program no run can work, and the pane's "Try again" would not help: the
// page says what is missing instead, ahead of the model's own banner, and nothing starts.
TEST_F(TranslateViewTest, WithoutTheServerProgramTheBannerSaysSoAndNoRunStarts) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath(QStringLiteral("llm-helper"));
    // The folder is real but nothing exists at this path yet. The same path is later filled, made
    // executable and removed, which takes the view through each answer of the check.
    serverProgram = program;
    TranslateView view(services());
    view.resize(1000, 800);
    view.show();
    // The Ctrl+Return below is sent to the view as a whole, and Qt delivers shortcuts only in an
    // active window. Without activation the key press would do nothing and the check that no run
    // starts would prove nothing.
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    TranslatePanes *p = view.panes();
    // Gives the page something to translate, so the disabled button and the ignored shortcut can
    // only come from the missing program.
    session().setText(QStringLiteral("今日は晴れています。"));

    const QString message = TextToolPage::serverBannerMessage(program);
    // Whatever the model does, the missing program is what the banner names.
    for (const auto &[state, files] : {std::pair{ModelStore::State(ModelStore::State::Kind::Ready), true},
                                       std::pair{ModelStore::State(ModelStore::State::Kind::Unavailable), false}}) {
        SCOPED_TRACE(state.toString().toStdString());
        setModelState(state, files);
        EXPECT_TRUE(view.showsBanner());
        EXPECT_TRUE(view.banner()->isVisible());
        EXPECT_EQ(view.banner()->messageLabel()->text(), message);
        EXPECT_TRUE(message.contains(program));
        EXPECT_EQ(view.banner()->linkButton()->text(), "Check Again");
        EXPECT_FALSE(p->translateButton()->isEnabled());
        // Tries the keyboard path as well, since a disabled button does not by itself show that
        // the shortcut is blocked.
        QTest::keyClick(&view, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_FALSE(session().isRunning());
    }
    // Its link does not lead to the model's download: that would not help.
    view.banner()->linkButton()->click();
    EXPECT_NE(navigation.page(), WorkspacePage::settings());
    // Neither the two key presses nor the click on the link may have launched a server or sent a
    // request.
    EXPECT_TRUE(writer.launches().isEmpty());
    EXPECT_TRUE(requests().isEmpty());

    // A file that cannot be run is not the program either.
    writeFile(program, "#!/bin/sh\n");
    view.banner()->linkButton()->click();
    EXPECT_TRUE(view.showsBanner());

    // Once it is installed, Check Again finds it: the model's banner follows the model again.
    ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
    view.banner()->linkButton()->click();
    // The loop above ended on Unavailable, so finding the program does not clear the banner: it
    // hands it over to the model's message and link.
    EXPECT_TRUE(view.showsBanner());
    EXPECT_EQ(view.banner()->messageLabel()->text(), "Translate needs the writing model.");
    EXPECT_EQ(view.banner()->linkButton()->text(), "Download in Settings");
    setModelState(ModelStore::State::Kind::Ready, true);
    EXPECT_FALSE(view.showsBanner());
    EXPECT_TRUE(waitUntil([&] { return !view.banner()->isVisible(); }));
    EXPECT_TRUE(p->translateButton()->isEnabled());

    // Taken away while the page was elsewhere, it is missed as soon as the page is back.
    ASSERT_TRUE(QFile::remove(program));
    // Removing the file alone sends the page no signal. The hide and show stand for leaving the
    // page and coming back, and it is the return that repeats the check.
    view.hide();
    view.show();
    EXPECT_TRUE(view.showsBanner());
    EXPECT_FALSE(p->translateButton()->isEnabled());
}

TEST_F(TranslateViewTest, TheServerBannerIsInJapaneseToo) {
    serverProgram = QStringLiteral("/nonexistent/llm-helper");
    TranslateView view(services());
    view.resize(1000, 800);
    view.show();
    // Installed after the view is on screen, so the banner has to relabel itself instead of merely
    // being built in Japanese. The path is inserted into the translated sentence unchanged.
    test::JapaneseTranslators translators;
    EXPECT_TRUE(waitUntil([&] { return view.banner()->linkButton()->text() == QString::fromUtf8("再確認"); }));
    EXPECT_EQ(
        view.banner()->messageLabel()->text(),
        QString::fromUtf8("文章ツールを実行できません。言語モデルサーバーが /nonexistent/llm-helper にありません。"));
}

TEST_F(TranslateViewTest, ThePageIsTheToolsScaffoldWithItsDescriptionAndRecentSection) {
    {
        TranslateView view(services());
        EXPECT_EQ(view.header()->nameLabel()->text(), "Translate");
        EXPECT_EQ(view.header()->descriptionLabel()->text(), "Translate between Japanese and English.");
        EXPECT_EQ(view.scaffold()->recentSection(), nullptr);
        // Only the workspace's pin items are in the header's menu.
        QMenu pinItems;
        PinMenuItems::addTo(&pinItems, WorkspaceTool::Translate, pins, navigation);
        QStringList items, expected;
        for (QAction *action : view.header()->moreMenu()->actions())
            items.append(action->text());
        for (QAction *action : pinItems.actions())
            expected.append(action->text());
        // Two empty lists would compare equal, so this makes sure the comparison below has items
        // to compare.
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(items, expected);
    }
    // The history and the card factory are declared before the view that uses them through
    // pointers, so they are destroyed after it.
    FakeHistorySource history;
    struct Cards : RecentCardFactory {
        QWidget *createCard(const HistoryEntry &entry, WorkspaceTool, QWidget *parent) override {
            return new StyledLabel(entry.text.value_or(QString()), Typography::Body, parent);
        }
    } cards;
    HistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.tool = QStringLiteral("translate");
    entry.text = QStringLiteral("Hello.");
    history.all = {entry};
    TranslateView::Services s = services();
    s.workspace.recent = &history;
    s.workspace.cards = &cards;
    TranslateView view(s);
    view.show();
    ASSERT_NE(view.recentSection(), nullptr);
    EXPECT_EQ(view.scaffold()->recentSection(), view.recentSection());
    // The cards arrive some time after the view is shown, so the count is waited for.
    EXPECT_TRUE(waitUntil([&] { return view.recentSection()->cards().size() == 1; }));
    ASSERT_FALSE(history.requests.isEmpty());
    // The section must ask for this tool's entries alone. Checking the request matters because the
    // fake holds a single Translate entry and could not reveal a missing filter through its cards.
    EXPECT_EQ(history.requests.first().first, std::optional(QSet<WorkspaceTool>{WorkspaceTool::Translate}));
}

TEST_F(TranslateViewTest, ShowingAndLeavingThePageTellTheSessionAndLeavingWritesAPendingEdit) {
    // An hour is far longer than the test waits, so the edit can reach the store only because the
    // page was left, not because the delay ran out.
    editDelay = std::chrono::hours(1);
    attach();
    translate(QStringLiteral("今日は晴れています。"));
    const QUuid task = *session().taskId();
    auto view = std::make_unique<TranslateView>(services());
    // Building the view is not enough to make the session visible; showing it is.
    EXPECT_FALSE(session().isVisible());
    view->show();
    EXPECT_TRUE(session().isVisible());
    session().editResult(QStringLiteral("Edited by hand."));
    view->hide();
    EXPECT_FALSE(session().isVisible());
    EXPECT_TRUE(waitUntil([&] { return stored(task).output() == QStringLiteral("Edited by hand."); }));

    view->show();
    EXPECT_TRUE(session().isVisible());
    // The main window drops the page's view when another page opens.
    view.reset();
    EXPECT_FALSE(session().isVisible());
}

TEST_F(TranslateViewTest, SwitchingTheLanguageRelabelsThePage) {
    previewState = QStringLiteral("edited");
    setModelState(ModelStore::State::Kind::Unavailable, false);
    TranslateView view(services());
    view.resize(1100, 800);
    view.show();
    // Held in an optional so that it can be destroyed halfway through, which switches the page
    // back to English while the view is alive.
    std::optional<test::JapaneseTranslators> translators(std::in_place);
    TranslatePanes *p = view.panes();
    EXPECT_TRUE(waitUntil([&] {
        return view.banner()->messageLabel()->text() != "Translate needs the writing model." &&
               p->clearButton()->text() != "Clear";
    }));
    EXPECT_EQ(view.banner()->messageLabel()->text(), QString::fromUtf8("翻訳には文章作成モデルが必要です。"));
    EXPECT_EQ(view.banner()->linkButton()->text(), QString::fromUtf8("設定でダウンロード"));
    EXPECT_EQ(view.header()->descriptionLabel()->text(),
              QCoreApplication::translate("Workspace", "Translate between Japanese and English.", "Tool description"));
    // The check above would also pass if the translation were missing, since both sides would then
    // be the English text. This one rules that out.
    EXPECT_NE(view.header()->descriptionLabel()->text(), "Translate between Japanese and English.");
    EXPECT_EQ(p->translateButton()->text(), QString::fromUtf8("翻訳"));
    EXPECT_EQ(p->resultNotes(), QStringList{QString::fromUtf8("編集済み")});
    EXPECT_EQ(p->sourceCount(), QString::fromUtf8("157 文字"));
    EXPECT_EQ(p->sourceMenu()->title(), QString::fromUtf8("日本語（検出）"));
    EXPECT_EQ(p->clearButton()->text(), QString::fromUtf8("消去"));
    EXPECT_EQ(p->tonePills()->pills().first()->text(), QString::fromUtf8("自然"));
    translators.reset();
    EXPECT_TRUE(waitUntil([&] { return p->clearButton()->text() == "Clear"; }));
    EXPECT_EQ(p->tonePills()->pills().first()->text(), "Natural");
}

TEST_F(TranslateViewTest, APageBuiltUnderAWindowTakesTheWindowsTextSizeThroughout) {
    QWidget root;
    // Set on the window before the view is built under it. The view itself is given no size, so
    // the values below can only come from its parent.
    Environment::setTextSize(&root, TextSize::Largest);
    auto *view = new TranslateView(services(), &root);
    TranslatePanes *p = view->panes();
    EXPECT_EQ(p->swapButton()->diameter(), 36);
    EXPECT_EQ(p->sourceMenu()->chevronPointSize(), 15);
    EXPECT_EQ(p->editor()->font(), fontFor(Typography::Reading, TextSize::Largest));
}

TEST_F(TranslateViewTest, TheTargetMenuKeepsItsWholeTitleInANarrowResultHeader) {
    TranslateView view(services());
    view.resize(900, 700);
    view.show();
    for (int width : {1000, 860, 760}) {
        view.resize(width, 700);
        // Lets pending layout and resize events run, so that the widths read below belong to the
        // new size.
        QCoreApplication::processEvents();
        LanguageMenu *target = view.panes()->targetMenu();
        // Equality with the size hint means the menu is neither squeezed, which would cut its
        // title, nor stretched.
        EXPECT_EQ(target->width(), target->sizeHint().width()) << width;
    }
    // At the narrowest of these the tone is what gave up width: its pills for its menu.
    EXPECT_FALSE(view.panes()->tonePills()->showsPills());
    EXPECT_LT(view.panes()->tonePills()->width(), view.panes()->tonePills()->sizeHint().width());
}
