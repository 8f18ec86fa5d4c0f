// The program as a whole, started as a user starts it, under bad conditions.
#include "velmoraprocess.h"

#include <QDir>
#include <QFile>

using namespace velmora::test;

namespace {
const QString kLaunched = QStringLiteral("Launched ");
} // namespace

// SIGTERM before the main loop even runs is not lost: the same orderly quit runs once the loop
// starts, and the program ends with status 0.
TEST(Velmora, TerminationDuringStartUpQuitsInOrder) {
    TempHome home;
    VelmoraProcess app(home);
    app.start();
    // The stand-in line is written before the services are built.
    ASSERT_TRUE(app.waitForLine(QStringLiteral("Running on stand-ins")));
    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0) << app.output().toStdString();
    EXPECT_TRUE(app.output().contains(QStringLiteral("Quitting")));
    EXPECT_FALSE(app.output().contains(QStringLiteral("Quit deadline passed")));
}

// SIGTERM while the Library is still being opened: the quit waits for the opening to end
// (nothing is cut off mid-way), then the program ends normally. The Library waits for the held
// lock far longer than the test takes, so the opening ends when the test lets go, not before.
TEST(Velmora, TerminationDuringTheLibraryOpeningWaitsForIt) {
    TempHome home;
    auto locked = std::make_unique<LockedLibrary>(home);
    VelmoraProcess app(home, {QStringLiteral("-libraryBusyWaitMs"), QStringLiteral("600000")});
    app.start();
    ASSERT_TRUE(app.waitForLine(kLaunched)) << app.output().toStdString();
    ASSERT_FALSE(app.output().contains(QStringLiteral("com.velmora.app.library"))) << "the opening ended too early";
    app.signal(SIGINT);
    ASSERT_TRUE(app.waitForLine(QStringLiteral("Quitting")));
    EXPECT_TRUE(app.isRunning());
    locked.reset();
    EXPECT_EQ(app.waitForExit(), 0) << app.output().toStdString();
    EXPECT_TRUE(app.output().contains(QStringLiteral("Library opened")) ||
                app.output().contains(QStringLiteral("Library unavailable")));
    const int quitting = app.output().indexOf(QStringLiteral("Quitting"));
    const int library = app.output().indexOf(QStringLiteral("com.velmora.app.library"));
    EXPECT_GT(library, quitting);
}

// A damaged settings file, no D-Bus at all and no tray: the program says so, keeps the damaged
// file aside, starts, and quits normally.
TEST(Velmora, StartsWithDamagedSettingsNoBusAndNoTray) {
    TempHome home;
    const QString settings = home.configHome() + QStringLiteral("/com.velmora.app/defaults.json");
    writeFile(settings, "{\"values\": {\"appLanguage\": ");
    VelmoraProcess app(home);
    QProcessEnvironment env = app.environment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    app.setEnvironment(env);
    app.start();
    ASSERT_TRUE(app.waitForLine(QStringLiteral("No session bus"))) << app.output().toStdString();
    // The tray is asked for on the first turn of the event loop.
    ASSERT_TRUE(app.waitForLine(QStringLiteral("No system tray"))) << app.output().toStdString();
    const QString log = app.output();
    EXPECT_TRUE(log.contains(QStringLiteral("Defaults file is damaged")));
    EXPECT_TRUE(log.contains(QStringLiteral("No system bus: sleep and screen lock are not watched")));
    EXPECT_TRUE(log.contains(QStringLiteral("No system tray: the tray menu is not shown")));
    EXPECT_TRUE(log.contains(kLaunched));
    EXPECT_EQ(readFile(settings + QStringLiteral(".damaged")), QByteArray("{\"values\": {\"appLanguage\": "));
    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0) << app.output().toStdString();
}

// The stand-ins in use are named in one line at start; a configured real program replaces
// its stand-in.
TEST(Velmora, NamesTheStandInsInUse) {
    TempHome home;
    {
        VelmoraProcess app(home, {QStringLiteral("-modelManifests"), QStringLiteral("standIn")});
        app.start();
        ASSERT_TRUE(app.waitForLine(kLaunched));
        // The speech engine built beside it is a real one.
        EXPECT_TRUE(app.output().contains(
            QStringLiteral("Running on stand-ins: language-model server, model hub and model files")))
            << app.output().toStdString();
        app.signal(SIGTERM);
        EXPECT_EQ(app.waitForExit(), 0);
    }
    VelmoraProcess real(home, {QStringLiteral("-llmServerPath"), QStringLiteral("/usr/bin/true"),
                               QStringLiteral("-speechHelperPath"), QStringLiteral("/usr/bin/true")});
    real.start();
    ASSERT_TRUE(real.waitForLine(kLaunched));
    EXPECT_TRUE(real.output().contains(QStringLiteral("Running without stand-ins"))) << real.output().toStdString();
    real.signal(SIGTERM);
    EXPECT_EQ(real.waitForExit(), 0);
}

// The libraries only some features use are not opened by the start: checking a model's
// fingerprint (libcrypto) and sound files (FFmpeg) open theirs when first used.
TEST(Velmora, StartsWithoutTheLibrariesOfLaterFeatures) {
    TempHome home;
    VelmoraProcess app(home);
    app.start();
    ASSERT_TRUE(app.waitForLine(kLaunched)) << app.output().toStdString();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(app.pid()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    ASSERT_TRUE(mapped.contains("libQt6Core.so")) << "the map of a running program";
    for (const char *library :
         {"libcrypto.so", "libavcodec.so", "libavformat.so", "libQt6Multimedia.so", "libpulse.so", "velmora-audio.so"})
        EXPECT_FALSE(mapped.contains(library)) << library;
    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0) << app.output().toStdString();
}

// In a terminal, --help lists the launch arguments with the pages and panes they take, and
// starts nothing; without an X11 display to reach the program says so instead of aborting.
TEST(Velmora, AnswersHelpAndAMissingDisplayInTheTerminal) {
    TempHome home;
    VelmoraProcess help(home, {QStringLiteral("--help")});
    help.start();
    ASSERT_EQ(help.waitForExit(), 0) << help.output().toStdString();
    // Every launch argument the README documents.
    for (const char *text : {"-page", "history", "voiceCompose", "-settingsCategory", "models", "-microphoneFile",
                             "-appLanguage", "-textSizeOverride", "-speechHelperPath", "-speechEngineModel",
                             "-llmServerPath", "-modelManifests", "-modelHubURL", "-textModelFile"})
        EXPECT_TRUE(help.output().contains(QLatin1String(text))) << text << help.output().toStdString();
    EXPECT_FALSE(help.output().contains(kLaunched));

    struct Case {
        const char *display;
        const char *says;
    };
    for (const Case &c : {Case{"", "DISPLAY is not set"}, Case{":7391", "the display :7391 does not answer"}}) {
        VelmoraProcess app(home);
        QProcessEnvironment env = app.environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        app.setEnvironment(env);
        app.start();
        EXPECT_EQ(app.waitForExit(), 1) << app.output().toStdString();
        EXPECT_TRUE(app.output().contains(QLatin1String(c.says))) << app.output().toStdString();
        EXPECT_FALSE(app.output().contains(QStringLiteral("Reinstalling")));
    }
}

// --help names the Library's and the settings' folders this launch would use: those under
// XDG_DATA_HOME and XDG_CONFIG_HOME when they are set, else under the home folder (a relative
// value counts as unset).
TEST(Velmora, HelpNamesTheFoldersThisLaunchUses) {
    TempHome home;
    const QString underHome = home.path() + QStringLiteral("/user");
    struct Case {
        const char *name;
        QString data, config; // empty: unset
        QString library, settings;
    };
    const Case cases[] = {
        {"set", home.dataHome(), home.configHome(), home.dataHome() + QStringLiteral("/com.velmora.app"),
         home.configHome() + QStringLiteral("/com.velmora.app")},
        {"unset",
         {},
         {},
         underHome + QStringLiteral("/.local/share/com.velmora.app"),
         underHome + QStringLiteral("/.config/com.velmora.app")},
        {"relative", QStringLiteral("data"), QStringLiteral("config"),
         underHome + QStringLiteral("/.local/share/com.velmora.app"),
         underHome + QStringLiteral("/.config/com.velmora.app")},
    };
    for (const Case &c : cases) {
        VelmoraProcess help(home, {QStringLiteral("--help")});
        QProcessEnvironment env = help.environment();
        env.insert(QStringLiteral("HOME"), underHome);
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        if (!c.data.isEmpty())
            env.insert(QStringLiteral("XDG_DATA_HOME"), c.data);
        if (!c.config.isEmpty())
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), c.config);
        help.setEnvironment(env);
        help.start();
        ASSERT_EQ(help.waitForExit(), 0) << c.name << help.output().toStdString();
        const QString expected =
            QStringLiteral("The Library lives in %1, the settings in %2.").arg(c.library, c.settings);
        EXPECT_TRUE(help.output().contains(expected)) << c.name << ": " << help.output().toStdString();
    }
}
