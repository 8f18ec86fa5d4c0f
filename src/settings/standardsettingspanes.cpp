/*
 * Pairs settings categories with functions that build their panes, and hands each function to the
 * page already registered under that category's id. Nothing is built here: a pane comes into being
 * when its page's makePane is called. The Shortcuts page also gets an attention count, read from
 * the live SpeechShortcuts object and announced through the registry's changed signal.
 */
#include "settings/standardsettingspanes.h"

#include "dictation/speechshortcuts.h"
#include "settings/dictationsettings.h"
#include "settings/generalsettings.h"
#include "settings/modelsettings.h"
#include "settings/permissionsettings.h"
#include "settings/shortcutsettings.h"
#include "workspace/settingsattention.h"

namespace velmora {

void StandardSettingsPanes::install(SettingsAttention &registry, const SettingsServices &services) {
    using Maker = std::function<QWidget *(QWidget *)>;
    // Each function holds its own copy of services, since it is called after install has returned
    // and the reference is gone.
    const QList<std::pair<SettingsCategory, Maker>> panes = {
        {SettingsCategory::General, [services](QWidget *parent) { return new GeneralSettings(services, parent); }},
        {SettingsCategory::Dictation, [services](QWidget *parent) { return new DictationSettings(services, parent); }},
        {SettingsCategory::Shortcuts, [services](QWidget *parent) { return new ShortcutSettings(services, parent); }},
        {SettingsCategory::Models, [services](QWidget *parent) { return new ModelSettings(services, parent); }},
        {SettingsCategory::Permissions,
         [services](QWidget *parent) { return new PermissionSettings(services, parent); }},
    };
    for (const auto &[category, make] : panes) {
        const SettingsPage *registered = registry.page(toString(category));
        if (!registered)
            continue;
        // The registry gives read access only, so a copy is altered and added back.
        SettingsPage page = *registered;
        page.makePane = make;
        // A start key lost at launch needs the user where the keys are chosen.
        if (category == SettingsCategory::Shortcuts && services.shortcuts) {
            SpeechShortcuts *shortcuts = services.shortcuts;
            // The bool becomes a count of 0 or 1, read afresh at each call.
            page.attention = [shortcuts] { return int(shortcuts->toggleKeyLost()); };
        }
        registry.addPage(std::move(page));
    }
    if (services.shortcuts)
        QObject::connect(services.shortcuts, &SpeechShortcuts::toggleKeyLostChanged, &registry,
                         &SettingsAttention::changed);
}

} // namespace velmora
