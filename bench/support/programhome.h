#pragma once

// What the benchmarks that build the program as main does share: their application, a scratch
// home for everything the program keeps, its options, and its quit, timed or run to the end.

#include "app/applifetime.h"
#include "app/appservices.h"
#include "core/defaults.h"

#include "eventwait.h"
#include "waitlimit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>

namespace velmora::bench {

// Offscreen unless the caller chose a platform.
inline void offscreenByDefault() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A scratch folder, removed however the benchmark ends, that holds the program's settings, data
// and caches.
class ProgramHome {
public:
    ProgramHome() {
        removeOnFailure(m_dir.path().toStdString());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path() + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path() + QStringLiteral("/data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(path() + QStringLiteral("/cache")));
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// The application of a benchmark that builds the program, offscreen unless the caller chose a
// platform, kept running when the program's window closes, with a scratch home of its own.
class ProgramBench {
public:
    ProgramBench(int &argc, char **argv) : m_app(offscreen(argc), argv) {
        QApplication::setQuitOnLastWindowClosed(false);
    }
    QString home() const { return m_home.path(); }

private:
    static int &offscreen(int &argc) {
        offscreenByDefault();
        return argc;
    }

    QApplication m_app;
    ProgramHome m_home;
};

// The composition root's options for a program whose data folder is in `home`: the Library where
// the program puts it, English as the user's language, and the helpers in the folder given.
inline AppServices::Options programOptions(const QString &home, const QString &helpers) {
    AppServices::Options options;
    options.libraryRoot = home + QStringLiteral("/data/com.velmora.app");
    options.llmServerPath = helpers + QStringLiteral("/llm-helper");
    options.speechHelperPath = helpers + QStringLiteral("/velmora-speech-helper");
    options.preferredLanguages = [] { return QStringList{QStringLiteral("en")}; };
    return options;
}

// Quit asked as Ctrl+Q asks it: the ms until the quit is confirmed (every step done, the helpers
// gone). `what` names the wait.
inline double quitConfirmedMs(AppServices &services, Defaults &defaults, const std::string &what) {
    AppLifetime lifetime(services.lifetime(), defaults);
    bool confirmed = false;
    QObject::connect(&lifetime, &AppLifetime::quitConfirmed, [&] { confirmed = true; });
    QElapsedTimer clock;
    clock.start();
    lifetime.requestQuit();
    waitFor(what, [&] { return confirmed; });
    return double(clock.nsecsElapsed()) / 1e6;
}

// The program's quit sequence, as Quit runs it.
inline void quitProgram(AppServices &services) {
    run(AppLifetime::runSteps(AppLifetime::quitSteps(services.lifetime()), std::chrono::seconds(30)),
        std::chrono::minutes(1));
}

} // namespace velmora::bench
