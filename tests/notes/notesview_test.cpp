/*
 * Runs the notes page in a real window, typing, clicking and resizing as a user would, and checks
 * both what the widgets show and what the store holds. A test sets up the store and the
 * navigation, then calls build(), which hands them to the view as plain pointers; a store or
 * navigation put in later reaches the page only through another build. Focus, fades, compact
 * actions and large layouts settle while the event loop runs, so the tests wait for them, and a
 * check made without a wait means the change must be there at once.
 */
#include "notes/notesview.h"

#include "notes/columntextview.h"
#include "notes/noteactions.h"
#include "notes/notebottombar.h"
#include "notes/notedeleteconfirmation.h"
#include "notes/notedocumentlayout.h"
#include "notes/notessettings.h"
#include "notes/notestyler.h"
#include "notes/notesummary.h"
#include "notes/notetextview.h"
#include "notespagefixture.h"
#include "ui/button.h"
#include "ui/environment.h"

#include "support/testsupport.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The view belongs to this class and the store and navigation to its base, so at the end of a test
// the view is destroyed before the objects it points to.
class NotesViewTest : public test::NotesPageTest {
protected:
    // The store and the navigation must exist by now. Calling this again replaces the view, and
    // the new one is made before the old one is destroyed.
    void build(int width = 1000) {
        NotesView::Services services;
        services.store = store.get();
        services.navigation = navigation.get();
        services.handoff = &fakes.handoff;
        services.focus = &focus;
        services.defaults = &defaults;
        view = std::make_unique<NotesView>(services);
        view->resize(width, 700);
        view->show();
        view->activateWindow();
        // Keyboard focus goes only to an active window, so the focus and typing checks depend on
        // this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    std::unique_ptr<NotesView> view;
};

} // namespace

TEST_F(NotesViewTest, TheEditorAreaFollowsTheStoreState) {
    // Loading: nothing at all.
    store = std::make_unique<NotesStore>(defaults);
    navigation = std::make_unique<AppNavigation>(defaults, *store);
    build();
    EXPECT_EQ(view->area(), NotesView::Area::Nothing);
    EXPECT_TRUE(view->message().isEmpty());
    // The view goes before the store it holds a pointer to.
    view.reset();
    store.reset();

    // Ready without notes: the empty state, whose button makes a note.
    load();
    build();
    EXPECT_EQ(view->area(), NotesView::Area::Empty);
    EXPECT_EQ(view->message(), QStringLiteral("Write in Markdown. Notes save as you type."));
    view->newNoteButton()->click();
    EXPECT_EQ(view->area(), NotesView::Area::Note);
    // The click makes the note at once, but the editor gets the focus later.
    EXPECT_TRUE(test::waitUntil([&] { return focus.isFocused(); }));
    // Leaving the page drops the blank note that was never stored.
    view->hide();
    EXPECT_TRUE(store->notes().isEmpty());
}

TEST_F(NotesViewTest, AnUnavailableLibrarySaysWhyAndNothingElse) {
    // The bytes must be in place before the load, which then finds a file that is no database. The
    // folder in the message is written with the platform's separators, so the expected text is
    // built from root.
    test::writeFile(root + "/Library.sqlite", QByteArray(8192, 'x'));
    store = std::make_unique<NotesStore>(defaults);
    navigation = std::make_unique<AppNavigation>(defaults, *store);
    test::run(store->load(Library::open(root), std::chrono::seconds(10), test::FakeSleep::function(sleeper), [] {}));
    build();
    EXPECT_EQ(view->area(), NotesView::Area::Unavailable);
    EXPECT_EQ(view->message(), "Notes can't be opened: the Library in " + QDir::toNativeSeparators(root) +
                                   " is damaged. Keep a copy of that folder. To go back to a good copy of the Library, "
                                   "quit Velmora and put it in place of Library.sqlite; to start a new Library, quit "
                                   "Velmora and move Library.sqlite out of the folder.");
}

TEST_F(NotesViewTest, TheFirstNoteOrTheLaunchNoteIsSelectedAndEditsReachTheStore) {
    const LibraryNote older = note("Older", QDateTime::currentDateTime().addDays(-2));
    const LibraryNote newer = note("Newer\nbody", QDateTime::currentDateTime().addSecs(-60));
    struct Case {
        QString launch;
        std::optional<QUuid> selected;
    };
    // No launch id selects the newest note, and the id of a stored note wins over that. The third
    // is a well-formed id that no note has.
    const Case cases[] = {{QString(), newer.id},
                          {older.id.toString(QUuid::WithoutBraces), older.id},
                          {QUuid::createUuid().toString(), std::nullopt}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.launch.toStdString());
        // A store left from the round before is flushed before its view is dropped and the next
        // notes are loaded.
        if (store)
            test::run(store->flush());
        view.reset();
        // Set before the page is built, so that the id is there when the selection is made.
        defaults.set(kNoteID, c.launch);
        load({older, newer});
        build();
        if (c.selected) {
            EXPECT_EQ(store->selectedID(), c.selected);
            EXPECT_EQ(view->area(), NotesView::Area::Note);
        } else {
            // A launch id naming no note is used as given: nothing shows.
            EXPECT_TRUE(store->selectedID().has_value());
            EXPECT_EQ(view->area(), NotesView::Area::Nothing);
        }
    }
    defaults.set(kNoteID, QString());
    // The last round left an id selected that has no note, so a real note is chosen before typing.
    store->select(newer.id);
    // textCursor returns a copy, so moving it does nothing until it is set back.
    QTextCursor end = view->editor()->editor()->textCursor();
    end.movePosition(QTextCursor::End);
    view->editor()->editor()->setTextCursor(end);
    QTest::keyClicks(view->editor()->editor(), "!");
    EXPECT_EQ(store->selectedNote()->text, QStringLiteral("Newer\nbody!"));
    EXPECT_EQ(store->notes().first().id, newer.id);
}

TEST_F(NotesViewTest, TheActionsTurnCompactBelowTheThresholdAtEachTextSize) {
    load({note("Note", QDateTime::currentDateTime())});
    // With the list hidden, no column takes a share of the width being tested.
    navigation->setNoteListHidden(true);
    build();
    const std::pair<TextSize, int> thresholds[] = {
        {TextSize::Standard, 480}, {TextSize::Large, 552}, {TextSize::Larger, 628}, {TextSize::Largest, 700}};
    for (const auto &[size, threshold] : thresholds) {
        EXPECT_EQ(NotesView::compactThreshold(size), threshold);
        Environment::setTextSize(view.get(), size);
        // The threshold is the first width with full actions: at the standard size 479 is compact
        // and 480 is not.
        for (const auto &[width, compact] : {std::pair{threshold - 1, true}, std::pair{threshold, false}}) {
            view->resize(width, 600);
            EXPECT_TRUE(test::waitUntil([&] { return view->actionsCompact() == compact; }))
                << int(size) << " at " << width;
        }
    }
}

TEST_F(NotesViewTest, DeletingAsksFirstAndOnlyDeleteRemovesTheNote) {
    const LibraryNote groceries = note("# Groceries\nmilk", QDateTime::currentDateTime().addSecs(-60));
    const LibraryNote other = note("Other", QDateTime::currentDateTime().addSecs(-120));
    load({groceries, other});
    build();
    ASSERT_EQ(store->selectedID(), groceries.id);
    // The refusal comes first, while there is still a note to ask about again: two notes remain
    // after it, and one after the second round.
    for (const bool confirm : {false, true}) {
        emit view->actions()->deleteRequested();
        QMessageBox *dialog = view->confirmation()->dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->text(), QStringLiteral("Delete “Groceries”?"));
        EXPECT_EQ(dialog->informativeText(), QStringLiteral("This can't be undone."));
        // The signal may come during the click itself, so the spy is set up before it, and the
        // check below accepts a signal that has already arrived.
        QSignalSpy closed(view->confirmation(), &NoteDeleteConfirmation::closed);
        QAbstractButton *answer = nullptr;
        // Buttons are told apart by role, not by label: the destructive one confirms, and one with
        // another role refuses.
        for (QAbstractButton *button : dialog->buttons())
            if ((dialog->buttonRole(button) == QMessageBox::DestructiveRole) == confirm)
                answer = button;
        ASSERT_NE(answer, nullptr);
        answer->click();
        ASSERT_TRUE(closed.size() == 1 || closed.wait(test::kPatienceMs));
        EXPECT_FALSE(view->confirmation()->pending().has_value());
        EXPECT_EQ(store->notes().size(), confirm ? 1 : 2);
    }
    EXPECT_EQ(store->selectedID(), other.id);
    // A text with nothing but white space is asked about under the name an untitled note has.
    EXPECT_EQ(NoteDeleteConfirmation::title(QStringLiteral(" \n")), QStringLiteral("Delete “New Note”?"));
}

TEST_F(NotesViewTest, EscapeInTheEditorGivesTheListFocusOnlyBesideIt) {
    load({note("Note\nbody", QDateTime::currentDateTime())});
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        navigation->setNoteListHidden(hidden);
        build();
        view->editor()->editor()->setFocus();
        ASSERT_TRUE(test::waitUntil([&] { return focus.isFocused(); }));
        QTest::keyClick(view->editor()->editor(), Qt::Key_Escape);
        // The editor gives up the focus in both rounds; only with the list shown does the list
        // take it.
        EXPECT_FALSE(focus.isFocused());
        EXPECT_EQ(view->list()->listHasFocus(), !hidden);
        EXPECT_EQ(view->listColumnShown(), !hidden);
    }
}

// Hiding or showing the list fades the column out or in (at once with Reduce Motion); a window
// that becomes too narrow or wide enough has it or not at once.
TEST_F(NotesViewTest, TheListColumnFadesWhenTheListIsHiddenOrShown) {
    load({note("Note\nbody", QDateTime::currentDateTime())});
    // Wide enough for the list to fit beside the editor, so that hiding it is what starts the
    // fade.
    build(1200);
    ASSERT_TRUE(view->listColumnShown());
    QWidget *column = view->list()->parentWidget();
    EXPECT_TRUE(column->isVisible());
    EXPECT_EQ(view->columnOpacity(), 1.0);

    navigation->setNoteListHidden(true);
    // Checked without a wait: the fade has begun by the time the call returns, and the column is
    // still visible until it ends.
    EXPECT_TRUE(view->isColumnFading());
    EXPECT_TRUE(column->isVisible()) << "it fades before it goes";
    ASSERT_TRUE(test::waitUntil([&] { return !view->isColumnFading(); }));
    EXPECT_FALSE(column->isVisible());
    EXPECT_EQ(view->columnOpacity(), 0.0);

    navigation->setNoteListHidden(false);
    EXPECT_TRUE(view->isColumnFading());
    EXPECT_TRUE(column->isVisible());
    // The column is visible from the start of the fade in, but not yet opaque.
    EXPECT_LT(view->columnOpacity(), 1.0);
    ASSERT_TRUE(test::waitUntil([&] { return !view->isColumnFading(); }));
    EXPECT_EQ(view->columnOpacity(), 1.0);
    EXPECT_EQ(column->graphicsEffect(), nullptr) << "at rest it draws as without a fade";

    for (const double width : {600.0, 1500.0}) {
        // The width is told to the navigation directly and takes effect with updateLayout; the
        // window itself keeps its size.
        navigation->setWindowWidth(width);
        navigation->updateLayout();
        EXPECT_FALSE(view->isColumnFading()) << width;
        EXPECT_EQ(column->isVisible(), navigation->listFits()) << width;
    }
    // Without a visible column here, the last check would pass with nothing having been hidden.
    ASSERT_TRUE(column->isVisible());

    Environment::setReduceMotion(view.get(), true);
    navigation->setNoteListHidden(true);
    EXPECT_FALSE(view->isColumnFading());
    EXPECT_FALSE(column->isVisible());
}

// A note's first paragraph is its title up to a title's length, beside the note's actions; a
// longer one is body text as wide as the column, under the actions. Typing across the length
// turns it either way, and moves the note down or up without laying its paragraphs out again.
TEST_F(NotesViewTest, AFirstParagraphTooLongForATitleIsBodyTextUnderTheActions) {
    QString text = QStringLiteral("Title\n");
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("Paragraph %1 of the body, long enough to wrap across the column once.\n").arg(i);
    load({note(text, QDateTime::currentDateTime())});
    navigation->setNoteListHidden(true);
    build();
    ColumnTextView *editor = view->editor()->editor();
    QWidget *actions = view->actions();
    // The block's rectangle is in document coordinates. Taking off the scroll position and adding
    // the line's place in its block gives coordinates that can be compared with those of the
    // actions.
    const auto firstLine = [&] {
        const QTextBlock first = editor->document()->begin();
        QRectF rect = editor->document()->documentLayout()->blockBoundingRect(first);
        rect.translate(0, -editor->verticalScrollBar()->value());
        const QTextLine line = first.layout()->lineAt(0);
        return QRectF(rect.left() + line.x(), rect.top() + line.y(), line.width(), line.height());
    };
    // The styling lies in the formats of the block's layout, not in the characters' own format, so
    // the font is read there.
    const auto firstFont = [&] { return editor->document()->begin().layout()->formats().value(0).format.font(); };
    const auto expectTitle = [&](bool title) {
        const QRectF line = firstLine();
        EXPECT_EQ(firstFont().weight() == QFont::Bold, title);
        EXPECT_EQ(editor->accessoryAbove(), !title);
        if (title) {
            EXPECT_EQ(editor->document()->begin().blockFormat().rightMargin(), editor->titleInset());
            EXPECT_NEAR(actions->geometry().center().y(), line.center().y(), 1);
        } else {
            EXPECT_EQ(editor->document()->begin().blockFormat().rightMargin(), 0);
            EXPECT_EQ(line.width(), ColumnTextView::columnWidth(TextSize::Standard)) << "as wide as the column";
            EXPECT_LE(actions->geometry().bottom(), line.top());
            EXPECT_GE(actions->geometry().top(), 0);
        }
    };
    ASSERT_TRUE(test::waitUntil([&] { return editor->titleInset() > 0; }));
    // The inset and the right margin made from it both arrive after the build; a check before them
    // would see a title without room for the actions.
    ASSERT_TRUE(test::waitUntil([&] { return editor->document()->begin().blockFormat().rightMargin() > 0; }));
    expectTitle(true);

    // Up to the longest title, and one character more.
    QTextCursor end(editor->document());
    end.setPosition(5);
    editor->setTextCursor(end);
    editor->setFocus();
    // "Title" has 5 characters, so this fills the paragraph to exactly kLongestTitle, which is
    // still a title. The "b" typed next is the one too many.
    QTest::keyClicks(editor, QString(NoteStyler::kLongestTitle - 5, u'a'));
    expectTitle(true);
    // The count is compared with this start: crossing the length adds one move, and going back
    // with Backspace adds a second.
    const int moves = columnMoves(editor->document()->documentLayout());
    QTest::keyClicks(editor, QStringLiteral("b"));
    expectTitle(false);
    EXPECT_EQ(columnMoves(editor->document()->documentLayout()), moves + 1) << "moved, not laid out again";
    QTest::keyClick(editor, Qt::Key_Backspace);
    expectTitle(true);
    EXPECT_EQ(columnMoves(editor->document()->documentLayout()), moves + 2);
    // Leaves the paragraph as body text, so that the positions compared below are those after a
    // move.
    QTest::keyClicks(editor, QStringLiteral("b"));
    // Every paragraph stands where a layout of the whole note puts it.
    QStringList moved;
    for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next())
        moved.append(QString::number(b.layout()->position().y()));
    // Marking the whole document dirty has it laid out anew. A paragraph that the moves had left
    // in the wrong place would now stand elsewhere, and the two lists would differ.
    editor->restyling([&] { editor->document()->markContentsDirty(0, editor->document()->characterCount()); });
    QStringList whole;
    for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next())
        whole.append(QString::number(b.layout()->position().y()));
    EXPECT_EQ(moved, whole);
    expectTitle(false);
    // Turning between title and body changes only the look: the stored text holds exactly what was
    // typed.
    EXPECT_TRUE(store->selectedNote()->text.startsWith(QStringLiteral("Title") +
                                                       QString(NoteStyler::kLongestTitle - 5, u'a') + u'b'));
}

// A paste of hundreds of thousands of characters into a new note: its end is shown at once, the
// note keeps every character, and the counts come whole.
TEST_F(NotesViewTest, ALargePasteIsKeptWholeAndCounted) {
    load();
    navigation->setNoteListHidden(true);
    build();
    navigation->newNote();
    ColumnTextView *editor = view->editor()->editor();
    ASSERT_TRUE(test::waitUntil([&] { return editor->hasFocus(); }));
    QString pasted;
    // The loop ends by length, not by lines, so the paste is at least 200000 characters long and
    // ends with a whole line.
    for (int i = 0; pasted.size() < 200000; ++i)
        pasted += QStringLiteral("- item %1 of a pasted list with **bold** words\n").arg(i);
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    // Layout is still under way when the key press returns, yet the store must already hold the
    // full text.
    EXPECT_TRUE(editor->pendingLayout());
    EXPECT_EQ(store->selectedNote()->text, pasted);
    // The counts come later than the paste. The first ones above zero must be those of the whole
    // text, so a partial count shown on the way would fail the comparison.
    ASSERT_TRUE(test::waitUntil([&] { return view->bottomBar()->stats().characters > 0; }));
    EXPECT_EQ(view->bottomBar()->stats(), NoteSummary::stats(pasted));
    // A paste this size takes minutes to lay out in a checked build on a loaded machine.
    ASSERT_TRUE(test::waitUntil([&] { return !editor->pendingLayout(); }, std::chrono::minutes(4)));
    // Compared again because finishing the layout must not change the stored text.
    EXPECT_EQ(store->selectedNote()->text, pasted);
}
