/*
 * Shows one permission as either a button or the word "Allowed", never both. A click only starts
 * the request; the answer comes back through the signals of SpeechPermissions, and refresh then
 * reads the current status again. The permissions object is held by reference and must outlive the
 * control.
 */
#include "home/onboardingpermissionbutton.h"

#include "core/starttask.h"
#include "speech/speechpermissions.h"
#include "ui/button.h"
#include "ui/styledlabel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>

namespace velmora {

OnboardingPermissionButton::OnboardingPermissionButton(SpeechPermissions &permissions, OnboardingPermission permission,
                                                       QWidget *parent)
    : QWidget(parent), m_permissions(permissions), m_permission(permission),
      m_button(new Button(QString(), QString(), SmallButtonStyle{}, this)),
      m_allowed(new StyledLabel(Typography::Body, this)) {
    m_allowed->setColor(ColorName::TextSecondary);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    layout->addWidget(m_allowed);
    // Fixed across, so the control is as wide as the child now showing; a hidden child takes no
    // room in the layout.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_permission == OnboardingPermission::Accessibility)
            m_permissions.requestAccessibility();
        else
            startTask(this, m_permissions.requestMicrophone(), [] {});
    });
    connect(&permissions, &SpeechPermissions::microphoneChanged, this, &OnboardingPermissionButton::refresh);
    connect(&permissions, &SpeechPermissions::accessibilityChanged, this, &OnboardingPermissionButton::refresh);
    // Connected for the accessibility control too, since its button is also disabled while the
    // microphone request runs.
    connect(&permissions, &SpeechPermissions::requestingMicrophoneChanged, this, &OnboardingPermissionButton::refresh);
    refresh();
}

// Translated at each call, so a caller that shows the title or the detail has to ask again after a
// language change.
QString OnboardingPermissionButton::title(OnboardingPermission permission) {
    return permission == OnboardingPermission::Microphone ? QCoreApplication::translate("Onboarding", "Microphone")
                                                          : QCoreApplication::translate("Onboarding", "Accessibility");
}

QString OnboardingPermissionButton::detail(OnboardingPermission permission) {
    if (permission == OnboardingPermission::Microphone) {
        return QCoreApplication::translate("Onboarding", "To hear you when you dictate.",
                                           "Why the app needs the microphone");
    }
    return QCoreApplication::translate(
        "Onboarding", "To type text where your cursor is, and to respond to your dictation shortcut in any app.",
        "Why the app needs Accessibility");
}

bool OnboardingPermissionButton::isGranted() const {
    if (m_permission == OnboardingPermission::Accessibility)
        return m_permissions.accessibility();
    // Every status but Authorized counts as not granted, whether the user has refused or was never
    // asked.
    return m_permissions.microphone() == SpeechPermissions::MicrophoneStatus::Authorized;
}

void OnboardingPermissionButton::refresh() {
    const bool granted = isGranted();
    m_allowed->setVisible(granted);
    m_button->setVisible(!granted);
    m_allowed->setText(QCoreApplication::translate("Onboarding", "Allowed", "A permission is granted"));
    // "Allow" is shown only for a microphone not yet decided on. Once it has been decided and not
    // authorized, or for accessibility, the label names the settings instead. Only the label
    // differs: a click makes the same request for its permission either way.
    const bool asks = m_permission == OnboardingPermission::Microphone &&
                      m_permissions.microphone() == SpeechPermissions::MicrophoneStatus::NotDetermined;
    m_button->setText(asks ? QCoreApplication::translate("Onboarding", "Allow", "Shows the microphone prompt")
                           : QCoreApplication::translate("Onboarding", "Open System Settings",
                                                         "Opens the desktop's privacy settings for a permission"));
    m_button->setEnabled(!m_permissions.requestingMicrophone());
}

void OnboardingPermissionButton::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

} // namespace velmora
