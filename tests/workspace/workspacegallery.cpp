// Renders the main window's workspace in the states worth looking at, at the standard and the
// largest text size, in English and Japanese, as PNGs in the folder given as the first argument.
// Not a test: a person looks at the pictures.

#include "core/defaults.h"
#include "models/localmodels.h"
#include "platform/accessibilitytrust.h"
#include "platform/fakeaccessibilitytrust.h"
#include "platform/fakemicrophoneaccess.h"
#include "platform/fakesettingspanes.h"
#include "platform/fakesleepinhibitor.h"
#include "platform/microphoneaccess.h"
#include "platform/settingspanes.h"
#include "platform/sleepinhibitor.h"
#include "speech/speechpermissions.h"
#include "support/testsupport.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"
#include "workspace/appnavigation.h"
#include "workspace/pagefactory.h"
#include "workspace/pinnedtools.h"
#include "workspace/settingsattention.h"
#include "workspace/slideoverpanel.h"
#include "workspace/workspaceview.h"
#include "workspacefakes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace velmora;

namespace {

// Notes stands in with a plain list so the list's sliding panel can be seen.
class GalleryPages : public PageFactory {
public:
    explicit GalleryPages(AppNavigation &nav) : m_nav(nav) {}
    QWidget *createPage(const WorkspacePage &page, QWidget *parent) override {
        // Null leaves the page to WorkspaceView, which shows its own placeholder for a tool
        // without a page.
        if (page != WorkspacePage::notes())
            return nullptr;
        auto *view = new QWidget(parent);
        auto *list = new QListWidget;
        list->addItems({"Groceries", "Meeting notes", "Ideas for the launch", QString::fromUtf8("議事録メモ")});
        auto *panel = new SlideOverPanel(list, 320, view);
        // The signal below only tells of later changes, so a page built while the list is already
        // out needs its state set here.
        panel->setPresented(m_nav.slideOver() == SlidingPanel::List);
        // The panel is the connection's context, so the connection ends with the panel and the
        // lambda can't reach a deleted one after the page is replaced.
        QObject::connect(&m_nav, &AppNavigation::slideOverChanged, panel,
                         [this, panel] { panel->setPresented(m_nav.slideOver() == SlidingPanel::List); });
        // A dismissal goes through the navigation, whose change signal then moves the panel, so
        // the two can't disagree about what is shown.
        QObject::connect(panel, &SlideOverPanel::dismissRequested, &m_nav, &AppNavigation::closeSlideOver);
        return view;
    }

private:
    // Not owned; the navigation has to outlive this factory and the pages it made.
    AppNavigation &m_nav;
};

// One picture's set-up. The name becomes part of the file name and also selects the stored
// defaults in main(), and act runs once the window is up.
struct Scene {
    const char *name;
    // At the standard size; the largest size moves every threshold by 240.
    int width;
    std::function<void(AppNavigation &, PinnedTools &)> act;
};

} // namespace

// Shares one set of fakes among all pictures, then builds a new window for each language, text
// size and scene: 2 x 2 x 6 makes 24 files.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: workspace_gallery OUTPUT-FOLDER");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // Holds the model folders and is deleted with its contents when main() returns.
    QTemporaryDir home;

    Defaults defaults{QString()};
    FakeSleepInhibitor inhibitor;
    LocalModels::Setup setup;
    setup.speechManifests = {ModelManifest{QUrl("http://127.0.0.1:9/s"), "s.bin", 10, QString(64, u'0')}};
    setup.speechFolder = home.filePath("Speech");
    setup.textManifests = {ModelManifest{QUrl("http://127.0.0.1:9/t"), "t.bin", 10, QString(64, u'0')}};
    setup.textFolder = home.filePath("Text");
    setup.spaceFolder = home.path();
    // The cast comes before the shift because 32 << 30 is 34359738368, too large for a 32-bit int.
    // A fixed amount also keeps the pictures independent of the machine they are made on.
    setup.machineMemory = [] { return quint64(32) << 30; };
    LocalModels models(defaults, inhibitor, setup);
    FakeMicrophoneAccess microphone;
    // Both permissions are granted before SpeechPermissions is built and refreshed.
    microphone.current = MicrophoneAccess::Status::Authorized;
    FakeAccessibilityTrust trust;
    trust.trusted = true;
    FakeSettingsPanes panes;
    SpeechPermissions permissions(defaults, microphone, trust, panes);
    permissions.refresh();
    SettingsAttention attention(models, permissions);

    const QList<Scene> scenes = {
        {"home", 1200, [](AppNavigation &, PinnedTools &) {}},
        {"placeholder", 1200,
         [](AppNavigation &nav, PinnedTools &) {
             nav.open(WorkspacePage::tool(WorkspaceTool::Redact));
             nav.open(WorkspacePage::tool(WorkspaceTool::Translate), true);
             nav.goBack();
         }},
        {"sidebar-hidden", 1200,
         [](AppNavigation &nav, PinnedTools &) {
             nav.open(WorkspacePage::tool(WorkspaceTool::Humanize));
             // At 1200 the sidebar has its own column, so the toggle hides it.
             nav.toggleSidebar();
         }},
        {"sidebar-panel", 1000,
         [](AppNavigation &nav, PinnedTools &) {
             nav.open(WorkspacePage::tool(WorkspaceTool::ExtractText), true);
             // At 1000 the column does not fit, so the same toggle slides the sidebar over the
             // page instead.
             nav.toggleSidebar();
         }},
        {"list-panel", 800,
         [](AppNavigation &nav, PinnedTools &) {
             nav.open(WorkspacePage::notes());
             // This brings in the panel that GalleryPages built when the notes page was opened.
             nav.toggleList();
         }},
        {"collapsed", 1200,
         [](AppNavigation &nav, PinnedTools &pins) {
             pins.pin(WorkspaceTool::Proofread);
             nav.open(WorkspacePage::history());
         }},
    };

    // Lives outside the loops so that the translation stays installed for every Japanese picture.
    // English has to come first, since nothing removes the translators before main() ends.
    std::optional<test::JapaneseTranslators> japanese;
    for (const char *language : {"en", "ja"}) {
        if (QString::fromLatin1(language) == u"ja")
            japanese.emplace();
        for (TextSize size : {TextSize::Standard, TextSize::Largest}) {
            for (const Scene &scene : scenes) {
                // All scenes share these defaults. Without the reset, the tool pinned by the
                // "collapsed" scene would turn up in the pictures that follow it.
                defaults.remove("pinnedTools");
                if (QString::fromLatin1(scene.name) == u"collapsed")
                    defaults.setString("collapsedSidebarGroups", "meetings,writing");
                else
                    defaults.remove("collapsedSidebarGroups");
                test::FakeNotes notes;
                AppNavigation nav(defaults, notes);
                PinnedTools pins(defaults);
                GalleryPages pages(nav);
                // Declared after the navigation, pins and pages, so it is destroyed before them,
                // together with the view it owns, which refers to all three.
                QMainWindow window;
                auto *view = new WorkspaceView(nav, pins, defaults, &pages, &attention);
                window.setCentralWidget(view);
                Environment::setTextSize(view, size);
                // The largest size gets 240 more, 1440 for a scene of 1200, so both pictures fall
                // on the same side of the layout's thresholds.
                window.resize(size == TextSize::Standard ? scene.width : scene.width + 240, 760);
                window.show();
                // The window takes its real width first, because what the toggles in act do
                // depends on whether the columns fit.
                QCoreApplication::processEvents();
                scene.act(nav, pins);
                // Let the slides and fades finish.
                QElapsedTimer wait;
                wait.start();
                // Events have to keep running, or the animations would stand still; each pass
                // handles them for at most 20 ms.
                while (wait.elapsed() < 400)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                // Filling all four places in one call keeps a percent sign in the folder's name
                // from being taken for a placeholder.
                const QString file =
                    QStringLiteral("%1/%2-%3-%4.png")
                        .arg(out, QString::fromLatin1(scene.name), QString::fromLatin1(language), toString(size));
                // grab() renders the widget itself rather than copying the screen, so other
                // windows lying over it don't matter.
                window.grab().save(file);
            }
        }
    }
    return 0;
}
