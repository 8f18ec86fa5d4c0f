/*
 * Checks which colour scheme the application uses and how a change reaches its windows. A
 * command-line override comes first, then the stored choice, then the desktop's own preference,
 * which a fake supplies. Choosing a value stores it and repaints the application; while the choice
 * is to follow the system, a change on the desktop does the same without a further call.
 */
#include "settings/appappearance.h"

#include "core/defaults.h"
#include "platform/fakedesktopappearance.h"
#include "settings/settingskeys.h"
#include "ui/environment.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

using namespace velmora;

namespace {
using Scheme = DesktopAppearance::Scheme;
} // namespace

TEST(AppAppearanceTest, OverrideThenStoredThenDesktopDecide) {
    // A nullptr means that the value is not given at all. That differs from "system", which is a
    // value and hides the ones after it.
    struct Case {
        const char *override;
        const char *stored;
        Scheme desktop;
        ColorScheme expected;
    };
    // Each row makes the losing sources disagree where it matters. An override of "system" skips
    // the stored "dark" and asks the desktop, so NoPreference gives Light. In the fourth row the
    // ignored "Dark" leaves the stored "light" to win over a dark desktop. A stored "Dark" is
    // ignored too, so the desktop decides.
    const QList<Case> cases = {
        {"dark", "light", Scheme::Light, ColorScheme::Dark},
        {"system", "dark", Scheme::NoPreference, ColorScheme::Light},
        {"system", "dark", Scheme::Dark, ColorScheme::Dark},
        {"Dark", "light", Scheme::Dark, ColorScheme::Light}, // wrong case: ignored
        {nullptr, "Dark", Scheme::NoPreference, ColorScheme::Light},
        {nullptr, "Dark", Scheme::Dark, ColorScheme::Dark},
        {nullptr, nullptr, Scheme::Light, ColorScheme::Light},
        {nullptr, "light", Scheme::Dark, ColorScheme::Light},
    };
    for (const Case &c : cases) {
        Defaults defaults{QString()};
        if (c.override)
            defaults.setArguments({"velmora", "-appearanceOverride", c.override});
        if (c.stored)
            defaults.set(kAppearance, QString::fromLatin1(c.stored));
        FakeDesktopAppearance desktop;
        // Arguments, stored value and desktop are all in place before AppAppearance is built, so
        // scheme() is checked without any change signal.
        desktop.current = c.desktop;
        AppAppearance appearance(defaults, desktop);
        EXPECT_EQ(appearance.scheme(), c.expected)
            << (c.override ? c.override : "-") << " " << (c.stored ? c.stored : "-");
    }
}

TEST(AppAppearanceTest, ChoosingStoresAndAppliesToEveryWindow) {
    Defaults defaults{QString()};
    FakeDesktopAppearance desktop;
    AppAppearance appearance(defaults, desktop);
    QWidget window;
    window.show();
    appearance.choose(AppAppearance::Choice::Dark);
    EXPECT_EQ(defaults.get(kAppearance), QStringLiteral("dark"));
    EXPECT_EQ(Environment::colorScheme(&window), ColorScheme::Dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              Environment::paletteFor(ColorScheme::Dark).color(QPalette::Window));

    // Following the desktop: its change is applied at once; with a fixed choice it is not.
    appearance.choose(AppAppearance::Choice::System);
    EXPECT_EQ(Environment::colorScheme(&window), ColorScheme::Light);
    // Created after the first two choices, so the count covers only what follows.
    QSignalSpy applied(&appearance, &AppAppearance::applied);
    desktop.set(Scheme::Dark);
    ASSERT_EQ(applied.count(), 1);
    EXPECT_EQ(Environment::colorScheme(&window), ColorScheme::Dark);
    appearance.choose(AppAppearance::Choice::Light);
    desktop.set(Scheme::Dark);
    // One for the desktop's change and one for choosing Light. The desktop call after that adds
    // none, because the choice is now fixed.
    EXPECT_EQ(applied.count(), 2);
    EXPECT_EQ(Environment::colorScheme(&window), ColorScheme::Light);
}

TEST(DesktopAppearanceTest, PortalValuesMapToSchemes) {
    EXPECT_EQ(DesktopAppearance::fromPortalValue(0), Scheme::NoPreference);
    EXPECT_EQ(DesktopAppearance::fromPortalValue(1), Scheme::Dark);
    // A value outside the known ones must fall back to no preference, like 0.
    EXPECT_EQ(DesktopAppearance::fromPortalValue(2), Scheme::Light);
    EXPECT_EQ(DesktopAppearance::fromPortalValue(9), Scheme::NoPreference);
}
