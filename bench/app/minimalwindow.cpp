// The reference for the start-up benchmark: a Qt Widgets program with one window of the same
// size, whose first frame the benchmark watches for as it does Velmora's. It writes a launch line
// too, for a run without a display to watch.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1200, 760);
    window.setWindowTitle(QStringLiteral("Reference"));
    window.show();
    QTimer::singleShot(0, [] {
        std::fprintf(stderr, "Launched\n");
        std::fflush(stderr);
    });
    return QApplication::exec();
}
