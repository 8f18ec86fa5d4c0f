#include "app/application.h"

#include "app/appcommands.h"
#include "app/applanguage.h"
#include "app/applifetime.h"
#include "app/mainwindow.h"
#include "app/menubarcontent.h"
#include "app/speechreadinessmonitor.h"
#include "app/updater.h"
#include "app/workspacecommands.h"
#include "core/starttask.h"
#include "dictation/dictationcoordinator.h"
#include "dictation/dictationfeature.h"
#include "platform/processmemory.h"
#include "quickswitcher/quickswitcher.h"
#include "quickswitcher/quickswitcheroverlay.h"
#include "settings/appappearance.h"
#include "speech/speechhelperclient.h"
#include "ui/firstframe.h"
#include "ui/popuptext.h"
#include "ui/textsizecommands.h"
#include "ui/textsizeenvironment.h"
#include "workspace/appnavigation.h"
#include "workspace/commandregistry.h"
#include "workspace/navigationcommands.h"
#include "workspace/workspaceview.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStringList>
#include <QTimer>

namespace velmora {

Application::Application(Defaults &defaults, AppPlatform platform, AppServices::Options services, Options options,
                         QObject *parent)
    : QObject(parent), m_defaults(defaults), m_options(std::move(options)), m_popupText(std::make_unique<PopupText>()),
      m_services(std::make_unique<AppServices>(defaults, std::move(platform), std::move(services))) {
    AppServices &app = *m_services;
    m_lifetime = std::make_unique<AppLifetime>(app.lifetime(), defaults);
    AppServices *servicesPtr = m_services.get();
    m_lifetime->setPreludeSteps(
        {{QStringLiteral("library"), [servicesPtr] { return servicesPtr->libraryHandedOff(); }}});
    SpeechHelperClient *speechHelper = &app.speechHelper();
    m_lifetime->setFinalSteps(
        {{QStringLiteral("speechHelper"), [speechHelper] { return speechHelper->terminate(); }, true}});
    connect(m_lifetime.get(), &AppLifetime::quitConfirmed, this, &Application::quitConfirmed);

    m_window = std::make_unique<MainWindow>(&defaults);
    new TextSizeEnvironment(m_window.get(), defaults);
    AppNavigation &navigation = app.navigation();
    auto *workspace = new WorkspaceView(navigation, app.pins(), defaults, &app.pages(), &app.settingsAttention());
    m_window->setContent(workspace);
    // Over everything the window shows, the title bar's controls included.
    new QuickSwitcherOverlay(app.quickSwitcher(), workspace);
    navigation.installMouseButtons();

    m_updater = std::make_unique<Updater>(m_options.updaterSwitch);
    AppLifetime *lifetime = m_lifetime.get();
    m_commands = std::make_unique<AppCommands>(*m_window, *m_updater,
                                               AppCommands::Actions{[this] { quitAsked(); }, [this] { showAbout(); }});
    m_textSize = std::make_unique<TextSizeCommands>(defaults);
    m_commands->viewMenu()->addActions({m_textSize->bigger(), m_textSize->smaller(), m_textSize->actualSize()});
    m_window->addAction(m_textSize->equalsShortcut());
    m_workspaceCommands = std::make_unique<WorkspaceCommands>(*m_commands, navigation, app.pins(), defaults,
                                                              [this] { openMainWindow(); });

    // Ctrl+K brings the window forward, then opens or closes the switcher.
    QuickSwitcher *switcher = &app.quickSwitcher();
    auto *quickSwitcher = new QAction(QuickSwitcher::title(), m_workspaceCommands->goMenu());
    quickSwitcher->setObjectName(QStringLiteral("go.quickSwitcher"));
    quickSwitcher->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    connect(quickSwitcher, &QAction::triggered, this, [this, switcher] {
        openMainWindow();
        switcher->toggle();
    });
    connect(&app.language(), &AppLanguage::localeChanged, quickSwitcher,
            [quickSwitcher] { quickSwitcher->setText(QuickSwitcher::title()); });
    m_workspaceCommands->goMenu()->setQuickSwitcherAction(quickSwitcher);

    registerMenuCommands();

    // Dictation's own services, reached through its feature.
    DictationFeature *dictationFeature = app.feature<DictationFeature>();
    QPointer<DictationCoordinator> dictation = dictationFeature ? &dictationFeature->coordinator() : nullptr;
    m_tray = std::make_unique<MenuBarContent>(
        app.language(), defaults,
        MenuBarContent::Actions{[this] { openMainWindow(); }, [this] { openSettings(); },
                                [dictation] { return dictation && dictation->latestText().has_value(); },
                                [dictation] {
                                    if (dictation)
                                        dictation->copyLastTranscript();
                                },
                                [servicesPtr] { return servicesPtr->hasLoadedModels(); },
                                [servicesPtr] { servicesPtr->freeUpMemory(servicesPtr->isRecorderBusy()); },
                                [this] { quitAsked(); }});
    MenuBarContent *tray = m_tray.get();
    // The tray's menu is a window of its own, with no window above it to take the size from.
    new TextSizeEnvironment(tray->menu(), defaults);
    m_lifetime->setTrayAvailable([tray] { return tray->isTrayAvailable(); });
    // Neither the tray item nor the window's icon is in the window's first frame: drawn from
    // their vector image, they would hold it up.
    FirstFrame::after(m_window.get(), tray, [tray] { tray->follow(); });
    FirstFrame::after(m_window.get(), this,
                      [] { QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/velmora.svg"))); });

    // The keys work from the first showing of the window on; a start refused for want of a grant
    // or the model brings the window forward at the pane that helps.
    m_readiness = std::make_unique<SpeechReadinessMonitor>(
        app.speechPermissions(), dictationFeature ? &dictationFeature->hotkeys() : nullptr, dictation.data(),
        app.lifetime(), [this](bool models) { openSettings(setupCategory(models)); });
    connect(m_window.get(), &MainWindow::appeared, m_readiness.get(), &SpeechReadinessMonitor::start);

    connect(m_window.get(), &MainWindow::closed, this, [this, lifetime] {
        // Asked once the close has hidden the window: a question shown from inside the close would
        // lose the window it is shown over, and "Don't Quit" would leave no window at all.
        if (lifetime->shouldQuitAfterLastWindowClosed())
            QTimer::singleShot(0, this, [this] { quitAsked(); });
    });
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        SpeechReadinessMonitor *readiness = m_readiness.get();
        connect(gui, &QGuiApplication::applicationStateChanged, this, [servicesPtr, readiness](Qt::ApplicationState s) {
            if (s != Qt::ApplicationActive)
                return;
            servicesPtr->language().refreshLocale();
            readiness->refreshOnActivation();
        });
        // A session manager that ends the session asks through Qt; the same quit answers it.
        connect(gui, &QGuiApplication::commitDataRequest, m_lifetime.get(), [lifetime] { lifetime->requestQuit(); });
    }
}

Application::~Application() = default;

void Application::launch() {
    SessionEvents *sessionEvents = m_services->platform().sessionEvents.get();
    AppLifetime *lifetime = m_lifetime.get();
    QTimer::singleShot(0, lifetime, [lifetime, sessionEvents, version = m_options.version, build = m_options.build] {
        lifetime->didFinishLaunching(*sessionEvents, version, build);
    });
    // The start-up's scratch memory (the window's first layout and paint, the Library's open,
    // the pool's jobs) is freed by then, but the allocator would keep it for the idle program.
    QTimer::singleShot(kStartUpSettles, lifetime, [] { ProcessMemory::releaseFree(); });
    // Before the window shows, so it never flashes in the other appearance.
    m_services->appearance().apply();
    m_window->present();
}

QStringList Application::unsavedWork() const {
    QStringList lost;
    for (const std::unique_ptr<Feature> &feature : m_services->features()) {
        if (std::optional<QString> work = feature->unsavedWork())
            lost.append(*work);
    }
    return lost;
}

namespace {

// Each feature's waiting and unwritten work written now, one feature after another.
QCoro::Task<> writeAll(QList<QPointer<Feature>> features) {
    for (const QPointer<Feature> &feature : features) {
        if (!feature)
            continue;
        auto writing = feature->writeUnsavedWork();
        co_await std::move(writing);
    }
}

} // namespace

void Application::quitAsked() {
    if (m_lifetime->isTerminating() || m_checkingUnsaved)
        return;
    if (m_quitQuestion && m_quitQuestion->isVisible()) {
        m_quitQuestion->raise();
        return;
    }
    // What waits for its delay (a draft's or a note's throttle, a History edit's) is written
    // before anything is decided, and so is what failed before (the disk may take writes again):
    // a quit decided first would ask nothing about text its own flush then fails to write. What
    // goes through is not asked about; what fails is named with the cause of this try. With
    // nothing waiting, no write is made and the quit follows at once.
    QList<QPointer<Feature>> features;
    for (const std::unique_ptr<Feature> &feature : m_services->features())
        features.append(feature.get());
    m_checkingUnsaved = true;
    const auto tried = [this] {
        m_checkingUnsaved = false;
        askOrQuit();
    };
    startTask(this, writeAll(std::move(features)), tried, [tried](const std::exception_ptr &) { tried(); });
}

void Application::askOrQuit() {
    if (m_lifetime->isTerminating())
        return;
    const QStringList lost = unsavedWork();
    if (lost.isEmpty()) {
        m_lifetime->requestQuit();
        return;
    }
    auto *question = new QMessageBox(m_window.get());
    question->setObjectName(QStringLiteral("quitQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setIcon(QMessageBox::Warning);
    question->setText(QCoreApplication::translate("Localizable", "Quit and lose unsaved text?",
                                                  "Quit question when some text could not be saved"));
    question->setInformativeText(lost.join(QStringLiteral("\n\n")));
    QPushButton *quit =
        question->addButton(QCoreApplication::translate("Localizable", "Quit Anyway", "Quit question: quit button"),
                            QMessageBox::DestructiveRole);
    QPushButton *stay = question->addButton(
        QCoreApplication::translate("Localizable", "Don't Quit", "Quit question: button that keeps Velmora open"),
        QMessageBox::RejectRole);
    question->setDefaultButton(stay);
    question->setEscapeButton(stay);
    m_quitQuestion = question;
    AppLifetime *lifetime = m_lifetime.get();
    connect(question, &QMessageBox::finished, this, [question, quit, lifetime] {
        if (question->clickedButton() == quit)
            lifetime->requestQuit();
    });
    // The window may be closed (a quit from the tray): the question needs it on screen.
    openMainWindow();
    question->open();
}

void Application::openMainWindow() {
    m_window->present();
}

void Application::openSettings(std::optional<SettingsCategory> category) {
    m_services->navigation().openSettings(category);
    openMainWindow();
}

SettingsCategory Application::setupCategory(bool modelsMissing) {
    return modelsMissing ? SettingsCategory::Models : SettingsCategory::Permissions;
}

QMenu *Application::menu(AppCommand::Menu menu) const {
    switch (menu) {
    case AppCommand::Menu::File: return m_commands->fileMenu();
    case AppCommand::Menu::Edit: return m_commands->editMenu();
    case AppCommand::Menu::View: return m_commands->viewMenu();
    case AppCommand::Menu::Format: return m_commands->formatMenu();
    case AppCommand::Menu::Go: return m_workspaceCommands->goMenu();
    case AppCommand::Menu::Help: return m_commands->helpMenu();
    case AppCommand::Menu::None: return nullptr;
    }
    return nullptr;
}

void Application::registerMenuCommands() {
    CommandRegistry &registry = m_services->commands();
    // The features' commands join the menu they belong to, titled and enabled as it opens.
    QSet<QMenu *> separated;
    for (const AppCommand &command : registry.commands()) {
        QMenu *into = menu(command.menu);
        if (!into)
            continue;
        // The features' commands follow the menu's own leading items, set apart once.
        QAction *end = m_commands->featureItemsEnd(into);
        const qsizetype before = end ? into->actions().indexOf(end) : into->actions().size();
        if (before > 0 && (command.separatorBefore || !separated.contains(into)))
            into->insertSeparator(end);
        separated.insert(into);
        const QString id = command.id;
        CommandRegistry *commands = &registry;
        auto *action = new QAction(command.title(), into);
        connect(action, &QAction::triggered, into, [commands, id] { commands->run(id); });
        into->insertAction(end, action);
        action->setObjectName(id);
        action->setShortcut(command.shortcut);
        connect(into, &QMenu::aboutToShow, action, [commands, id, action] {
            if (const AppCommand *found = commands->find(id)) {
                action->setText(found->title());
                action->setEnabled(!found->enabled || found->enabled());
            }
        });
    }
    // The Format menu shows only once a feature has filled it.
    m_commands->formatMenu()->menuAction()->setVisible(!m_commands->formatMenu()->isEmpty());
    // The menus' own named items join the one list the quick switcher reads.
    for (const AppCommand::Menu kind : {AppCommand::Menu::File, AppCommand::Menu::Edit, AppCommand::Menu::View,
                                        AppCommand::Menu::Format, AppCommand::Menu::Go, AppCommand::Menu::Help}) {
        for (QAction *action : menu(kind)->actions()) {
            if (!action->isSeparator() && !action->menu() && !action->objectName().isEmpty() &&
                !registry.find(action->objectName()))
                registry.addAction(action->objectName(), kind, action);
        }
    }
}

void Application::showAbout() {
    QMessageBox::about(m_window.get(), QCoreApplication::translate("Localizable", "About Velmora", "Dialog title"),
                       QCoreApplication::translate("Localizable",
                                                   "Velmora %1\nA private writing toolkit that runs "
                                                   "entirely on this computer.",
                                                   "About dialog text; %1 is the version")
                           .arg(m_options.version));
}

} // namespace velmora
