#pragma once

#include <QWidget>

namespace velmora {

class Button;
class SpeechPermissions;
class StyledLabel;

enum class OnboardingPermission { Microphone, Accessibility };

// The control of one grant in the access step: "Allowed" once granted, else the button that asks
// for it or opens the desktop's settings. Both buttons wait while the microphone is being asked.
class OnboardingPermissionButton : public QWidget {
    Q_OBJECT
public:
    OnboardingPermissionButton(SpeechPermissions &permissions, OnboardingPermission permission,
                               QWidget *parent = nullptr);

    static QString title(OnboardingPermission permission);
    static QString detail(OnboardingPermission permission);

    bool isGranted() const;
    Button *button() const { return m_button; }
    StyledLabel *allowed() const { return m_allowed; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    SpeechPermissions &m_permissions;
    OnboardingPermission m_permission;
    Button *m_button;
    StyledLabel *m_allowed;
};

} // namespace velmora
