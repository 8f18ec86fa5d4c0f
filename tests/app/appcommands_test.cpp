/*
 * Checks the menu actions by what they do to a window and its focused field. Each test builds a
 * main window, an updater and the AppCommands over both, with two callbacks, the first of which
 * Quit runs. The Edit tests put a field in the shown window, wait until it has the focus, emit the
 * menu's aboutToShow by hand so that the items are brought up to date, and then read or trigger
 * them. A state read after a change needs that signal again first.
 */
#include "app/appcommands.h"
#include "app/updater.h"
#include "support/testsupport.h"
#include "tools/proofread/proofreadtextview.h"
#include "tools/proofread/proofreadundostack.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

using namespace velmora;

namespace {
// Goes by the exact visible text, so a lookup depends on the interface language and the current
// wording; the first match wins, and null means that no item has it.
QAction *item(QMenu *menu, const QString &text) {
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}
} // namespace

// With the update switch off both update items are there and disabled; Quit asks the
// lifetime, with the standard key.
TEST(AppCommands, UpdateItemsDisabledAndQuitWired) {
    QMainWindow window;
    Updater updater{QString()};
    // Declared before commands, whose first callback keeps a reference to it.
    int quits = 0;
    AppCommands commands(window, updater, {[&quits] { ++quits; }, [] {}});
    EXPECT_FALSE(commands.checkForUpdatesAction()->isEnabled());
    EXPECT_FALSE(commands.automaticChecksAction()->isEnabled());
    EXPECT_TRUE(commands.helpMenu()->actions().contains(commands.checkForUpdatesAction()));
    QAction *quit = item(commands.fileMenu(), QStringLiteral("Quit Velmora"));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->shortcut(), QKeySequence(QKeySequence::Quit));
    quit->trigger();
    EXPECT_EQ(quits, 1);
}

// The Edit menu acts on the focused text field and is enabled by what that field allows.
TEST(AppCommands, EditMenuActsOnTheFocusedField) {
    QMainWindow window;
    Updater updater{QString()};
    AppCommands commands(window, updater, {[] {}, [] {}});
    // The layout parents both fields to this widget and setCentralWidget hands it to the window,
    // so nothing here is deleted by hand.
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    auto *field = new QLineEdit(QStringLiteral("hello world"));
    auto *readOnly = new QLineEdit(QStringLiteral("fixed"));
    readOnly->setReadOnly(true);
    layout->addWidget(field);
    layout->addWidget(readOnly);
    window.setCentralWidget(central);
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    // Focus arrives through the event loop once the window is active; going on sooner would leave
    // the menu without its field.
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == field; }));

    QMenu *edit = commands.editMenu();
    emit edit->aboutToShow();
    // The three steps build on each other: Select All marks all 11 characters, Delete removes that
    // selection, and Undo brings the same 11 back.
    item(edit, QStringLiteral("Select All"))->trigger();
    EXPECT_EQ(field->selectedText(), QStringLiteral("hello world"));
    item(edit, QStringLiteral("Delete"))->trigger();
    EXPECT_EQ(field->text(), QString());
    item(edit, QStringLiteral("Undo"))->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("hello world"));

    readOnly->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == readOnly; }));
    emit edit->aboutToShow();
    EXPECT_FALSE(item(edit, QStringLiteral("Paste"))->isEnabled());
    EXPECT_FALSE(item(edit, QStringLiteral("Cut"))->isEnabled());
    // Copy changes nothing in the field, so read-only does not rule it out; the test selects no
    // text there either.
    EXPECT_TRUE(item(edit, QStringLiteral("Copy"))->isEnabled());
}

// A field with an undo history of its own (the Proofread page's) names the step in the Edit
// menu, and the items follow what that history holds, not the field's document.
TEST(AppCommands, EditMenuNamesTheFocusedFieldsUndoSteps) {
    QMainWindow window;
    Updater updater{QString()};
    AppCommands commands(window, updater, {[] {}, [] {}});
    auto *view = new ProofreadTextView;
    ProofreadUndoStack stack;
    view->setUndoStack(&stack);
    window.setCentralWidget(view);
    window.show();
    QApplication::setActiveWindow(&window);
    view->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == view; }));
    QMenu *edit = commands.editMenu();
    // Taken by position, since the text of these two changes with the step they name and a lookup
    // by text would lose them.
    const auto undoItem = [&] { return edit->actions().at(0); };
    const auto redoItem = [&] { return edit->actions().at(1); };

    emit edit->aboutToShow();
    EXPECT_EQ(undoItem()->text(), QStringLiteral("Undo"));
    EXPECT_FALSE(undoItem()->isEnabled());
    EXPECT_FALSE(redoItem()->isEnabled());

    // A named step, whose undo registers its opposite under the same name.
    int accepted = 1;
    // A std::function rather than auto, because the lambda captures itself by reference to
    // register itself again. Registered during an undo, the step turns up under Redo, and during a
    // redo under Undo: accepted goes from 1 to 0 and back to 1.
    std::function<void()> flip = [&] {
        accepted = 1 - accepted;
        stack.registerStep(
            &accepted, [] { return QStringLiteral("Accept Suggestion"); }, flip);
    };
    // Registering does not run flip, so accepted is still 1 until the first undo.
    stack.registerStep(
        &accepted, [] { return QStringLiteral("Accept Suggestion"); }, flip);
    emit edit->aboutToShow();
    EXPECT_EQ(undoItem()->text(), QStringLiteral("Undo Accept Suggestion"));
    EXPECT_TRUE(undoItem()->isEnabled());
    EXPECT_EQ(redoItem()->text(), QStringLiteral("Redo"));
    EXPECT_FALSE(redoItem()->isEnabled());
    undoItem()->trigger();
    EXPECT_EQ(accepted, 0);
    emit edit->aboutToShow();
    EXPECT_EQ(undoItem()->text(), QStringLiteral("Undo"));
    EXPECT_FALSE(undoItem()->isEnabled());
    EXPECT_EQ(redoItem()->text(), QStringLiteral("Redo Accept Suggestion"));
    EXPECT_TRUE(redoItem()->isEnabled());
    redoItem()->trigger();
    EXPECT_EQ(accepted, 1);

    // Typing is a step without a name.
    QTest::keyClicks(view, QStringLiteral("ab"));
    ASSERT_EQ(view->rawText(), QStringLiteral("ab"));
    emit edit->aboutToShow();
    EXPECT_EQ(undoItem()->text(), QStringLiteral("Undo"));
    EXPECT_TRUE(undoItem()->isEnabled());
    // One undo takes back both key presses, from "ab" to no text, and the named step beneath them
    // comes up again.
    undoItem()->trigger();
    EXPECT_EQ(view->rawText(), QString());
    emit edit->aboutToShow();
    EXPECT_EQ(undoItem()->text(), QStringLiteral("Undo Accept Suggestion"));
    // The steps refer to accepted and flip, which are destroyed before stack, so they are dropped
    // while both still exist.
    stack.clear();
}
