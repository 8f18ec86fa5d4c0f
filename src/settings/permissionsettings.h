#pragma once

#include "settings/settingsservices.h"
#include "speech/speechpermissions.h"

#include <QWidget>

#include <optional>

namespace velmora {

class Button;
class SettingsRow;
class StyledLabel;

// The Permissions pane: whether the microphone and Accessibility are granted, each with the
// one action that can change it. It reads both grants once when shown and then follows the
// permission service.
class PermissionSettings : public QWidget {
    Q_OBJECT
public:
    // What a row offers.
    enum class Action { None, RequestMicrophone, OpenMicrophoneSettings, RequestAccessibility };
    struct RowState {
        QString status;
        Action action = Action::None;
        bool operator==(const RowState &) const = default;
    };
    static RowState microphoneRow(SpeechPermissions::MicrophoneStatus status);
    static RowState accessibilityRow(bool trusted);

    explicit PermissionSettings(const SettingsServices &services, QWidget *parent = nullptr);

    SettingsRow *microphone() const { return m_microphoneRow; }
    SettingsRow *accessibility() const { return m_accessibilityRow; }
    Button *microphoneButton() const { return m_microphoneButton; }
    Button *accessibilityButton() const { return m_accessibilityButton; }
    QString microphoneStatus() const;
    QString accessibilityStatus() const;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    SettingsServices m_services;
    SettingsRow *m_microphoneRow;
    StyledLabel *m_microphoneStatus;
    Button *m_microphoneButton;
    SettingsRow *m_accessibilityRow;
    StyledLabel *m_accessibilityStatus;
    Button *m_accessibilityButton;
};

} // namespace velmora
