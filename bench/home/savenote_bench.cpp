// Home's Save Note beside large notes, in the program as the composition root builds it: a line
// in Home's box, then Ctrl+Enter and, right behind it, Ctrl+K, both handed to the window as the
// window system hands keys on. From Ctrl+Enter until the store holds the note (when "notes:
// Created" is logged, after everything told of the new note has run), from it until the quick
// switcher's first paint, and the longest turn of the event loop until the note is written and
// the box empty. In a Library holding four notes of 2 MB (two of one paragraph, two of many) and,
// in the same run, an empty one and one holding four notes of 1 KB.
// Run with QT_QPA_PLATFORM=offscreen; the first argument, if any, is the number of rounds (5).

#include "home/homelaunchpad.h"
#include "home/launchpadeditor.h"
#include "quickswitcher/quickswitcher.h"
#include "quickswitcher/quickswitcheroverlay.h"

#include "../support/benchfigures.h"
#include "../support/markdownnote.h"
#include "../support/notesapplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <qpa/qwindowsysteminterface.h>

#include <cstdio>
#include <cstdlib>

using namespace velmora;
using namespace velmora::bench;

namespace {

constexpr qsizetype kSize = 2 * 1024 * 1024;
constexpr std::chrono::milliseconds kHeld = std::chrono::minutes(5);

// A key pressed and let go, queued as the window system queues it: shortcuts and focus as a user
// finds them.
void queueKey(QWindow *window, int key, Qt::KeyboardModifiers modifiers) {
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(window, QEvent::KeyPress, key,
                                                                                         modifiers);
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(window, QEvent::KeyRelease,
                                                                                         key, modifiers);
}

bool insideSwitcher(QObject *object) {
    for (auto *widget = qobject_cast<QWidget *>(object); widget; widget = widget->parentWidget())
        if (qobject_cast<QuickSwitcherOverlay *>(widget))
            return true;
    return false;
}

// The first paint of the quick switcher once armed.
class SwitcherPaint : public QObject {
public:
    SwitcherPaint() { qApp->installEventFilter(this); }
    ~SwitcherPaint() override { qApp->removeEventFilter(this); }
    void arm(const QElapsedTimer &since) {
        m_since = since;
        ms.reset();
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!ms && event->type() == QEvent::Paint && m_since.isValid() && insideSwitcher(watched))
            ms = double(m_since.nsecsElapsed()) / 1e6;
        return false;
    }
    std::optional<double> ms;

private:
    QElapsedTimer m_since;
};

// The longest stretch between two turns of the event loop while it is watched.
class TurnWatch : public QObject {
public:
    TurnWatch() {
        m_probe.setInterval(0);
        connect(&m_probe, &QTimer::timeout, this, [this] {
            m_longest = std::max(m_longest, double(m_since.nsecsElapsed()) / 1e6);
            m_since.start();
        });
    }
    void start() {
        m_longest = 0;
        m_since.start();
        m_probe.start();
    }
    double stop() {
        m_probe.stop();
        return m_longest;
    }

private:
    QTimer m_probe;
    QElapsedTimer m_since;
    double m_longest = 0;
};

struct Figures {
    std::vector<double> made, switcher, turn;
};

Figures saveNotes(const QStringList &others, int rounds) {
    NotesApplication program(others);
    MainWindow &window = program.window();
    NotesStore &store = program.store();
    QuickSwitcher &switcher = program.application().services().quickSwitcher();
    auto *box = window.findChild<HomeLaunchpad *>();
    if (!box || !box->isVisible())
        failBenchmark("Home's box is not on screen");
    QWindow *handle = window.windowHandle();
    SwitcherPaint paint;
    TurnWatch turns;
    Figures figures;
    std::optional<double> made;
    QElapsedTimer clock;
    QObject::connect(&store, &NotesStore::notesChanged, &store, [&] {
        if (clock.isValid() && !made)
            made = double(clock.nsecsElapsed()) / 1e6;
    });
    for (int round = 0; round < rounds + 1; ++round) {
        store.setQuickNote(
            QStringLiteral("Call the printer about invoice %1\nand ask for the spare toner.").arg(round));
        box->editor()->setFocus(Qt::OtherFocusReason);
        untilIdle();
        const qsizetype before = store.notes().size();
        made.reset();
        clock.start();
        paint.arm(clock);
        turns.start();
        queueKey(handle, Qt::Key_Return, Qt::ControlModifier);
        queueKey(handle, Qt::Key_K, Qt::ControlModifier);
        // A window held for seconds, as it was beside such notes, still ends its round.
        waitFor(
            "the note made", [&] { return store.notes().size() > before && made; }, kHeld);
        waitFor(
            "the quick switcher painted", [&] { return paint.ms.has_value(); }, kHeld);
        waitFor(
            "the note written and the box empty", [&] { return store.quickNote().isEmpty(); }, kHeld);
        const double turn = turns.stop();
        queueKey(handle, Qt::Key_Escape, Qt::NoModifier);
        waitFor("the quick switcher closed", [&] { return !switcher.isOpen(); });
        untilIdle();
        // The first round warms what every later one finds made.
        if (round == 0)
            continue;
        figures.made.push_back(*made);
        figures.switcher.push_back(*paint.ms);
        figures.turn.push_back(turn);
    }
    return figures;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QStringList large{oneParagraph(kSize), markdownNote(kSize), oneParagraph(kSize), markdownNote(kSize)};
    const Figures ours = saveNotes(large, rounds);
    const Figures reference = saveNotes({}, rounds);
    std::printf("Home's Save Note, then Ctrl+K, beside four 2 MB notes and in an empty Library, %d rounds\n", rounds);
    print("four 2 MB: note made", ours.made);
    print("empty: note made", reference.made);
    print("four 2 MB: switcher painted", ours.switcher);
    print("empty: switcher painted", reference.switcher);
    print("four 2 MB: longest turn", ours.turn);
    print("empty: longest turn", reference.turn);
    // Each of the three figures beside a reference's, one row each.
    const auto rows = [&](const std::string &against, const Figures &reference) {
        const std::string what = "Home Save Note beside four 2 MB notes vs " + against + ", ";
        row(what + "Ctrl+Enter to the note made", median(ours.made), median(reference.made), "ms", Aim::addedUnder(16));
        row(what + "Ctrl+K pressed with it to the switcher painted", median(ours.switcher), median(reference.switcher),
            "ms", Aim::addedUnder(16));
        row(what + "longest turn of the event loop until written", median(ours.turn), median(reference.turn), "ms",
            Aim::addedUnder(16));
    };
    rows("empty Library", reference);
    // The same count of notes, each of 1 KB: what the notes' size alone adds, their cards and rows
    // being as many.
    const QStringList small{oneParagraph(1024), markdownNote(1024), oneParagraph(1024), markdownNote(1024)};
    const Figures sameCount = saveNotes(small, rounds);
    print("four 1 KB: note made", sameCount.made);
    print("four 1 KB: switcher painted", sameCount.switcher);
    print("four 1 KB: longest turn", sameCount.turn);
    rows("four 1 KB notes", sameCount);
    return 0;
}
