/*
 * Fills a menu with the paragraph styles, grouped by separators, and supplies their translated
 * titles and key shortcuts. The actions all report through the one Send callback: a style passes
 * its block, and the divider passes an empty optional, so the receiver has to handle both.
 */
#include "notes/noteparagraphmenuitems.h"

#include <QCoreApplication>
#include <QMenu>

namespace velmora {

using Block = NoteBlockFormatting::Block;

QString NoteParagraphMenuItems::title(Block block) {
    // There is no default case, so a compiler can warn when a new Block value lacks a title. The
    // strings stay literal in each call because Qt's translation tools collect them from the
    // source.
    switch (block) {
    case Block::Title:
        return QCoreApplication::translate("Notes", "Title", "Format menu paragraph style: largest heading");
    case Block::Heading: return QCoreApplication::translate("Notes", "Heading", "Format menu paragraph style");
    case Block::Subheading: return QCoreApplication::translate("Notes", "Subheading", "Format menu paragraph style");
    case Block::Body: return QCoreApplication::translate("Notes", "Body", "Format menu paragraph style: plain text");
    case Block::BulletedList:
        return QCoreApplication::translate("Notes", "Bulleted List", "Format menu paragraph style");
    case Block::NumberedList:
        return QCoreApplication::translate("Notes", "Numbered List", "Format menu paragraph style");
    case Block::Checklist: return QCoreApplication::translate("Notes", "Checklist", "Format menu paragraph style");
    case Block::Quote: return QCoreApplication::translate("Notes", "Quote", "Format menu paragraph style: block quote");
    }
    return {};
}

QString NoteParagraphMenuItems::dividerTitle() {
    return QCoreApplication::translate("Notes", "Divider",
                                       "Format menu item that inserts a horizontal line below the current line");
}

QKeySequence NoteParagraphMenuItems::shortcut(Block block) {
    // Qt maps Qt::CTRL to the Command key on macOS, so the same definitions serve there.
    const auto withShift = [](Qt::Key key) { return QKeySequence(Qt::CTRL | Qt::SHIFT | key); };
    switch (block) {
    case Block::Title: return withShift(Qt::Key_T);
    case Block::Heading: return withShift(Qt::Key_H);
    case Block::Subheading: return withShift(Qt::Key_J);
    case Block::Body: return withShift(Qt::Key_B);
    case Block::BulletedList: return withShift(Qt::Key_7);
    case Block::NumberedList: return withShift(Qt::Key_9);
    case Block::Checklist: return withShift(Qt::Key_L);
    case Block::Quote: return QKeySequence(Qt::CTRL | Qt::Key_Apostrophe);
    }
    return {};
}

void NoteParagraphMenuItems::addTo(QMenu *menu, bool shortcuts, const Send &send) {
    const auto add = [&](Block block) {
        // The callback is captured by copy, since the reference may be gone by the time the action
        // is triggered. With the menu as context object, the connection ends when the menu is
        // destroyed.
        QAction *action = menu->addAction(title(block), menu, [send, block] { send(block); });
        // Two active actions with the same shortcut are ambiguous to Qt and neither is triggered
        // normally, so a second menu with these items should pass false.
        if (shortcuts)
            action->setShortcut(shortcut(block));
    };
    for (Block block : {Block::Title, Block::Heading, Block::Subheading, Block::Body})
        add(block);
    menu->addSeparator();
    for (Block block : {Block::BulletedList, Block::NumberedList, Block::Checklist, Block::Quote})
        add(block);
    menu->addSeparator();
    menu->addAction(dividerTitle(), menu, [send] { send(std::nullopt); });
}

} // namespace velmora
