#include "settings/settingsmenu.h"

#include "settings/settingsrow.h"
#include "ui/environment.h"
#include "ui/typography.h"

#include <QFontMetricsF>

#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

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

// A value is cut only where its row has no room left: side by side while the label and the whole
// title fit, under the label while the title fits the row's width, cut at the row's width beyond.
// The long titles are the spoken-language menu's and the language menu's, in both interface
// languages.
TEST(SettingsMenuTest, ATitleIsCutOnlyWhereItsRowRunsOut) {
    const QString titles[] = {QStringLiteral("French (not understood by the speech engine)"),
                              QStringLiteral("日本語（このコンピューターの音声エンジンでは聞き取れません）"),
                              QStringLiteral("システムのデフォルト"), QStringLiteral("English")};
    for (const TextSize size : {TextSize::Standard, TextSize::Largest}) {
        for (const QString &title : titles) {
            SCOPED_TRACE(title.toStdString() + " at " + toString(size).toStdString());
            QWidget window;
            Environment::setTextSize(&window, size);
            auto *menu = new SettingsMenu(QStringLiteral("Spoken language"));
            menu->setTitle(title);
            auto *row = new SettingsRow(QStringLiteral("Spoken language"), menu, {false, true}, &window);
            const QFontMetricsF metrics(fontFor(Typography::Body, size));
            // The title, the chevron and the padding, less the bleed past the frame.
            const int whole = menu->sizeHint().width();
            EXPECT_GE(whole + SettingsMenu::kTrailingBleed - 16, int(std::ceil(metrics.horizontalAdvance(title))));
            for (const int width : {640, 420, 240}) {
                row->resize(width, row->heightForWidth(width));
                window.show();
                EXPECT_EQ(menu->width(), std::min(whole, width)) << "row " << width;
            }
        }
    }
    // A title is cut, with the chevron kept, only in a row narrower than it.
    QWidget window;
    auto *menu = new SettingsMenu(QStringLiteral("Language"));
    menu->setTitle(QString(200, u'x'));
    auto *row = new SettingsRow(QStringLiteral("Language"), menu, {false, true}, &window);
    row->resize(300, row->heightForWidth(300));
    window.show();
    EXPECT_EQ(menu->width(), 300);
    EXPECT_EQ(menu->chevronRect().right(), 299);
}
