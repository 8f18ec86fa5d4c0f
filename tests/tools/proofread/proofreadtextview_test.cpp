/*
 * Tests the proofreading text view on its own, with a small harness in place of the page. Input
 * sent to the view comes back as an edited signal with a range, the replacement and the new text;
 * the harness records it and hands that text back through showSession, as later edits build on it.
 * Changes that start outside the view go straight to showSession and must report no edit. Ranges
 * are half-open and count UTF-16 units, so an emoji takes two. Marks are checked three ways: by
 * the range computed for them, by clicks and by the pixels drawn.
 */
#include "tools/proofread/proofreadtextview.h"
#include "tools/proofread/proofreadundostack.h"
#include "ui/environment.h"
#include "ui/namedcolors.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// One report of the edited signal. The range counts in the text before the change, while text is
// the whole text after it: typing "x" at 1 gives {1, 1}, "x" and the text with the "x" in it.
struct Edit {
    TextRange range;
    QString replacement;
    QString text;
};

// A view wired as the page wires it: each reported edit becomes the text it shows.
struct Harness {
    // Declared before the view, which is given its address, so the stack is destroyed after the
    // view.
    ProofreadUndoStack undo;
    ProofreadTextView view;
    QList<Edit> edits;
    QString text;

    Harness() {
        view.setUndoStack(&undo);
        view.resize(400, 300);
        // The handler runs inside the signal, so showSession is called while the view is still
        // reporting. That call must not report an edit itself, or the handler would run again for
        // its own text.
        QObject::connect(&view, &ProofreadTextView::edited,
                         [this](TextRange r, const QString &with, const QString &now) {
                             edits.append({r, with, now});
                             text = now;
                             view.showSession(text, {}, std::nullopt, 0);
                         });
    }
    // Shows text as the session would, without touching edits. The last argument stays 0 here and
    // in the handler, because a raised value drops the undo steps.
    void set(const QString &t) {
        text = t;
        view.showSession(t, {}, std::nullopt, 0);
    }
    // Sets the caret by UTF-16 unit and clears any selection, so the next key or paste inserts
    // instead of replacing.
    void placeCursor(int at) {
        QTextCursor cursor = view.textCursor();
        cursor.setPosition(at);
        view.setTextCursor(cursor);
    }
};

} // namespace

TEST(ProofreadTextView, TypingPastingAndUndoReportEachChangeOnceWithItsRange) {
    Harness h;
    h.set(QStringLiteral("a\u00A0b 😀 c"));
    EXPECT_EQ(h.view.rawText(), QStringLiteral("a\u00A0b 😀 c")) << "U+00A0 and the emoji stay as they are";
    EXPECT_TRUE(h.edits.isEmpty()) << "the session's own text is no edit";

    h.placeCursor(1);
    QTest::keyClicks(&h.view, QStringLiteral("xy"));
    ASSERT_EQ(h.edits.size(), 2);
    EXPECT_EQ(h.edits[0].range, (TextRange{1, 1}));
    EXPECT_EQ(h.edits[0].replacement, QStringLiteral("x"));
    EXPECT_EQ(h.edits[1].range, (TextRange{2, 2}));
    EXPECT_EQ(h.edits[1].text, QStringLiteral("axy\u00A0b 😀 c"));

    // A paste with CRLF arrives as "\n".
    h.placeCursor(0);
    // The lone CR at the end becomes "\n" as well, so nine units on the clipboard arrive as eight.
    QApplication::clipboard()->setText(QStringLiteral("one\r\ntwo\r"));
    h.view.paste();
    ASSERT_EQ(h.edits.size(), 3);
    EXPECT_EQ(h.edits[2].range, (TextRange{0, 0}));
    EXPECT_EQ(h.edits[2].replacement, QStringLiteral("one\ntwo\n"));
    EXPECT_EQ(h.view.rawText(), h.text);

    // Undo goes through the one stack: the paste, then the two typed characters as one step.
    h.view.undo();
    EXPECT_EQ(h.text, QStringLiteral("axy\u00A0b 😀 c"));
    // Undo is reported like any edit: {0, 8} is the pasted text it takes out, counted before the
    // undo.
    EXPECT_EQ(h.edits.last().range, (TextRange{0, 8}));
    h.view.undo();
    EXPECT_EQ(h.text, QStringLiteral("a\u00A0b 😀 c"));
    EXPECT_EQ(h.edits.last().range, (TextRange{1, 3}));
    // Two keys, one paste and two undos. A step reported twice, or an echo from showSession, would
    // raise the count.
    EXPECT_EQ(h.edits.size(), 5);
    h.view.redo();
    EXPECT_EQ(h.text, QStringLiteral("axy\u00A0b 😀 c"));
    EXPECT_EQ(h.view.rawText(), h.text);

    // Backspace over the emoji removes both of its units in one edit.
    h.placeCursor(8);
    QTest::keyClick(&h.view, Qt::Key_Backspace);
    // The two typed letters moved the emoji from 4 to 6, so it fills units 6 and 7 and the caret
    // at 8 stands right behind it. Removing one unit would leave half a surrogate pair.
    EXPECT_EQ(h.edits.last().range, (TextRange{6, 8}));
    EXPECT_EQ(h.text, QStringLiteral("axy\u00A0b  c"));

    // A Clear (resets raised) drops the typing steps.
    h.view.showSession(QString(), {}, std::nullopt, 1);
    EXPECT_FALSE(h.undo.canUndo());
}

// The typo sits at 401 to 404, behind 400 letters and a space. Replacing the whole document would
// also show the right text, so the caret at 3 is what tells the two apart.
TEST(ProofreadTextView, TheSessionsChangesReplaceOnlyTheSpanThatDiffers) {
    Harness h;
    const QString longText = QString(400, u'a') + QStringLiteral(" teh ") + QString(400, u'b');
    h.set(longText);
    h.placeCursor(3);
    QString accepted = longText;
    accepted.replace(401, 3, QStringLiteral("the"));
    h.view.showSession(accepted, {}, std::nullopt, 0);
    EXPECT_EQ(h.view.rawText(), accepted);
    EXPECT_EQ(h.view.textCursor().position(), 3) << "a caret far before the span stays";
    EXPECT_TRUE(h.edits.isEmpty());
    // An accepted suggestion shown by the session adds no typing step to the stack.
    EXPECT_FALSE(h.undo.canUndo());
}

TEST(ProofreadTextView, MarksAnInsertionOnItsNeighbour) {
    // An insertion has an empty range and no original text, so there is nothing of its own to
    // underline and markRange must pick a neighbour.
    const auto insertion = [](qsizetype at) { return ProofreadSuggestion{QUuid::createUuid(), {at, at}, {}, ","}; };
    const struct {
        const char *name;
        QString text;
        qsizetype at;
        TextRange mark;
    } cases[] = {
        {"right after a word", "hello world", 5, {0, 5}},
        {"before a word", "hello world", 6, {6, 7}},
        {"at the end after a full stop", "Done.", 5, {4, 5}},
        {"at the end after a space", "Done. ", 6, {6, 6}},
        {"after a Japanese character", QStringLiteral("日本語です"), 2, {1, 2}},
        {"after an emoji", QStringLiteral("a😀"), 3, {1, 3}},
        {"past the end", "abc", 9, {3, 3}},
    };
    // At 5 the whole word before it is marked, {0, 5}; at 6 a space comes before, so the one
    // character after it is, {6, 7}. Japanese text marks a single character, not the whole run,
    // and an emoji both its units. With only a space before the end, or a position past it, the
    // range is empty and lies within the text.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProofreadTextView::markRange(insertion(c.at), c.text), c.mark);
    }
    // A suggestion that replaces text keeps its own range.
    const ProofreadSuggestion word{QUuid::createUuid(), {2, 5}, "llo", "LLO"};
    EXPECT_EQ(ProofreadTextView::markRange(word, "hello"), (TextRange{2, 5}));
}

TEST(ProofreadTextView, APlainClickOnAMarkSelectsItsSuggestion) {
    Harness h;
    h.view.show();
    const ProofreadSuggestion teh{QUuid::createUuid(), {4, 7}, "teh", "the"};
    h.text = QStringLiteral("See teh cat.");
    h.view.showSession(h.text, {teh}, std::nullopt, 0);
    QSignalSpy clicks(&h.view, &ProofreadTextView::markClicked);
    QTextCursor cursor(h.view.document());
    cursor.setPosition(5);
    // Position 5 lies between "t" and "e"; two pixels to the right puts the click inside the "e",
    // clear of the mark's edges.
    const QPoint onMark = h.view.cursorRect(cursor).center() + QPoint(2, 0);
    QTest::mouseClick(h.view.viewport(), Qt::LeftButton, {}, onMark);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.last().first().value<std::optional<QUuid>>(), teh.id);
    cursor.setPosition(10);
    QTest::mouseClick(h.view.viewport(), Qt::LeftButton, {}, h.view.cursorRect(cursor).center() + QPoint(2, 0));
    ASSERT_EQ(clicks.size(), 2);
    // A click off the marks still sends the signal, with no id.
    EXPECT_EQ(clicks.last().first().value<std::optional<QUuid>>(), std::nullopt);
}

TEST(ProofreadTextView, UnderlinesEachMarkInTheAccentColourAndNothingElse) {
    Harness h;
    h.view.show();
    h.text = QStringLiteral("See teh cat on the mat.\nA secnd line here.");
    // Finds the first occurrence, so each word passed in must appear earliest where it is meant.
    const auto on = [&](const QString &original) {
        const qsizetype at = h.text.indexOf(original);
        return ProofreadSuggestion{QUuid::createUuid(), {at, at + original.size()}, original, original.toUpper()};
    };
    const ProofreadSuggestion teh = on("teh"), secnd = on("secnd");
    const QColor accent = Environment::color(&h.view, ColorName::Accent);
    // Whether a pixel of the accent colour lies under the word, down to the next line.
    const auto underlined = [&](const QString &word) {
        const QImage image = h.view.viewport()->grab().toImage();
        QTextCursor cursor(h.view.document());
        cursor.setPosition(int(h.text.indexOf(word)));
        const QRect start = h.view.cursorRect(cursor);
        cursor.setPosition(int(h.text.indexOf(word) + word.size()));
        const QRect end = h.view.cursorRect(cursor);
        // Scans from the middle of the line to four pixels below it, between the word's two caret
        // positions, which must therefore be on the same line. Starting one pixel in and stopping
        // before the end keeps a neighbour's underline out.
        for (int y = start.top() + start.height() / 2; y <= start.bottom() + 4 && y < image.height(); ++y)
            for (int x = start.left() + 1; x < end.left(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The three channel differences together must stay under 30, which lets a slightly
                // blended pixel count as the accent colour.
                if (std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) +
                        std::abs(c.blue() - accent.blue()) <
                    30)
                    return true;
            }
        return false;
    };
    const struct {
        const char *name;
        QList<ProofreadSuggestion> suggestions;
        std::optional<QUuid> selected;
        bool teh, secnd;
    } cases[] = {
        {"none", {}, std::nullopt, false, false},
        {"both, in two paragraphs", {teh, secnd}, std::nullopt, true, true},
        {"both, one selected", {teh, secnd}, secnd.id, true, true},
        {"the first gone", {secnd}, std::nullopt, false, true},
    };
    // The cases share one view, so each also checks that the marks of the case before are gone:
    // the last drops "teh" and keeps "secnd".
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        h.view.showSession(h.text, c.suggestions, c.selected, 0);
        EXPECT_EQ(underlined("teh"), c.teh);
        EXPECT_EQ(underlined("secnd"), c.secnd);
        // "cat" and "line" directly follow the marked words, so an underline running too far would
        // show here.
        EXPECT_FALSE(underlined("cat"));
        EXPECT_FALSE(underlined("line"));
    }
}
