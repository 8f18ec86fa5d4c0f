// The Recent sections of the tool pages on the History feed and its cards, as the app wires them.

#include "app/fakeappplatform.h"
#include "app/standinoptions.h"
#include "tools/translate/translatepagefixture.h"

#include "app/appservices.h"
#include "dictation/dictationview.h"
#include "history/historyfeed.h"
#include "home/homehistorycard.h"
#include "home/homehistorycardfactory.h"
#include "library/historywritequeue.h"
#include "library/texttaskhistory.h"
#include "tools/texttool/texttoolrunbutton.h"
#include "tools/translate/translatefeature.h"
#include "tools/translate/translatepanes.h"
#include "tools/translate/translateview.h"
#include "tools/voicecompose/voicecomposefeature.h"
#include "tools/voicecompose/voicecomposesession.h"
#include "tools/voicecompose/voicecomposeview.h"
#include "workspace/toolrecentsection.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

// The entries of a section's cards, in order.
QList<HistoryEntry> shown(const ToolRecentSection *section) {
    // Cards of another type are skipped, so the size of this list counts History entries and not
    // every widget in the section.
    QList<HistoryEntry> entries;
    for (QWidget *card : section->cards()) {
        if (auto *historyCard = qobject_cast<HomeHistoryCard *>(card))
            entries.append(historyCard->entry());
    }
    return entries;
}

QStringList textsOf(const QList<HistoryEntry> &entries) {
    QStringList texts;
    // An entry without text becomes an empty string, which keeps the texts in step with the
    // entries.
    for (const HistoryEntry &e : entries)
        texts.append(e.text.value_or(QString()));
    return texts;
}

// The input is the same for each run, so the tests tell runs apart by their output alone.
TextTaskHistory::Run runOf(const QString &output) {
    TextTaskHistory::Run run;
    run.input = QStringLiteral("input");
    run.output = output;
    return run;
}

} // namespace

// Each page shows its own tool's runs only; a run the Translate session records reloads the
// Translate page's section, newest first.
TEST(RecentSections, TheAppsPagesShowTheirOwnToolsRunsAndReloadOnEveryWrite) {
    TempHome home;
    Defaults defaults{QString()};
    AppServices::Options options = standInOptions(home);
    auto services = std::make_unique<AppServices>(defaults, fakeAppPlatform(), options);
    // The Library is fetched only once the services report it handed over.
    run(services->libraryHandedOff());
    const std::shared_ptr<Library> library = services->library();
    // One run for each tool, written before the pages exist, so the first load finds them. A
    // section that let in another tool's run would show more than one card.
    run(TextTaskHistory(library, QStringLiteral("dictation")).record(runOf("Spoken words"), std::nullopt));
    run(TextTaskHistory(library, QStringLiteral("translate")).record(runOf("Old translation"), std::nullopt));
    run(TextTaskHistory(library, QStringLiteral("voiceCompose")).record(runOf("Hi,\n\nAn email."), std::nullopt));

    // Declared after the services and parent of the pages, so the pages are destroyed before the
    // services they were built from.
    QWidget window;
    window.resize(1100, 900);
    auto *dictationPage = qobject_cast<DictationView *>(
        services->pages().createPage(WorkspacePage::tool(WorkspaceTool::Dictation), &window));
    auto *translatePage = qobject_cast<TranslateView *>(
        services->pages().createPage(WorkspacePage::tool(WorkspaceTool::Translate), &window));
    auto *voiceComposePage = qobject_cast<VoiceComposeView *>(
        services->pages().createPage(WorkspacePage::tool(WorkspaceTool::VoiceCompose), &window));
    ASSERT_TRUE(dictationPage && translatePage && voiceComposePage);
    ASSERT_TRUE(voiceComposePage->recentSection());
    auto *dictationRecent = qobject_cast<ToolRecentSection *>(dictationPage->recentSection());
    ASSERT_TRUE(dictationRecent && translatePage->recentSection());
    window.show();
    // The sections fill while events are processed, so the test waits for both before comparing
    // texts.
    ASSERT_TRUE(waitUntil(
        [&] { return shown(dictationRecent).size() == 1 && shown(translatePage->recentSection()).size() == 1; }));
    EXPECT_EQ(textsOf(shown(dictationRecent)), QStringList{"Spoken words"});
    EXPECT_EQ(textsOf(shown(translatePage->recentSection())), QStringList{"Old translation"});
    for (QWidget *card : translatePage->recentSection()->cards())
        EXPECT_FALSE(qobject_cast<HomeHistoryCard *>(card)->namesTool());

    // Written through the session's own History queue, as a finished run is.
    const TextTaskHistory store(library, QStringLiteral("translate"));
    HistoryWriteQueue *queue = services->feature<TranslateFeature>()->session().history();
    ASSERT_TRUE(queue);
    // The lambda holds its own copy of the store, so the queued write does not lean on the local
    // variable. The test sends no signal here: the reload has to follow from the queue's write.
    queue->record([store] { return store.record(runOf("New translation"), std::nullopt); });
    ASSERT_TRUE(waitUntil([&] { return shown(translatePage->recentSection()).size() == 2; }));
    EXPECT_EQ(textsOf(shown(translatePage->recentSection())), (QStringList{"New translation", "Old translation"}));
    // The new translation must leave the dictation section at its single run.
    EXPECT_EQ(textsOf(shown(dictationRecent)), QStringList{"Spoken words"});
    // Lets the queue finish its work before the test goes on to the next tool.
    run(queue->flushAndWait());

    // Voice Compose's page lists its runs, and a run its session saved comes in at once.
    ToolRecentSection *composed = voiceComposePage->recentSection();
    ASSERT_TRUE(waitUntil([&] { return shown(composed).size() == 1; }));
    EXPECT_EQ(textsOf(shown(composed)), QStringList{"Hi,\n\nAn email."});
    // This write goes straight to the store and passes the session by, so the test emits the
    // session's signal itself to stand for a saved run.
    run(TextTaskHistory(library, QStringLiteral("voiceCompose")).record(runOf("- A point."), std::nullopt));
    emit services->feature<VoiceComposeFeature>()->session().historySaved();
    ASSERT_TRUE(waitUntil([&] { return shown(composed).size() == 2; }));
    EXPECT_EQ(textsOf(shown(composed)).first(), QStringLiteral("- A point."));
    // Still the new and the old translation: the second Voice Compose run has not slipped in here.
    EXPECT_EQ(shown(translatePage->recentSection()).size(), 2);
}

namespace {

// Adds a History feed and its cards to the page fixture. The services() here hides the base one,
// so a view built from it in these tests gets a Recent section to fill.
class TranslateRecentTest : public TranslatePageTest {
protected:
    TranslateView::Services services() {
        TranslateView::Services s = TranslatePageTest::services();
        s.workspace.recent = &feed;
        s.workspace.cards = &cards;
        return s;
    }

    // Declared before the cards, which are built with its address. Both belong to the fixture and
    // so outlive a view local to a test.
    HistoryFeed feed;
    HomeHistoryCardFactory cards{{&feed, &navigation, &handoff}};
};

} // namespace

// A translation finished on the page is the first card of the page's Recent section.
TEST_F(TranslateRecentTest, AFinishedTranslationComesFirstInThePagesRecentSection) {
    attach();
    feed.setLibrary(library);
    // The feed is the fixture's own, so the test joins it to the session here, and a translation
    // saved by the session then makes the feed reload.
    QObject::connect(&session(), &TranslateSession::historyChanged, &feed, &HistoryFeed::historyWritten);
    run(TextTaskHistory(library, QStringLiteral("translate")).record(runOf("Earlier translation"), std::nullopt));

    TranslateView view(services());
    view.resize(1100, 900);
    view.show();
    ToolRecentSection *recent = view.recentSection();
    ASSERT_TRUE(recent);
    // The earlier run has to be on show before the translation starts, so that the step from one
    // card to two can only come from the new run.
    ASSERT_TRUE(waitUntil([&] { return shown(recent).size() == 1; }));
    EXPECT_TRUE(recent->isVisible());

    session().setText(QStringLiteral("こんばんは。"));
    QTest::mouseClick(view.panes()->translateButton(), Qt::LeftButton);
    // The longer limit covers the whole path: the click, the translation, its write to History and
    // the reload of the section.
    ASSERT_TRUE(waitUntil([&] { return shown(recent).size() == 2; }, 60s));
    EXPECT_EQ(textsOf(shown(recent)), (QStringList{"Hello.", "Earlier translation"}));
    // The first card must be filed under this tool, not merely carry the right text.
    EXPECT_EQ(shown(recent).first().tool, "translate");
}
