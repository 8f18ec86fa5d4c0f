/*
 * Lists the settings it is asked to open, in call order, and reports success each time; the
 * keyboard settings go in as "Keyboard".
 */
#pragma once

#include "platform/settingspanes.h"

namespace velmora {

class FakeSettingsPanes : public SettingsPanes {
public:
    bool openPrivacyPane(const QString &anchor) override {
        opened.append(anchor);
        return true;
    }
    bool openKeyboardSettings() override {
        opened.append(QStringLiteral("Keyboard"));
        return true;
    }
    QStringList opened;
};

} // namespace velmora
