/*
 * Checks the pane that shows the summary, from its empty stage through a running, finished, edited
 * or failed one. Some tests put the session into a preview state, others run it against a scripted
 * server, and both then compare the pane's stage, notes, count and actions with what the session
 * holds. Copy and Send to have to stay without content until a run has ended with a result. The
 * server's script has to be written before the run that should follow it.
 */
#include "summarizepagefixture.h"

#include "text/countlabel.h"
#include "tools/summarize/summarylanguagemenu.h"
#include "tools/summarize/summarypane.h"
#include "tools/summarize/summarystylepills.h"
#include "ui/badge.h"
#include "ui/copybutton.h"
#include "ui/resulttextview.h"
#include "ui/styledlabel.h"
#include "workspace/sendtobutton.h"

#include <QMenu>
#include <QSignalSpy>

using namespace velmora;
using namespace velmora::test;

namespace {

class SummaryPaneTest : public SummarizePageTest {
protected:
    SummaryPane &pane() {
        if (!m_pane)
            m_pane = std::make_unique<SummaryPane>(session(), handoff);
        return *m_pane;
    }
    // The old pane goes first, because relaunching replaces the page it was built for. The next
    // pane() call then builds one for the new preview state.
    void rebuild(std::optional<QString> preview) {
        m_pane.reset();
        previewState = std::move(preview);
        relaunchPage();
    }
    void TearDown() override {
        m_pane.reset();
        SummarizePageTest::TearDown();
    }

private:
    std::unique_ptr<SummaryPane> m_pane;
};

} // namespace

TEST_F(SummaryPaneTest, EachPreviewStateShowsItsStageNotesCountAndActions) {
    using Stage = SummaryPane::Stage;
    const QString keyPoints = SummarizeFeature::sampleSummary(SummaryStyle::KeyPoints);
    const QString shortOne = SummarizeFeature::sampleSummary(SummaryStyle::Short);
    // One result column drives three checks: whether the session has a result, what Copy takes and
    // what Send to takes. A running summary shows the text stage but has no result yet, so the
    // stage alone doesn't tell whether there is something to copy.
    const struct {
        std::optional<QString> preview;
        Stage stage;
        QStringList notes;
        std::optional<QString> result; // what Copy and Send to act on; none: nothing
    } cases[] = {
        {std::nullopt, Stage::Empty, {}, std::nullopt},
        {"typing", Stage::Empty, {}, std::nullopt},
        {"running", Stage::Text, {"Summarizing…"}, std::nullopt},
        {"done", Stage::Text, {}, keyPoints},
        {"short", Stage::Text, {}, shortOne},
        {"edited", Stage::Text, {"Edited"}, keyPoints},
        {"failed", Stage::Failed, {}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.preview.value_or("none").toStdString());
        rebuild(c.preview);
        SummaryPane &p = pane();
        // The stage worked out from the session and the one the pane shows are checked apart, so a
        // pane that missed an update fails on the second.
        EXPECT_EQ(SummaryPane::stage(session()), c.stage);
        EXPECT_EQ(p.shownStage(), c.stage);
        EXPECT_TRUE(p.stageView(c.stage)->isVisibleTo(&p));
        EXPECT_EQ(p.notes(), c.notes);
        EXPECT_EQ(SummaryPane::hasResult(session()), c.result.has_value());
        EXPECT_EQ(p.copyButton()->copyText(), c.result);
        // An assertion, because the content is dereferenced below when a result is expected.
        ASSERT_EQ(p.sendToButton()->content().has_value(), c.result.has_value());
        if (c.result) {
            // The memo and its summaries are Japanese: characters, not words.
            EXPECT_EQ(p.count(), countLabel(*c.result, std::nullopt));
            EXPECT_TRUE(p.count()->endsWith(" characters"));
            const SendableText &sent = *p.sendToButton()->content();
            EXPECT_EQ(sent.text, *c.result);
            // Both styles summarize the same sample text, so the key points sample serves for the
            // short summary too.
            EXPECT_EQ(sent.original, SummarizeFeature::previewSamples(SummaryStyle::KeyPoints).text);
            EXPECT_EQ(sent.fileName, "Summary");
            EXPECT_EQ(sent.from, WorkspaceTool::Summarize);
            EXPECT_TRUE(sent.allowsNewNote);
            EXPECT_TRUE(sent.allowsFiles);
            // A summary can't be sent back to the tool it came from.
            EXPECT_FALSE(sent.targets().contains(WorkspaceTool::Summarize));
        } else {
            EXPECT_EQ(p.count(), std::nullopt);
        }
        if (c.stage == Stage::Text) {
            EXPECT_EQ(p.resultView()->resultText(), session().result());
            EXPECT_EQ(p.resultView()->isStreaming(), session().isRunning());
        }
    }
    rebuild(QStringLiteral("failed"));
    EXPECT_EQ(pane().failedText()->text(), "The summary didn't finish. Try again.");
}

TEST_F(SummaryPaneTest, TheEmptyStageSaysWhatTheChosenStyleMakesBeforeAnyRun) {
    SummaryPane &p = pane();
    EXPECT_EQ(p.emptyTitle()->text(), "The summary appears here.");
    EXPECT_EQ(p.emptyIcon()->symbol(), "list.bullet");
    EXPECT_EQ(p.emptyDescription()->text(), "The main points as short bullets, most important first.");
    QSignalSpy styles(&session(), &SummarizeSession::styleChanged);
    // selected() takes the style's enum value as a plain number. The call stands in for picking
    // the pill.
    p.stylePills()->selected(static_cast<int>(SummaryStyle::Short));
    EXPECT_EQ(session().style(), SummaryStyle::Short);
    EXPECT_EQ(p.emptyIcon()->symbol(), "text.alignleft");
    EXPECT_EQ(p.emptyDescription()->text(), "One short paragraph that leads with the main point.");
    // The selected pill again changes nothing.
    p.stylePills()->selected(static_cast<int>(SummaryStyle::Short));
    EXPECT_EQ(styles.count(), 1);
}

TEST_F(SummaryPaneTest, TheLanguageMenuOffersTheTextsOwnLanguageThenEnglishAndJapaneseAsWritten) {
    SummaryPane &p = pane();
    SummaryLanguageMenu *menu = p.languageMenu();
    EXPECT_EQ(menu->title(), "Same as text");
    EXPECT_EQ(menu->accessibleName(), "Summary language");
    // createMenu() gives the menu to its caller, so it is held here and deleted when it is
    // replaced or the test ends.
    std::unique_ptr<QMenu> items(menu->createMenu());
    QStringList titles;
    for (QAction *action : items->actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    // The separator takes a place of its own: English is at index 2 and Japanese at index 3, which
    // the translated check below relies on.
    EXPECT_EQ(titles, (QStringList{"Same as text", "-", "English", QString::fromUtf8("日本語")}));
    EXPECT_TRUE(items->actions().first()->isChecked());

    items->actions().last()->trigger();
    EXPECT_EQ(session().language(), SummaryLanguage::Japanese);
    EXPECT_EQ(menu->title(), QString::fromUtf8("日本語"));
    // The check mark is read from a menu built after the change.
    items.reset(menu->createMenu());
    EXPECT_TRUE(items->actions().last()->isChecked());
    items->actions().first()->trigger();
    EXPECT_EQ(session().language(), SummaryLanguage::SameAsText);

    {
        // Only "Same as text" is translated.
        JapaneseTranslators japanese;
        EXPECT_TRUE(waitUntil([&] { return menu->title() == QString::fromUtf8("テキストと同じ"); }));
        items.reset(menu->createMenu());
        EXPECT_EQ(items->actions().at(2)->text(), "English");
        EXPECT_EQ(items->actions().at(3)->text(), QString::fromUtf8("日本語"));
        EXPECT_EQ(p.emptyTitle()->text(), QString::fromUtf8("要約がここに表示されます。"));
    }
    EXPECT_TRUE(waitUntil([&] { return menu->title() == "Same as text"; }));
}

TEST_F(SummaryPaneTest, ARunStreamsIntoTheTextStageThenItsSummaryCanBeEditedCopiedAndSent) {
    // Three pieces 200 ms apart leave time to look at the pane between the first piece and the
    // end. Together they make three bullet lines.
    write({{"tokens", QJsonArray{"- One\n", "- Two\n", "- Three"}}, {"tokenDelayMs", 200}});
    SummaryPane &p = pane();
    session().setText(QStringLiteral("The launch moves to May. The team will share the new plan on Friday."));
    session().start();
    ASSERT_TRUE(session().isRunning());
    // At once: the text stage, empty, with the note and nothing to act on.
    EXPECT_EQ(p.shownStage(), SummaryPane::Stage::Text);
    EXPECT_EQ(p.notes(), QStringList{"Summarizing…"});
    EXPECT_FALSE(p.copyButton()->copyText());
    EXPECT_FALSE(p.sendToButton()->content());
    // The first piece has arrived and the run still goes on, so the view must be in its streaming
    // state.
    ASSERT_TRUE(waitUntil([&] { return !session().result().isEmpty(); }));
    EXPECT_TRUE(p.resultView()->isStreaming());
    // The style may change during a run; the running summary keeps its own.
    p.stylePills()->selected(static_cast<int>(SummaryStyle::Short));
    ASSERT_TRUE(waitForEnd());
    // The run began with key points. The pill picked halfway applies to the next run and must not
    // relabel this one.
    EXPECT_EQ(session().resultStyle(), SummaryStyle::KeyPoints);
    EXPECT_EQ(p.shownStage(), SummaryPane::Stage::Text);
    EXPECT_FALSE(p.resultView()->isStreaming());
    EXPECT_TRUE(p.notes().isEmpty());
    EXPECT_EQ(p.count(), countLabel(session().result(), std::nullopt));
    // The text is English here, so the count is in words, unlike the Japanese samples above.
    EXPECT_TRUE(p.count()->endsWith(" words"));

    const QString edited = session().result() + QStringLiteral("\n- Four");
    // Replacing the view's text stands in for typing. The session has to take it as an edit, and
    // the note, Copy and Send to have to follow without another run.
    p.resultView()->setPlainText(edited);
    EXPECT_EQ(session().result(), edited);
    EXPECT_EQ(p.notes(), QStringList{"Edited"});
    EXPECT_EQ(p.copyButton()->copyText(), edited);
    EXPECT_EQ(p.sendToButton()->content()->text, edited);
}

TEST_F(SummaryPaneTest, ARunStoppedBeforeAnyTextLeavesTheEmptyStageAndOneThatFailsSaysSo) {
    // The server holds back for five seconds, so the stop comes before any text.
    write({{"stallMs", 5000}});
    SummaryPane &p = pane();
    session().setText(QStringLiteral("The launch moves to May."));
    session().start();
    ASSERT_TRUE(session().isRunning());
    session().stop();
    ASSERT_TRUE(waitForEnd());
    // Stopping is no failure: with nothing received the pane goes back to where it began.
    EXPECT_EQ(p.shownStage(), SummaryPane::Stage::Empty);

    // The server reads its script when it starts, and the stopped run may have left one loading
    // (a loaded machine): the failing run gets a server of its own.
    run(server->terminate());
    write({{"httpStatus", 500}});
    // The session still holds the text from the stopped run, so it can start again as it is.
    session().start();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(p.shownStage(), SummaryPane::Stage::Failed);
    EXPECT_TRUE(p.notes().isEmpty());
}
