// Typing into the note editor: one key typed and taken back, alternately, from the key event until
// the event loop is idle with the paragraph styled, in a note of 100 KB and of 1 MB; beside it, in
// the same run, the same keys into a plain QTextEdit holding the same text. Then a fence line
// typed and taken back at the top of a 100 KB note (every paragraph below it is restyled).
// Run with QT_QPA_PLATFORM=offscreen.

#include "notes/columntextview.h"
#include "notes/noteeditorfocus.h"
#include "notes/notetextview.h"

#include "../support/benchfigures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextEdit>
#include <QUuid>

#include <cstdio>

using namespace velmora;
using namespace velmora::bench;

namespace {

// A note of about the given size with every kind of paragraph the styler draws.
QString markdown(qsizetype size) {
    const QStringList parts = {
        QStringLiteral("## Section heading\n"),
        QStringLiteral("Plain text with **bold**, *italic*, `code` and a [link](https://example.com/page) "
                       "running on long enough to wrap across the column once or twice at the standard size.\n"),
        QStringLiteral("- a bullet item\n  - a nested item\n1. a numbered item\n"),
        QStringLiteral("- [ ] an open task\n- [x] a done task\n"),
        QStringLiteral("> a quoted line that says something worth quoting\n"),
        QStringLiteral("```\nlet code = block();\n```\n"),
        QStringLiteral("---\n"),
        QStringLiteral("日本語の段落も少し入れておく。メモは Markdown で書く。\n"),
    };
    QString text = QStringLiteral("# A long note\n");
    for (int i = 0; text.size() < size; ++i)
        text += parts.at(i % parts.size());
    return text;
}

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

// Types "`" three times at the start of the second line and takes the three back; the third key
// and the first backspace change the count of fence lines.
std::vector<double> typeFence(NoteTextView &view, int rounds) {
    std::vector<double> times;
    ColumnTextView *editor = view.editor();
    const int second = int(view.text().indexOf(u'\n')) + 1;
    for (int round = 0; round < rounds; ++round) {
        QTextCursor c(editor->document());
        c.setPosition(second);
        editor->setTextCursor(c);
        settle();
        for (int i = 0; i < 6; ++i) {
            const bool add = i < 3;
            const int key = add ? Qt::Key_QuoteLeft : Qt::Key_Backspace;
            const QString typed = add ? QStringLiteral("`") : QString();
            QElapsedTimer t;
            t.start();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
            QApplication::sendEvent(editor, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
            QApplication::sendEvent(editor, &release);
            settle();
            if (i == 2 || i == 3)
                times.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    return times;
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
        const QString text = markdown(size.bytes);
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
        const QString text = markdown(100 * 1024);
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
        const std::vector<double> fence = typeFence(view, 10);
        // The reference: the same three keys and backspaces in the plain editor.
        std::vector<double> reference;
        const int second = int(text.indexOf(u'\n')) + 1;
        for (int round = 0; round < 10; ++round) {
            QTextCursor c(plain.document());
            c.setPosition(second);
            plain.setTextCursor(c);
            const std::vector<double> keys = type(&plain, 2);
            reference.insert(reference.end(), keys.begin(), keys.end());
        }
        std::printf("a fence line typed and taken back at the top of a 100 KB note\n");
        print("note editor", fence);
        print("plain QTextEdit", reference);
        row("Note fence at the top of 100 KB", median(fence), median(reference), "ms", Aim::under(100));
    }
    return 0;
}
