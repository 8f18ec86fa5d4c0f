#pragma once

#include "settings/settingsservices.h"

namespace velmora {

class SettingsAttention;

// The program's own panes of the Settings page (General, Dictation, Shortcuts, Models, Permissions), given
// to the pages registered under their ids; the composition root installs them once the
// features have registered theirs.
class StandardSettingsPanes {
public:
    // Each registered page among them keeps its place, title and count and gains its pane;
    // the services must outlive the registry.
    static void install(SettingsAttention &registry, const SettingsServices &services);
};

} // namespace velmora
