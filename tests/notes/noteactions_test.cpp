/*
 * Checks the paragraph-style menu and the copy, send and delete actions of a note. The menu test
 * builds the menu with and without shortcuts, triggers its entries in turn and compares the
 * collected titles, keys and sent blocks with fixed lists. The other test gives one NoteActions
 * object a blank text and then a real one, and reads back what its buttons and its more menu
 * offer.
 */
#include "notes/noteactions.h"

#include "notes/noteparagraphmenuitems.h"
#include "notespagefixture.h"
#include "ui/button.h"
#include "ui/copybutton.h"
#include "workspace/sendtobutton.h"

#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmora;

TEST(NoteParagraphMenuItems, TheStylesInOrderWithTheirKeysOnlyWhereAsked) {
    using Block = NoteBlockFormatting::Block;
    for (const bool shortcuts : {true, false}) {
        QMenu menu;
        QList<std::optional<Block>> sent;
        NoteParagraphMenuItems::addTo(&menu, shortcuts, [&](std::optional<Block> b) { sent.append(b); });
        QStringList titles;
        QStringList keys;
        for (QAction *action : menu.actions()) {
            titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
            keys.append(action->shortcut().toString(QKeySequence::PortableText));
            // Separators are triggered as well but send nothing, so the eleven entries leave nine
            // values in sent.
            action->trigger();
        }
        EXPECT_EQ(titles, (QStringList{"Title", "Heading", "Subheading", "Body", "-", "Bulleted List", "Numbered List",
                                       "Checklist", "Quote", "-", "Divider"}));
        const QStringList expected = shortcuts ? QStringList{"Ctrl+Shift+T",
                                                             "Ctrl+Shift+H",
                                                             "Ctrl+Shift+J",
                                                             "Ctrl+Shift+B",
                                                             "",
                                                             "Ctrl+Shift+7",
                                                             "Ctrl+Shift+9",
                                                             "Ctrl+Shift+L",
                                                             "Ctrl+'",
                                                             "",
                                                             ""}
                                               : QStringList(11, QString());
        EXPECT_EQ(keys, expected);
        // The expected order is that of allBlocks(), followed by an empty optional, which is what
        // Divider sends. Reordering the menu or allBlocks() alone breaks the match.
        QList<std::optional<Block>> all;
        for (Block b : NoteBlockFormatting::allBlocks())
            all.append(b);
        all.append(std::nullopt);
        EXPECT_EQ(sent, all);
    }
}

class NoteActionsTest : public test::NotesPageTest {};

TEST_F(NoteActionsTest, ABlankNoteOffersNothingToCopyOrSendButStillDeletes) {
    NoteActions actions(fakes.handoff, focus);
    struct Case {
        QString text;
        bool offered;
    };
    // The real text has to come last, because the check of the file name after the loop reads the
    // content this last case leaves behind.
    for (const Case &c : {Case{" \n\t", false}, Case{"# Plans\nbody", true}}) {
        actions.setNoteText(c.text);
        EXPECT_EQ(actions.copyButton()->copyText().has_value(), c.offered);
        EXPECT_EQ(actions.sendToButton()->content().has_value(), c.offered);
        std::unique_ptr<QMenu> more(actions.createMoreMenu(nullptr));
        QSignalSpy deleting(&actions, &NoteActions::deleteRequested);
        ASSERT_EQ(more->actions().size(), 1);
        EXPECT_EQ(more->actions().first()->text(), QStringLiteral("Delete Note…"));
        more->actions().first()->trigger();
        EXPECT_EQ(deleting.size(), 1);
    }
    // The heading marker and the body are dropped: "# Plans\nbody" gives "Plans", with no
    // extension.
    EXPECT_EQ(actions.sendToButton()->content()->fileName, QStringLiteral("Plans"));
    actions.setCompact(true);
    EXPECT_EQ(actions.copyButton()->buttonStyle(), ButtonStyle(PaneButtonStyle{true}));
    actions.setCompact(false);
    EXPECT_EQ(actions.copyButton()->buttonStyle(), ButtonStyle(PaneButtonStyle{false}));
}
