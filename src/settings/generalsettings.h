#pragma once

#include "settings/settingsservices.h"

#include <QWidget>

namespace velmora {

class SettingsMenu;
class SettingsRow;
class SettingsSegmented;
class SettingsSwitch;
class SettingsTextField;

// The General pane: interface language, appearance, text size, nickname and the tray switch.
// Each control writes its key at once and follows writes made elsewhere (the View menu's text
// size commands), so the pane holds nothing of its own.
class GeneralSettings : public QWidget {
    Q_OBJECT
public:
    // The nickname field keeps its width at every text size.
    static constexpr int kNicknameWidth = 180;

    explicit GeneralSettings(const SettingsServices &services, QWidget *parent = nullptr);

    SettingsMenu *languageMenu() const { return m_language; }
    SettingsSegmented *appearanceControl() const { return m_appearance; }
    SettingsSegmented *textSizeControl() const { return m_textSize; }
    SettingsRow *textSizeRow() const { return m_textSizeRow; }
    SettingsTextField *nicknameField() const { return m_nickname; }
    SettingsSwitch *traySwitch() const { return m_tray; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    SettingsServices m_services;
    SettingsRow *m_languageRow;
    SettingsMenu *m_language;
    SettingsRow *m_appearanceRow;
    SettingsSegmented *m_appearance;
    SettingsRow *m_textSizeRow;
    SettingsSegmented *m_textSize;
    SettingsRow *m_nicknameRow;
    SettingsTextField *m_nickname;
    SettingsRow *m_trayRow;
    SettingsSwitch *m_tray;
};

} // namespace velmora
