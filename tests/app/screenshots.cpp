// Not a test: renders the main window as the program assembles it (the workspace with its menus
// open), every Settings pane in light and dark, and the tray menu, at the standard and the largest text size, in
// English and Japanese, as PNG files for a person to look at.
//   app_screenshots OUTPUT_FOLDER   (run under Xvfb with QT_QPA_PLATFORM=xcb, or offscreen)

#include "app/menubarcontent.h"
#include "app/screenshotwindow.h"
#include "app/workspacecommands.h"
#include "core/defaults.h"
#include "history/historyfeed.h"
#include "library/library.h"
#include "library/records.h"
#include "library/seededrun.h"
#include "settings/appappearance.h"
#include "ui/pagescaffold.h"
#include "ui/textsize.h"
#include "ui/textsizecommands.h"
#include "ui/textsizeenvironment.h"
#include "ui/uisettings.h"
#include "workspace/appnavigation.h"
#include "workspace/navigationcommands.h"
#include "workspace/pinnedtools.h"
#include "workspace/workspaceview.h"

#include <QCoro/QCoroTask>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

using namespace velmora;

namespace {
// Half a second of running events, for layout, painting and short animations to come to rest.
void settle() {
    test::settleFor(500);
}

void save(QWidget *widget, const QString &path) {
    settle();
    test::saveShot(widget->grab(), path);
}

// A run as a tool records it, made minutesAgo before now; no output text when output is none.
struct SampleRun {
    const char *tool;
    // UTF-8 text. A null pointer and "" differ: null leaves the seeded run's output untouched,
    // while "" sets an empty one.
    const char *output;
    int minutesAgo;
    // Completed unless a row says otherwise, so just the failed rows name it.
    std::optional<ActivityEvent::Outcome> outcome = ActivityEvent::Outcome::Completed;
};

// History for the pages' Recent sections: runs of both tools over the last days.
void seedHistory(Library &library) {
    // Read once, so that the distances between the runs are exact.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const SampleRun runs[] = {
        {"translate", "Thank you for the quick reply. I will send the revised schedule by tomorrow morning.", 5},
        {"translate", "会議の資料を共有します。ご確認のほど、よろしくお願いいたします。", 90},
        {"translate", "", 60 * 20, ActivityEvent::Outcome::Failed},
        {"translate",
         "The delivery was delayed because of the storm.\nWe expect it to arrive on Friday; I will confirm "
         "the time once the carrier tells us, and let the whole team know so nobody waits at the door "
         "longer than needed. Thanks again for your patience while we sort this out.",
         60 * 24 * 3},
        {"translate", "Please find the minutes attached.", 60 * 24 * 12},
        {"dictation", "Remind me to call the dentist on Monday and book the car service for next week.", 12},
        {"dictation", "明日の打ち合わせは十時からです。", 60 * 26},
        {"dictation", nullptr, 60 * 30, ActivityEvent::Outcome::Failed},
    };
    // Waits for the write to finish. The lambda refers to runs and now on this stack, and the
    // caller announces the new history right after this returns. All rows go in with the one
    // write.
    QCoro::waitFor(library.write([&](SQLite::Database &db) {
        for (const SampleRun &run : runs) {
            test::SeededRun seeded;
            seeded.tool = QString::fromLatin1(run.tool);
            // Minutes become seconds before now: 60 * 26 minutes is 26 hours, or 93600 seconds
            // back.
            seeded.at = now.addSecs(-60 * run.minutesAgo);
            if (run.output)
                seeded.output = QString::fromUtf8(run.output);
            seeded.outcome = run.outcome;
            seeded.insert(db);
        }
    }));
}

// The window with one of its menus open below its title, as one picture.
void saveWithMenu(MainWindow &window, QMenu *menu, const QString &path) {
    QAction *title = menu->menuAction();
    // The title's rectangle is in the menu bar's coordinates. Adding the bar's y turns its bottom
    // left corner into a point of the window, which is then mapped to the screen for popup().
    const QRect at = window.menuBar()->actionGeometry(title);
    menu->popup(window.mapToGlobal(at.bottomLeft() + QPoint(0, window.menuBar()->y())));
    settle();
    // An open menu is a window of its own and isn't part of the main window's grab, so it is
    // grabbed separately and painted on top.
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    // The menu's own position is used and not the one asked for, since a popup may be shifted to
    // fit the screen.
    painter.drawPixmap(window.mapFromGlobal(menu->pos()), menu->grab());
    // The painter has to let go of the pixmap before it is saved.
    painter.end();
    menu->hide();
    test::saveShot(picture, path);
}
} // namespace

// Sets up one window with its menus and tray, fills History, and then goes through two languages
// and two text sizes. The rounds share the window and services, so each one sets size, page and
// appearance itself or puts them back.
int main(int argc, char **argv) {
    test::ScreenshotProgram program(argc, argv);
    const QString &out = program.out;
    Defaults defaults{QString()};
    AppServices::Options options;
    // The Library lies in the scratch folder, so the pictures show the seeded runs and none of the
    // user's data.
    options.libraryRoot = program.scratch.path();
    // A fixed answer, so the system's language has no say in the pictures.
    options.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
    test::ScreenshotWindow shots(defaults, options);
    AppServices &services = shots.services;
    AppLanguage &language = services.language();
    AppNavigation &navigation = services.navigation();
    MainWindow &window = shots.window;
    AppCommands &commands = *shots.commands;
    TextSizeCommands textSize(defaults);
    // The text size actions are added by hand, so that the View menu's picture includes them.
    commands.viewMenu()->addActions({textSize.bigger(), textSize.smaller(), textSize.actualSize()});
    WorkspaceCommands workspace(commands, navigation, services.pins(), defaults, [] {});
    // The tray menu is only drawn and none of its entries is chosen, so its callbacks do nothing
    // or return true.
    MenuBarContent tray(language, defaults,
                        {[] {}, [] {}, [] { return true; }, [] {}, [] { return true; }, [] {}, [] {}});
    services.pins().pin(WorkspaceTool::Translate);
    services.pins().pin(WorkspaceTool::Proofread);
    // The pages' Recent sections read History once the Library is open.
    while (!services.isLibraryHandedOff())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The Library is dereferenced here, which is possible only after the wait above.
    seedHistory(*services.library());
    // The runs went straight into the database, so the history feed has to be told that there is
    // something new to read.
    services.history().historyWritten();

    for (const auto preference : {AppLanguage::Preference::English, AppLanguage::Preference::Japanese}) {
        language.setPreference(preference);
        const QString code = language.isJapanese() ? QStringLiteral("ja") : QStringLiteral("en");
        for (const TextSize size : {TextSize::Standard, TextSize::Largest}) {
            defaults.set(kTextSize, toString(size));
            const QString at = code + QLatin1Char('-') + toString(size);
            // The round before ended at the narrowest width.
            window.resize(MainWindow::kDefaultSize);
            navigation.open(WorkspacePage::home());
            navigation.open(WorkspacePage::tool(WorkspaceTool::Translate), true);
            save(&window, out + QStringLiteral("/window-") + at + QStringLiteral(".png"));
            // The largest text gets a second picture at 1440 wide; the default size is put back
            // for those that follow.
            if (size == TextSize::Largest) {
                window.resize(1440, MainWindow::kDefaultSize.height());
                save(&window, out + QStringLiteral("/wide-window-") + at + QStringLiteral(".png"));
                window.resize(MainWindow::kDefaultSize);
            }
            // The other writing tool's header and run button at the default size.
            navigation.open(WorkspacePage::tool(WorkspaceTool::Summarize));
            save(&window, out + QStringLiteral("/summarize-") + at + QStringLiteral(".png"));
            navigation.open(WorkspacePage::tool(WorkspaceTool::Dictation));
            save(&window, out + QStringLiteral("/dictation-") + at + QStringLiteral(".png"));
            // Down at the pages' Recent sections.
            for (const WorkspaceTool tool : {WorkspaceTool::Translate, WorkspaceTool::Dictation}) {
                navigation.open(WorkspacePage::tool(tool));
                // The scroll bar's maximum is right only after the new page has been laid out.
                settle();
                for (QScrollArea *scroll : window.findChildren<QScrollArea *>()) {
                    // The window holds other scroll areas too. Just a visible page scaffold is
                    // moved, so the rest keep their place.
                    const bool page = qobject_cast<PageScaffold *>(scroll) || qobject_cast<ToolPageScaffold *>(scroll);
                    if (page && scroll->isVisible())
                        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                }
                save(&window, out + QStringLiteral("/recent-") + toString(tool) + QLatin1Char('-') + at +
                                  QStringLiteral(".png"));
            }
            // Every Settings pane, light and dark.
            for (const auto choice : {AppAppearance::Choice::Light, AppAppearance::Choice::Dark}) {
                // Chosen outside the loop over the categories, so all panes of one appearance are
                // pictured together.
                services.appearance().choose(choice);
                for (const SettingsCategory category : allSettingsCategories()) {
                    navigation.openSettings(category);
                    save(&window, out + QStringLiteral("/settings-") + toString(category) + QLatin1Char('-') +
                                      AppAppearance::toString(choice) + QLatin1Char('-') + at + QStringLiteral(".png"));
                }
            }
            // The loop ends on dark. The menus and the next round's pages are pictured in light.
            services.appearance().choose(AppAppearance::Choice::Light);
            navigation.open(WorkspacePage::tool(WorkspaceTool::Summarize));
            saveWithMenu(window, commands.viewMenu(),
                         out + QStringLiteral("/view-menu-") + at + QStringLiteral(".png"));
            saveWithMenu(window, workspace.goMenu(), out + QStringLiteral("/go-menu-") + at + QStringLiteral(".png"));
            // Too narrow for the sidebar: it slides over the page.
            window.resize(WorkspaceView::kMinimumWidth, MainWindow::kDefaultSize.height());
            // The window has to take up its narrow layout first, so that the toggle opens the
            // sidebar over the page.
            settle();
            navigation.toggleSidebar();
            save(&window, out + QStringLiteral("/narrow-sidebar-") + at + QStringLiteral(".png"));
            // Closed again, so that it doesn't cover the page in later pictures.
            navigation.closeSlideOver();
        }
        // The inner loop ends on the largest size. The Edit, Help and tray menus are pictured once
        // per language at the standard size, so their file names carry the language code alone.
        defaults.set(kTextSize, toString(TextSize::Standard));
        window.resize(MainWindow::kDefaultSize);
        saveWithMenu(window, commands.editMenu(), out + QStringLiteral("/edit-menu-") + code + QStringLiteral(".png"));
        saveWithMenu(window, commands.helpMenu(), out + QStringLiteral("/help-menu-") + code + QStringLiteral(".png"));
        // Brings the menu up to date with the language chosen for this round before it is shown.
        tray.refresh();
        // The menu is grabbed by itself, so the place it opens at doesn't show in the picture.
        tray.menu()->popup(QPoint(40, 40));
        save(tray.menu(), out + QStringLiteral("/tray-menu-") + code + QStringLiteral(".png"));
        tray.menu()->hide();
    }
    return 0;
}
