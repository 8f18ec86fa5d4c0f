#pragma once

#include "app/appservices.h"
#include "workspace/appcommand.h"
#include "workspace/settingscategory.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QMenu;
class QMessageBox;

namespace velmora {

class AppCommands;
class AppLifetime;
class MainWindow;
class MenuBarContent;
class PopupText;
class SpeechReadinessMonitor;
class TextSizeCommands;
class Updater;
class WorkspaceCommands;

// The program as it runs: the services, the lifetime with its quit steps, the main window with
// the workspace, the menus and their commands, the updater, the tray item and the speech
// readiness monitor, wired to each other once. The program entry adds only what belongs to the
// process (one copy per user, the termination signals, the event loop). Main thread only.
class Application : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The launch line's version and build.
        QString version;
        QString build;
        // The software-update switch this build was made with.
        QString updaterSwitch;
    };

    // How long after launch the start-up's freed memory is handed back to the system.
    static constexpr std::chrono::milliseconds kStartUpSettles{1000};

    Application(Defaults &defaults, AppPlatform platform, AppServices::Options services, Options options,
                QObject *parent = nullptr);
    ~Application() override;

    AppServices &services() const { return *m_services; }
    AppLifetime &lifetime() const { return *m_lifetime; }
    MainWindow &window() const { return *m_window; }
    AppCommands &commands() const { return *m_commands; }
    WorkspaceCommands &workspaceCommands() const { return *m_workspaceCommands; }
    TextSizeCommands &textSize() const { return *m_textSize; }
    MenuBarContent &tray() const { return *m_tray; }
    SpeechReadinessMonitor &readiness() const { return *m_readiness; }

    // Shows the main window; the launch steps follow on the event loop's next turn.
    void launch();
    // A quit the user asked for (menu, tray, closing the last window): every page's text that
    // waits to be written or could not be written is written first, and what the Library then
    // refused is asked about, naming what and why; otherwise it quits. Asked again meanwhile, it
    // changes nothing.
    void quitAsked();
    // Whether those writes run, before the question (or the quit).
    bool isCheckingUnsavedWork() const { return m_checkingUnsaved; }
    // That question while it is open.
    QMessageBox *quitQuestion() const { return m_quitQuestion; }

    // Shows the main window (reopening it when closed) and brings it forward.
    void openMainWindow();
    // Opens the Settings page, on the category given or the one shown last, then the window.
    void openSettings(std::optional<SettingsCategory> category = std::nullopt);
    // What a dictation refused for want of readiness opens: the Models pane when both grants
    // are there (the speech model is missing), else the Permissions pane.
    static SettingsCategory setupCategory(bool modelsMissing);

signals:
    // Every quit step is done (or cut short): the program may exit now.
    void quitConfirmed();

private:
    QMenu *menu(AppCommand::Menu menu) const;
    void registerMenuCommands();
    void showAbout();
    QStringList unsavedWork() const;
    // Asks about what would be lost, or quits when nothing would.
    void askOrQuit();

    Defaults &m_defaults;
    Options m_options;
    // Before any menu or message box is built, so each is polished at the text size.
    std::unique_ptr<PopupText> m_popupText;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<AppLifetime> m_lifetime;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<Updater> m_updater;
    std::unique_ptr<AppCommands> m_commands;
    std::unique_ptr<TextSizeCommands> m_textSize;
    std::unique_ptr<WorkspaceCommands> m_workspaceCommands;
    std::unique_ptr<MenuBarContent> m_tray;
    std::unique_ptr<SpeechReadinessMonitor> m_readiness;
    QPointer<QMessageBox> m_quitQuestion;
    bool m_checkingUnsaved = false;
};

} // namespace velmora
