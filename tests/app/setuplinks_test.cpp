#include "app/appplatform.h"
#include "app/appservices.h"
#include "app/fakeappplatform.h"
#include "app/mainwindow.h"
#include "app/standinoptions.h"
#include "core/defaults.h"
#include "settings/modelsettings.h"
#include "settings/settingsview.h"
#include "support/testsupport.h"
#include "ui/button.h"
#include "ui/textsizeenvironment.h"
#include "ui/workspacepane.h"
#include "workspace/appnavigation.h"
#include "workspace/pinnedtools.h"
#include "workspace/workspaceview.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;

// On a fresh install no model is there: every page's "Download in Settings" link leads to the
// Models pane of the assembled program, whatever Settings showed last, and the pane is built.
TEST(SetupLinksTest, EveryDownloadLinkOpensTheModelsPane) {
    test::TempHome home;
    Defaults defaults{QString()};
    // The server is there: only the model is missing.
    AppServices::Options options = test::standInOptions(home);
    AppServices services(defaults, fakeAppPlatform(), options);
    test::run(services.libraryHandedOff());
    AppNavigation &navigation = services.navigation();
    MainWindow window;
    new TextSizeEnvironment(&window, defaults);
    auto *workspace =
        new WorkspaceView(navigation, services.pins(), defaults, &services.pages(), &services.settingsAttention());
    window.setContent(workspace);
    window.resize(MainWindow::kDefaultSize);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    for (const WorkspaceTool tool : {WorkspaceTool::Translate, WorkspaceTool::Summarize, WorkspaceTool::Proofread}) {
        SCOPED_TRACE(toString(tool).toStdString());
        navigation.openSettings(SettingsCategory::Shortcuts);
        navigation.open(WorkspacePage::tool(tool), true);
        SetupBanner *banner = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            for (SetupBanner *b : window.findChildren<SetupBanner *>()) {
                if (b->isVisible() && b->linkButton()->isVisible())
                    banner = b;
            }
            return banner != nullptr;
        }));
        EXPECT_EQ(banner->linkButton()->text(), QStringLiteral("Download in Settings"));
        QTest::mouseClick(banner->linkButton(), Qt::LeftButton);
        EXPECT_EQ(navigation.page(), WorkspacePage::settings());
        EXPECT_EQ(navigation.settingsCategory(), SettingsCategory::Models);
        SettingsView *settings = nullptr;
        // Pages left go once control is back in the event loop, which this wait is not.
        ASSERT_TRUE(test::waitUntil([&] {
            for (SettingsView *view : window.findChildren<SettingsView *>()) {
                if (view->isVisible())
                    settings = view;
            }
            return settings != nullptr;
        }));
        ASSERT_NE(settings->currentPane(), nullptr);
        EXPECT_NE(qobject_cast<ModelSettings *>(settings->currentPane()), nullptr);
        EXPECT_TRUE(settings->currentPane()->isVisible());
    }
}
