// Typing into the note editor: one key typed and taken back, alternately, from the key event until
// the event loop is idle with the paragraph styled, in a note of 100 KB and of 1 MB; beside it, in
// the same run, the same keys into a plain QTextEdit holding the same text. Then a fence line
// typed and taken back at the top of a 100 KB note, to the frame that shows it and to the last
// paragraph below it restyled (those out of view are restyled a step at a time after). Then a
// note of 1 MB and one of 2 MB in one paragraph, a key in its middle (and at the end of the 2 MB
// one) beside the same key in a note of the same sentences in short paragraphs. Last, the
// processor time of an idle second with the caret blinking in the middle of the 1 MB paragraph,
// beside a plain QPlainTextEdit holding it.
// Run with QT_QPA_PLATFORM=offscreen.

#include "notes/columntextview.h"
#include "notes/noteeditorfocus.h"
#include "notes/notetextview.h"

#include "../support/benchfigures.h"
#include "../support/markdownnote.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>
#include <QUuid>

#include <cstdio>
#include <ctime>
#include <utility>

using namespace velmora;
using namespace velmora::bench;

namespace {

// The caret in the middle of a plain paragraph, about halfway down.
int middleParagraph(const QString &text) {
    const int at = int(text.indexOf(QStringLiteral("Plain text with"), text.size() / 2));
    return at + 5;
}

std::vector<double> typeInto(QTextEdit *editor, const QString &text, int keys) {
    QTextCursor c(editor->document());
    c.setPosition(middleParagraph(text));
    editor->setTextCursor(c);
    editor->setFocus();
    settle();
    return type(editor, keys);
}

// A key sent to the editor; the time until the paint that shows it is flushed.
double keyToFrame(QWidget *editor, FrameWatch &frame, int key, const QString &typed) {
    frame.arm();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
    QApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
    QApplication::sendEvent(editor, &release);
    waitFor("the key's frame", [&] { return frame.done; });
    return frame.ms;
}

struct FenceTimes {
    std::vector<double> shown; // until the frame that shows the key
    std::vector<double> whole; // until every paragraph has its look
};

// Types "`" three times at the start of the second line and takes the three back; the third key
// and the first backspace change the count of fence lines. Each key is timed to the frame that
// shows it and to the last paragraph below restyled.
FenceTimes typeFence(NoteTextView &view, int rounds) {
    FenceTimes times;
    ColumnTextView *editor = view.editor();
    FrameWatch frame(editor->viewport());
    const int second = int(view.text().indexOf(u'\n')) + 1;
    for (int round = 0; round < rounds; ++round) {
        QTextCursor c(editor->document());
        c.setPosition(second);
        editor->setTextCursor(c);
        settle();
        for (int i = 0; i < 6; ++i) {
            const bool add = i < 3;
            QElapsedTimer t;
            t.start();
            const double shown = keyToFrame(editor, frame, add ? Qt::Key_QuoteLeft : Qt::Key_Backspace,
                                            add ? QStringLiteral("`") : QString());
            waitFor("every paragraph restyled", [&] { return !view.hasUnstyled(); });
            const double whole = double(t.nsecsElapsed()) / 1e6;
            settle();
            if (i == 2 || i == 3) {
                times.shown.push_back(shown);
                times.whole.push_back(whole);
            }
        }
    }
    return times;
}

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Counts the paints of a view's viewport: the caret's blinks while nothing else happens.
class PaintCount : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

struct IdleSecond {
    double ms;
    int paints;
};

// The main thread's processor time over a second of the event loop with the caret in the middle
// of the paragraph and blinking, in ms.
IdleSecond idleSecond(QWidget *window, QAbstractScrollArea *editor) {
    window->activateWindow();
    QApplication::setActiveWindow(window);
    editor->setFocus(Qt::OtherFocusReason);
    settle();
    PaintCount count;
    editor->viewport()->installEventFilter(&count);
    const double before = threadSeconds();
    sleepIn(std::chrono::seconds(1));
    const double ms = (threadSeconds() - before) * 1000;
    editor->viewport()->removeEventFilter(&count);
    return {ms, count.paints};
}

template <typename Editor>
void placeCaretInTheMiddle(Editor *editor) {
    QTextCursor c(editor->document());
    c.setPosition(editor->document()->characterCount() / 2);
    editor->setTextCursor(c);
}

// A key in the middle of a note (at its end: the end of its last paragraph), typed and taken
// back, once the editor is warm.
std::vector<double> keysIn(NoteEditorFocus &focus, const QString &text, int keys, bool atEnd) {
    NoteTextView view(focus);
    view.resize(1000, 800);
    view.show();
    view.showNote(QUuid::createUuid(), text);
    view.activateWindow();
    QApplication::setActiveWindow(&view);
    view.editor()->setFocus();
    settle();
    if (atEnd)
        view.editor()->moveCursor(QTextCursor::End);
    else
        placeCaretInTheMiddle(view.editor());
    view.editor()->ensureCursorVisible();
    settle();
    type(view.editor(), 4);
    return type(view.editor(), keys);
}

// The sentences of oneParagraph() with a line feed after every third: paragraphs of about 300
// characters, the note as long.
QString shortParagraphs(qsizetype size) {
    QString text = oneParagraph(size);
    int sentences = 0;
    for (qsizetype at = text.indexOf(QLatin1String(". ")); at >= 0; at = text.indexOf(QLatin1String(". "), at + 2))
        if (++sentences % 3 == 0)
            text[at + 1] = u'\n';
    return text;
}

void oneLongParagraph(NoteEditorFocus &focus) {
    struct Case {
        const char *name;
        qsizetype size;
        bool atEnd;
    };
    for (const Case &c : {Case{"1 MB", 1024 * 1024, false}, Case{"2 MB", 2 * 1024 * 1024, false},
                          Case{"2 MB", 2 * 1024 * 1024, true}}) {
        const QString text = oneParagraph(c.size);
        const std::vector<double> ours = keysIn(focus, text, 20, c.atEnd);
        const std::vector<double> reference = keysIn(focus, shortParagraphs(c.size), 20, c.atEnd);
        std::printf("a %s note of one paragraph (%lld characters), the caret %s\n", c.name, qlonglong(text.size()),
                    c.atEnd ? "at its end" : "in its middle");
        print("one paragraph, key", ours);
        print("short paragraphs, key", reference);
        row(std::string("Note typing, ") + c.name + " in one paragraph, key " + (c.atEnd ? "at its end " : "") +
                "to styled paragraph",
            median(ours), median(reference), "ms", Aim::addedUnder(16));
    }

    const QString text = oneParagraph(1024 * 1024);
    NoteTextView view(focus);
    view.resize(1000, 800);
    view.show();
    view.showNote(QUuid::createUuid(), text);
    settle();
    placeCaretInTheMiddle(view.editor());
    view.editor()->ensureCursorVisible();
    QPlainTextEdit plain;
    plain.resize(1000, 800);
    plain.show();
    plain.setPlainText(text);
    settle();
    placeCaretInTheMiddle(&plain);
    plain.ensureCursorVisible();
    settle();
    std::vector<double> idleOurs, idleReference;
    int paintsOurs = 0, paintsReference = 0;
    for (int round = 0; round < 3; ++round) {
        const IdleSecond ours = idleSecond(&view, view.editor());
        idleOurs.push_back(ours.ms);
        paintsOurs += ours.paints;
        const IdleSecond reference = idleSecond(&plain, &plain);
        idleReference.push_back(reference.ms);
        paintsReference += reference.paints;
    }
    std::printf("a 1 MB note of one paragraph, the caret blinking in its middle\n");
    print("note editor, idle second", idleOurs);
    print("plain QPlainTextEdit, idle", idleReference);
    // A second without a blink would measure nothing.
    std::printf("  caret paints in 3 idle seconds: note editor %d, plain QPlainTextEdit %d\n", paintsOurs,
                paintsReference);
    row("Note idle second, 1 MB in one paragraph, caret blinking (processor time)",
        paintsOurs > 0 ? median(idleOurs) : NAN, median(idleReference), "ms", Aim::addedUnder(10));
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    NoteEditorFocus focus;
    struct Size {
        const char *name;
        qsizetype bytes;
        int keys;
        double aim;
    };
    for (const Size &size : {Size{"100 KB", 100 * 1024, 200, 4.0}, Size{"1 MB", 1024 * 1024, 60, 16.7}}) {
        const QString text = markdownNote(size.bytes);
        NoteTextView view(focus);
        view.resize(1000, 800);
        view.show();
        view.showNote(QUuid::createUuid(), text);
        QTextEdit plain;
        plain.setAcceptRichText(false);
        plain.resize(1000, 800);
        plain.show();
        plain.setPlainText(text);
        settle();
        // Warm both up: the first keys lay out what the caret's paragraph needs.
        typeInto(view.editor(), text, 10);
        typeInto(&plain, text, 10);
        const std::vector<double> ours = typeInto(view.editor(), text, size.keys);
        const std::vector<double> reference = typeInto(&plain, text, size.keys);
        std::printf("typing one key into a %s note (%lld characters)\n", size.name, qlonglong(text.size()));
        print("note editor", ours);
        print("plain QTextEdit", reference);
        row(std::string("Note typing, ") + size.name + ", key to styled paragraph", median(ours), median(reference),
            "ms", Aim::under(size.aim));
    }

    {
        const QString text = markdownNote(100 * 1024);
        NoteTextView view(focus);
        view.resize(1000, 800);
        view.show();
        view.showNote(QUuid::createUuid(), text);
        view.editor()->setFocus();
        settle();
        QTextEdit plain;
        plain.setAcceptRichText(false);
        plain.resize(1000, 800);
        plain.show();
        plain.setPlainText(text);
        settle();
        typeFence(view, 1);
        const FenceTimes fence = typeFence(view, 10);
        // The reference: the same three keys and backspaces in the plain editor.
        std::vector<double> reference;
        FrameWatch frame(plain.viewport());
        const int second = int(text.indexOf(u'\n')) + 1;
        for (int round = 0; round < 10; ++round) {
            QTextCursor c(plain.document());
            c.setPosition(second);
            plain.setTextCursor(c);
            settle();
            for (int i = 0; i < 6; ++i) {
                const bool add = i < 3;
                const double ms = keyToFrame(&plain, frame, add ? Qt::Key_QuoteLeft : Qt::Key_Backspace,
                                             add ? QStringLiteral("`") : QString());
                settle();
                if (i == 2 || i == 3)
                    reference.push_back(ms);
            }
        }
        std::printf("a fence line typed and taken back at the top of a 100 KB note\n");
        print("note editor, key to frame", fence.shown);
        print("note editor, key to all", fence.whole);
        print("plain QTextEdit, key to frame", reference);
        row("Note fence at the top of 100 KB", median(fence.shown), median(reference), "ms", Aim::under(100));
        row("Note fence at the top of 100 KB, key to every paragraph restyled", median(fence.whole), median(reference),
            "ms");
    }
    oneLongParagraph(focus);
    return 0;
}
