// The pages as the composition root builds them in its window, at every text size and in both
// interface languages: the small texts grow with the body text, Home's search hint shows whole,
// and a language goes by one name in the window.

#include "app/applanguage.h"
#include "app/appservices.h"
#include "app/fakeappplatform.h"
#include "app/mainwindow.h"
#include "app/standins.h"
#include "core/defaults.h"
#include "home/homebanner.h"
#include "home/homesearchbar.h"
#include "home/homeview.h"
#include "home/onboardingdownloadcontrol.h"
#include "library/library.h"
#include "library/records.h"
#include "models/localmodels.h"
#include "models/modelssettings.h"
#include "notes/notebottombar.h"
#include "notes/notesview.h"
#include "notes/notetextview.h"
#include "settings/modelsettings.h"
#include "support/testsupport.h"
#include "tools/texttool/textsourcepane.h"
#include "tools/translate/translatefeature.h"
#include "tools/translate/translatepanes.h"
#include "tools/translate/translatesession.h"
#include "tools/translate/translateview.h"
#include "tools/voicecompose/voicecomposefeature.h"
#include "tools/voicecompose/voicecomposesession.h"
#include "tools/voicecompose/voicecomposeview.h"
#include "ui/environment.h"
#include "ui/languagemenu.h"
#include "ui/styledlabel.h"
#include "ui/textsize.h"
#include "ui/textsizeenvironment.h"
#include "ui/typography.h"
#include "ui/uisettings.h"
#include "workspace/appnavigation.h"
#include "workspace/settingsattention.h"
#include "workspace/workspaceview.h"

#include <QAction>
#include <QMenu>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

class AppServicesTextSizeTest : public ::testing::Test {
protected:
    test::TempHome home;
    Defaults defaults{QString()};
    QString root = home.dataHome() + QStringLiteral("/com.velmora.app");

    std::unique_ptr<AppServices> launch() {
        AppServices::Options options;
        options.libraryRoot = root;
        options.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
        options.llmServerPath = test::helperPath(QStringLiteral("llm-helper"));
        options.speechHelperPath = test::helperPath(QStringLiteral("velmora-speech-helper"));
        auto services = std::make_unique<AppServices>(defaults, fakeAppPlatform(), options);
        test::run(services->libraryHandedOff());
        return services;
    }

    // The window as the program shows it, at its default size.
    struct Window {
        explicit Window(AppServices &services, Defaults &defaults) {
            new TextSizeEnvironment(&window, defaults);
            window.setContent(new WorkspaceView(services.navigation(), services.pins(), defaults, &services.pages(),
                                                &services.settingsAttention()));
            window.resize(MainWindow::kDefaultSize);
            window.show();
        }

        // The page of that type once the window shows it.
        template <typename Page>
        Page *shown() {
            Page *page = nullptr;
            test::waitUntil([&] {
                page = nullptr;
                for (Page *each : window.findChildren<Page *>())
                    if (each->isVisible())
                        page = each;
                return page != nullptr;
            });
            return page;
        }

        MainWindow window;
    };

    // A model hub that takes every connection and never answers: a download stays at its start.
    QString silentHub() {
        hub.listen(QHostAddress::LocalHost);
        QObject::connect(&hub, &QTcpServer::newConnection, &hub, [this] { held.append(hub.nextPendingConnection()); });
        return QStringLiteral("http://127.0.0.1:%1/").arg(hub.serverPort());
    }

    QTcpServer hub;
    QList<QTcpSocket *> held;
};

} // namespace

// The count under a text, the Notes footer, the models' sizes in Settings and the download's
// progress on Home take their style's size at every text size, as the window shows them, while a
// download runs: none is left at the standard size.
TEST_F(AppServicesTextSizeTest, CountsFootersSizesAndProgressFollowTheTextSize) {
    defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-modelManifests"),
                           QLatin1String(StandIns::kModelSet), QStringLiteral("-modelHubURL"), silentHub()});
    // A computer the download is offered on.
    defaults.setInteger(kFakeMemoryGB.name, 32);
    const LibraryNote note{QUuid::createUuid(), QStringLiteral("Groceries\n- milk\n- eggs"),
                           QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc()};
    {
        auto library = Library::open(root);
        ASSERT_TRUE(library->status().isReady());
        test::run(library->write([&](SQLite::Database &db) { note.upsert(db); }));
    }
    auto services = launch();
    LocalModels &models = services->models();
    ASSERT_TRUE(test::waitUntil([&] { return !models.speech().hasOperation() && !models.text().hasOperation(); }));
    models.download();
    ASSERT_TRUE(
        test::waitUntil([&] { return models.text().state().kind == ModelStore::State::Kind::Downloading; }, 30s));
    services->feature<TranslateFeature>()->session().setText(QStringLiteral("Thank you for the quick reply."));
    Window shown(*services, defaults);
    AppNavigation &navigation = services->navigation();

    for (const TextSize size : allTextSizes()) {
        SCOPED_TRACE(toString(size).toStdString());
        defaults.set(kTextSize, toString(size));
        QList<std::pair<const char *, QList<StyledLabel *>>> pages;

        navigation.open(WorkspacePage::home());
        HomeView *homePage = shown.shown<HomeView>();
        ASSERT_NE(homePage, nullptr);
        OnboardingDownloadControl *download = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            download = homePage->findChild<OnboardingDownloadControl *>();
            return download && download->progressLabel()->isVisible();
        }));
        pages.append({"Home's download progress", {download->progressLabel()}});

        navigation.open(WorkspacePage::tool(WorkspaceTool::Translate));
        TranslateView *translate = shown.shown<TranslateView>();
        ASSERT_NE(translate, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return translate->panes()->sourcePane()->countLabel() != nullptr; }));
        pages.append({"Translate's count", {translate->panes()->sourcePane()->countLabel()}});

        navigation.openNote(note.id);
        NotesView *notes = shown.shown<NotesView>();
        ASSERT_NE(notes, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return notes->editor()->noteID() == note.id; }));
        QList<StyledLabel *> footer;
        for (StyledLabel *label : notes->bottomBar()->findChildren<StyledLabel *>())
            if (label->isVisible())
                footer.append(label);
        pages.append({"the Notes footer", footer});

        navigation.openSettings(SettingsCategory::Models);
        ModelSettings *settings = shown.shown<ModelSettings>();
        ASSERT_NE(settings, nullptr);
        const QStringList sizes{LocalModels::formatFileSize(models.speech().totalBytes()),
                                LocalModels::formatFileSize(models.text().totalBytes())};
        QList<StyledLabel *> sizeLabels;
        for (StyledLabel *label : settings->findChildren<StyledLabel *>())
            if (label->isVisible() && sizes.contains(label->text()))
                sizeLabels.append(label);
        pages.append({"the models' sizes", sizeLabels});

        for (const auto &[page, labels] : pages) {
            SCOPED_TRACE(page);
            EXPECT_FALSE(labels.isEmpty());
            for (const StyledLabel *label : labels) {
                EXPECT_EQ(label->textFont().pixelSize(), pointSize(label->typography(), size))
                    << label->text().toStdString() << " in " << toString(label->typography()).toStdString();
                if (size != TextSize::Standard) {
                    EXPECT_GT(label->textFont().pixelSize(), pointSize(label->typography(), TextSize::Standard))
                        << label->text().toStdString();
                }
            }
        }
    }
    // The download ends before the services go.
    models.cancel();
    EXPECT_TRUE(test::waitUntil([&] { return !models.speech().hasOperation() && !models.text().hasOperation(); }));
}

// Home's search hint is shown whole in the window's default size, at every text size, in English
// and in Japanese.
TEST_F(AppServicesTextSizeTest, HomesSearchHintIsShownWhole) {
    auto services = launch();
    Window shown(*services, defaults);
    for (const auto language : {AppLanguage::Preference::English, AppLanguage::Preference::Japanese}) {
        services->language().setPreference(language);
        for (const TextSize size : allTextSizes()) {
            SCOPED_TRACE((services->language().isJapanese() ? "ja " : "en ") + toString(size).toStdString());
            defaults.set(kTextSize, toString(size));
            services->navigation().open(WorkspacePage::home());
            HomeView *page = shown.shown<HomeView>();
            ASSERT_NE(page, nullptr);
            HomeSearchBar *bar = page->banner()->searchBar();
            QCoreApplication::processEvents();
            EXPECT_EQ(bar->shownPlaceholder(), HomeSearchBar::placeholder()) << bar->width() << " px";
        }
    }
}
