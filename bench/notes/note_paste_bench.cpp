// Pasting 2 MB into a note on the Notes page (a new, empty note, as the page makes it), one
// paragraph of it and many: from Ctrl+V until the editor's first frame is painted, and from
// Ctrl+Z until the frame of the empty note again; beside it, in the same run, the same keys into
// a plain QPlainTextEdit holding nothing. After each paste, the time until the whole note is
// styled and laid out and its counts are shown, and the longest turn of the event loop meanwhile
// (how long a key typed then would wait).
// Run with QT_QPA_PLATFORM=offscreen.

#include "core/defaults.h"
#include "library/library.h"
#include "notes/columntextview.h"
#include "notes/notebottombar.h"
#include "notes/noteeditorfocus.h"
#include "notes/notesaver.h"
#include "notes/notesstore.h"
#include "notes/notesview.h"
#include "notes/notetextview.h"
#include "workspace/appnavigation.h"
#include "workspace/handofffakes.h"

#include "../support/benchfigures.h"
#include "../support/markdownnote.h"
#include "../support/openlibrary.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace velmora;
using namespace velmora::bench;

namespace {

constexpr qsizetype kSize = 2 * 1024 * 1024;

// The longest stretch between two turns of the event loop while it is watched: a probe timer
// that fires on every turn notes when it ran.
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

void sendKey(QWidget *to, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(to, &release);
}

// From a key to the widget's next frame, in ms.
double keyToFrame(QWidget *to, QWidget *painted, int key) {
    FrameWatch frame(painted);
    frame.arm();
    sendKey(to, key, Qt::ControlModifier);
    waitFor("the frame after a key", [&] { return frame.done; });
    return frame.ms;
}

struct Figures {
    std::vector<double> paste, undo, whole, turn;
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    removeOnFailure(dir.path().toStdString());
    auto library = openLibrary(dir.path() + QStringLiteral("/Library"));
    Defaults defaults{QString()};
    NotesStore store(defaults);
    run(store.load(library, NotesStore::kInterval, NoteSaver::continuousSleep(), [] {}));
    test::HandoffFakes fakes(false);
    AppNavigation navigation(defaults, store);
    NoteEditorFocus focus;
    NotesView::Services services;
    services.store = &store;
    services.navigation = &navigation;
    services.handoff = &fakes.handoff;
    services.focus = &focus;
    services.defaults = &defaults;
    NotesView page(services);
    page.resize(1280, 860);
    page.show();
    navigation.newNote();
    settle();
    ColumnTextView *editor = page.editor()->editor();
    editor->setFocus();
    settle();

    QPlainTextEdit plain;
    plain.resize(960, 860);
    plain.show();
    settle();

    struct Kind {
        const char *name;
        QString text;
    };
    for (const Kind &kind :
         {Kind{"one paragraph", oneParagraph(kSize)}, Kind{"many paragraphs", markdownNote(kSize)}}) {
        QApplication::clipboard()->setText(kind.text);
        Figures ours, reference;
        TurnWatch turns;
        for (int round = 0; round < 3; ++round) {
            page.activateWindow();
            QApplication::setActiveWindow(&page);
            editor->setFocus();
            settle();
            QElapsedTimer whole;
            whole.start();
            ours.paste.push_back(keyToFrame(editor, editor->viewport(), Qt::Key_V));
            turns.start();
            waitFor("the pasted note styled whole and counted", [&] {
                return page.editor()->text().size() == kind.text.size() && !editor->pendingLayout() &&
                       page.bottomBar()->stats().characters > 0;
            });
            settle();
            ours.whole.push_back(double(whole.nsecsElapsed()) / 1e6);
            ours.turn.push_back(turns.stop());
            ours.undo.push_back(keyToFrame(editor, editor->viewport(), Qt::Key_Z));
            waitFor("the note empty again", [&] { return page.editor()->text().isEmpty(); });
            settle();

            plain.activateWindow();
            QApplication::setActiveWindow(&plain);
            plain.setFocus();
            settle();
            whole.start();
            reference.paste.push_back(keyToFrame(&plain, plain.viewport(), Qt::Key_V));
            turns.start();
            settle();
            reference.whole.push_back(double(whole.nsecsElapsed()) / 1e6);
            reference.turn.push_back(turns.stop());
            reference.undo.push_back(keyToFrame(&plain, plain.viewport(), Qt::Key_Z));
            settle();
        }
        std::printf("a 2 MB paste in %s (%lld characters) into an empty note\n", kind.name,
                    qlonglong(kind.text.size()));
        print("note: paste to frame", ours.paste);
        print("plain: paste to frame", reference.paste);
        print("note: undo to frame", ours.undo);
        print("plain: undo to frame", reference.undo);
        print("note: paste to whole", ours.whole);
        print("plain: paste to idle", reference.whole);
        print("note: longest turn", ours.turn);
        print("plain: longest turn", reference.turn);
        const std::string what = std::string("Note paste, 2 MB in ") + kind.name;
        row(what + ", Ctrl+V to first frame", median(ours.paste), median(reference.paste), "ms", Aim::under(1000));
        row(what + ", Ctrl+Z to first frame", median(ours.undo), median(reference.undo), "ms", Aim::under(1000));
        row(what + ", Ctrl+V to styled whole and counted", median(ours.whole), median(reference.whole), "ms");
        row(what + ", longest turn of the event loop meanwhile", median(ours.turn), median(reference.turn), "ms");
    }
    return 0;
}
