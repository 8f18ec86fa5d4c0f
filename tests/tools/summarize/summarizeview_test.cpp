/*
 * Checks the whole summarize page: the banner that asks for the writing model, what the page tells
 * the session when it is shown or left, and its labels when the language changes. Each test builds
 * a view from the fixture's services, changes the model state, the session or the translators, and
 * reads the result from the view's header, banner and panes. Changes that may reach the widgets
 * through later events are waited for, the others are read at once.
 */
#include "summarizepagefixture.h"

#include "tools/summarize/summarizepanes.h"
#include "tools/summarize/summarizetextpane.h"
#include "tools/summarize/summarypane.h"
#include "tools/summarize/summarystylepills.h"
#include "tools/texttool/texttoolrunbutton.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"
#include "ui/toolpageheader.h"
#include "ui/workspacepane.h"

using namespace velmora;
using namespace velmora::test;

using SummarizeViewTest = SummarizePageTest;

TEST_F(SummarizeViewTest, TheBannerShowsWhileTheWritingModelIsAbsentAndItsLinkOpensModels) {
    using Kind = ModelStore::State::Kind;
    SummarizeView view(services());
    view.resize(1000, 800);
    view.show();
    EXPECT_EQ(view.header()->descriptionLabel()->text(), "Key points from any text.");
    // The banner is for a model that is absent with nothing under way: unavailable, canceled or
    // failed. While it is being checked, downloaded or verified the banner stays away. One view
    // goes through all the states, so it has to both show and hide the banner.
    const struct {
        ModelStore::State state;
        bool banner;
    } cases[] = {
        {Kind::Ready, false},     {Kind::Unavailable, true}, {Kind::Downloading, false},
        {Kind::Verifying, false}, {Kind::Canceled, true},    {ModelStore::State::failed(ModelFailure::Network), true},
        {Kind::Checking, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state.toString().toStdString());
        setModelState(c.state, c.state.kind == Kind::Ready);
        EXPECT_EQ(view.showsBanner(), c.banner);
        // showsBanner() gives the decision at once, but the widget may take a moment to appear or
        // go.
        EXPECT_TRUE(waitUntil([&] { return view.banner()->isVisible() == c.banner; }));
    }
    EXPECT_EQ(view.banner()->messageLabel()->text(), "Summarize needs the writing model.");
    EXPECT_EQ(view.banner()->linkButton()->text(), "Download in Settings");
    view.banner()->linkButton()->click();
    EXPECT_EQ(navigation.page(), WorkspacePage::settings());
    EXPECT_EQ(navigation.settingsCategory(), SettingsCategory::Models);
}

TEST_F(SummarizeViewTest, ThePreviewOfAMissingModelForcesTheBannerWhateverTheStoreSays) {
    previewState = QStringLiteral("missing");
    QWidget root;
    // Set on the root before the view is built under it, so the banner's visibility can be read
    // below without waiting.
    Environment::setReduceMotion(&root, true);
    auto *view = new SummarizeView(services(), &root);
    root.resize(1000, 800);
    root.show();
    EXPECT_TRUE(view->showsBanner());
    EXPECT_TRUE(view->banner()->isVisible());
    EXPECT_FALSE(session().text().isEmpty());
    // The sample text is there, so it is the missing model and not an empty text that turns the
    // button off.
    EXPECT_FALSE(view->panes()->textPane()->runButton()->isEnabled());
}

TEST_F(SummarizeViewTest, ShowingAndLeavingThePageTellTheSessionAndLeavingWritesAPendingEdit) {
    // With an hour's delay the edit can't be saved by its timer within the test, so the stored
    // text below must come from leaving the page.
    editDelay = std::chrono::hours(1);
    attach();
    runText(QStringLiteral("The launch moves to May. The team will share the new plan on Friday."));
    const QUuid task = *session().taskId();
    auto view = std::make_unique<SummarizeView>(services());
    view->show();
    EXPECT_TRUE(session().isVisible());
    session().editResult(QStringLiteral("- Edited by hand."));
    view->hide();
    EXPECT_FALSE(session().isVisible());
    EXPECT_TRUE(waitUntil([&] { return stored(task).output() == QStringLiteral("- Edited by hand."); }));
    view->show();
    // Destroying a view that is still shown has to count as leaving, just as hiding it does.
    view.reset();
    EXPECT_FALSE(session().isVisible());
}

TEST_F(SummarizeViewTest, SwitchingTheLanguageRelabelsEveryTextButTheLanguageNames) {
    previewState = QStringLiteral("edited");
    // Without a model the banner is up, so its message is among the texts to relabel.
    setModelState(ModelStore::State::Kind::Unavailable, false);
    SummarizeView view(services());
    view.resize(1100, 800);
    view.show();
    SummarizeTextPane *text = view.panes()->textPane();
    SummaryPane *summary = view.panes()->summaryPane();
    // Held in an optional so that the translators can be removed halfway, to see the labels return
    // to English.
    std::optional<JapaneseTranslators> translators(std::in_place);
    // The relabeling arrives with events. Once this button has changed, the other labels are read
    // without waiting.
    EXPECT_TRUE(waitUntil([&] { return text->clearButton()->text() != "Clear"; }));
    EXPECT_EQ(view.banner()->messageLabel()->text(), QString::fromUtf8("要約には文章作成モデルが必要です。"));
    EXPECT_EQ(view.header()->descriptionLabel()->text(),
              QCoreApplication::translate("Workspace", "Key points from any text.", "Tool description"));
    EXPECT_EQ(text->titleLabel()->text(), QString::fromUtf8("テキスト"));
    EXPECT_EQ(text->count(), QString::fromUtf8("334 文字"));
    EXPECT_EQ(text->runButton()->text(), QString::fromUtf8("要約"));
    EXPECT_EQ(text->clearButton()->text(), QString::fromUtf8("消去"));
    EXPECT_EQ(summary->notes(), QStringList{QString::fromUtf8("編集済み")});
    EXPECT_EQ(summary->stylePills()->pills().first()->text(), QString::fromUtf8("要点"));
    translators.reset();
    EXPECT_TRUE(waitUntil([&] { return text->clearButton()->text() == "Clear"; }));
    EXPECT_EQ(summary->notes(), QStringList{"Edited"});
    EXPECT_EQ(summary->stylePills()->pills().first()->text(), "Key points");
}
