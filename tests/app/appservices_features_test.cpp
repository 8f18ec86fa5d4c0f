#include "app/application.h"
#include "app/applifetime.h"
#include "app/appservices.h"
#include "app/mainwindow.h"
#include "core/defaults.h"
#include "history/historyfeed.h"
#include "home/homehistorycard.h"
#include "library/library.h"
#include "sampletool/sampletool.h"
#include "settings/settingsview.h"
#include "support/testsupport.h"
#include "workspace/appnavigation.h"
#include "workspace/commandregistry.h"
#include "workspace/sendtoitems.h"
#include "workspace/settingsattention.h"
#include "workspace/sidebarrow.h"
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
    std::unique_ptr<Application> build() {
        AppServices::Options options;
        options.libraryRoot = home.dataHome() + QStringLiteral("/com.velmora.app");
        options.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
        options.llmServerPath = test::helperPath(QStringLiteral("llm-helper"));
        options.speechHelperPath = test::helperPath(QStringLiteral("velmora-speech-helper"));
        // The one line a new feature adds.
        options.features.push_back(
            [](AppServices &services) { return std::make_unique<test::SampleTool>(services.featureServices()); });
        auto application =
            std::make_unique<Application>(defaults, AppPlatform::fakes(), std::move(options), Application::Options{});
        test::run(application->services().libraryHandedOff());
        return application;
    }

    static QStringList names(const std::vector<QuitStep> &steps) {
        QStringList names;
        for (const QuitStep &step : steps)
            names.append(step.name);
        return names;
    }
};

} // namespace

// A tool registered through the composition root's list gets what the built tools get: its
// page with a Recent section, a Send to entry that reaches it, its runs in History and on its
// page, a settings pane counted on the sidebar, a menu command, and its flush at quit in its
// place, after the tools before it and before the language model stops.
TEST_F(AppServicesFeaturesTest, ASmallToolGetsEverythingTheBuiltToolsGet) {
    auto application = build();
    AppServices &services = application->services();
    auto *tool = services.feature<test::SampleTool>();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->log().category(), QStringLiteral("sampleTool"));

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
        if (action->text() == toolName(WorkspaceTool::Humanize))
            sendTo = action;
    }
    EXPECT_TRUE(summarize);
    EXPECT_TRUE(proofread);
    ASSERT_NE(sendTo, nullptr);
    const qint64 revision = services.history().revision();
    sendTo->trigger();
    EXPECT_EQ(tool->received, QStringList{QStringLiteral("check this")});
    EXPECT_EQ(services.navigation().page(), WorkspacePage::tool(WorkspaceTool::Humanize));

    // Its run is in History, and the feed was told.
    ASSERT_TRUE(test::waitUntil([&] { return services.history().revision() > revision; }));
    const QList<HistoryEntry> entries =
        test::run(services.history().entries(QSet{WorkspaceTool::Humanize}, std::nullopt, 10));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().text, QStringLiteral("CHECK THIS"));

    // Its page, with the run in its Recent section.
    ASSERT_TRUE(services.pages().has(WorkspacePage::tool(WorkspaceTool::Humanize)));
    QWidget window;
    QWidget *page = services.pages().createPage(WorkspacePage::tool(WorkspaceTool::Humanize), &window);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), QStringLiteral("sampleToolPage"));
    ASSERT_TRUE(test::waitUntil([&] { return !page->findChildren<HomeHistoryCard *>().isEmpty(); }));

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
    tool->received.clear();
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

    // Its flush at quit, after the features before it and before the language model stops.
    LifetimeRegistry &registry = services.lifetime();
    EXPECT_EQ(names(AppLifetime::quitSteps(registry)),
              (QStringList{"voiceCompose", "translate", "summarize", "proofread", "notes", "humanize", "llm"}));
    EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(registry), 5s)).isEmpty());
    EXPECT_EQ(tool->flushes, 1);
}
