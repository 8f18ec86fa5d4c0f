/*
 * Checks that installing the standard panes leaves the order of the settings pages and the Models
 * count as they were, and that the builders of five categories then make panes of the right class.
 */
#include "settings/standardsettingspanes.h"

#include "settings/dictationsettings.h"
#include "settings/generalsettings.h"
#include "settings/modelsettings.h"
#include "settings/permissionsettings.h"
#include "settings/shortcutsettings.h"
#include "settingsfixture.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

TEST(StandardSettingsPanesTest, InstallGivesEachRegisteredPageItsPaneAndKeepsItsPlaceAndCount) {
    SettingsFixture f; // speech ready, text missing: Models counts 1
    // Run at once, so the ids are copied before install can touch the pages.
    const QStringList before = [&] {
        QStringList ids;
        for (const SettingsPage &page : f.attention->pages())
            ids.append(page.id);
        return ids;
    }();
    StandardSettingsPanes::install(*f.attention, f.services());
    QStringList after;
    for (const SettingsPage &page : f.attention->pages())
        after.append(page.id);
    EXPECT_EQ(after, before);
    EXPECT_EQ(f.attention->count(SettingsCategory::Models), 1);

    QWidget parent;
    // Gives null when the page is absent or has no makePane; qobject_cast passes null on, so the
    // check fails instead of crashing.
    const auto built = [&](SettingsCategory category) {
        const SettingsPage *page = f.attention->page(toString(category));
        return page && page->makePane ? page->makePane(&parent) : nullptr;
    };
    EXPECT_NE(qobject_cast<GeneralSettings *>(built(SettingsCategory::General)), nullptr);
    EXPECT_NE(qobject_cast<DictationSettings *>(built(SettingsCategory::Dictation)), nullptr);
    EXPECT_NE(qobject_cast<ShortcutSettings *>(built(SettingsCategory::Shortcuts)), nullptr);
    EXPECT_NE(qobject_cast<ModelSettings *>(built(SettingsCategory::Models)), nullptr);
    EXPECT_NE(qobject_cast<PermissionSettings *>(built(SettingsCategory::Permissions)), nullptr);
}
