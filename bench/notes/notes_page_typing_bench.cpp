// Typing into a note of 2 MB on the Notes page, in the program as the composition root builds it
// (the page, its list, Home and the quick switcher all told of every change), beside the same keys
// into a note of 1 KB on the same page: the main thread's processor time from each key (one typed,
// one taken back, alternately) until the event loop is idle, with the caret near the note's top,
// in its middle and at its end. The Library holds four notes of 2 MB and two of 1 KB, as a heavy
// user's may; the notes typed into are of one paragraph and of many.
// Run with QT_QPA_PLATFORM=offscreen; the first argument, if any, is the number of keys (30).

#include "notes/columntextview.h"
#include "notes/notesview.h"
#include "notes/notetextview.h"

#include "../support/benchfigures.h"
#include "../support/markdownnote.h"
#include "../support/notesapplication.h"

#include <QApplication>
#include <QTextCursor>

#include <cstdio>
#include <cstdlib>

using namespace velmora;
using namespace velmora::bench;

namespace {

constexpr qsizetype kLarge = 2 * 1024 * 1024;
constexpr qsizetype kSmall = 1024;

enum class Place { Top, Middle, End };

const char *nameOf(Place place) {
    switch (place) {
    case Place::Top: return "top";
    case Place::Middle: return "middle";
    case Place::End: return "end";
    }
    return "";
}

// The note opened on the Notes page, laid out whole, the caret at the place and in view.
ColumnTextView *openAt(NotesApplication &program, const QUuid &id, Place place) {
    NotesView *page = program.openNote(id);
    ColumnTextView *editor = page->editor()->editor();
    program.window().activateWindow();
    QApplication::setActiveWindow(&program.window());
    editor->setFocus(Qt::OtherFocusReason);
    untilIdle();
    const int length = editor->document()->characterCount() - 1;
    QTextCursor caret(editor->document());
    // Near the top: in the first paragraph below the title, or a few words into a single one.
    const int second = int(page->editor()->text().indexOf(u'\n')) + 1;
    const int at = place == Place::Top ? (second > 0 ? second + 5 : 5) : place == Place::Middle ? length / 2 : length;
    caret.setPosition(std::clamp(at, 0, length));
    editor->setTextCursor(caret);
    editor->ensureCursorVisible();
    untilIdle();
    return editor;
}

// The main thread's processor time of each key, from the key until the loop is idle, in ms.
std::vector<double> keys(ColumnTextView *editor, int count) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const bool add = i % 2 == 0;
        const int key = add ? Qt::Key_A : Qt::Key_Backspace;
        const QString text = add ? QStringLiteral("a") : QString();
        const double before = threadMs();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(editor, &release);
        untilIdle();
        times.push_back(threadMs() - before);
    }
    return times;
}

std::vector<double> typeInto(NotesApplication &program, const QUuid &id, Place place, int count) {
    ColumnTextView *editor = openAt(program, id, place);
    keys(editor, 4);
    return keys(editor, count);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(2, atoi(argv[1])) : 30;
    struct Kind {
        const char *name;
        QString large, small;
    };
    const Kind kinds[] = {{"many paragraphs", markdownNote(kLarge), markdownNote(kSmall)},
                          {"one paragraph", oneParagraph(kLarge), oneParagraph(kSmall)}};
    // Newest first: the notes typed into, then two more of 2 MB.
    NotesApplication program(
        {kinds[0].large, kinds[0].small, kinds[1].large, kinds[1].small, oneParagraph(kLarge), markdownNote(kLarge)});
    const QList<LibraryNote> notes = program.store().notes();
    for (int k = 0; k < 2; ++k) {
        const Kind &kind = kinds[k];
        const auto idOf = [&](const QString &text) {
            for (const LibraryNote &note : notes)
                if (note.text == text)
                    return note.id;
            failBenchmark("a seeded note is missing");
        };
        const QUuid large = idOf(kind.large);
        const QUuid small = idOf(kind.small);
        for (Place place : {Place::Top, Place::Middle, Place::End}) {
            const std::vector<double> ours = typeInto(program, large, place, count);
            const std::vector<double> reference = typeInto(program, small, place, count);
            std::printf("a key at the %s of a note of %s on the Notes page, main-thread time\n", nameOf(place),
                        kind.name);
            print("2 MB note", ours);
            print("1 KB note", reference);
            row(std::string("Notes page typing, 2 MB in ") + kind.name + ", key at its " + nameOf(place) +
                    ", main-thread time vs 1 KB note",
                median(ours), median(reference), "ms", Aim::addedUnder(16));
        }
    }
    return 0;
}
