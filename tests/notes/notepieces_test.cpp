#include "notes/notepieces.h"

#include "notes/columntextview.h"
#include "notes/noteeditorfocus.h"
#include "notes/notefindbar.h"
#include "notes/notestyler.h"
#include "notes/notetextview.h"
#include "support/testsupport.h"
#include "ui/environment.h"
#include "ui/searchfield.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using Range = NoteMarkdown::Range;

// A paragraph of words of many lengths (some Japanese, some Markdown that stays plain), about the
// given length, without a line break.
QString longParagraph(qsizetype size, int seed = 1) {
    static const QStringList words = {
        QStringLiteral("a"),
        QStringLiteral("note"),
        QStringLiteral("with"),
        QStringLiteral("**bold**"),
        QStringLiteral("extraordinary"),
        QStringLiteral("words,"),
        QStringLiteral("of"),
        QStringLiteral("\u65e5\u672c\u8a9e\u306e\u6587"),
        QStringLiteral("many"),
        QStringLiteral("lengths."),
        QStringLiteral("incomprehensibilities"),
        QStringLiteral("I"),
        QStringLiteral("`code`"),
        QStringLiteral("(aside)"),
        QStringLiteral("wrapping"),
    };
    QString text;
    quint32 state = quint32(seed);
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += words.at(int((state >> 16) % quint32(words.size())));
        text += u' ';
    }
    text.chop(1);
    return text;
}

struct PiecesTest : ::testing::Test {
    PiecesTest() : view(focus) {
        view.resize(900, 600);
        view.show();
        view.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    }
    ColumnTextView *editor() const { return view.editor(); }
    QTextDocument *document() const { return view.editor()->document(); }
    void show(const QString &text) { view.showNote(QUuid::createUuid(), text); }
    void caret(qsizetype position) {
        QTextCursor c(document());
        c.setPosition(int(position));
        editor()->setTextCursor(c);
    }
    void select(qsizetype from, qsizetype to) {
        QTextCursor c(document());
        c.setPosition(int(from));
        c.setPosition(int(to), QTextCursor::KeepAnchor);
        editor()->setTextCursor(c);
    }
    void focusEditor() {
        editor()->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(test::waitUntil([&] { return editor()->isFocusedForEditing(); }));
    }
    qsizetype position() const { return editor()->textCursor().position(); }
    void textSize(TextSize size) {
        Environment::setTextSize(&view, size);
        EXPECT_TRUE(test::waitUntil([&] { return editor()->textSize() == size; }));
    }
    QTextCharFormat formatAt(qsizetype position) const {
        const QTextBlock block = document()->findBlock(int(position));
        const int offset = int(position - block.position());
        for (const auto &r : block.layout()->formats())
            if (offset >= r.start && offset < r.start + r.length)
                return r.format;
        return {};
    }
    void typeText(const QString &typed) {
        for (const QChar c : typed) {
            if (c == u'\n') {
                QTest::keyClick(editor(), Qt::Key_Return);
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(editor(), &press);
        }
    }

    // The offsets of the breaks between pieces: document breaks where the text has a space.
    QList<qsizetype> breaks() const {
        QList<qsizetype> out;
        const QString text = view.text();
        for (QTextBlock b = document()->begin().next(); b.isValid(); b = b.next())
            if (text.at(b.position() - 1) == u' ')
                out.append(b.position() - 1);
        return out;
    }

    // The document holds the note's text: the same characters, a break for each line feed, and
    // breaks between pieces only at spaces.
    void expectTheDocumentHoldsTheText() const {
        const QString text = view.text();
        const QString held = document()->toRawText();
        ASSERT_EQ(held.size(), text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar h = held.at(i);
            if (h == QChar::ParagraphSeparator) {
                ASSERT_TRUE(text.at(i) == u'\n' || text.at(i) == u' ') << "at " << i;
            } else {
                ASSERT_EQ(h, text.at(i)) << "at " << i;
            }
            if (text.at(i) == u'\n') {
                ASSERT_EQ(h, QChar::ParagraphSeparator) << "at " << i;
            }
        }
    }

    // Where the lines of the paragraph starting at start begin (offsets in the paragraph), as the
    // editor shows it.
    QList<qsizetype> shownLines(qsizetype start) const {
        const QString text = view.text();
        QList<qsizetype> starts;
        QTextBlock b = document()->findBlock(int(start));
        for (bool first = true; b.isValid() && (first || NotePieces::continues(b, text)); b = b.next(), first = false) {
            document()->documentLayout()->blockBoundingRect(b);
            for (int i = 0; i < b.layout()->lineCount(); ++i)
                starts.append(b.position() - start + b.layout()->lineAt(i).textStart());
        }
        return starts;
    }

    // The same, as Qt lays the paragraph out in one block of a document like the editor's.
    QList<qsizetype> wholeLines(qsizetype start) const {
        const QString text = view.text();
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        const QTextBlock first = document()->findBlock(int(start));
        QTextDocument whole;
        whole.setDefaultFont(document()->defaultFont());
        whole.setDefaultTextOption(document()->defaultTextOption());
        whole.setDocumentMargin(0);
        whole.rootFrame()->setFrameFormat(document()->rootFrame()->frameFormat());
        whole.setPageSize(document()->pageSize());
        QTextCursor(&whole).insertText(text.mid(start, end - start));
        QTextCursor(&whole).setBlockFormat(first.blockFormat());
        const QList<QTextLayout::FormatRange> formats = first.layout()->formats();
        if (!formats.isEmpty())
            whole.begin().layout()->setFormats({{0, int(end - start), formats.constFirst().format}});
        whole.markContentsDirty(0, whole.characterCount());
        whole.documentLayout()->blockBoundingRect(whole.begin());
        QList<qsizetype> starts;
        for (int i = 0; i < whole.begin().layout()->lineCount(); ++i)
            starts.append(whole.begin().layout()->lineAt(i).textStart());
        return starts;
    }

    // The lines of the paragraph starting at start that begin before `before` wrap as the whole
    // paragraph does.
    void expectTheSameLines(qsizetype start, qsizetype before) const {
        const QList<qsizetype> shown = shownLines(start);
        const QList<qsizetype> whole = wholeLines(start);
        qsizetype differ = 0;
        while (differ < shown.size() && differ < whole.size() && shown.at(differ) == whole.at(differ))
            ++differ;
        if (differ == shown.size() && differ == whole.size())
            return;
        const qsizetype at =
            start + std::min(shown.value(differ, whole.value(differ)), whole.value(differ, shown.value(differ)));
        EXPECT_GE(at, before) << "line " << differ << " starts at " << shown.value(differ) << " shown, "
                              << whole.value(differ)
                              << " whole: " << view.text().mid(start + whole.value(differ - 1), 160).toStdString();
    }

    // Shown in pieces exactly when long, wrapped as the whole paragraph is: what the view shows at
    // once, the rest once scrolled to.
    void expectShownAsOneParagraph(qsizetype start) const {
        expectTheDocumentHoldsTheText();
        const QString text = view.text();
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        const QTextBlock first = document()->findBlock(int(start));
        ASSERT_EQ(first.position(), start);
        EXPECT_EQ(NotePieces::inPieces(first, text), end - start >= NotePieces::kLong);
        // Each piece in the look of the whole: the title's bold, or the body's, for a paragraph too
        // long to be the title even when it is the note's first.
        const QFont font = formatAt(start).font();
        EXPECT_EQ(font.weight() == QFont::Bold, start == 0 && end - start <= NoteStyler::kLongestTitle);
        for (QTextBlock b = first.next(); NotePieces::continues(b, text); b = b.next())
            ASSERT_EQ(formatAt(b.position()).font(), font) << "the piece at " << b.position();
        const QWidget *viewport = editor()->viewport();
        expectTheSameLines(
            start, editor()->cursorForPosition(QPoint(viewport->width() - 1, viewport->height() - 1)).position());
        QScrollBar *scroll = editor()->verticalScrollBar();
        const int scrolled = scroll->value();
        scroll->setValue(scroll->maximum());
        expectTheSameLines(start, text.size() + 1);
        for (QTextBlock b = first.next(); NotePieces::continues(b, text); b = b.next())
            EXPECT_LE(b.length() - 1, 2 * NotePieces::kPiece + 200) << "a piece far too long";
        scroll->setValue(scrolled);
    }

    NoteEditorFocus focus;
    NoteTextView view;
};

} // namespace

// Every edit leaves a long paragraph in pieces that break where its own lines end, so it wraps as
// Qt wraps it whole, at either text size and after a change of width; one that became short is
// whole again, with its Markdown styled.
TEST_F(PiecesTest, ALongParagraphInPiecesWrapsAsTheWholeParagraph) {
    struct Edit {
        const char *name;
        std::function<void()> make;
    };
    const QString title = QStringLiteral("Title\n");
    qsizetype body = title.size();
    const auto breakNear = [&](int which) {
        const QList<qsizetype> b = breaks();
        return b.at(std::min<qsizetype>(which, b.size() - 1));
    };
    const auto lastLineOfPiece = [&](int which) {
        const QTextBlock piece = document()->findBlock(int(breakNear(which)));
        const QTextLine last = piece.layout()->lineAt(piece.layout()->lineCount() - 1);
        return piece.position() + last.textStart();
    };
    const Edit edits[] = {
        {"a letter in the middle of a piece", [&] { caret(body + 5000), typeText(QStringLiteral("x")); }},
        {"a long word at the end of a piece's last line",
         [&] { caret(breakNear(0)), typeText(QStringLiteral(" Donaudampfschifffahrtsgesellschaft")); }},
        {"a word at the start of a piece's last line",
         [&] { caret(lastLineOfPiece(1)), typeText(QStringLiteral("w ")); }},
        {"the space between two pieces taken out",
         [&] { caret(breakNear(1) + 1), QTest::keyClick(editor(), Qt::Key_Backspace); }},
        {"the start of a piece's first word taken out",
         [&] {
             caret(breakNear(2) + 1);
             QTest::keyClick(editor(), Qt::Key_Delete);
             QTest::keyClick(editor(), Qt::Key_Delete);
         }},
        {"a stretch over two breaks deleted",
         [&] {
             select(breakNear(0) - 30, breakNear(2) + 30);
             QTest::keyClick(editor(), Qt::Key_Delete);
         }},
        {"six thousand characters pasted",
         [&] { caret(body + 3000), editor()->insertPlainText(longParagraph(6000, 7)); }},
        {"a line break in the middle", [&] { caret(body + 12000), typeText(QStringLiteral("\n")); }},
        {"the two paragraphs joined again", [&] { caret(body + 12001), QTest::keyClick(editor(), Qt::Key_Backspace); }},
        {"most of it deleted",
         [&] {
             select(body + 100, view.text().size() - 100);
             QTest::keyClick(editor(), Qt::Key_Delete);
         }},
        {"that undone", [&] { editor()->undo(); }},
        {"the window narrower", [&] { view.resize(640, 600); }},
        {"the largest text size", [&] { textSize(TextSize::Largest); }},
    };
    for (const bool asTitle : {true, false}) {
        SCOPED_TRACE(asTitle ? "the note's first paragraph" : "a paragraph after the title");
        view.resize(900, 600);
        textSize(TextSize::Standard);
        const QString paragraph = longParagraph(30000);
        body = asTitle ? 0 : title.size();
        show(asTitle ? paragraph : title + paragraph + QStringLiteral("\nlast"));
        focusEditor();
        expectShownAsOneParagraph(body);
        EXPECT_GE(breaks().size(), 5);
        for (const Edit &edit : edits) {
            SCOPED_TRACE(edit.name);
            edit.make();
            expectShownAsOneParagraph(body);
            // A paragraph split off below it is shown as one as well.
            const qsizetype next = view.text().indexOf(u'\n', body) + 1;
            if (next > 0 && !view.text().mid(next).startsWith(QLatin1String("last")))
                expectShownAsOneParagraph(next);
        }
        // Short again, its Markdown is read.
        select(body + 50, view.text().size() - (asTitle ? 50 : 55));
        QTest::keyClick(editor(), Qt::Key_Delete);
        expectShownAsOneParagraph(body);
        caret(body + 10);
        typeText(QStringLiteral(" **shown** "));
        EXPECT_EQ(formatAt(view.text().indexOf(QLatin1String("shown"))).font().weight(), QFont::Bold);
    }
}

// The keys that move, select and delete by character, word and line cross a break between two
// pieces as they cross the space it stands for in the paragraph, and what they change is the
// note's text exactly, one undo step each.
TEST_F(PiecesTest, KeysCrossABreakBetweenPiecesAsTheSpaceItIs) {
    const QString paragraph = longParagraph(30000, 3);
    show(paragraph);
    focusEditor();
    ASSERT_GE(breaks().size(), 3);
    const qsizetype at = breaks().at(1); // the space between the two pieces
    const qsizetype wordBefore = paragraph.lastIndexOf(u' ', at - 1) + 1;
    const qsizetype wordAfterEnd = paragraph.indexOf(u' ', at + 1);
    const QTextBlock before = document()->findBlock(int(at));
    const QTextLine lastLine = before.layout()->lineAt(before.layout()->lineCount() - 1);
    const qsizetype lastLineStart = before.position() + lastLine.textStart();
    ASSERT_LT(lastLineStart, wordBefore);
    const QTextBlock after = document()->findBlock(int(at + 1));
    ASSERT_EQ(after.position(), at + 1);
    const qsizetype secondLineOfAfter = after.position() + after.layout()->lineAt(1).textStart();
    const auto without = [&](qsizetype from, qsizetype to) { return QString(paragraph).remove(from, to - from); };

    struct Case {
        const char *name;
        qsizetype anchor;
        qsizetype caret;
        QKeySequence keys;
        qsizetype wantAnchor; // -1: no selection
        qsizetype wantCaret;
        QString wantText; // empty: unchanged
    };
    const Case cases[] = {
        {"right over the space", at, at, QKeySequence(Qt::Key_Right), -1, at + 1, {}},
        {"left back over it", at + 1, at + 1, QKeySequence(Qt::Key_Left), -1, at, {}},
        {"end of the line before the break",
         lastLineStart + 1,
         lastLineStart + 1,
         QKeySequence(Qt::Key_End),
         -1,
         at,
         {}},
        {"home of the line after it", at + 3, at + 3, QKeySequence(Qt::Key_Home), -1, at + 1, {}},
        {"a word forward from within the last word",
         wordBefore + 1,
         wordBefore + 1,
         QKeySequence(Qt::CTRL | Qt::Key_Right),
         -1,
         at + 1,
         {}},
        {"a word back from the next piece", at + 1, at + 1, QKeySequence(Qt::CTRL | Qt::Key_Left), -1, wordBefore, {}},
        {"a word back within the next piece", at + 2, at + 2, QKeySequence(Qt::CTRL | Qt::Key_Left), -1, at + 1, {}},
        {"a word selected forward over the break",
         wordBefore,
         wordBefore,
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right),
         wordBefore,
         at + 1,
         {}},
        {"the line selected to its end",
         lastLineStart,
         lastLineStart,
         QKeySequence(Qt::SHIFT | Qt::Key_End),
         lastLineStart,
         at,
         {}},
        {"backspace takes the space", at + 1, at + 1, QKeySequence(Qt::Key_Backspace), -1, at, without(at, at + 1)},
        {"delete takes the space", at, at, QKeySequence(Qt::Key_Delete), -1, at, without(at, at + 1)},
        {"a word deleted back from the next piece", at + 1, at + 1, QKeySequence(Qt::CTRL | Qt::Key_Backspace), -1,
         wordBefore, without(wordBefore, at + 1)},
        {"the rest of the last word deleted forward", wordBefore + 1, wordBefore + 1,
         QKeySequence(Qt::CTRL | Qt::Key_Delete), -1, wordBefore + 1, without(wordBefore + 1, at + 1)},
        {"a selection over the break typed over", wordBefore, wordAfterEnd, QKeySequence(Qt::Key_X), -1, wordBefore + 1,
         QString(paragraph).replace(wordBefore, wordAfterEnd - wordBefore, QStringLiteral("x"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show(paragraph);
        focusEditor();
        ASSERT_EQ(breaks().at(1), at);
        select(c.anchor, c.caret);
        QTest::keySequence(editor(), c.keys);
        const QTextCursor now = editor()->textCursor();
        EXPECT_EQ(now.position(), c.wantCaret);
        EXPECT_EQ(now.anchor(), c.wantAnchor < 0 ? c.wantCaret : c.wantAnchor);
        EXPECT_EQ(view.text(), c.wantText.isEmpty() ? paragraph : c.wantText);
        expectTheDocumentHoldsTheText();
        if (!c.wantText.isEmpty()) {
            editor()->undo();
            EXPECT_EQ(view.text(), paragraph);
            expectTheDocumentHoldsTheText();
        }
    }

    // Down and up move by one line across the break, keeping to the column.
    show(paragraph);
    focusEditor();
    caret(lastLineStart + 10);
    // Where the caret stands in the document, whatever the view scrolled to.
    const auto caretPlace = [&] {
        return editor()->cursorRect().translated(0, editor()->verticalScrollBar()->value());
    };
    const QRect from = caretPlace();
    QTest::keyClick(editor(), Qt::Key_Down);
    EXPECT_GE(position(), at + 1);
    EXPECT_LT(position(), secondLineOfAfter);
    EXPECT_GT(caretPlace().top(), from.top());
    EXPECT_NEAR(caretPlace().left(), from.left(), 12);
    QTest::keyClick(editor(), Qt::Key_Up);
    EXPECT_EQ(position(), lastLineStart + 10);
}

// A selection over pieces is the paragraph's text: copied with its spaces, found across a break,
// selected whole by a triple click; and the note is saved as typed.
TEST_F(PiecesTest, SelectionFindAndSaveSeeTheParagraphsText) {
    const QString paragraph = longParagraph(30000, 5);
    const QString text = QStringLiteral("Title\n") + paragraph + QStringLiteral("\nlast");
    show(text);
    focusEditor();
    const qsizetype start = text.indexOf(paragraph);
    const qsizetype at = breaks().at(2);
    const qsizetype from = text.lastIndexOf(u' ', at - 1) + 1;
    const qsizetype to = text.indexOf(u' ', at + 1);

    // Copied over a break: the space, not a line break.
    select(at - 200, at + 200);
    editor()->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), text.mid(at - 200, 400));

    // Found over a break, and the match selected.
    const QString words = text.mid(from, to - from);
    ASSERT_TRUE(words.contains(u' '));
    QTest::keyClick(editor(), Qt::Key_F, Qt::ControlModifier);
    view.findBar()->setFindText(words);
    ASSERT_TRUE(test::waitUntil([&] { return !view.findBar()->matches().isEmpty(); }));
    bool found = false;
    for (const auto &match : view.findBar()->matches())
        found = found || (match.start == from && match.end == to);
    EXPECT_TRUE(found);
    view.findBar()->close();
    EXPECT_EQ(editor()->textCursor().selectedText(),
              words.left(at - from) + QChar::ParagraphSeparator + words.mid(at - from + 1));
    EXPECT_EQ(view.text().mid(editor()->selection().location, editor()->selection().length), words);

    // A triple click in a piece selects the whole paragraph and its line feed.
    select(at + 1, at + 1);
    editor()->ensureCursorVisible();
    const QPoint point = editor()->cursorRect().center() + QPoint(8, 0);
    QTest::mouseDClick(editor()->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseClick(editor()->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    EXPECT_EQ(editor()->selection(), (Range{start, paragraph.size() + 1}));

    // Typed over the break and saved: the note's text as the user sees it.
    QSignalSpy changed(&view, &NoteTextView::changed);
    select(at - 1, at + 2);
    QTest::keyClicks(editor(), QStringLiteral("yz"));
    ASSERT_FALSE(changed.isEmpty());
    QString expected = text;
    expected.replace(at - 1, 3, QStringLiteral("yz"));
    EXPECT_EQ(changed.last().at(0).toString(), expected);
    expectTheDocumentHoldsTheText();
}
