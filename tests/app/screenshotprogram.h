#pragma once

#include "app/standinmodels.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace velmora::test {

// What every screenshot program starts with: the application, the folder the pictures go to (the
// first argument, "screenshots" without one), and a scratch folder removed at the end.
class ScreenshotProgram {
public:
    ScreenshotProgram(int &argc, char **argv)
        : app(argc, argv), out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots")) {
        QDir().mkpath(out);
    }

    // Makes the scratch folder the data folder, so that nothing of the user's is read or written.
    void keepDataInScratch() { qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.path())); }

    // Keeps the data in the scratch folder, with the stand-in models where a program launched with
    // "-modelManifests standIn" finds them.
    void placeStandInModels() {
        keepDataInScratch();
        test::placeStandInModels();
    }

    QApplication app;
    const QString out;
    QTemporaryDir scratch;
};

} // namespace velmora::test
