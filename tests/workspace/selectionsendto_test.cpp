/*
 * Checks the "Send to" submenu that text widgets gain for their selection, and that the chosen
 * target receives exactly the selected text. SelectionSendTo is either attached to an edit, where
 * it builds the whole context menu, or used as a provider that adds its items to a menu the result
 * view already has. Both paths end in the hand-off, whose fakes record what arrived. Items are
 * picked by index, so a changed menu order breaks the triggers as well as the title checks.
 */
#include "workspace/selectionsendto.h"

#include "handofffakes.h"
#include "menutitles.h"
#include "support/testsupport.h"
#include "ui/resulttextview.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// The base supplies the hand-off and the fake targets, notes and navigation that the tests
// inspect, so each test starts with fresh ones.
class SelectionSendToTest : public ::testing::Test, protected HandoffFakes {
protected:
    void select(QTextEdit &edit, int from, int to) {
        // textCursor() returns a copy, so the selection takes effect only when the cursor is set
        // back. The first position becomes the anchor, the second extends the selection to it.
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
    }
};

} // namespace

TEST_F(SelectionSendToTest, NothingOrOnlySpacesSelectedLeavesTheStandardMenu) {
    QTextEdit edit;
    edit.setPlainText("one  \n  two");
    auto *sendTo = SelectionSendTo::attach(&edit, handoff);
    std::unique_ptr<QMenu> standard(edit.createStandardContextMenu());
    // The first range is empty. The second, 3 to 8, covers the two spaces, the line break and the
    // two spaces after it, so it holds characters but no word.
    for (auto [from, to] : {std::pair{0, 0}, std::pair{3, 8}}) {
        select(edit, from, to);
        std::unique_ptr<QMenu> menu(sendTo->createMenu(QPoint(1, 1)));
        EXPECT_EQ(menuTitles(*menu), menuTitles(*standard));
    }
}

TEST_F(SelectionSendToTest, SendToComesFirstAndSendsTheSelectionAsSelected) {
    QTextEdit edit;
    edit.setPlainText("keep  this part\nand this  ");
    auto *sendTo = SelectionSendTo::attach(&edit, handoff, WorkspaceTool::Summarize);
    // Positions 4 to 26 run from the two spaces after "keep" to the end of the text, so the spaces
    // at both edges and the line break are part of what must arrive.
    select(edit, 4, 26);
    std::unique_ptr<QMenu> standard(edit.createStandardContextMenu());
    std::unique_ptr<QMenu> menu(sendTo->createMenu(QPoint(1, 1)));
    const QStringList all = menuTitles(*menu);
    ASSERT_GE(all.size(), 2);
    EXPECT_EQ(all.mid(0, 2), (QStringList{"Send to", "—"}));
    EXPECT_EQ(all.mid(2), menuTitles(*standard));
    QMenu *submenu = menu->actions()[0]->menu();
    ASSERT_TRUE(submenu);
    // Summarize is missing because it was given as the source when attaching. The separator counts
    // as an action, which puts Proofread at index 3.
    EXPECT_EQ(menuTitles(*submenu), (QStringList{"New Note", "—", "Translate", "Proofread"}));
    submenu->actions()[3]->trigger();
    // Qt's cursor gives a paragraph break as U+2029, so the plain line feed expected here shows
    // that the text is converted before it is sent. value(0) yields an empty pair if nothing came,
    // which fails the check without a crash.
    EXPECT_EQ(proofreadTarget.received.value(0).first, "  this part\nand this  ");
    submenu->actions()[0]->trigger();
    EXPECT_EQ(notes.created, QStringList{"  this part\nand this  "});
}

// A selection is offered only to what is built: without a notes store no "New Note", without
// any target no Send to at all.
TEST_F(SelectionSendToTest, OnlyBuiltTargetsAreOffered) {
    QTextEdit edit;
    edit.setPlainText("some words");
    auto *sendTo = SelectionSendTo::attach(&edit, handoff, WorkspaceTool::Translate);
    edit.selectAll();
    // The targets change after attaching, and the next createMenu() already follows them, so what
    // is on offer is decided each time a menu is made.
    notes.built = false;
    handoff.setTargets({{WorkspaceTool::Proofread, &proofreadTarget}});
    std::unique_ptr<QMenu> menu(sendTo->createMenu(QPoint(1, 1)));
    QMenu *submenu = menu->actions().value(0)->menu();
    ASSERT_TRUE(submenu);
    EXPECT_EQ(menuTitles(*submenu), QStringList{"Proofread"});

    handoff.setTargets({});
    std::unique_ptr<QMenu> standard(edit.createStandardContextMenu());
    std::unique_ptr<QMenu> none(sendTo->createMenu(QPoint(1, 1)));
    EXPECT_EQ(menuTitles(*none), menuTitles(*standard));
}

TEST_F(SelectionSendToTest, ARightClickShowsTheMenuOfPlainAndLineEdits) {
    QPlainTextEdit plain;
    plain.setPlainText("plain text");
    plain.selectAll();
    SelectionSendTo::attach(&plain, handoff);
    QLineEdit line;
    line.setText("line");
    line.selectAll();
    SelectionSendTo::attach(&line, handoff, WorkspaceTool::Translate);

    // A QPlainTextEdit is a scroll area and gets its mouse events through the viewport, while a
    // QLineEdit gets them itself, so the event has to go to a different kind of widget in each
    // round.
    for (QWidget *target : {static_cast<QWidget *>(plain.viewport()), static_cast<QWidget *>(&line)}) {
        target->window()->show();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
        // sendEvent() must return while the menu is open, since the wait and the checks come after
        // it. A menu run with its own event loop would block here.
        QApplication::sendEvent(target, &event);
        ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->actions().value(0)->text(), "Send to");
        const QStringList sub = menuTitles(*menu->actions()[0]->menu());
        // The line edit was attached with Translate as its source, so just the plain edit offers
        // it.
        EXPECT_EQ(sub.contains("Translate"), target != &line);
        menu->close();
        // Without this wait the next round could find the old menu still active and check that
        // one.
        ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
        target->window()->hide();
    }
}

TEST_F(SelectionSendToTest, TheResultViewAsksForTheSameItems) {
    ResultTextView view;
    view.setResult("a summary to send", false);
    view.setSendTo(SelectionSendTo::menuProvider(handoff, WorkspaceTool::Summarize));
    view.selectAll();
    QMenu menu;
    menu.addAction("Copy");
    // The items are added to a menu that already holds Copy and must come before it, with a
    // separator between.
    SelectionSendTo::menuProvider(handoff, WorkspaceTool::Summarize)->addItems(&menu, &view);
    EXPECT_EQ(menuTitles(menu), (QStringList{"Send to", "—", "Copy"}));
    menu.actions()[0]->menu()->actions()[2]->trigger(); // Translate
    EXPECT_EQ(navigation.page(), WorkspacePage::tool(WorkspaceTool::Translate));
}

// A long result is shown cut into blocks; what is sent is the selected text as it came.
TEST_F(SelectionSendToTest, AResultsSelectionAcrossItsCutsIsSentAsItCame) {
    ResultTextView view;
    // The text has 6 + 11 × 800 = 8806 characters and a single line break, so it would be two
    // blocks if it were not cut.
    const QString text = QStringLiteral("Intro\n") + QStringLiteral("long words ").repeated(800);
    view.setResult(text, false);
    // Makes sure that the view did cut the long line; otherwise the selection would cross no cut
    // and the test would prove nothing.
    ASSERT_GT(view.document()->blockCount(), 3);
    view.setSendTo(SelectionSendTo::menuProvider(handoff, WorkspaceTool::Summarize));
    QTextCursor cursor(view.document());
    // Position 2 lies in "Intro", before any cut, so it is the same index in the document and in
    // the source text, and sliced(2) is the expected selection.
    cursor.setPosition(2);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    EXPECT_EQ(SelectionSendTo::selectedText(&view), text.sliced(2));
    QMenu menu;
    SelectionSendTo::menuProvider(handoff, WorkspaceTool::Summarize)->addItems(&menu, &view);
    ASSERT_FALSE(menu.actions().isEmpty());
    menu.actions()[0]->menu()->actions()[0]->trigger(); // New Note
    EXPECT_EQ(notes.created, QStringList{text.sliced(2)});
}
