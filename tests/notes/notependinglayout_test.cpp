#include "notes/notependinglayout.h"

#include "notes/columntextview.h"
#include "notes/noteeditorfocus.h"
#include "notes/notefindbar.h"
#include "notes/notepieces.h"
#include "notes/notestyler.h"
#include "notes/notetextview.h"
#include "support/testsupport.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <functional>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using Range = NoteMarkdown::Range;

// Short paragraphs of every kind the styler draws, about the given length in all.
QString manyParagraphs(qsizetype size) {
    const QStringList parts = {
        QStringLiteral("## Section heading\n"),
        QStringLiteral("Plain text with **bold**, *italic*, `code` and a [link](https://example.com/page) "
                       "running on long enough to wrap across the column once or twice.\n"),
        QStringLiteral("- a bullet item\n  - a nested item\n1. a numbered item\n"),
        QStringLiteral("- [ ] an open task\n- [x] a done task\n"),
        QStringLiteral("> a quoted line\n"),
        QStringLiteral("```\nlet code = block();\n```\n"),
        QStringLiteral("---\n"),
        QStringLiteral("\u65e5\u672c\u8a9e\u306e\u6bb5\u843d\u3002\n"),
    };
    QString text;
    for (int i = 0; text.size() < size; ++i)
        text += parts.at(i % parts.size());
    return text;
}

// One paragraph of words of many lengths, about the given length, without a line break.
QString oneParagraph(qsizetype size) {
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
    };
    QString text;
    quint32 state = 7;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += words.at(int((state >> 16) % quint32(words.size())));
        text += u' ';
    }
    text.chop(1);
    return text;
}

// Every line of a note as its editor lays it out, in the note's offsets (where it starts, where
// it stands, how tall it is), and the look of every run of characters: the same for any breaks
// between pieces that fall where the lines end.
QStringList laidOut(const ColumnTextView *editor) {
    QStringList out;
    const QTextDocument *document = editor->document();
    QList<QTextLayout::FormatRange> runs;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        if (!b.isVisible())
            out.append(QStringLiteral("hidden block at %1").arg(b.position()));
        const QRectF rect = document->documentLayout()->blockBoundingRect(b);
        const QTextLayout *layout = b.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            out.append(QStringLiteral("line at %1 @%2,%3 height %4")
                           .arg(b.position() + line.textStart())
                           .arg(rect.left() + line.x())
                           .arg(rect.top() + line.y())
                           .arg(line.height()));
        }
        for (QTextLayout::FormatRange r : layout->formats()) {
            r.start += b.position();
            // A run goes on over a break between pieces.
            if (!runs.isEmpty() && runs.last().format == r.format &&
                runs.last().start + runs.last().length + 1 == r.start)
                runs.last().length += r.length + 1;
            else
                runs.append(r);
        }
    }
    for (const auto &r : runs) {
        const QFont font = r.format.font();
        out.append(QStringLiteral("run %1+%2 %3 %4 %5 %6 %7 %8")
                       .arg(r.start)
                       .arg(r.length)
                       .arg(font.pixelSize())
                       .arg(font.weight())
                       .arg(font.italic())
                       .arg(r.format.foreground().color().name(QColor::HexArgb))
                       .arg(r.format.boolProperty(NoteStyler::Hidden))
                       .arg(r.format.boolProperty(NoteStyler::CodeBlock)));
    }
    return out;
}

struct PendingTest : ::testing::Test {
    PendingTest() : view(focus) {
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
    void focusEditor() {
        // The window an editor opened for comparing had the focus.
        view.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
        editor()->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(test::waitUntil([&] { return editor()->isFocusedForEditing(); }));
        EXPECT_TRUE(test::waitUntil([&] { return view.revealed().has_value(); }));
    }
    void paste(const QString &text) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(editor(), Qt::Key_V, Qt::ControlModifier);
    }
    void waitTillLaidOutWhole() {
        // A paste this size takes minutes to lay out in a checked build on a loaded machine.
        ASSERT_TRUE(test::waitUntil([&] { return !editor()->pendingLayout(); }, std::chrono::minutes(4)));
    }
    // The caret's paragraph shows its markers while the editor has focus: compared without it.
    void unfocus() {
        editor()->clearFocus();
        EXPECT_TRUE(test::waitUntil([&] { return !view.revealed().has_value(); }));
    }
    // The document holds the note's text: the same characters, a break for each line feed, and
    // breaks between pieces only at spaces.
    void expectTheDocumentHoldsTheText() const {
        const QString text = view.text();
        const QString held = document()->toRawText();
        ASSERT_EQ(held.size(), text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (held.at(i) == QChar::ParagraphSeparator)
                ASSERT_TRUE(text.at(i) == u'\n' || text.at(i) == u' ') << "at " << i;
            else
                ASSERT_EQ(held.at(i), text.at(i)) << "at " << i;
        }
    }
    // The note laid out and styled as an editor that opened it with this text shows it.
    void expectLaidOutAsOpened() {
        unfocus();
        NoteTextView opened(focus);
        opened.resize(view.size());
        // Beside the editor, which stays the active window.
        opened.setAttribute(Qt::WA_ShowWithoutActivating);
        opened.show();
        opened.showNote(QUuid::createUuid(), view.text());
        const QStringList pasted = laidOut(editor());
        const QStringList whole = laidOut(opened.editor());
        qsizetype differ = 0;
        while (differ < pasted.size() && differ < whole.size() && pasted.at(differ) == whole.at(differ))
            ++differ;
        EXPECT_TRUE(differ == pasted.size() && differ == whole.size())
            << "first difference, after " << differ << " of " << whole.size() << ": "
            << pasted.value(differ).toStdString() << " where opened: " << whole.value(differ).toStdString();
        expectTheDocumentHoldsTheText();
        opened.close();
        view.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    }

    NoteEditorFocus focus;
    NoteTextView view;
};

// Notes the first paint of a widget once armed.
struct FirstPaint : QObject {
    explicit FirstPaint(QWidget *painted, std::function<void()> onPaint) : onPaint(std::move(onPaint)) {
        painted->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint && armed && !painted) {
            painted = true;
            onPaint();
        }
        return false;
    }
    std::function<void()> onPaint;
    bool armed = false;
    bool painted = false;
};

} // namespace

struct PasteCase {
    const char *name;
    QString before;
    QString at; // pasted before this, or at the end
    std::function<QString()> pasted;
};

struct LargePasteTest : PendingTest, ::testing::WithParamInterface<PasteCase> {};

// A paste of a few hundred thousand characters is shown at its end, where the caret is, at once:
// the first frame comes while the rest is still to be laid out, and the rest comes on later turns
// without moving what the view shows, until the note is laid out and styled as it is when opened.
// Each case is a test of its own: a paste of this size takes a while in a checked build.
TEST_P(LargePasteTest, ShowsItsEndFirstAndTheRestOnLaterTurns) {
    const PasteCase &c = GetParam();
    const QString pasted = c.pasted();
    show(c.before);
    focusEditor();
    const qsizetype at = c.at.isEmpty() ? c.before.size() : c.before.indexOf(c.at);
    caret(at);
    QString expected = c.before;
    expected.insert(at, pasted);
    bool pendingAtFirstPaint = false;
    bool middleDoneAtFirstPaint = true;
    FirstPaint first(editor()->viewport(), [&] {
        const auto pending = editor()->pendingLayout();
        pendingAtFirstPaint = pending.has_value();
        if (pending) {
            const QTextBlock middle = document()->findBlock(int(pending->location + pending->length / 2));
            middleDoneAtFirstPaint = !middle.layout()->formats().isEmpty() || middle.layout()->lineCount() > 0;
        }
    });
    first.armed = true;
    paste(pasted);

    EXPECT_EQ(view.text(), expected);
    ASSERT_TRUE(editor()->pendingLayout()) << "the rest is laid out later";
    EXPECT_EQ(editor()->textCursor().position(), at + pasted.size());
    const QTextBlock caretBlock = editor()->textCursor().block();
    EXPECT_TRUE(caretBlock.isVisible());
    EXPECT_GT(caretBlock.layout()->lineCount(), 0);
    EXPECT_TRUE(editor()->viewport()->rect().contains(editor()->cursorRect()));
    ASSERT_TRUE(test::waitUntil([&] { return first.painted; }));
    EXPECT_TRUE(pendingAtFirstPaint) << "the first frame comes before the whole note is laid out";
    EXPECT_FALSE(middleDoneAtFirstPaint) << "its middle is neither styled nor laid out by then";

    const int caretTop = editor()->cursorRect().top();
    waitTillLaidOutWhole();
    EXPECT_EQ(editor()->cursorRect().top(), caretTop) << "the view keeps its place";
    EXPECT_EQ(view.text(), expected);
    expectLaidOutAsOpened();
}

INSTANTIATE_TEST_SUITE_P(
    Pastes, LargePasteTest,
    ::testing::Values(
        PasteCase{"ManyShortParagraphsIntoAnEmptyNote", {}, {}, [] { return manyParagraphs(120000); }},
        PasteCase{"OneLongParagraphIntoAnEmptyNote", {}, {}, [] { return oneParagraph(120000); }},
        PasteCase{"ManyParagraphsIntoTheMiddleOfOne", QStringLiteral("Title\nbefore after\nlast"),
                  QStringLiteral("after"), [] { return manyParagraphs(100000); }},
        PasteCase{"AFencedBlockOpenedByThePasteAndNeverClosed", QStringLiteral("Title\nbefore\n**last** words"),
                  QStringLiteral("\n**last"),
                  [] { return QStringLiteral("\n```") + manyParagraphs(100000).remove(QStringLiteral("```\n")); }},
        PasteCase{"ALongParagraphAfterManyShortOnes",
                  QStringLiteral("Title\n"),
                  {},
                  [] { return manyParagraphs(60000) + oneParagraph(60000) + QStringLiteral("\nafter"); }}),
    [](const ::testing::TestParamInfo<PasteCase> &info) { return std::string(info.param.name); });

// Keys typed while the rest of a paste is laid out are kept and styled, at its end and above it,
// and so is a caret taken into what is not laid out yet: that part is laid out at once.
TEST_F(PendingTest, TypingWhileThePasteIsLaidOutIsKeptAndStyled) {
    const QString pasted = manyParagraphs(120000);
    show(QStringLiteral("Title"));
    focusEditor();
    caret(5);
    paste(QStringLiteral("\n") + pasted);
    ASSERT_TRUE(editor()->pendingLayout());
    QTest::keyClicks(editor(), QStringLiteral("**end**"));
    caret(0);
    QTest::keyClicks(editor(), QStringLiteral("# "));
    ASSERT_TRUE(editor()->pendingLayout());

    // Into the part not laid out yet, as a match found there takes it.
    const qsizetype middle = view.text().indexOf(QLatin1String("- [x] a done task"), view.text().size() / 2);
    ASSERT_TRUE(editor()->pendingLayout()->location <= middle);
    caret(middle + 6);
    EXPECT_GT(editor()->textCursor().block().layout()->lineCount(), 0) << "laid out up to the caret";
    EXPECT_TRUE(!editor()->pendingLayout() || editor()->pendingLayout()->location > middle);
    QTest::keyClicks(editor(), QStringLiteral("really "));

    QString expected = QStringLiteral("# Title\n") + pasted + QStringLiteral("**end**");
    expected.insert(expected.indexOf(QLatin1String("- [x] a done task"), middle) + 6, QStringLiteral("really "));
    EXPECT_EQ(view.text(), expected);
    waitTillLaidOutWhole();
    EXPECT_EQ(view.text(), expected);
    expectLaidOutAsOpened();
}

// Undo takes a large paste back exactly, while its rest is laid out and after; redo pastes it
// again the same way.
TEST_F(PendingTest, UndoAndRedoOfALargePasteAreExact) {
    const QString before = QStringLiteral("Title\nsome body\nlast");
    const QString pasted = QStringLiteral("\n") + manyParagraphs(70000) + oneParagraph(50000);
    QString after = before;
    after.insert(15, pasted);
    show(before);
    focusEditor();
    caret(15);
    paste(pasted);
    ASSERT_EQ(view.text(), after);
    ASSERT_TRUE(editor()->pendingLayout());

    QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view.text(), before);
    EXPECT_FALSE(editor()->pendingLayout());
    expectLaidOutAsOpened();

    focusEditor();
    QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view.text(), after);
    EXPECT_TRUE(editor()->pendingLayout()) << "pasted again the same way";
    waitTillLaidOutWhole();
    expectLaidOutAsOpened();

    focusEditor();
    QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view.text(), before);
    expectLaidOutAsOpened();
}

// What is not laid out yet is still the note's: copied, found and saved as pasted.
TEST_F(PendingTest, TheRestIsCopiedFoundAndSavedAsPasted) {
    const QString pasted = manyParagraphs(60000) + QStringLiteral("A unique line.\n") + manyParagraphs(60000);
    show(QString());
    focusEditor();
    QSignalSpy changed(&view, &NoteTextView::changed);
    paste(pasted);
    ASSERT_TRUE(editor()->pendingLayout());
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last().at(0).toString(), pasted);

    editor()->selectAll();
    editor()->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), pasted);
    ASSERT_TRUE(editor()->pendingLayout()) << "copying lays out nothing";

    // A line found in the middle: selected, and laid out there.
    const qsizetype unique = pasted.indexOf(QLatin1String("unique line"));
    ASSERT_TRUE(editor()->pendingLayout()->location <= unique);
    caret(0);
    QTest::keyClick(editor(), Qt::Key_F, Qt::ControlModifier);
    view.findBar()->setFindText(QStringLiteral("unique line"));
    ASSERT_TRUE(test::waitUntil([&] { return view.findBar()->matches().size() == 1; }));
    view.findBar()->close();
    EXPECT_EQ(editor()->selection(), (Range{unique, 11}));
    EXPECT_GT(editor()->textCursor().block().layout()->lineCount(), 0);
    EXPECT_TRUE(editor()->viewport()->rect().contains(editor()->cursorRect()));
    EXPECT_EQ(view.text(), pasted);
}
