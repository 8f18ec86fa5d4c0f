/*
 * Drives the general settings pane through real clicks, typed keys and triggered menu items, and
 * compares what it shows with what is stored. A fixture adds the appearance and language services
 * the pane needs to those of the common one. Data goes both ways: a control writes its default at
 * once, and a default written elsewhere moves the control. The later tests lay the pane out at
 * several text sizes and measure painted areas, so they let pending events run after each change
 * of size. Defaults and launch arguments that a test wants in force at the start are set before
 * the pane is built.
 */
#include "settings/generalsettings.h"

#include "platform/desktopappearance.h"
#include "platform/fakedesktopappearance.h"
#include "settings/appappearance.h"
#include "settings/settingskeys.h"
#include "settings/settingsmenu.h"
#include "settings/settingsrow.h"
#include "settings/settingssegmented.h"
#include "settings/settingsswitch.h"
#include "settings/settingstextfield.h"
#include "settingsfixture.h"
#include "ui/environment.h"
#include "ui/uisettings.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace velmora;
using namespace velmora::test;

namespace {

// Appearance is built from the defaults of the base class and from the desktop, so desktop has to
// stay declared before it.
struct GeneralFixture : SettingsFixture {
    GeneralFixture() : appearance(defaults, desktop) {}
    // The two language functions capture this fixture, so it must outlive every pane made from
    // these services. Here the language is a plain string in the fixture, which a test can read
    // back.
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
    // The fixture's language starts as an empty string, which the menu shows as its first item.
    EXPECT_EQ(pane.languageMenu()->title(), QStringLiteral("System"));
    QStringList names;
    for (QAction *item : pane.languageMenu()->items())
        names.append(item->text());
    // The order matters too: a later test triggers the item at index 2 and expects Japanese.
    EXPECT_EQ(names, (QStringList{"System", "English", "日本語"}));
}

TEST(GeneralSettingsTest, StoredValuesOfTheWrongFormReadAsDefaults) {
    GeneralFixture f;
    // Three ways to be wrong: a string with the wrong case (the control writes "dark"), a number
    // where a string belongs, and a string where a boolean belongs. The last two go by the key's
    // name, since the typed setter would not take them.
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
    // Segments count from 0, so this is the third size; "large", written below, is index 1.
    QTest::mouseClick(pane.textSizeControl()->segment(2), Qt::LeftButton);
    EXPECT_EQ(f.defaults.get(kTextSize), QStringLiteral("larger"));
    EXPECT_EQ(pane.textSizeControl()->selectedIndex(), 2);
    f.defaults.set(kTextSize, QStringLiteral("large")); // the View menu's Smaller
    EXPECT_EQ(pane.textSizeControl()->selectedIndex(), 1);

    QTest::mouseClick(pane.appearanceControl()->segment(2), Qt::LeftButton);
    EXPECT_EQ(f.defaults.get(kAppearance), QStringLiteral("dark"));
    // The click has to reach the live appearance as well as the stored value.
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

// A launch's "-textSizeOverride" holds the window at its size: the row shows that size and says
// why, while a click still stores the choice for the launches after.
TEST(GeneralSettingsTest, TheTextSizeRowShowsTheLaunchOverrideInForce) {
    struct Case {
        const char *name;
        QStringList arguments;
        int shown;
        bool detail;
    };
    // The stored size is "large", index 1, in each case. Only an override that names a known size
    // moves the control, here to index 3, and adds the detail.
    const Case cases[] = {
        {"no override", {"velmora"}, 1, false},
        {"largest for this launch", {"velmora", "-textSizeOverride", "largest"}, 3, true},
        {"an override naming no size is ignored", {"velmora", "-textSizeOverride", "huge"}, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GeneralFixture f;
        f.defaults.set(kTextSize, QStringLiteral("large"));
        // Set before the pane is made, which shows the override from the start.
        f.defaults.setArguments(c.arguments);
        GeneralSettings pane(f.general());
        pane.show();
        EXPECT_EQ(pane.textSizeControl()->selectedIndex(), c.shown);
        EXPECT_EQ(pane.textSizeRow()->detail().has_value(), c.detail);
        EXPECT_EQ(pane.textSizeRow()->detail().value_or(QString()).contains(QLatin1String("-textSizeOverride")),
                  c.detail);
        QTest::mouseClick(pane.textSizeControl()->segment(2), Qt::LeftButton);
        EXPECT_EQ(f.defaults.get(kTextSize), QStringLiteral("larger"));
        // With the override in force the control stays at 3 although "larger" has just been
        // stored; without it the control follows the click to 2.
        EXPECT_EQ(pane.textSizeControl()->selectedIndex(), c.detail ? 3 : 2);
    }
}

// The nickname field is drawn 180 wide at the standard size, in English and Japanese, and at any
// size only as much wider as its hint needs to show whole ("ホームのあいさ…" was cut at the
// largest); it always ends where its row does.
TEST(GeneralSettingsTest, NicknameFieldShowsItsHintWholeAtEveryTextSize) {
    // Kept outside the loop so that the translators last through the whole second pass. They are
    // put in place before the pane is built, so its texts are made in Japanese.
    std::optional<JapaneseTranslators> japanese;
    for (const bool inJapanese : {false, true}) {
        if (inJapanese)
            japanese.emplace();
        GeneralFixture f;
        GeneralSettings pane(f.general());
        pane.resize(720, 480);
        pane.show();
        SettingsTextField *field = pane.nicknameField();
        for (const TextSize size : {TextSize::Standard, TextSize::Large, TextSize::Larger, TextSize::Largest}) {
            SCOPED_TRACE((inJapanese ? "ja " : "en ") + toString(size).toStdString());
            Environment::setTextSize(&pane, size);
            QApplication::processEvents();
            const int width = paintedBounds(field).width();
            // What QLineEdit gives its placeholder: the field less its text margins and 2 on each side.
            const QMargins margins = field->textMargins();
            const int room = field->width() - margins.left() - margins.right() - 4;
            const int hint = QFontMetrics(field->font()).horizontalAdvance(field->placeholderText());
            // If the hint were wider than the room, Qt would cut it short with an ellipsis.
            EXPECT_LE(hint, room) << field->placeholderText().toStdString();
            // What is drawn never falls below 180, and past that it is as wide as the field
            // itself.
            EXPECT_EQ(width, std::max(180, field->width()));
            // Above the standard size the field may exceed what the hint needs by no more than 4.
            // With a hint of 190 and margins of 10 on each side the need is 214 and the limit 218.
            if (size == TextSize::Standard)
                EXPECT_EQ(width, 180);
            else
                EXPECT_LE(width, std::max(180, hint + margins.left() + margins.right() + 8));
            QWidget *row = field->parentWidget();
            // The right edge of a QRect is its last column, so flush with a row 640 wide means
            // 639.
            EXPECT_EQ(field->geometry().right(), row->width() - 1);
        }
    }
}

// In its row the menu's chevron ends flush with the row's trailing edge, as the segmented
// controls below it do, while the hover surface reaches 8 further, under the row, unclipped.
TEST(GeneralSettingsTest, LanguageMenuChevronEndsAtTheRowsEdgeAndItsHoverReachesPast) {
    GeneralFixture f;
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    // The 40 on the right is the space into which the hover surface reaches past the pane; without
    // it the page itself would cut the surface off.
    column->setContentsMargins(40, 32, 40, 40);
    auto *pane = new GeneralSettings(f.general(), &page);
    column->addWidget(pane);
    page.resize(720, 480);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    SettingsMenu *menu = pane->languageMenu();
    QWidget *row = menu->parentWidget();
    for (const TextSize size : {TextSize::Standard, TextSize::Largest}) {
        SCOPED_TRACE(toString(size).toStdString());
        Environment::setTextSize(&page, size);
        QApplication::processEvents();
        // The chevron's rectangle is in the menu's coordinates and has to be mapped before it is
        // compared with the row.
        const QRect chevron(menu->mapTo(row, menu->chevronRect().topLeft()), menu->chevronRect().size());
        EXPECT_EQ(chevron.right(), row->width() - 1);
        const QWidget *segmented = pane->appearanceControl();
        // Both sides map the point one past the last column, so equal values mean the same
        // trailing edge.
        EXPECT_EQ(segmented->mapTo(&page, QPoint(segmented->width(), 0)).x(),
                  menu->mapTo(&page, QPoint(menu->width(), 0)).x());

        // The enter event is sent by hand, so the test does not depend on where the real pointer
        // is.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(menu->mapToGlobal(QPoint(2, 2))));
        QApplication::sendEvent(menu, &enter);
        // The hover fades in over time, so the test waits for its end before it measures.
        QTRY_COMPARE(menu->hoverProgress(), 1.0);
        QWidget *surface = menu->hoverSurface();
        QTRY_VERIFY(surface->isVisible());
        const QRect drawn(surface->mapTo(&page, QPoint()), surface->size());
        EXPECT_EQ(drawn, QRect(menu->mapTo(&page, QPoint()), menu->size() + QSize(SettingsMenu::kTrailingBleed, 0)));
        // Nothing between the page and the surface cuts it off.
        for (QWidget *w = surface->parentWidget(); w != &page; w = w->parentWidget())
            EXPECT_TRUE(QRect(w->mapTo(&page, QPoint()), w->size()).contains(drawn));
        // The surface must be gone before the next size, which starts again from a menu without
        // hover.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(menu, &leave);
        QTRY_VERIFY(!surface->isVisible());
    }
}

// System and Light are told apart at a glance: of the ink in either segment, much lies in one
// only (Light is a sun; System must not be one too).
TEST(GeneralSettingsTest, SystemAndLightAppearanceSymbolsLookApart) {
    GeneralFixture f;
    f.defaults.set(kAppearance, QStringLiteral("dark")); // both segments unselected, drawn alike
    GeneralSettings pane(f.general());
    pane.resize(720, 480);
    pane.show();
    for (const TextSize size : {TextSize::Standard, TextSize::Largest}) {
        Environment::setTextSize(&pane, size);
        QApplication::processEvents();
        const QImage system = pane.appearanceControl()->segment(0)->grab().toImage();
        const QImage light = pane.appearanceControl()->segment(1)->grab().toImage();
        // The loops below read the same coordinates from both images, so the sizes have to agree.
        ASSERT_EQ(system.size(), light.size());
        // The corner pixel stands for the background of both images.
        const QColor background = system.pixelColor(0, 0);
        // A pixel counts as ink when its lightness, from 0 to 255, differs from the background by
        // more than 60, which leaves out faint edge pixels.
        const auto inked = [&](const QImage &image, int x, int y) {
            const QColor c = image.pixelColor(x, y);
            return std::abs(c.lightness() - background.lightness()) > 60;
        };
        int either = 0;
        int one = 0;
        for (int y = 0; y < system.height(); ++y) {
            for (int x = 0; x < system.width(); ++x) {
                const bool a = inked(system, x, y);
                const bool b = inked(light, x, y);
                // Ink in both images raises only the first count. If 100 pixels are inked in
                // either and 20 of them in both, 80 lie in one only and the share is 0.8, above
                // the 0.7 asked for.
                either += a || b;
                one += a != b;
            }
        }
        // Also keeps the division below from dividing by zero when nothing was drawn.
        ASSERT_GT(either, 0);
        EXPECT_GT(double(one) / either, 0.7) << toString(size).toStdString() << ": " << one << " of " << either;
    }
}
