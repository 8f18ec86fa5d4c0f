#include "app/application.h"
#include "app/applifetime.h"
#include "app/appservices.h"
#include "app/fakeappplatform.h"
#include "app/mainwindow.h"
#include "app/standinmodels.h"
#include "app/standinoptions.h"
#include "core/defaults.h"
#include "history/historyfeed.h"
#include "history/historyview.h"
#include "home/homehistorycard.h"
#include "library/library.h"
#include "library/seededrun.h"
#include "library/texttaskhistory.h"
#include "llm/llmruntime.h"
#include "llm/llmserver.h"
#include "quickswitcher/quickswitcher.h"
#include "sampletool/sampletool.h"
#include "settings/settingsview.h"
#include "support/testsupport.h"
#include "tools/texttool/textsourceeditor.h"
#include "tools/texttool/texttoolpage.h"
#include "tools/voicecompose/voicecomposemeasurements.h"
#include "ui/sectionedlistmodel.h"
#include "ui/styledlabel.h"
#include "workspace/appnavigation.h"
#include "workspace/commandregistry.h"
#include "workspace/sendtoitems.h"
#include "workspace/settingsattention.h"
#include "workspace/sidebarrow.h"
#include "workspace/textmodelreadiness.h"
#include "workspace/toolgroup.h"
#include "workspace/toolhandoff.h"

#include <QMenu>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

class AppServicesFeaturesTest : public ::testing::Test {
protected:
    test::TempHome home;
    Defaults defaults{QString()};

    // The program as it is assembled, with one more feature in the composition root's list.
    std::unique_ptr<Application> build(const QStringList &arguments = {}) {
        AppServices::Options options = test::standInOptions(home);
        // The one line a new feature adds.
        options.features.push_back(
            [](AppServices &services) { return std::make_unique<test::SampleTool>(services.featureServices()); });
        defaults.setArguments(QStringList{QStringLiteral("velmora")} + arguments);
        auto application =
            std::make_unique<Application>(defaults, fakeAppPlatform(), std::move(options), Application::Options{});
        test::run(application->services().libraryHandedOff());
        return application;
    }

    // Starts the stand-in server, as a tool's request would load the model.
    void loadWritingModel(AppServices &services) {
        const QString model = home.path() + QStringLiteral("/model.gguf");
        const QString draft = home.path() + QStringLiteral("/draft.gguf");
        test::writeFile(model, "{}");
        test::writeFile(draft, "{}");
        test::run(services.llm().server().start(model, draft));
        ASSERT_TRUE(services.llm().server().isReady());
    }

    static QStringList names(const std::vector<QuitStep> &steps) {
        QStringList names;
        for (const QuitStep &step : steps)
            names.append(step.name);
        return names;
    }
};

} // namespace

// A text tool on the kit, registered through the composition root's list and given nothing
// else, gets what the built tools get: its place in the catalogue, its page with a Recent
// section, a Send to entry that reaches it, its runs in History with its placeholder for a run
// without text, "try a tool" on Home, a settings pane counted on the sidebar, a menu command,
// and its draft written at quit in its place, after the tools before it and before the language
// model stops, and back at the next launch.
TEST_F(AppServicesFeaturesTest, ASmallToolGetsEverythingTheBuiltToolsGet) {
    auto application = build();
    AppServices &services = application->services();
    auto *tool = services.feature<test::SampleTool>();
    ASSERT_NE(tool, nullptr);
    test::SampleToolSession &session = tool->session();
    EXPECT_EQ(tool->log().category(), QStringLiteral("sampleTool"));

    // Its own place in the catalogue, among the writing tools.
    const std::optional<WorkspaceTool> own = workspaceToolFromString(QStringLiteral("sampleTool"));
    ASSERT_TRUE(own);
    EXPECT_EQ(tool->tool(), own);
    EXPECT_EQ(toString(*own), QStringLiteral("sampleTool"));
    EXPECT_EQ(toolName(*own), QStringLiteral("Sample Tool"));
    EXPECT_EQ(allTools().last(), *own);
    EXPECT_EQ(toolGroupTools(ToolGroup::Writing).last(), *own);

    // Send to offers it beside the built tools, and delivers to it.
    SendableText text;
    text.text = QStringLiteral("check this");
    text.from = WorkspaceTool::Translate;
    QMenu menu;
    SendToItems::addTo(&menu, text, services.handoff());
    QAction *sendTo = nullptr;
    bool summarize = false;
    bool proofread = false;
    for (QAction *action : menu.actions()) {
        summarize = summarize || action->text() == toolName(WorkspaceTool::Summarize);
        proofread = proofread || action->text() == toolName(WorkspaceTool::Proofread);
        if (action->text() == toolName(*own))
            sendTo = action;
    }
    EXPECT_TRUE(summarize);
    EXPECT_TRUE(proofread);
    ASSERT_NE(sendTo, nullptr);
    sendTo->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return session.text() == QStringLiteral("check this"); }));
    EXPECT_EQ(services.navigation().page(), WorkspacePage::tool(*own));

    // Its run on the writing model is in History, and the feed was told.
    ASSERT_NO_FATAL_FAILURE(loadWritingModel(services));
    const qint64 revision = services.history().revision();
    session.start();
    ASSERT_TRUE(test::waitUntil([&] { return !session.isRunning(); }, 60s));
    EXPECT_EQ(session.result(), QStringLiteral("Checked: check this"));
    ASSERT_TRUE(test::waitUntil([&] { return services.history().revision() > revision; }));
    // A run that left no text shows the tool's placeholder.
    const QUuid empty = test::seedRun(*services.library(),
                                      {.tool = QStringLiteral("sampleTool"), .at = QDateTime::currentDateTimeUtc()});
    services.history().historyWritten();
    const QList<HistoryEntry> entries = test::run(services.history().entries(QSet{*own}, std::nullopt, 10));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(1).text, QStringLiteral("Checked: check this"));
    ASSERT_EQ(entries.at(0).id, empty);
    EXPECT_FALSE(entries.at(0).text);
    EXPECT_EQ(services.history().placeholderText(entries.at(0)), test::SampleTool::placeholder());
    // The built writing tools' placeholders come from their features the same way.
    for (const auto &[name, placeholder] :
         {std::pair{"translate", "Translation failed."}, std::pair{"summarize", "Summary failed."}}) {
        HistoryEntry failed;
        failed.tool = QString::fromLatin1(name);
        failed.outcome = ActivityEvent::Outcome::Failed;
        EXPECT_EQ(services.history().placeholderText(failed), QString::fromLatin1(placeholder)) << name;
    }

    // Its page is the kit's, with the text, and both runs in its Recent section.
    ASSERT_TRUE(services.pages().has(WorkspacePage::tool(*own)));
    QWidget window;
    auto *page = qobject_cast<TextToolPage *>(services.pages().createPage(WorkspacePage::tool(*own), &window));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->findChild<TextSourceEditor *>(), nullptr);
    EXPECT_EQ(page->findChild<TextSourceEditor *>()->toPlainText(), QStringLiteral("check this"));
    QStringList cards;
    ASSERT_TRUE(test::waitUntil([&] {
        cards.clear();
        for (HomeHistoryCard *card : page->findChildren<HomeHistoryCard *>())
            cards.append(card->textLabel()->text());
        return cards.size() == 2;
    }));
    EXPECT_TRUE(cards.contains(test::SampleTool::placeholder())) << cards.join(u'|').toStdString();
    // The History page's row says the same.
    auto *history = qobject_cast<HistoryView *>(services.pages().createPage(WorkspacePage::history(), &window));
    ASSERT_NE(history, nullptr);
    QStringList rows;
    ASSERT_TRUE(test::waitUntil([&] {
        rows.clear();
        for (int row = 0; row < history->model()->rowCount(); ++row)
            if (const ListItem *item = history->model()->itemAt(row))
                rows.append(item->subtitle);
        return rows.contains(test::SampleTool::placeholder());
    })) << rows.join(u'|').toStdString();

    // Home counts a run of it as trying a tool, as it does the built writing tools.
    const QSet<WorkspaceTool> tryTools = services.homeServices().onboarding.tryTools;
    EXPECT_EQ(tryTools, (QSet<WorkspaceTool>{WorkspaceTool::Translate, WorkspaceTool::Summarize,
                                             WorkspaceTool::Proofread, *own}));

    // Its settings pane, in its place in the list, counted on the sidebar's badge.
    SettingsAttention &settings = services.settingsAttention();
    QStringList panes;
    for (const SettingsPage &pane : settings.pages())
        panes.append(pane.id);
    EXPECT_EQ(panes, (QStringList{"general", "dictation", "shortcuts", "sampleTool", "models", "permissions"}));
    const SettingsPage *pane = settings.page(QStringLiteral("sampleTool"));
    ASSERT_NE(pane, nullptr);
    std::unique_ptr<QWidget> shown(pane->makePane(nullptr));
    EXPECT_NE(shown, nullptr);
    const int before = settings.total();
    session.setText(QString());
    EXPECT_EQ(settings.total(), before + 1);
    // The Settings page lists it among the program's panes; choosing it shows its pane.
    auto *settingsPage = qobject_cast<SettingsView *>(services.pages().createPage(WorkspacePage::settings(), &window));
    ASSERT_NE(settingsPage, nullptr);
    for (const QString &id : panes) {
        SidebarRow *row = settingsPage->row(id);
        ASSERT_NE(row, nullptr) << id.toStdString();
        EXPECT_EQ(row->attentionCount(), settings.count(id)) << id.toStdString();
    }
    settingsPage->select(QStringLiteral("sampleTool"));
    EXPECT_EQ(services.navigation().settingsPane(), QStringLiteral("sampleTool"));
    ASSERT_NE(settingsPage->currentPane(), nullptr);
    EXPECT_STREQ(settingsPage->currentPane()->metaObject()->className(), shown->metaObject()->className());
    settingsPage->move(1);
    ASSERT_NE(settingsPage->currentPane(), nullptr);
    EXPECT_EQ(services.navigation().settingsCategory(), SettingsCategory::Models);

    // Its command, in the Edit menu and in the one registry.
    ASSERT_TRUE(services.commands().run(QStringLiteral("sampleTool.check")));
    EXPECT_EQ(tool->commandRuns, 1);
    QAction *command = application->window().findChild<QAction *>(QStringLiteral("sampleTool.check"));
    ASSERT_NE(command, nullptr);
    command->trigger();
    EXPECT_EQ(tool->commandRuns, 2);

    // Its draft, written by its flush at quit, after the features before it and before the
    // language model stops.
    session.setText(QStringLiteral("left on the page"));
    LifetimeRegistry &registry = services.lifetime();
    EXPECT_EQ(names(AppLifetime::quitSteps(registry)),
              (QStringList{"voiceCompose", "translate", "summarize", "proofread", "notes", "sampleTool", "llm"}));
    EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(registry), 10s)).isEmpty());
    delete page;
    delete history;
    delete settingsPage;
    application.reset();

    // The next launch puts it back on the page.
    application = build();
    EXPECT_EQ(application->services().feature<test::SampleTool>()->session().text(),
              QStringLiteral("left on the page"));
}

// The tool's sample states come from its own setting, as the built tools' do: "done" fills its
// page, "missing" acts out an absent writing model on its page alone.
TEST_F(AppServicesFeaturesTest, ASmallToolsSampleStatesKeepToItsOwnPage) {
    {
        auto application = build({QStringLiteral("-sampleToolPreviewState"), QStringLiteral("done")});
        const test::SampleToolSession &session = application->services().feature<test::SampleTool>()->session();
        EXPECT_TRUE(session.isPreview());
        EXPECT_EQ(session.text(), QStringLiteral("A text to check."));
        EXPECT_EQ(session.result(), QStringLiteral("Checked: A text to check."));
    }
    // The writing model is there.
    test::placeStandInModels();
    auto application = build({QStringLiteral("-sampleToolPreviewState"), QStringLiteral("missing"),
                              QStringLiteral("-modelManifests"), QLatin1String(StandIns::kModelSet)});
    AppServices &services = application->services();
    ASSERT_TRUE(test::waitUntil([&] { return services.featureServices().textModel->isReady(); }));
    const std::optional<WorkspaceTool> own = workspaceToolFromString(QStringLiteral("sampleTool"));
    ASSERT_TRUE(own);
    QWidget window;
    for (const WorkspaceTool shown : {*own, WorkspaceTool::Translate}) {
        auto *page = qobject_cast<TextToolPage *>(services.pages().createPage(WorkspacePage::tool(shown), &window));
        ASSERT_NE(page, nullptr);
        // The server program is there; only the sample's own page plays the model missing.
        EXPECT_EQ(page->showsBanner(), shown == *own) << toString(shown).toStdString();
    }
}

// History previews a result's list lines with the bullets its page draws, for exactly the
// tools whose features say their result view draws them: the sample on the kit, Translate,
// Summarize and Voice Compose, in the History page's rows, the quick switcher (Ctrl+K) and the
// tool pages' Recent cards; Proofread and Dictation keep the hyphens as written.
TEST_F(AppServicesFeaturesTest, HistoryDrawsBulletsForTheToolsWhoseFeaturesSaySo) {
    auto application = build();
    AppServices &services = application->services();
    const std::optional<WorkspaceTool> own = workspaceToolFromString(QStringLiteral("sampleTool"));
    ASSERT_TRUE(own);
    struct Case {
        WorkspaceTool tool;
        bool bullets;
        QUuid run;
    };
    QList<Case> cases{{*own, true, {}},
                      {WorkspaceTool::Translate, true, {}},
                      {WorkspaceTool::Summarize, true, {}},
                      {WorkspaceTool::VoiceCompose, true, {}},
                      {WorkspaceTool::Proofread, false, {}},
                      {WorkspaceTool::Dictation, false, {}}};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (Case &c : cases)
        c.run = test::seedRun(*services.library(), {.tool = toString(c.tool), .at = now, .output = "- one\n- two"});
    services.history().historyWritten();
    const auto expected = [](const Case &c, QChar lineBreak) {
        return c.bullets ? QStringLiteral("\u2022 one") + lineBreak + QStringLiteral("\u2022 two")
                         : QStringLiteral("- one") + lineBreak + QStringLiteral("- two");
    };

    QWidget window;
    auto *history = qobject_cast<HistoryView *>(services.pages().createPage(WorkspacePage::history(), &window));
    ASSERT_NE(history, nullptr);
    QHash<QUuid, QString> rows;
    ASSERT_TRUE(test::waitUntil([&] {
        rows.clear();
        for (int row = 0; row < history->model()->rowCount(); ++row)
            if (const ListItem *item = history->model()->itemAt(row))
                rows.insert(item->payload.value<HistoryEntry>().id, item->subtitle);
        return rows.size() >= cases.size();
    }));

    QuickSwitcher &switcher = services.quickSwitcher();
    switcher.toggle();
    QHash<QUuid, QString> titles;
    ASSERT_TRUE(test::waitUntil([&] {
        titles.clear();
        for (const QuickSwitcherItem &item : switcher.history())
            titles.insert(item.kind.id(), item.title);
        return titles.size() >= cases.size();
    }));

    for (const Case &c : cases) {
        const std::string name = toString(c.tool).toStdString();
        EXPECT_EQ(rows.value(c.run), expected(c, u'\n')) << name;
        EXPECT_EQ(titles.value(c.run), expected(c, u'\n')) << name;
        QWidget *page = services.pages().createPage(WorkspacePage::tool(c.tool), &window);
        ASSERT_NE(page, nullptr) << name;
        QString card;
        EXPECT_TRUE(test::waitUntil([&] {
            const QList<HomeHistoryCard *> cards = page->findChildren<HomeHistoryCard *>();
            card = cards.isEmpty() ? QString() : cards.first()->textLabel()->text();
            return !card.isEmpty();
        })) << name;
        EXPECT_EQ(card, expected(c, QChar::LineSeparator)) << name;
    }
}

// A recording tool's run that kept no text says which step failed, the same in the History
// page's rows, the quick switcher (Ctrl+K), Home's shelf and the tool page's Recent cards: a
// Voice Compose run whose transcript was made (its clean-up recorded an outcome) but whose text
// couldn't be written says so, as its entry page does; a run that never got a transcript, or an
// interrupted one, keeps the workspace's wording for every recording tool.
TEST_F(AppServicesFeaturesTest, ARecordingToolsRunWithoutTextSaysWhichStepFailed) {
    auto application = build();
    AppServices &services = application->services();
    using Outcome = ActivityEvent::Outcome;
    // What Voice Compose stores: the recording and transcription figures, then the clean-up's
    // and the compose reply's once the transcript was made.
    VoiceComposeMeasurements heard;
    heard.format = ComposeFormat::Email;
    heard.spokenLanguage = QStringLiteral("en");
    heard.audioSeconds = 6.4;
    heard.speechModel = QStringLiteral("ggml-base.bin");
    VoiceComposeMeasurements transcribed = heard;
    transcribed.transcribeMs = 812;
    transcribed.spokenCharacters = 74;
    transcribed.spokenWords = 14;
    Composition::Result skipped;
    skipped.cleanup.text = QStringLiteral("Tell the team the meeting moves to Thursday at ten in the small room.");
    skipped.cleanup.applied = false;
    VoiceComposeMeasurements writingFailed = transcribed;
    writingFailed.record(skipped);
    Composition::Result cleaned = skipped;
    cleaned.cleanup.applied = true;
    VoiceComposeMeasurements composeFailed = transcribed;
    composeFailed.record(cleaned);
    composeFailed.end = ReplyEnd::Failed;
    const QString dictationFigures = QStringLiteral(
        R"({"audioSeconds":4.2,"delivery":"none","micInterrupted":false,"speechModel":"ggml-base.bin"})");
    const QString transcript = skipped.cleanup.text;
    const QString audio = QStringLiteral("Recordings/run.m4a");
    const QString transcriptionFailed = QStringLiteral("Transcription failed.");
    const QString transcriptionFailedKept = QStringLiteral("Transcription failed. The audio was kept.");
    const QString interruptedKept = QStringLiteral("Recording interrupted. The audio was kept.");
    const QString notWritten = QStringLiteral("Couldn't write the text.");
    struct Case {
        const char *name;
        WorkspaceTool tool;
        Outcome outcome;
        std::optional<QString> audio;
        std::optional<QString> measurements;
        QString input;
        QString expected;
        QUuid run = {};
    };
    QList<Case> cases{
        {"dictation failed", WorkspaceTool::Dictation, Outcome::Failed, std::nullopt, dictationFigures, QString(),
         transcriptionFailed},
        {"dictation failed, audio kept", WorkspaceTool::Dictation, Outcome::Failed, audio, dictationFigures, QString(),
         transcriptionFailedKept},
        {"dictation partial, audio kept", WorkspaceTool::Dictation, Outcome::Partial, audio, dictationFigures,
         QString(), transcriptionFailedKept},
        {"dictation interrupted, audio kept", WorkspaceTool::Dictation, Outcome::Interrupted, audio, dictationFigures,
         QString(), interruptedKept},
        {"compose transcription failed", WorkspaceTool::VoiceCompose, Outcome::Failed, std::nullopt, std::nullopt,
         QString(), transcriptionFailed},
        {"compose transcription failed, audio kept", WorkspaceTool::VoiceCompose, Outcome::Failed, audio,
         heard.encoded(), QString(), transcriptionFailedKept},
        {"compose figures not readable, audio kept", WorkspaceTool::VoiceCompose, Outcome::Failed, audio,
         QStringLiteral("{\"cleanup\":7}"), transcript, transcriptionFailedKept},
        {"compose writing failed", WorkspaceTool::VoiceCompose, Outcome::Failed, std::nullopt, writingFailed.encoded(),
         transcript, notWritten},
        {"compose writing failed, audio kept", WorkspaceTool::VoiceCompose, Outcome::Failed, audio,
         writingFailed.encoded(), transcript, notWritten},
        {"compose failed after its clean-up, audio kept", WorkspaceTool::VoiceCompose, Outcome::Failed, audio,
         composeFailed.encoded(), transcript, notWritten},
        {"compose partial without text, audio kept", WorkspaceTool::VoiceCompose, Outcome::Partial, audio,
         writingFailed.encoded(), transcript, notWritten},
        {"compose interrupted, audio kept", WorkspaceTool::VoiceCompose, Outcome::Interrupted, audio, heard.encoded(),
         QString(), interruptedKept},
    };
    // One a minute, newest last, so every card has its place on the shelves.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-60 * cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        Case &c = cases[i];
        c.run = test::seedRun(*services.library(), {.tool = toString(c.tool),
                                                    .at = start.addSecs(60 * i),
                                                    .input = c.input,
                                                    .audio = c.audio,
                                                    .outcome = c.outcome,
                                                    .measurements = c.measurements});
    }
    services.history().historyWritten();

    QWidget window;
    auto *history = qobject_cast<HistoryView *>(services.pages().createPage(WorkspacePage::history(), &window));
    ASSERT_NE(history, nullptr);
    QHash<QUuid, QString> rows;
    ASSERT_TRUE(test::waitUntil([&] {
        rows.clear();
        for (int row = 0; row < history->model()->rowCount(); ++row)
            if (const ListItem *item = history->model()->itemAt(row); item && item->placeholder)
                rows.insert(item->payload.value<HistoryEntry>().id, item->subtitle);
        return rows.size() >= cases.size();
    }));
    QuickSwitcher &switcher = services.quickSwitcher();
    switcher.toggle();
    QHash<QUuid, QString> titles;
    ASSERT_TRUE(test::waitUntil([&] {
        titles.clear();
        for (const QuickSwitcherItem &item : switcher.history())
            titles.insert(item.kind.id(), item.title);
        return titles.size() >= cases.size();
    }));
    const auto cardsOf = [](QWidget *page) {
        QHash<QUuid, QString> cards;
        for (HomeHistoryCard *card : page->findChildren<HomeHistoryCard *>())
            cards.insert(card->entry().id, card->textLabel()->text());
        return cards;
    };
    QWidget *home = services.pages().createPage(WorkspacePage::home(), &window);
    ASSERT_NE(home, nullptr);
    QHash<QUuid, QString> shelf;
    EXPECT_TRUE(test::waitUntil([&] { return !(shelf = cardsOf(home)).isEmpty(); }));
    QHash<WorkspaceTool, QHash<QUuid, QString>> recent;
    for (const WorkspaceTool tool : {WorkspaceTool::Dictation, WorkspaceTool::VoiceCompose}) {
        QWidget *page = services.pages().createPage(WorkspacePage::tool(tool), &window);
        ASSERT_NE(page, nullptr);
        const qsizetype runs =
            std::count_if(cases.cbegin(), cases.cend(), [&](const Case &c) { return c.tool == tool; });
        EXPECT_TRUE(test::waitUntil([&] { return (recent[tool] = cardsOf(page)).size() >= runs; }))
            << toString(tool).toStdString();
    }

    int onTheShelf = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rows.value(c.run), c.expected);
        EXPECT_EQ(titles.value(c.run), c.expected);
        EXPECT_EQ(recent[c.tool].value(c.run), c.expected);
        if (shelf.contains(c.run)) {
            ++onTheShelf;
            EXPECT_EQ(shelf.value(c.run), c.expected);
        }
    }
    // Home shows the newest runs, the Voice Compose ones among them.
    EXPECT_GE(onTheShelf, 3);
}
