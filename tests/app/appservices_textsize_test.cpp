// The pages as the composition root builds them in its window, at every text size and in both
// interface languages: the small texts grow with the body text, Home's search hint shows whole,
// and each page names languages as it should before and after the interface language changes.

#include "app/applanguage.h"
#include "app/appservices.h"
#include "app/fakeappplatform.h"
#include "app/mainwindow.h"
#include "app/standinoptions.h"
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
#include "tools/proofread/proofreadfeature.h"
#include "tools/proofread/proofreadpanes.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/proofread/proofreadtext.h"
#include "tools/proofread/proofreadview.h"
#include "tools/proofread/suggestionspane.h"
#include "tools/summarize/summarizefeature.h"
#include "tools/summarize/summarizepanes.h"
#include "tools/summarize/summarizesession.h"
#include "tools/summarize/summarizeview.h"
#include "tools/summarize/summarylanguagemenu.h"
#include "tools/summarize/summarypane.h"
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
        AppServices::Options options = test::standInOptions(root);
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

// Every page that names a language names it the same way after the interface language changes
// as a page opened in that language does, in both directions: Voice Compose names the spoken
// language in the interface language, while Translate, Summarize and Proofread write "English"
// and "日本語" in every interface language, around texts of their own that follow it. Each page
// is checked as it opens, after a switch with it open, after the language it shows changes, and
// after switching back; the menus are built anew each time they open.
TEST_F(AppServicesTextSizeTest, LanguageNamesFollowALanguageSwitchWithThePageOpen) {
    using Preference = AppLanguage::Preference;
    auto services = launch();
    TranslateSession &translate = services->feature<TranslateFeature>()->session();
    translate.setTarget(TranslateLanguage::Japanese);
    translate.setText(QStringLiteral("Thank you for the quick reply."));
    ASSERT_EQ(translate.detected(), TranslateLanguage::English);
    VoiceComposeSession &compose = services->feature<VoiceComposeFeature>()->session();
    compose.setSpokenLanguage(QStringLiteral("en"));
    ProofreadSession &proofread = services->feature<ProofreadFeature>()->session();
    proofread.applyUserEdit({0, 0}, QStringLiteral("Thank you."), QStringLiteral("Thank you."));
    proofread.beginCheck(ProofreadLanguage::English);
    proofread.finish(ProofreadCheckEnd::Finished);
    Window shown(*services, defaults);

    // What each page shows in an interface language; "%1" stands for the detected language.
    struct Names {
        const char *japanese;
        const char *english;
        const char *detected;
        const char *detect;
        const char *sameAsText;
    };
    const auto names = [&](Preference language) {
        return language == Preference::Japanese
                   ? Names{"日本語", "英語", "%1（検出）", "言語を自動検出", "テキストと同じ"}
                   : Names{"Japanese", "English", "%1 (detected)", "Detect language", "Same as text"};
    };
    const auto u = [](const char *text) { return QString::fromUtf8(text); };
    const auto menuItems = [](LanguageMenu *menu) {
        std::unique_ptr<QMenu> items(menu->createMenu());
        QStringList titles;
        for (const QAction *item : items->actions())
            if (!item->isSeparator())
                titles.append(item->text());
        return titles;
    };
    // Which language each page shows now: the spoken one, the one Translate detected, the one
    // chosen for summaries and the one Proofread checked.
    QString spoken = QStringLiteral("en");
    TranslateLanguage detected = TranslateLanguage::English;
    SummaryLanguage summary = SummaryLanguage::SameAsText;
    ProofreadLanguage checked = ProofreadLanguage::English;

    const std::function<void(WorkspaceTool, Preference)> expectShown = [&](WorkspaceTool tool, Preference language) {
        const Names n = names(language);
        SCOPED_TRACE(language == Preference::Japanese ? "shown in ja" : "shown in en");
        switch (tool) {
        case WorkspaceTool::VoiceCompose: {
            VoiceComposeView *page = shown.shown<VoiceComposeView>();
            ASSERT_NE(page, nullptr);
            const QString name = u(spoken == QLatin1String("ja") ? n.japanese : n.english);
            EXPECT_TRUE(test::waitUntil([&] { return page->languageMenu()->title() == name; }))
                << page->languageMenu()->title().toStdString();
            const QStringList items = menuItems(page->languageMenu());
            EXPECT_TRUE(items.contains(u(n.japanese))) << items.join(u", ").toStdString();
            EXPECT_TRUE(items.contains(u(n.english))) << items.join(u", ").toStdString();
            break;
        }
        case WorkspaceTool::Translate: {
            TranslateView *page = shown.shown<TranslateView>();
            ASSERT_NE(page, nullptr);
            TranslatePanes *panes = page->panes();
            const QString source =
                u(n.detected).arg(detected == TranslateLanguage::Japanese ? u("日本語") : u("English"));
            EXPECT_TRUE(test::waitUntil([&] { return panes->sourceMenu()->title() == source; }))
                << panes->sourceMenu()->title().toStdString();
            // Swapping made English the target when Japanese was found.
            const char *target = detected == TranslateLanguage::Japanese ? "English" : "日本語";
            EXPECT_EQ(panes->targetMenu()->title(), u(target));
            EXPECT_EQ(menuItems(panes->sourceMenu()), (QStringList{u(n.detect), u("日本語"), u("English")}));
            EXPECT_EQ(menuItems(panes->targetMenu()), (QStringList{u("日本語"), u("English")}));
            break;
        }
        case WorkspaceTool::Summarize: {
            SummarizeView *page = shown.shown<SummarizeView>();
            ASSERT_NE(page, nullptr);
            LanguageMenu *menu = page->panes()->summaryPane()->languageMenu();
            const QString title = summary == SummaryLanguage::Japanese ? u("日本語") : u(n.sameAsText);
            const QStringList items{u(n.sameAsText), u("English"), u("日本語")};
            EXPECT_TRUE(test::waitUntil([&] { return menu->title() == title && menuItems(menu) == items; }))
                << menu->title().toStdString() << ": " << menuItems(menu).join(u", ").toStdString();
            break;
        }
        case WorkspaceTool::Proofread: {
            ProofreadView *page = shown.shown<ProofreadView>();
            ASSERT_NE(page, nullptr);
            SuggestionsPane *pane = page->panes()->suggestionsPane();
            const QString name = checked == ProofreadLanguage::Japanese ? u("日本語") : u("English");
            // The pane's own texts say it has taken the language; the name stays as it was.
            EXPECT_TRUE(test::waitUntil([&] { return pane->shownMessage().title == ProofreadText::noMistakes(); }))
                << pane->shownMessage().title.toStdString();
            EXPECT_EQ(pane->notes(), QStringList{name}) << pane->notes().join(u", ").toStdString();
            break;
        }
        default: FAIL() << "no names to check on this page";
        }
    };
    // Changes the language the page shows to the other one.
    const auto changeShownLanguage = [&](WorkspaceTool tool) {
        switch (tool) {
        case WorkspaceTool::VoiceCompose:
            spoken = spoken == QLatin1String("ja") ? QStringLiteral("en") : QStringLiteral("ja");
            compose.setSpokenLanguage(spoken);
            break;
        case WorkspaceTool::Translate:
            detected =
                detected == TranslateLanguage::Japanese ? TranslateLanguage::English : TranslateLanguage::Japanese;
            translate.setText(detected == TranslateLanguage::Japanese
                                  ? QStringLiteral("ご返信ありがとうございます。")
                                  : QStringLiteral("Thank you for the quick reply."));
            ASSERT_EQ(translate.detected(), detected);
            break;
        case WorkspaceTool::Summarize:
            summary = summary == SummaryLanguage::Japanese ? SummaryLanguage::SameAsText : SummaryLanguage::Japanese;
            services->feature<SummarizeFeature>()->session().setLanguage(summary);
            break;
        case WorkspaceTool::Proofread:
            checked = checked == ProofreadLanguage::Japanese ? ProofreadLanguage::English : ProofreadLanguage::Japanese;
            proofread.beginCheck(checked);
            proofread.finish(ProofreadCheckEnd::Finished);
            break;
        default: break;
        }
    };

    for (const Preference first : {Preference::English, Preference::Japanese}) {
        const Preference other = first == Preference::English ? Preference::Japanese : Preference::English;
        for (const WorkspaceTool tool : {WorkspaceTool::VoiceCompose, WorkspaceTool::Translate,
                                         WorkspaceTool::Summarize, WorkspaceTool::Proofread}) {
            SCOPED_TRACE(toolName(tool).toStdString());
            // Opened after the switch to the first language.
            services->language().setPreference(first);
            services->navigation().open(WorkspacePage::home());
            services->navigation().open(WorkspacePage::tool(tool));
            expectShown(tool, first);
            // Switched with the page open, then its language changes, then switched back.
            services->language().setPreference(other);
            expectShown(tool, other);
            changeShownLanguage(tool);
            expectShown(tool, other);
            services->language().setPreference(first);
            expectShown(tool, first);
        }
    }
}
