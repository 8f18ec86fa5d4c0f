#include "notes/notetextview.h"

#include "notes/columntextview.h"
#include "notes/notedocumentlayout.h"
#include "notes/noteeditorfocus.h"
#include "notes/notefindbar.h"
#include "notes/notepieces.h"
#include "notes/notestyler.h"
#include "platform/fakeurlopener.h"
#include "platform/urlopener.h"
#include "support/testsupport.h"
#include "support/turnprobe.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/searchfield.h"
#include "ui/typography.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUndoStack>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using Range = NoteMarkdown::Range;

struct EditorTest : ::testing::Test {
    EditorTest() : view(focus) {
        view.resize(900, 600);
        view.show();
        view.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    }
    ColumnTextView *editor() const { return view.editor(); }
    void show(const QString &text) { view.showNote(QUuid::createUuid(), text); }
    void caret(qsizetype position) {
        QTextCursor c(editor()->document());
        c.setPosition(int(position));
        editor()->setTextCursor(c);
    }
    void select(qsizetype from, qsizetype to) {
        QTextCursor c(editor()->document());
        c.setPosition(int(from));
        c.setPosition(int(to), QTextCursor::KeepAnchor);
        editor()->setTextCursor(c);
    }
    void focusEditor() {
        editor()->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(test::waitUntil([&] { return editor()->isFocusedForEditing(); }));
        // The reveal follows focus on a later turn.
        EXPECT_TRUE(test::waitUntil([&] { return view.revealed().has_value(); }));
    }
    qsizetype position() const { return editor()->textCursor().position(); }
    Range selectionOf() const { return editor()->selection(); }
    // The layout format at a position of the text.
    QTextCharFormat formatAt(qsizetype position) const {
        const QTextBlock block = editor()->document()->findBlock(int(position));
        const int offset = int(position - block.position());
        for (const auto &r : block.layout()->formats())
            if (offset >= r.start && offset < r.start + r.length)
                return r.format;
        return {};
    }
    bool hidden(qsizetype position) const { return formatAt(position).boolProperty(NoteStyler::Hidden); }

    NoteEditorFocus focus;
    NoteTextView view;
};

} // namespace

TEST_F(EditorTest, TypingRestylesTheTitlePairTheEditedParagraphAndBelowANewFence) {
    struct Case {
        const char *name;
        QString text;
        qsizetype at;
        QString typed;
        QList<Range> expected; // what the last key restyled, in order
    };
    const QString code = QStringLiteral("T\nX\n```\ncode\n```\nafter\nlast");
    const QString plain = QStringLiteral("T\nX\nA\nB\nC");
    const Case cases[] = {
        {"the title restyles the paragraph after it",
         QStringLiteral("Title\nBody\nMore"),
         1,
         QStringLiteral("x"),
         {{0, 12}}},
        {"a paragraph further down restyles with the title pair only, not what lies between",
         plain,
         7,
         QStringLiteral("x"),
         {{0, 4}, {6, 3}}},
        {"the paragraph after the title joins the title pair", plain, 3, QStringLiteral("x"), {{0, 5}}},
        {"a fence line restyles from its line to the end", plain, 4, QStringLiteral("```"), {{0, plain.size() + 3}}},
        {"typing in a fenced block restyles only its paragraph", code, 10, QStringLiteral("x"), {{0, 4}, {8, 6}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show(c.text);
        caret(c.at);
        QTest::keyClicks(editor(), c.typed.chopped(1));
        QSignalSpy restyled(&view, &NoteTextView::restyled);
        QTest::keyClicks(editor(), c.typed.right(1));
        QList<Range> ranges;
        for (const auto &signal : restyled)
            ranges.append(signal.at(0).value<Range>());
        EXPECT_EQ(ranges, c.expected);
    }
}

// A fence that came or went restyles below it only as far as it changes what is code: a whole
// fenced block pasted over a line leaves the lines below as they were, and one fence typed above
// a block turns the rest inside out.
TEST_F(EditorTest, AFenceRestylesBelowItOnlyAsFarAsItReaches) {
    show(QStringLiteral("T\nX\nA\nB\nC"));
    select(4, 5);
    QSignalSpy restyled(&view, &NoteTextView::restyled);
    editor()->insertPlainText(QStringLiteral("```\nx\n```"));
    ASSERT_EQ(restyled.size(), 1);
    EXPECT_EQ(restyled.at(0).at(0).value<Range>(), (Range{0, 14}));
    EXPECT_TRUE(formatAt(8).boolProperty(NoteStyler::CodeBlock));
    EXPECT_FALSE(formatAt(14).boolProperty(NoteStyler::CodeBlock));

    // A fence line split off above the block: the block's closing fence now opens one to the end.
    caret(4);
    QTest::keyClicks(editor(), "```");
    restyled.clear();
    QTest::keyClick(editor(), Qt::Key_Return);
    QList<Range> ranges;
    for (const auto &signal : restyled)
        ranges.append(signal.at(0).value<Range>());
    ASSERT_FALSE(ranges.isEmpty());
    const QString &text = view.text();
    EXPECT_EQ(ranges.first().location, 0);
    EXPECT_EQ(ranges.last().end(), text.size()) << "everything below turned";
    EXPECT_FALSE(formatAt(text.indexOf(u'x')).boolProperty(NoteStyler::CodeBlock));
    EXPECT_TRUE(formatAt(text.indexOf(u'B')).boolProperty(NoteStyler::CodeBlock));
}

// Where every paragraph and line stands, as text for comparing.
QStringList geometry(const QTextDocument *document) {
    QStringList out;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        const QTextLayout *layout = b.layout();
        QString line =
            QStringLiteral("%1 @%2,%3:").arg(b.blockNumber()).arg(layout->position().x()).arg(layout->position().y());
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine l = layout->lineAt(i);
            line += QStringLiteral(" [%1 %2 %3x%4 %5+%6]")
                        .arg(l.x())
                        .arg(l.y())
                        .arg(l.width())
                        .arg(l.height())
                        .arg(l.textStart())
                        .arg(l.textLength());
        }
        out.append(line);
    }
    return out;
}

// The same after the whole note is laid out again.
QStringList laidOutAnew(ColumnTextView *editor) {
    QTextDocument *document = editor->document();
    editor->restyling([&] { document->markContentsDirty(0, document->characterCount()); });
    return geometry(document);
}

// A key that leaves its paragraph as tall as it was lays out that paragraph alone; every edit,
// laid out so or not, leaves each paragraph and line where Qt's own layout of the whole note
// puts it.
TEST_F(EditorTest, AParagraphLaidOutAloneStandsWhereAWholeLayoutPutsIt) {
    QString text =
        QStringLiteral("# Title\nBody with **bold** and *italic* words.\n## Heading\n- item\n  - nested\n"
                       "1. number\n- [ ] task\n-\ttabbed\n> a quote\n```\ncode\n```\n---\n\u3042\u3044\u3046\n"
                       "\u05e9\u05dc\u05d5\u05dd world\nlast");
    text.insert(text.indexOf(QLatin1String("Body")) + 4,
                QStringLiteral(" long enough to wrap across the column at least once").repeated(3));
    show(text);
    focusEditor();
    QTextDocument *document = editor()->document();
    struct Edit {
        const char *name;
        QString at; // typed before the first occurrence of this
        QString typed;
        int backspaces;
    };
    const Edit edits[] = {
        {"a letter in a wrapped paragraph", "and *italic*", "x", 0},
        {"taken back", "and *italic*", "", 1},
        {"a letter in the title", "Title", "T", 0},
        {"a letter in a nested item", "nested", "n", 0},
        {"a letter after a tab in a marker", "tabbed", "t", 0},
        {"an item emptied", "\n1. ", "", 7},
        {"a letter in code", "code", "c", 0},
        {"Japanese", "\u3044", "\u3048", 0},
        {"a letter in right-to-left text", "world", "w", 0},
        {"a paragraph that becomes a list item", "a quote", "- ", 0},
        {"a paragraph that becomes a heading", "code", "# ", 0},
        {"a line that wraps", "Heading", QStringLiteral("wide ").repeated(30), 0},
        {"a new paragraph", "number", "\n", 0},
        {"paragraphs joined", "task", "", 7},
        {"the last paragraph", "last", "L", 0},
    };
    int inPlace = changesLaidOutInPlace(document->documentLayout());
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        const qsizetype at = view.text().indexOf(edit.at);
        ASSERT_GE(at, 0);
        caret(at);
        for (int i = 0; i < edit.backspaces; ++i)
            QTest::keyClick(editor(), Qt::Key_Backspace);
        for (const QChar c : edit.typed) {
            if (c == u'\n') {
                QTest::keyClick(editor(), Qt::Key_Return);
                continue;
            }
            // Any character, as a keyboard layout of its script sends it.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(editor(), &press);
        }
        const QStringList laidOut = geometry(document);
        EXPECT_EQ(laidOut, laidOutAnew(editor()));
    }
    EXPECT_GT(changesLaidOutInPlace(document->documentLayout()), inPlace) << "the usual key is laid out alone";
}

// A paragraph laid out alone gains or loses characters, which moves every paragraph after it in
// the text; a later change far below it, which Qt lays out, still starts from the paragraph that
// stands where it starts (Qt notes where paragraphs stand every so far down a long note).
TEST_F(EditorTest, AChangeFarBelowAKeyLaidOutAloneStandsWhereAWholeLayoutPutsIt) {
    QString text = QStringLiteral("Title\n");
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("Paragraph %1 with a few words in it.\n").arg(i);
    show(text);
    focusEditor();
    QTextDocument *document = editor()->document();
    struct Edit {
        const char *name;
        QString near; // the key above, laid out alone
        QString far;  // the change below, laid out by Qt
        int key;
        QString typed;
    };
    const Edit edits[] = {
        {"letters typed", "Paragraph 3 ", "Paragraph 380 ", Qt::Key_Return, {}},
        {"letters taken out", "Paragraph 5 ", "Paragraph 300 ", Qt::Key_Return, {}},
        {"a line that wraps", "Paragraph 7 ", "Paragraph 200 ", 0, QStringLiteral(" and more").repeated(12)},
    };
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        const int inPlace = changesLaidOutInPlace(document->documentLayout());
        caret(view.text().indexOf(edit.near) + 9);
        if (edit.near.endsWith(QLatin1String("3 ")))
            QTest::keyClicks(editor(), QStringLiteral("xyz"));
        else
            QTest::keyClick(editor(), Qt::Key_Backspace);
        ASSERT_GT(changesLaidOutInPlace(document->documentLayout()), inPlace);
        caret(view.text().indexOf(edit.far) + 9);
        if (edit.key)
            QTest::keyClick(editor(), Qt::Key(edit.key));
        else
            QTest::keyClicks(editor(), edit.typed);
        const QStringList laidOut = geometry(document);
        EXPECT_EQ(laidOut, laidOutAnew(editor()));
    }
}

TEST_F(EditorTest, MarkersAreHiddenOutsideTheFocusedCaretParagraph) {
    show(QStringLiteral("# Title\nSome **bold** text\n- item\n> quote\n```\ncode\n```"));
    editor()->clearFocus();
    ASSERT_TRUE(test::waitUntil([&] { return !view.revealed().has_value(); }));
    const QString text = view.text();
    const qsizetype bold = text.indexOf(QLatin1String("**"));
    const qsizetype fence = text.indexOf(QLatin1String("```"));
    // Unfocused: every marker hidden, fences dimmed but shown.
    EXPECT_TRUE(hidden(0));
    EXPECT_TRUE(hidden(bold));
    EXPECT_TRUE(hidden(text.indexOf(QLatin1String("- "))));
    EXPECT_TRUE(hidden(text.indexOf(QLatin1String("> "))));
    EXPECT_FALSE(hidden(fence));
    EXPECT_EQ(formatAt(fence).foreground().color(), Environment::color(editor(), ColorName::TextTertiary));
    // The title takes the title font even as a heading; bold text is bold.
    EXPECT_EQ(formatAt(2).font().pixelSize(), pointSize(Typography::NoteTitle, TextSize::Standard));
    EXPECT_EQ(formatAt(bold + 2).font().weight(), QFont::Bold);

    focusEditor();
    caret(bold + 3);
    ASSERT_TRUE(test::waitUntil([&] { return view.revealed() && view.revealed()->location == 8; }));
    // The caret's paragraph shows its inline markers, dimmed; the title's are hidden again.
    EXPECT_FALSE(hidden(bold));
    EXPECT_EQ(formatAt(bold).foreground().color(), Environment::color(editor(), ColorName::TextTertiary));
    EXPECT_TRUE(hidden(0));

    // A list marker stays hidden even in the caret's paragraph.
    const qsizetype item = text.indexOf(QLatin1String("- "));
    caret(item + 3);
    ASSERT_TRUE(test::waitUntil([&] { return view.revealed() && view.revealed()->location == item; }));
    EXPECT_TRUE(hidden(item));
    EXPECT_TRUE(hidden(bold));

    // Escape hides the syntax of the caret's paragraph and says so.
    QSignalSpy escaped(&view, &NoteTextView::escaped);
    caret(bold + 3);
    ASSERT_TRUE(test::waitUntil([&] { return !hidden(bold); }));
    QTest::keyClick(editor(), Qt::Key_Escape);
    EXPECT_EQ(escaped.size(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return !view.revealed().has_value(); }));
    EXPECT_TRUE(hidden(bold));
}

TEST_F(EditorTest, StylingNeverChangesTheTextNorAddsAnUndoStep) {
    show(QStringLiteral("Title\n- one\n**two**"));
    EXPECT_FALSE(editor()->undoStack()->canUndo());
    focusEditor();
    caret(view.text().size());
    Environment::setTextSize(&view, TextSize::Largest);
    ASSERT_TRUE(test::waitUntil([&] { return editor()->textSize() == TextSize::Largest; }));
    caret(3);
    EXPECT_EQ(view.text(), QStringLiteral("Title\n- one\n**two**"));
    EXPECT_FALSE(editor()->undoStack()->canUndo());
    EXPECT_EQ(editor()->document()->toRawText().size(), view.text().size());
}

TEST_F(EditorTest, OneUndoUndoesOneEditAcrossRestylesAndNeverReachesThePreviousNote) {
    show(QStringLiteral("First\nbody"));
    focusEditor();
    caret(10);
    QTest::keyClicks(editor(), QStringLiteral(" more"));
    caret(2); // a caret move restyles two paragraphs
    caret(view.text().size());
    QTest::keyClicks(editor(), QStringLiteral("!"));
    EXPECT_EQ(view.text(), QStringLiteral("First\nbody more!"));
    editor()->undo();
    EXPECT_EQ(view.text(), QStringLiteral("First\nbody more"));
    editor()->undo();
    EXPECT_EQ(view.text(), QStringLiteral("First\nbody"));
    editor()->redo();
    EXPECT_EQ(view.text(), QStringLiteral("First\nbody more"));

    QSignalSpy changed(&view, &NoteTextView::changed);
    show(QStringLiteral("Second"));
    editor()->undo();
    EXPECT_EQ(view.text(), QStringLiteral("Second"));
    EXPECT_TRUE(changed.isEmpty());
}

// The Edit menu reads the editor's own history: formatting steps by name, typing unnamed, and
// nothing left after the note changes.
TEST_F(EditorTest, TheEditMenuNamesEachStepOfTheEditorsHistory) {
    show(QStringLiteral("Title\nword here\n- [ ] task"));
    focusEditor();
    EXPECT_FALSE(editor()->canUndo());
    EXPECT_FALSE(editor()->canRedo());
    struct Case {
        const char *name;
        std::function<void()> act;
        QString undoName;
    };
    const std::vector<Case> cases = {
        {"typing", [&] { QTest::keyClicks(editor(), QStringLiteral("x")); }, QString()},
        {"bold",
         [&] {
             select(6, 10);
             QTest::keyClick(editor(), Qt::Key_B, Qt::ControlModifier);
         },
         QStringLiteral("Bold")},
        {"italic",
         [&] {
             select(6, 10);
             editor()->toggleEmphasis(true);
         },
         QStringLiteral("Italic")},
        {"paragraph style", [&] { editor()->applyBlock(NoteBlockFormatting::Block::Quote); }, QStringLiteral("Quote")},
        {"divider", [&] { editor()->applyBlock(std::nullopt); }, QStringLiteral("Divider")},
        {"list key",
         [&] {
             caret(view.text().size());
             QTest::keyClick(editor(), Qt::Key_Return);
         },
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = view.text();
        c.act();
        ASSERT_NE(view.text(), before);
        EXPECT_TRUE(editor()->canUndo());
        EXPECT_EQ(editor()->undoName(), c.undoName);
        const QString after = view.text();
        editor()->undo();
        EXPECT_EQ(view.text(), before);
        EXPECT_TRUE(editor()->canRedo());
        EXPECT_EQ(editor()->redoName(), c.undoName);
        editor()->redo();
        EXPECT_EQ(view.text(), after);
        EXPECT_FALSE(editor()->canRedo());
    }
    show(QStringLiteral("Other"));
    EXPECT_FALSE(editor()->canUndo());
    EXPECT_EQ(editor()->undoName(), QString());
}

TEST_F(EditorTest, ListKeysEditThroughTheEditorAsOneStepEach) {
    struct Case {
        const char *name;
        QString text;
        qsizetype from, to;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString expected;
    };
    const Case cases[] = {
        {"Return continues a list", QStringLiteral("T\n- a"), 5, 5, Qt::Key_Return, Qt::NoModifier,
         QStringLiteral("T\n- a\n- ")},
        {"Return renumbers", QStringLiteral("T\n1. a"), 6, 6, Qt::Key_Return, Qt::NoModifier,
         QStringLiteral("T\n1. a\n2. ")},
        {"Shift+Return puts a line feed", QStringLiteral("T\n- a"), 5, 5, Qt::Key_Return, Qt::ShiftModifier,
         QStringLiteral("T\n- a\n")},
        {"Return outside a list is a plain break", QStringLiteral("T\nab"), 3, 3, Qt::Key_Return, Qt::NoModifier,
         QStringLiteral("T\na\nb")},
        {"Tab indents an item", QStringLiteral("T\n- a"), 5, 5, Qt::Key_Tab, Qt::NoModifier,
         QStringLiteral("T\n\t- a")},
        {"Backspace after a marker removes it", QStringLiteral("T\n- a"), 4, 4, Qt::Key_Backspace, Qt::NoModifier,
         QStringLiteral("T\na")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show(c.text);
        focusEditor();
        select(c.from, c.to);
        QTest::keyClick(editor(), c.key, c.modifiers);
        const QString after = view.text();
        EXPECT_FALSE(after.contains(QChar::LineSeparator));
        EXPECT_EQ(after, c.expected);
        editor()->undo();
        EXPECT_EQ(view.text(), c.text);
    }
}

TEST_F(EditorTest, BoldAndItalicKeysAndParagraphStyles) {
    show(QStringLiteral("T\nword"));
    focusEditor();
    select(2, 6);
    QTest::keyClick(editor(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view.text(), QStringLiteral("T\nword"));
    QTest::keyClick(editor(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(view.text(), QStringLiteral("T\n**word**"));
    editor()->undo();
    select(2, 6);
    QTest::keyClick(editor(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(view.text(), QStringLiteral("T\n*word*"));
    editor()->undo();
    caret(3);
    editor()->applyBlock(NoteBlockFormatting::Block::Heading);
    EXPECT_EQ(view.text(), QStringLiteral("T\n## word"));
    editor()->applyBlock(std::nullopt);
    EXPECT_TRUE(view.text().contains(QLatin1String("---"))) << view.text().toStdString();
}

TEST_F(EditorTest, TheCaretStaysOutOfHiddenMarkers) {
    show(QStringLiteral("T\n- item\nabc\n## Head"));
    focusEditor();
    // Left at the start of an item's content leaves the line.
    caret(4);
    QTest::keyClick(editor(), Qt::Key_Left);
    EXPECT_EQ(position(), 1);
    // A caret put into another item's hidden marker goes to its content.
    caret(2);
    EXPECT_EQ(position(), 4);
    // Right from the end of a line into a heading's hidden marker lands after it.
    caret(12);
    QTest::keyClick(editor(), Qt::Key_Right);
    EXPECT_EQ(position(), 16);
    // A selection across hidden markers stays as made.
    select(0, 3);
    EXPECT_EQ(editor()->textCursor().anchor(), 0);
    EXPECT_EQ(editor()->textCursor().position(), 3);
}

TEST_F(EditorTest, ACheckboxClickTogglesItWithoutMovingTheCaret) {
    show(QStringLiteral("T\n- [ ] task\n- [x] done"));
    focusEditor();
    caret(1);
    const QTextBlock item = editor()->document()->findBlockByNumber(1);
    const auto box = editor()->checkboxRect(item);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->width(), 14);
    struct Case {
        QPointF offset;
        bool toggles;
    };
    const Case cases[] = {{{0, 0}, true}, {{box->width() / 2 + 3, 0}, true}, {{box->width() / 2 + 8, 0}, false}};
    for (const Case &c : cases) {
        const QString before = view.text();
        const QPoint at = (box->center() - c.offset).toPoint();
        QTest::mouseClick(editor()->viewport(), Qt::LeftButton, {}, at);
        if (c.toggles) {
            EXPECT_NE(view.text(), before);
            EXPECT_EQ(position(), 1);
        } else {
            EXPECT_EQ(view.text(), before);
        }
    }
    EXPECT_EQ(view.text(), QStringLiteral("T\n- [ ] task\n- [x] done"));
    const QPoint centre = editor()->checkboxRect(item)->center().toPoint();
    QTest::mouseClick(editor()->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(view.text(), QStringLiteral("T\n- [x] task\n- [x] done"));
    // The checked item's text is dimmed, not struck through.
    const QTextCharFormat done = formatAt(view.text().indexOf(QLatin1String("task")));
    EXPECT_EQ(done.foreground().color(), Environment::color(editor(), ColorName::TextTertiary));
    EXPECT_FALSE(done.fontStrikeOut());
}

TEST_F(EditorTest, ACompositionIsHeldUntilItEndsAndCommittedWhenTheNoteChanges) {
    const QUuid first = QUuid::createUuid();
    view.showNote(first, QStringLiteral("T\n"));
    focusEditor();
    caret(2);
    QSignalSpy changed(&view, &NoteTextView::changed);
    QSignalSpy restyled(&view, &NoteTextView::restyled);
    QInputMethodEvent composing(QStringLiteral("にほ"), {});
    QApplication::sendEvent(editor(), &composing);
    EXPECT_TRUE(editor()->isComposing());
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_TRUE(restyled.isEmpty());

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("日本"));
    QApplication::sendEvent(editor(), &commit);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.last().at(0).toString(), QStringLiteral("T\n日本"));

    QInputMethodEvent again(QStringLiteral("ご"), {});
    QApplication::sendEvent(editor(), &again);
    view.showNote(QUuid::createUuid(), QStringLiteral("Other"));
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.last().at(0).toString(), QStringLiteral("T\n日本ご"));
    EXPECT_EQ(view.text(), QStringLiteral("Other"));
}

TEST_F(EditorTest, PastingAnAddressOverWordsMakesALink) {
    show(QStringLiteral("T\nsee docs here"));
    focusEditor();
    select(6, 10);
    QApplication::clipboard()->setText(QStringLiteral("https://example.com/a_(b)"));
    editor()->paste();
    EXPECT_EQ(view.text(), QStringLiteral("T\nsee [docs](https://example.com/a_%28b%29) here"));
    caret(2);
    QApplication::clipboard()->setText(QStringLiteral("a\r\nb\u2028c"));
    editor()->paste();
    EXPECT_TRUE(view.text().startsWith(QStringLiteral("T\na\nb\ncsee"))) << view.text().toStdString();
}

// A click on a link's words opens its address and leaves the caret; a drag off the link, a
// click beside it or a click with a modifier does not open it.
TEST_F(EditorTest, AClickOnALinkOpensItsAddress) {
    FakeUrlOpener urls;
    editor()->setUrlOpener(&urls);
    show(QStringLiteral("T\nread [the docs](https://example.com/docs) today"));
    focusEditor();
    caret(1); // the link's paragraph keeps its syntax hidden
    ASSERT_TRUE(test::waitUntil([&] { return view.revealed() && view.revealed()->location == 0; }));
    const QTextBlock block = editor()->document()->findBlock(4);
    const qsizetype linkStart = block.position() + 6; // "t" of "the"
    const auto pointAt = [&](qsizetype position) {
        QTextCursor c(editor()->document());
        c.setPosition(int(position));
        const QRect before = editor()->cursorRect(c);
        c.setPosition(int(position) + 1);
        return QPointF((before.center().x() + editor()->cursorRect(c).center().x()) / 2.0, before.center().y());
    };
    const QPointF onLink = pointAt(linkStart + 2);
    const QPointF offLink = pointAt(block.position() + 2); // "ad" of "read"
    ASSERT_EQ(editor()->linkAt(onLink), QUrl(QStringLiteral("https://example.com/docs")));
    EXPECT_EQ(editor()->linkAt(offLink), std::nullopt);

    QTest::mouseClick(editor()->viewport(), Qt::LeftButton, Qt::NoModifier, onLink.toPoint());
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened.first(), QUrl(QStringLiteral("https://example.com/docs")));
    EXPECT_EQ(position(), 1) << "the caret stays";

    QTest::mousePress(editor()->viewport(), Qt::LeftButton, Qt::NoModifier, onLink.toPoint());
    QTest::mouseRelease(editor()->viewport(), Qt::LeftButton, Qt::NoModifier, offLink.toPoint());
    QTest::mouseClick(editor()->viewport(), Qt::LeftButton, Qt::NoModifier, offLink.toPoint());
    QTest::mouseClick(editor()->viewport(), Qt::LeftButton, Qt::ShiftModifier, onLink.toPoint());
    EXPECT_EQ(urls.opened.size(), 1);
}

// Ctrl+F opens the bar with the field focused; it finds as the user types from the caret, regardless
// of case, steps and wraps both ways, follows edits, and on Escape selects the match in the
// editor. Marking matches changes neither the text nor the history.
TEST_F(EditorTest, TheFindBarFindsStepsAndSelectsTheMatch) {
    show(QStringLiteral("Plans\nplan A, then Plan B\nno match here\nlast PLAN"));
    focusEditor();
    caret(12); // after "plan A," : the nearest match below is "Plan B"
    NoteFindBar *bar = view.findBar();
    ASSERT_TRUE(bar->isHidden());
    QTest::keyClick(editor(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_FALSE(bar->isHidden());
    ASSERT_TRUE(test::waitUntil([&] { return bar->field()->lineEdit()->hasFocus(); }));
    QTest::keyClicks(bar->field()->lineEdit(), QStringLiteral("plan"));
    const QList<TextRange> expected = {{0, 4}, {6, 10}, {19, 23}, {45, 49}};
    EXPECT_EQ(bar->matches(), expected);
    EXPECT_EQ(bar->current(), 2);
    EXPECT_EQ(bar->countText(), QStringLiteral("3 of 4"));
    EXPECT_EQ(editor()->extraSelections().size(), 4);

    struct Step {
        Qt::KeyboardModifiers modifiers;
        qsizetype current;
    };
    for (const Step &step :
         {Step{Qt::NoModifier, 3}, Step{Qt::NoModifier, 0}, Step{Qt::ShiftModifier, 3}, Step{Qt::ShiftModifier, 2}}) {
        QTest::keyClick(bar->field()->lineEdit(), Qt::Key_Return, step.modifiers);
        EXPECT_EQ(bar->current(), step.current);
    }

    // An edit while the bar is open finds again.
    QTextCursor end(editor()->document());
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral(" plan"));
    EXPECT_EQ(bar->matches().size(), 5);

    QTest::keyClicks(bar->field()->lineEdit(), QStringLiteral("x"));
    EXPECT_EQ(bar->current(), std::nullopt);
    EXPECT_EQ(bar->countText(), QStringLiteral("Not found"));
    EXPECT_FALSE(bar->nextButton()->isEnabled());
    QTest::keyClick(bar->field()->lineEdit(), Qt::Key_Backspace);
    bar->findNext();
    const std::optional<qsizetype> shown = bar->current();
    ASSERT_TRUE(shown.has_value());
    const TextRange match = bar->matches().at(*shown);

    const QString text = view.text();
    QTest::keyClick(bar->field()->lineEdit(), Qt::Key_Escape);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(editor()->extraSelections().isEmpty());
    EXPECT_EQ(selectionOf(), (Range{match.start, match.length()}));
    ASSERT_TRUE(test::waitUntil([&] { return editor()->hasFocus(); }));
    EXPECT_EQ(view.text(), text);
    EXPECT_EQ(editor()->undoName(), QString());

    // Ctrl+G from the editor selects the next match with the bar closed, wrapping at the end.
    caret(40);
    QTest::keyClick(editor(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(selectionOf(), (Range{45, 4}));
    QTest::keyClick(editor(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(selectionOf(), (Range{19, 4}));
    EXPECT_TRUE(bar->isHidden());

    // Another note: the bar searches its text.
    QTest::keyClick(editor(), Qt::Key_F, Qt::ControlModifier);
    show(QStringLiteral("Nothing to see"));
    EXPECT_TRUE(bar->matches().isEmpty());
}

namespace {

// A long note of words with many m's, in English and Japanese, on lines of many lengths.
QString longNote(qsizetype size) {
    static const QStringList words = {
        QStringLiteral("meeting"),     QStringLiteral("Make"),
        QStringLiteral("the"),         QStringLiteral("MATCH"),
        QStringLiteral("matches"),     QStringLiteral("a"),
        QStringLiteral("ma\u00f1ana"), QStringLiteral("\u65e5\u672c\u8a9e\u306e"),
        QStringLiteral("note"),        QStringLiteral("\u00c9mile"),
        QStringLiteral("summary"),     QStringLiteral("momentum"),
    };
    QString text = QStringLiteral("Meeting notes\n");
    quint32 state = 11;
    int inLine = 0;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += words.at(int((state >> 16) % quint32(words.size())));
        text += ++inLine % int((state >> 8) % 40 + 4) == 0 ? u'\n' : u' ';
    }
    return text;
}

// The matches of a search of the whole text at once, regardless of case.
QList<TextRange> searchedWhole(const QString &text, const QString &needle) {
    QList<TextRange> found;
    for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive))
        found.append({at, at + needle.size()});
    return found;
}

QList<TextRange> within(const QList<TextRange> &matches, Range shown) {
    QList<TextRange> out;
    for (const TextRange &match : matches) {
        if (match.start >= shown.location && match.start < shown.end())
            out.append(match);
    }
    return out;
}

QList<TextRange> marksOf(const ColumnTextView *editor) {
    QList<TextRange> out;
    for (const QTextEdit::ExtraSelection &s : editor->extraSelections())
        out.append({s.cursor.selectionStart(), s.cursor.selectionEnd()});
    return out;
}

struct FindCase {
    const char *name;
    // Typed into the field, a turn of the event loop between two of them.
    QStringList typed;
    // Done after the first keys, while the note is still being searched.
    std::function<void(QTextDocument *)> meanwhile;
};

struct FindInALongNoteTest : EditorTest, ::testing::WithParamInterface<FindCase> {};

} // namespace

// Find in a long note answers each key within its turn: it searches at most a slice of the note
// a turn, marks the matches on screen at once and only those, and counts the rest on later turns,
// ending with the matches, count and marks of a search of the whole note at once.
TEST_P(FindInALongNoteTest, SearchesASliceATurnAndMarksTheMatchesOnScreenFirst) {
    const FindCase &c = GetParam();
    show(longNote(6 * NoteFindBar::kSlice));
    NoteFindBar *bar = view.findBar();
    QTest::keyClick(editor(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_FALSE(bar->isHidden());
    QString needle;
    for (qsizetype k = 0; k < c.typed.size(); ++k) {
        if (k > 0) {
            // A turn later, while the slices of the last search are still coming.
            QCoreApplication::sendPostedEvents();
            ASSERT_TRUE(bar->isSearching());
        }
        QTest::keyClicks(bar->field()->lineEdit(), c.typed.at(k));
        needle += c.typed.at(k);
        ASSERT_EQ(bar->field()->text(), needle);
        // The key's own turn: a slice searched, the matches on screen marked.
        EXPECT_LE(bar->searchedUpTo(), NoteFindBar::kSlice + needle.size());
        EXPECT_TRUE(bar->isSearching());
        EXPECT_EQ(marksOf(editor()), within(searchedWhole(view.text(), needle), editor()->shownBlocks()));
    }
    if (c.meanwhile) {
        c.meanwhile(editor()->document());
        EXPECT_LE(bar->searchedUpTo(), NoteFindBar::kSlice + needle.size());
        EXPECT_EQ(marksOf(editor()), within(searchedWhole(view.text(), needle), editor()->shownBlocks()));
    }
    test::TurnProbe searched([&] { return bar->searchedUpTo(); });
    ASSERT_TRUE(test::waitUntil([&] { return !bar->isSearching(); }));
    EXPECT_LE(searched.mostInATurn(), NoteFindBar::kSlice + needle.size());
    EXPECT_GE(searched.turns(), 4);

    const QList<TextRange> whole = searchedWhole(view.text(), needle);
    EXPECT_EQ(bar->matches(), whole);
    EXPECT_EQ(marksOf(editor()), within(whole, editor()->shownBlocks()));
    if (whole.isEmpty()) {
        EXPECT_EQ(bar->current(), std::nullopt);
        EXPECT_EQ(bar->countText(), QStringLiteral("Not found"));
        EXPECT_FALSE(bar->nextButton()->isEnabled());
    } else {
        ASSERT_TRUE(bar->current().has_value());
        EXPECT_EQ(bar->countText(), QStringLiteral("%1 of %2").arg(*bar->current() + 1).arg(whole.size()));
        if (!c.meanwhile) {
            EXPECT_EQ(bar->current(), 0); // the first below the caret, at the start
        }
        EXPECT_TRUE(bar->nextButton()->isEnabled());
    }
    bar->close();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindInALongNoteTest,
    ::testing::Values(FindCase{"TheFirstLetter", {QStringLiteral("m")}, {}},
                      FindCase{"AWord", {QStringLiteral("match")}, {}},
                      FindCase{"TypingOn", {QStringLiteral("m"), QStringLiteral("at"), QStringLiteral("ch")}, {}},
                      FindCase{"NoMatch", {QStringLiteral("mq")}, {}},
                      FindCase{"TheNoteEditedMeanwhile",
                               {QStringLiteral("ma")},
                               [](QTextDocument *document) {
                                   QTextCursor c(document);
                                   c.setPosition(9);
                                   c.insertText(QStringLiteral("many more "));
                                   c.movePosition(QTextCursor::End);
                                   c.insertText(QStringLiteral(" mama"));
                               }}),
    [](const ::testing::TestParamInfo<FindCase> &info) { return std::string(info.param.name); });

TEST_F(EditorTest, FocusIsReportedAndANewEmptyNoteTakesIt) {
    editor()->clearFocus();
    EXPECT_FALSE(focus.isFocused());
    show(QStringLiteral("Text"));
    EXPECT_FALSE(focus.isFocused());
    show(QString());
    ASSERT_TRUE(test::waitUntil([&] { return focus.isFocused(); }));
    EXPECT_EQ(focus.current(), editor());
    editor()->clearFocus();
    ASSERT_TRUE(test::waitUntil([&] { return !focus.isFocused(); }));
    // Asking for focus on a note not shown yet takes it when it loads, caret at the end.
    const QUuid next = QUuid::createUuid();
    EXPECT_TRUE(view.focusEditor(next));
    view.showNote(next, QStringLiteral("Hello"));
    ASSERT_TRUE(test::waitUntil([&] { return focus.isFocused(); }));
    EXPECT_EQ(position(), 5);
}

TEST(ColumnTextViewInsets, TheColumnIsCentredWithAtLeastFortyOnEachSide) {
    struct Case {
        TextSize size;
        int width;
        qreal column;
        qreal inset;
    };
    const Case cases[] = {
        {TextSize::Standard, 700, 672, 40}, {TextSize::Standard, 1000, 672, 164}, {TextSize::Large, 1000, 760, 120},
        {TextSize::Larger, 1000, 852, 74},  {TextSize::Largest, 1200, 940, 130},
    };
    NoteEditorFocus focus;
    for (const Case &c : cases) {
        ColumnTextView view(focus);
        view.setTextSize(c.size);
        view.resize(c.width, 400);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        EXPECT_EQ(ColumnTextView::columnWidth(c.size), c.column);
        EXPECT_EQ(view.horizontalInset(), std::max((view.viewport()->width() - c.column) / 2, 40.0));
        if (view.viewport()->width() == c.width) {
            EXPECT_EQ(view.horizontalInset(), c.inset);
        }
        EXPECT_GT(view.verticalInset(), 32);
    }
}

namespace {

// The region the viewport repaints while it is watched.
struct PaintLog : QObject {
    explicit PaintLog(QWidget *widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintLog() override { m_widget->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
    QRegion region;

private:
    QWidget *m_widget;
};

} // namespace

// A list item holds its line up to the body text's height even with nothing after its marker, so
// its mark is painted inside its paragraph and stays where it is when the first letter comes: a
// key repaints the paragraph, and a mark drawn above it would be left behind in pieces.
TEST_F(EditorTest, AListMarkIsPaintedInsideItsParagraphAndRepaintedWhenItsItemChanges) {
    struct Case {
        QString item;
        QString typed;
    };
    const Case cases[] = {
        {QStringLiteral("1. "), QStringLiteral("a")},         {QStringLiteral("12. "), QStringLiteral("a")},
        {QStringLiteral("- [ ] "), QStringLiteral("a")},      {QStringLiteral("- [x] "), QStringLiteral("a")},
        {QStringLiteral("- "), QStringLiteral("a")},          {QStringLiteral("  - "), QStringLiteral("a")},
        {QStringLiteral("1. two"), QStringLiteral("\b\b\b")}, {QStringLiteral("- [ ] x"), QStringLiteral("\b")},
    };
    for (const TextSize size : {TextSize::Standard, TextSize::Largest}) {
        Environment::setTextSize(&view, size);
        for (const Case &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(c.item).arg(int(size)).toStdString());
            const QString text = QStringLiteral("Title\nabc\n") + c.item;
            show(text);
            focusEditor();
            caret(text.size());
            QTRY_VERIFY(editor()->markRect(editor()->document()->lastBlock()).has_value());
            QApplication::processEvents();
            const QTextBlock item = editor()->document()->lastBlock();
            const QRectF before = *editor()->markRect(item);
            const QRectF paragraph = editor()->document()->documentLayout()->blockBoundingRect(item).translated(
                0, -editor()->verticalScrollBar()->value());
            EXPECT_GE(before.top(), paragraph.top());
            EXPECT_LE(before.bottom(), paragraph.bottom());
            // No taller than the body text's own line.
            const QFontMetricsF body(fontFor(Typography::Reading, size));
            EXPECT_GE(item.layout()->lineAt(0).height(), std::ceil(body.ascent() + body.descent() + body.leading()));

            PaintLog log(editor()->viewport());
            for (const QChar key : c.typed) {
                if (key == u'\b')
                    QTest::keyClick(editor(), Qt::Key_Backspace);
                else
                    QTest::keyClicks(editor(), QString(key));
            }
            const auto after = editor()->markRect(editor()->document()->lastBlock());
            ASSERT_TRUE(after.has_value());
            EXPECT_EQ(after->top(), before.top()) << "the mark keeps its place as the item fills";
            // Antialiased edges reach into the pixels around the shape.
            QTRY_VERIFY(log.region.contains(before.toAlignedRect().adjusted(-1, -1, 1, 1)));
        }
    }
}

// List paragraphs stop a tab inside their hidden marker just past the indent, and every list,
// quote and divider line is at least as tall as a line of body text.
TEST_F(EditorTest, ListParagraphsStopTabsAtTheIndentAndKeepTheBodyLineHeight) {
    for (const TextSize size : {TextSize::Standard, TextSize::Largest}) {
        Environment::setTextSize(&view, size);
        const qreal gutter = NoteStyler::gutter(size);
        const QFontMetricsF body(fontFor(Typography::Reading, size));
        const qreal minimum = std::ceil(body.ascent() + body.descent() + body.leading());
        show(QStringLiteral("Title\n-\ttab\n  -\tnested\n1.\tnumber\n- [ ]\ttask\n---\n> \n- "));
        QTRY_VERIFY(editor()->contentX(editor()->document()->findBlockByNumber(4)).has_value());
        const QTextDocument *document = editor()->document();
        struct Item {
            int block;
            qreal indent;
        };
        for (const Item item : {Item{1, gutter}, Item{2, 2 * gutter}, Item{3, gutter}, Item{4, gutter}}) {
            SCOPED_TRACE(item.block);
            const QTextBlock b = document->findBlockByNumber(item.block);
            const qreal past = *editor()->contentX(b) - editor()->horizontalInset() - item.indent;
            EXPECT_GT(past, 0);
            EXPECT_LE(past, 0.8 + 0.5) << "the content starts at the indent (the hidden marker adds a trace)";
        }
        for (int block = 1; block < document->blockCount(); ++block) {
            SCOPED_TRACE(block);
            EXPECT_GE(document->findBlockByNumber(block).layout()->lineAt(0).height(), minimum);
        }
    }
}

// A paragraph of thousands of markers would cost a reading of its Markdown and a layout of
// every marker's run at each key; past the limit it is plain text (code inside a fenced block),
// shown in pieces that keep their layout for the caret's blinks. The paragraphs around it are
// styled as ever, typing included.
TEST_F(EditorTest, AVeryLongParagraphIsPlainTextAndKeepsItsLayout) {
    QString run;
    while (run.size() < NoteStyler::kLongParagraph)
        run += QStringLiteral("Some **bold** and *italic* text. ");
    struct Case {
        const char *name;
        QString text;
        bool code;
    };
    const Case cases[] = {
        {"between styled paragraphs", QStringLiteral("# Title\nA **b** c\n") + run + QStringLiteral("\nD **e** f"),
         false},
        {"inside a fenced block",
         QStringLiteral("# Title\nA **b** c\n```\n") + run + QStringLiteral("\n```\nD **e** f"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show(c.text);
        const qsizetype long_ = view.text().indexOf(run);
        const auto check = [&] {
            const QString text = view.text();
            // Shown in pieces, each one run of plain text that keeps its layout.
            const QTextBlock block = editor()->document()->findBlock(int(long_));
            ASSERT_EQ(block.position(), long_);
            ASSERT_TRUE(NotePieces::inPieces(block, text));
            qsizetype length = 0;
            for (QTextBlock b = block; b == block || NotePieces::continues(b, text); b = b.next()) {
                EXPECT_EQ(b.layout()->formats().size(), 1);
                EXPECT_TRUE(b.layout()->cacheEnabled());
                length += b.length();
            }
            ASSERT_GE(length - 1, NoteStyler::kLongParagraph);
            EXPECT_FALSE(hidden(long_ + 5)); // its "**" shows
            EXPECT_EQ(formatAt(long_ + 5).boolProperty(NoteStyler::CodeBlock), c.code);
            // Above and below it Markdown is read as before, and short paragraphs make their
            // layout afresh.
            const qsizetype before = text.indexOf(QLatin1String("**b**"));
            const qsizetype after = text.lastIndexOf(QLatin1String("**e**"));
            EXPECT_TRUE(hidden(before));
            EXPECT_TRUE(hidden(after));
            EXPECT_EQ(formatAt(after + 2).font().weight(), QFont::Bold);
            EXPECT_FALSE(editor()->document()->findBlock(int(after)).layout()->cacheEnabled());
        };
        check();
        focusEditor();
        caret(long_ + run.size() / 2);
        QTest::keyClicks(editor(), QStringLiteral("**x**"));
        EXPECT_EQ(view.text().size(), c.text.size() + 5);
        check();
    }
}

namespace {

// A note of every kind of paragraph, about size characters long, with a closed fenced block now
// and then.
QString sectionedNote(qsizetype size) {
    QString text = QStringLiteral("Title\nThe first paragraph.\n");
    for (int i = 0; text.size() < size; ++i) {
        text += QStringLiteral("## Section %1\n"
                               "Plain text with **bold**, *italic*, ~~struck~~ and `code` words and a "
                               "[link](https://example.com/%1).\n"
                               "- an item with **bold**\n"
                               "  - a nested item\n"
                               "1. a numbered item\n"
                               "- [ ] a task\n"
                               "> a quoted line with *italic*\n"
                               "---\n"
                               "A longer plain paragraph that goes on for a while, so that it wraps onto a second "
                               "line in the column of the editor.\n")
                    .arg(i);
        if (i % 7 == 3)
            text += QStringLiteral("```\nint x = %1;\n```\n").arg(i);
    }
    return text;
}

// The blocks of the range (whole document when none) whose paragraph geometry or character
// formats differ from those of a note loaded with the same text, styled whole at once.
QList<int> differFromOneShot(const NoteTextView &view, std::optional<Range> range = {}) {
    const QTextDocument *document = view.editor()->document();
    const QString text = view.text();
    const std::optional<Range> revealed = view.revealed();
    NoteEditorFocus focus;
    NoteTextView reference(focus);
    reference.resize(900, 600);
    reference.showNote(QUuid::createUuid(), text);
    const QTextDocument *expected = reference.editor()->document();
    QList<int> differ;
    if (expected->blockCount() != document->blockCount())
        return {-1};
    for (QTextBlock b = document->begin(), e = expected->begin(); b.isValid(); b = b.next(), e = e.next()) {
        if (range && (b.position() + b.length() <= range->location || b.position() >= range->end()))
            continue;
        // The focused caret's paragraph shows its markers, which a note loaded unfocused hides.
        if (revealed && b.position() >= revealed->location && b.position() < revealed->end())
            continue;
        if (b.blockFormat() != e.blockFormat() || b.layout()->formats() != e.layout()->formats())
            differ.append(b.blockNumber());
    }
    return differ;
}

} // namespace

// A fence line that turns a long stretch below it restyles what the view shows at once and the
// rest on later turns: whatever comes meanwhile, what is shown is styled right at every moment,
// and once settled every paragraph looks as a note loaded with the same text does, laid out where
// a whole layout puts it, the caret, the view and the undo history as they were.
TEST_F(EditorTest, AFenceRestylesWhatIsShownAtOnceAndTheRestAfterAsALoadWould) {
    const QString note = sectionedNote(30000);
    const qsizetype top = note.indexOf(u'\n') + 1;
    const qsizetype middle = note.indexOf(QStringLiteral("Plain text with"), note.size() / 2);
    const auto at = [&](const QString &line) { return view.text().indexOf(line); };
    const auto settled = [&] { return test::waitUntil([&] { return !view.hasUnstyled(); }); };
    struct Case {
        const char *name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a fence opened at the top",
         [&] {
             caret(top);
             QTest::keyClicks(editor(), "```");
         }},
        {"a fence opened in the middle",
         [&] {
             caret(middle);
             QTest::keyClicks(editor(), "```");
         }},
        {"a fence opened at the top and closed further down once settled",
         [&] {
             caret(top);
             QTest::keyClicks(editor(), "```");
             ASSERT_TRUE(settled());
             caret(at(QStringLiteral("## Section 9\n")));
             QTest::keyClicks(editor(), "```");
             QTest::keyClick(editor(), Qt::Key_Return);
         }},
        {"a fence line pasted at the top",
         [&] {
             caret(top);
             editor()->insertPlainText(QStringLiteral("```\n"));
         }},
        {"the opening fence of a block taken out with a selection",
         [&] {
             const qsizetype fence = at(QStringLiteral("```\nint x"));
             select(fence, fence + 4);
             QTest::keyClick(editor(), Qt::Key_Delete);
         }},
        {"a fence typed at the top and taken back",
         [&] {
             caret(top);
             QTest::keyClicks(editor(), "```");
             for (int i = 0; i < 3; ++i)
                 QTest::keyClick(editor(), Qt::Key_Backspace);
         }},
        {"a fence typed at the top and undone",
         [&] {
             caret(top);
             QTest::keyClicks(editor(), "```");
             QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier);
         }},
        {"a second fence typed in the middle before the first settles",
         [&] {
             caret(top);
             QTest::keyClicks(editor(), "```");
             caret(at(QStringLiteral("## Section 30\n")));
             QTest::keyClicks(editor(), "```");
             QTest::keyClick(editor(), Qt::Key_Return);
         }},
        {"typing far below while the stretch is restyled",
         [&] {
             caret(top);
             QTest::keyClicks(editor(), "```");
             caret(view.text().indexOf(QStringLiteral("A longer plain"), view.text().size() / 2) + 2);
             QTest::keyClicks(editor(), "typed **here** ");
         }},
        {"the view scrolled to the end before it settles",
         [&] {
             caret(top);
             QTest::keyClicks(editor(), "```");
             editor()->verticalScrollBar()->setValue(editor()->verticalScrollBar()->maximum());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show(note);
        c.act();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(view.hasUnstyled()) << "the stretch out of view waits";
        // What the view shows, and a screen below it, is styled already.
        const qsizetype shownFrom = editor()->cursorForPosition(QPoint(0, 0)).position();
        const qsizetype shownTo =
            editor()
                ->cursorForPosition(QPoint(editor()->viewport()->width(), editor()->viewport()->height()))
                .position();
        EXPECT_EQ(differFromOneShot(view, Range{shownFrom, shownTo - shownFrom}), QList<int>{});
        QScrollBar *scroll = editor()->verticalScrollBar();
        const bool atEnd = scroll->value() == scroll->maximum() && scroll->value() > 0;
        const int steps = editor()->undoStack()->count();
        const int undoIndex = editor()->undoStack()->index();
        const qsizetype caretAt = position();
        const QString text = view.text();
        QSignalSpy saved(&view, &NoteTextView::changed);
        ASSERT_TRUE(settled());
        EXPECT_EQ(saved.size(), 0) << "restyling is no change to save";
        EXPECT_EQ(differFromOneShot(view), QList<int>{});
        // The view stays on what it showed, at the end when it was there (code is shorter than what
        // it replaced above).
        EXPECT_EQ(editor()->cursorForPosition(QPoint(0, 0)).position(), shownFrom) << "the view stays";
        if (atEnd) {
            EXPECT_EQ(scroll->value(), scroll->maximum());
        }
        EXPECT_EQ(position(), caretAt);
        EXPECT_EQ(editor()->undoStack()->count(), steps);
        EXPECT_EQ(editor()->undoStack()->index(), undoIndex);
        EXPECT_EQ(view.text(), text);
        EXPECT_EQ(editor()->document()->toRawText().size(), text.size());
        EXPECT_EQ(geometry(editor()->document()), laidOutAnew(editor()));
    }
}
