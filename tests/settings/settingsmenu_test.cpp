#include "settings/settingsmenu.h"

#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmora;

TEST(SettingsMenuTest, ItemsFormOneExclusiveGroupAndReportTheirValue) {
    SettingsMenu menu(QStringLiteral("Your field"));
    menu.addItem(QStringLiteral("Not specified"), QStringLiteral("unspecified"));
    menu.addSeparator();
    menu.addItem(QStringLiteral("Law"), QStringLiteral("law"));
    menu.addItem(QStringLiteral("Other…"), QStringLiteral("other"));
    menu.setSelection(QStringLiteral("law"));
    menu.setTitle(QStringLiteral("Law"));
    ASSERT_EQ(menu.items().size(), 3);
    EXPECT_TRUE(menu.items()[1]->isChecked());
    QSignalSpy chosen(&menu, &SettingsMenu::chosen);
    menu.items()[2]->trigger();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().first().toString(), QStringLiteral("other"));
    EXPECT_FALSE(menu.items()[1]->isChecked());
    // A selection no item stands for checks none.
    menu.setSelection(QStringLiteral("nothing"));
    for (QAction *item : menu.items())
        EXPECT_FALSE(item->isChecked());
}

TEST(SettingsMenuTest, LongTitleIsCutAt220) {
    SettingsMenu menu(QStringLiteral("Language"));
    menu.setTitle(QString(200, u'x'));
    // Drawn 220 wide; the layout frame ends before the bleed.
    EXPECT_EQ(menu.sizeHint().width(), SettingsMenu::kMaximumWidth - SettingsMenu::kTrailingBleed);
    menu.setTitle(QStringLiteral("English"));
    EXPECT_LT(menu.sizeHint().width(), SettingsMenu::kMaximumWidth);
}
