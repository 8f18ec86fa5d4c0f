#include "settings/generalsettings.h"

#include "platform/desktopappearance.h"
#include "platform/fakedesktopappearance.h"
#include "settings/appappearance.h"
#include "settings/settingskeys.h"
#include "settings/settingsmenu.h"
#include "settings/settingssegmented.h"
#include "settings/settingsswitch.h"
#include "settingsfixture.h"
#include "ui/uisettings.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

struct GeneralFixture : SettingsFixture {
    GeneralFixture() : appearance(defaults, desktop) {}
    SettingsServices general() {
        SettingsServices s = services();
        s.appearance = &appearance;
        s.languagePreference = [this] { return language; };
        s.setLanguagePreference = [this](const QString &code) { language = code; };
        return s;
    }
    FakeDesktopAppearance desktop;
    AppAppearance appearance;
    QString language;
};

} // namespace

TEST(GeneralSettingsTest, FreshInstallShowsTheDefaults) {
    GeneralFixture f;
    GeneralSettings pane(f.general());
    EXPECT_EQ(pane.appearanceControl()->selectedIndex(), 0);
    EXPECT_EQ(pane.textSizeControl()->selectedIndex(), 0);
    EXPECT_TRUE(pane.nicknameField()->text().isEmpty());
    EXPECT_EQ(pane.nicknameField()->placeholderText(), QStringLiteral("For the Home greeting"));
    EXPECT_TRUE(pane.traySwitch()->isChecked());
    EXPECT_EQ(pane.languageMenu()->title(), QStringLiteral("System"));
    QStringList names;
    for (QAction *item : pane.languageMenu()->items())
        names.append(item->text());
    EXPECT_EQ(names, (QStringList{"System", "English", "日本語"}));
}

TEST(GeneralSettingsTest, StoredValuesOfTheWrongFormReadAsDefaults) {
    GeneralFixture f;
    f.defaults.set(kAppearance, QStringLiteral("Dark"));
    f.defaults.setInteger(kTextSize.name, 3);
    f.defaults.setString(kShowInMenuBar.name, QStringLiteral("no"));
    GeneralSettings pane(f.general());
    EXPECT_EQ(pane.appearanceControl()->selectedIndex(), 0);
    EXPECT_EQ(pane.textSizeControl()->selectedIndex(), 0);
    EXPECT_TRUE(pane.traySwitch()->isChecked());
}

TEST(GeneralSettingsTest, ControlsWriteAtOnceAndFollowWritesFromElsewhere) {
    GeneralFixture f;
    GeneralSettings pane(f.general());
    pane.show();
    QTest::mouseClick(pane.textSizeControl()->segment(2), Qt::LeftButton);
    EXPECT_EQ(f.defaults.get(kTextSize), QStringLiteral("larger"));
    EXPECT_EQ(pane.textSizeControl()->selectedIndex(), 2);
    f.defaults.set(kTextSize, QStringLiteral("large")); // the View menu's Smaller
    EXPECT_EQ(pane.textSizeControl()->selectedIndex(), 1);

    QTest::mouseClick(pane.appearanceControl()->segment(2), Qt::LeftButton);
    EXPECT_EQ(f.defaults.get(kAppearance), QStringLiteral("dark"));
    EXPECT_EQ(f.appearance.scheme(), ColorScheme::Dark);
    EXPECT_EQ(pane.appearanceControl()->selectedIndex(), 2);

    QTest::keyClicks(pane.nicknameField(), QStringLiteral("  Ann "));
    EXPECT_EQ(f.defaults.get(kNickname), QStringLiteral("  Ann ")); // stored as typed

    QTest::mouseClick(pane.traySwitch(), Qt::LeftButton);
    EXPECT_FALSE(f.defaults.get(kShowInMenuBar));

    pane.languageMenu()->items()[2]->trigger();
    EXPECT_EQ(f.language, QStringLiteral("ja"));
    EXPECT_EQ(pane.languageMenu()->title(), QStringLiteral("日本語"));
}
