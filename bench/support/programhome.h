#pragma once

// What the benchmarks that build the program as main does share: a scratch home for everything
// it keeps, and its quit sequence run to the end.

#include "app/applifetime.h"
#include "app/appservices.h"

#include "eventwait.h"
#include "waitlimit.h"

#include <QApplication>
#include <QFile>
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

// The program's quit sequence, as Quit runs it.
inline void quitProgram(AppServices &services) {
    run(AppLifetime::runSteps(AppLifetime::quitSteps(services.lifetime()), std::chrono::seconds(30)),
        std::chrono::minutes(1));
}

} // namespace velmora::bench
