#pragma once

#include "settings/settingsservices.h"

#include "speech/speechcapturesource.h"

#include <QLocale>
#include <QWidget>

#include <optional>

namespace velmora {

class CleanupSettings;
class DictationShortcutRows;
class SettingsMenu;
class SettingsRow;
class SettingsSection;
class SettingsSwitch;

// The Dictation pane: the microphone and spoken language every recording uses, the dictation
// keys, the recording sounds and the muting of other audio, then the cleanup section. Each choice
// is written through its owner at once.
class DictationSettings : public QWidget {
    Q_OBJECT
public:
    struct Choice {
        std::optional<QString> value;
        QString title;
        bool operator==(const Choice &) const = default;
    };
    // "System default", every device by its name, and the saved device when it is not plugged in.
    static QList<Choice> microphoneChoices(const std::vector<SpeechDevice> &devices,
                                           const std::optional<QString> &saved);
    // The spoken languages named and ordered in the interface language.
    static QList<Choice> languageChoices(const QStringList &codes, const QLocale &interfaceLocale);
    // Under the spoken language: the languages the speech engine hears; none when it hears any.
    static std::optional<QString> heardText(const QStringList &heard, const QLocale &interfaceLocale);

    explicit DictationSettings(const SettingsServices &services, QWidget *parent = nullptr);

    SettingsMenu *microphoneMenu() const { return m_microphone; }
    SettingsMenu *languageMenu() const { return m_language; }
    SettingsRow *languageRow() const { return m_languageRow; }
    SettingsSwitch *soundsSwitch() const { return m_sounds; }
    SettingsSwitch *muteSwitch() const { return m_mute; }
    DictationShortcutRows *shortcutRows() const { return m_shortcutRows; }
    CleanupSettings *cleanup() const { return m_cleanup; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    SettingsServices m_services;
    SettingsSection *m_input;
    SettingsRow *m_microphoneRow;
    SettingsMenu *m_microphone;
    SettingsRow *m_languageRow;
    SettingsMenu *m_language;
    SettingsSection *m_dictation;
    DictationShortcutRows *m_shortcutRows;
    SettingsRow *m_soundsRow;
    SettingsSwitch *m_sounds;
    SettingsRow *m_muteRow;
    SettingsSwitch *m_mute;
    CleanupSettings *m_cleanup;
};

} // namespace velmora
