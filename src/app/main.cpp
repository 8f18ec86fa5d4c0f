// The program entry: one copy per user and display, SIGPIPE ignored, the application built once, and an
// orderly quit however the program is asked to end.

#include "app/applanguage.h"
#include "app/application.h"
#include "app/applifetime.h"
#include "app/appplatform.h"
#include "app/appservices.h"
#include "app/appsettings.h"
#include "app/launchhelp.h"
#include "app/singleinstance.h"
#include "app/standins.h"
#include "app/updater.h"
#include "core/defaults.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/threadcallqueue.h"
#include "home/homebanner.h"
#include "platform/displayclaim.h"
#include "platform/sessionbus.h"
#include "platform/terminationsignals.h"
#include "ui/appstyle.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <limits>
#include <memory>
#include <unistd.h>

using namespace velmora;

namespace {

// The running copy holds the display or the lock but has not answered: the user is told so, and
// the copy is asked again while the notice shows, since one that was only slow to start answers
// later (the notice then goes, and this copy ends as it would have). Closing the notice, or
// being asked to end, ends this copy.
SingleInstance::Outcome tellTheUserWhileAsking(SingleInstance &instance, Defaults &defaults) {
    Log::app().error("Another copy does not answer; telling the user");
    const AppLanguage language(defaults);
    const QString text = SingleInstance::notAnsweringText();
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    QMessageBox notice(QMessageBox::Warning, SingleInstance::tr("Velmora"), text, QMessageBox::Close);
    SingleInstance::Outcome outcome = SingleInstance::Outcome::AnotherIsNotAnswering;
    QTimer ask;
    QObject::connect(&ask, &QTimer::timeout, &notice, [&] {
        // Short, so that the notice stays responsive between the asks.
        outcome = instance.enforce(std::chrono::milliseconds(250));
        if (outcome != SingleInstance::Outcome::AnotherIsNotAnswering)
            notice.done(QMessageBox::Close);
    });
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, &notice,
                     [&notice] { notice.done(QMessageBox::Close); });
    ask.start(500);
    notice.exec();
    return outcome;
}

} // namespace

int main(int argc, char **argv) {
    // Before any thread exists: a session without a bus is one without D-Bus features, rather
    // than one where libdbus starts a bus from Qt's D-Bus thread and the start waits for it.
    const bool noSessionBus = SessionBus::turnOffWhereThereIsNone();
    // Right after: a SIGTERM during start-up must run the orderly quit too, not kill us.
    TerminationSignals::install();

    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]));
        if (LaunchHelp::asked(arguments)) {
            std::fputs(LaunchHelp::usage().toLocal8Bit().constData(), stdout);
            return 0;
        }
        if (const auto problem = LaunchHelp::displayProblem(LaunchHelp::platform(arguments, qgetenv("QT_QPA_PLATFORM")),
                                                            qgetenv("DISPLAY"))) {
            std::fprintf(stderr, "%s\n", problem->toLocal8Bit().constData());
            return 1;
        }
    }

    // The first frame writes today's date: ICU's date data is read on a worker while Qt connects
    // to the display, in the formatting locale of the language the system asks for (the setting's
    // default).
    QThreadPool::globalInstance()->start([] {
        const QLocale language(
            AppLanguage::resolve(AppLanguage::Preference::System, AppLanguage::systemPreferredLanguages()));
        HomeBanner::dateLine(QDateTime::currentDateTime(), AppLanguage::formattingLocale(language));
    });

    QApplication app(argc, argv);
    QApplication::setStyle(new AppStyle);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QApplication::setOrganizationDomain(QStringLiteral("velmora.app"));
    QApplication::setDesktopFileName(QString::fromLatin1(kBundleIdentifier));
    // Closing the window is decided by the lifetime rule, never by Qt.
    QApplication::setQuitOnLastWindowClosed(false);
    if (noSessionBus)
        Log::app().notice("No session bus: the screen saver is not watched, files are shown through "
                          "xdg-open and the desktop's appearance is not followed");
    // Reaching the buses loads the D-Bus library and greets both daemons. Begun on a worker now,
    // it is done by the time the services first use them, and the window is not held up.
    QThreadPool::globalInstance()->start([] {
        QDBusConnection::systemBus();
        QDBusConnection::sessionBus();
    });

    Defaults defaults(Defaults::standardFilePath());
    defaults.setArguments(QApplication::arguments());

    // Copies on one X display hear the same keys, whatever runtime folder each was given.
    std::unique_ptr<DisplayClaim> display;
    if (QGuiApplication::platformName() == u"xcb")
        display = std::make_unique<X11DisplayClaim>();
    SingleInstance instance(SingleInstance::defaultFolder(), std::move(display));
    SingleInstance::Outcome outcome = instance.enforce();
    if (outcome == SingleInstance::Outcome::AnotherIsNotAnswering)
        outcome = tellTheUserWhileAsking(instance, defaults);
    if (outcome == SingleInstance::Outcome::AnotherIsNotAnswering) {
        Log::app().notice("Another copy does not answer; quitting");
        return 1;
    }
    if (outcome == SingleInstance::Outcome::AnotherIsRunning) {
        Log::app().notice("Another copy is running; quitting");
        return 0;
    }

    std::signal(SIGPIPE, SIG_IGN);

    AppPlatform platform = AppPlatform::system(defaults);
    StandIns::logInUse(defaults, platform);

    int status = 0;
    {
        AppServices::Options options;
        if (const qint64 wait = defaults.get(kLibraryBusyWaitMs); wait > 0)
            options.libraryBusyWait =
                std::chrono::milliseconds(std::min<qint64>(wait, std::numeric_limits<int>::max()));
        Application application(
            defaults, std::move(platform), std::move(options),
            {QStringLiteral(VELMORA_VERSION), QStringLiteral(VELMORA_BUILD), Updater::buildSwitch()});
        AppLifetime &lifetime = application.lifetime();

        TerminationSignals terminationSignals;
        QObject::connect(&terminationSignals, &TerminationSignals::received, &lifetime,
                         [&lifetime] { lifetime.requestQuit(); });
        QObject::connect(&instance, &SingleInstance::activationRequested, &application,
                         [&application] { application.openMainWindow(); });
        QObject::connect(&lifetime, &AppLifetime::terminationStarted, &instance,
                         [&instance] { instance.setTerminating(); });
        QObject::connect(&application, &Application::quitConfirmed, &app, [] { QCoreApplication::exit(0); });

        application.launch();

        status = QApplication::exec();
        // Work that ended with the event loop may still have coroutines queued to resume here.
        ThreadCallQueue::drainCurrent(std::chrono::seconds(2));
        if (lifetime.wasCutShort()) {
            // Steps cut short still hold work in flight; the child processes are stopped, so the
            // process ends here rather than tearing services down under that work.
            std::fflush(nullptr);
            ::_exit(status);
        }
    }
    // Work cancelled by the services' teardown resumes through the event queue, and a read still
    // queued on the Library's thread resumes once it has run: its coroutine holds the Library,
    // which closes when that coroutine ends.
    ThreadCallQueue::settleCurrent(std::chrono::seconds(2));
    return status;
}
