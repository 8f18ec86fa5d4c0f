// Find in a note of 2 MB on the Notes page, in the program as the composition root builds it,
// beside the same in a note of 1 KB on the same page, the caret at the note's start:
// - the first letter typed into Find ("m", in nearly every line), from the key until a frame
//   shows its answer: the matches on screen marked and the first one counted;
// - the longest the event loop waited from that key until the whole note is counted, and the
//   time until the whole count is shown;
// - a word typed at a brisk typist's pace (one key every 120 ms), from its last key until a frame
//   shows the word's answer.
// Run with QT_QPA_PLATFORM=offscreen; the first argument, if any, is the number of rounds (7).

#include "notes/columntextview.h"
#include "notes/notefindbar.h"
#include "notes/notesview.h"
#include "notes/notetextview.h"
#include "ui/searchfield.h"

#include "../support/benchfigures.h"
#include "../support/loopgaps.h"
#include "../support/markdownnote.h"
#include "../support/notesapplication.h"
#include "../support/paintedwhen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextCursor>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace velmora;
using namespace velmora::bench;

namespace {

constexpr qsizetype kLarge = 2 * 1024 * 1024;
constexpr qsizetype kSmall = 1024;
const QString kLetter = QStringLiteral("m");
// In the note's Japanese lines, one line in every few.
const QString kWord = QStringLiteral("markdown");
constexpr auto kBetweenKeys = std::chrono::milliseconds(120);

struct Found {
    double firstLetter = 0; // ms from the first letter to the frame with its answer
    double counted = 0;     // ms from the first letter to the frame with the whole count
    double longestWait = 0; // ms, the event loop's longest wait from the first letter until counted
    double lastKey = 0;     // ms from the word's last key to the frame with its answer
    qsizetype matches = 0;  // of the first letter
};

// The note opened on the Notes page with the caret at its start and Find open with an empty field.
NoteFindBar *openFind(NotesApplication &program, const QUuid &id) {
    NotesView *page = program.openNote(id);
    ColumnTextView *editor = page->editor()->editor();
    program.window().activateWindow();
    QApplication::setActiveWindow(&program.window());
    editor->setFocus(Qt::OtherFocusReason);
    editor->setTextCursor(QTextCursor(editor->document()));
    editor->ensureCursorVisible();
    untilIdle();
    NoteFindBar *bar = page->editor()->findBar();
    bar->open();
    bar->field()->setText(QString());
    waitFor("Find open with an empty field", [&] { return !bar->isHidden() && !bar->isSearching(); });
    untilIdle();
    return bar;
}

void typeKey(QWidget *field, const QString &letter) {
    const int key = Qt::Key_A + (letter.at(0).toLower().unicode() - u'a');
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, letter);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, letter);
    QApplication::sendEvent(field, &release);
}

// The bar answers what its field holds: the first match below the caret counted, or nothing found.
bool answers(const NoteFindBar *bar, const QString &needle) {
    return bar->field()->text() == needle &&
           (bar->current().has_value() || (!bar->isSearching() && bar->matches().isEmpty()));
}

Found find(NotesApplication &program, const QUuid &id) {
    NoteFindBar *bar = openFind(program, id);
    QLineEdit *field = bar->field()->lineEdit();
    Found found;
    {
        QElapsedTimer clock;
        clock.start();
        LoopGaps gaps;
        gaps.start();
        PaintedWhen shown(qApp, clock, [&] { return answers(bar, kLetter); });
        PaintedWhen counted(qApp, clock, [&] { return answers(bar, kLetter) && !bar->isSearching(); });
        typeKey(field, kLetter);
        waitFor("the first letter's answer shown", [&] { return shown.isDone(); });
        waitFor("the first letter's whole count shown", [&] { return counted.isDone(); });
        gaps.stop();
        found.firstLetter = shown.at;
        found.counted = counted.at;
        found.longestWait = gaps.longest;
        found.matches = bar->matches().size();
    }
    bar->field()->setText(QString());
    waitFor("Find cleared", [&] { return !bar->isSearching(); });
    untilIdle();
    for (qsizetype i = 0; i + 1 < kWord.size(); ++i) {
        typeKey(field, kWord.sliced(i, 1));
        sleepIn(kBetweenKeys);
    }
    QElapsedTimer clock;
    clock.start();
    PaintedWhen shown(qApp, clock, [&] { return answers(bar, kWord); });
    typeKey(field, kWord.last(1));
    waitFor("the word's answer shown", [&] { return shown.isDone(); });
    found.lastKey = shown.at;
    waitFor("the word counted", [&] { return !bar->isSearching(); });
    if (bar->matches().isEmpty())
        failBenchmark("Find found no \"" + kWord.toStdString() + "\" in the note");
    bar->close();
    untilIdle();
    return found;
}

std::vector<double> valuesOf(const std::vector<Found> &rounds, double Found::*field) {
    std::vector<double> values;
    for (const Found &round : rounds)
        values.push_back(round.*field);
    return values;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(2, atoi(argv[1])) : 7;
    const QString large = markdownNote(kLarge);
    const QString small = markdownNote(kSmall);
    NotesApplication program({large, small});
    QUuid largeId, smallId;
    for (const LibraryNote &note : program.store().notes())
        (note.text == large ? largeId : smallId) = note.id;
    if (largeId.isNull() || smallId.isNull())
        failBenchmark("a seeded note is missing");

    std::vector<Found> ours, reference;
    for (int round = 0; round < rounds; ++round) {
        // The small note first in odd rounds, the large one in even ones.
        for (int i = 0; i < 2; ++i) {
            const bool isLarge = (i == 0) != (round % 2 == 1);
            const Found found = find(program, isLarge ? largeId : smallId);
            std::fprintf(stderr,
                         "round %d, %s note: first letter %.1f ms (%lld matches, counted %.1f ms, longest wait "
                         "%.1f ms), last key %.1f ms\n",
                         round, isLarge ? "2 MB" : "1 KB", found.firstLetter, qint64(found.matches), found.counted,
                         found.longestWait, found.lastKey);
            // The first round warms the page and the caches: left out.
            if (round > 0)
                (isLarge ? ours : reference).push_back(found);
        }
    }
    std::printf("Find on the Notes page, the caret at the start, %d rounds (\"%s\": %lld matches in 2 MB):\n",
                rounds - 1, qPrintable(kLetter), qint64(ours.front().matches));
    print("2 MB: first letter shown", valuesOf(ours, &Found::firstLetter));
    print("1 KB: first letter shown", valuesOf(reference, &Found::firstLetter));
    print("2 MB: longest wait", valuesOf(ours, &Found::longestWait));
    print("1 KB: longest wait", valuesOf(reference, &Found::longestWait));
    print("2 MB: whole count shown", valuesOf(ours, &Found::counted));
    print("1 KB: whole count shown", valuesOf(reference, &Found::counted));
    print("2 MB: word's last key shown", valuesOf(ours, &Found::lastKey));
    print("1 KB: word's last key shown", valuesOf(reference, &Found::lastKey));
    row("Find in a 2 MB note on the Notes page: first letter \"" + kLetter.toStdString() +
            "\" to the frame with its marks and count, vs a 1 KB note",
        median(valuesOf(ours, &Found::firstLetter)), median(valuesOf(reference, &Found::firstLetter)), "ms",
        Aim::addedUnder(16));
    row("Find in a 2 MB note: the longest event-loop wait from the first letter until the whole note is counted, "
        "vs a 1 KB note",
        median(valuesOf(ours, &Found::longestWait)), median(valuesOf(reference, &Found::longestWait)), "ms",
        Aim::addedUnder(16));
    row("Find in a 2 MB note: first letter to the frame with the whole count, vs a 1 KB note",
        median(valuesOf(ours, &Found::counted)), median(valuesOf(reference, &Found::counted)), "ms", Aim::under(500));
    row("Find in a 2 MB note: \"" + kWord.toStdString() +
            "\" typed a key every 120 ms, its last key to the frame with its marks and count, vs a 1 KB note",
        median(valuesOf(ours, &Found::lastKey)), median(valuesOf(reference, &Found::lastKey)), "ms",
        Aim::addedUnder(16));
    return 0;
}
