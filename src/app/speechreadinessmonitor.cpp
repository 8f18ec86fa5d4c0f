/*
 * Passes permission changes on to the hotkeys and to a dictation in progress. Monitoring reports
 * come in through apply(), which updates the keys first and then decides whether the dictation may
 * go on, while activation refreshes the grants itself and then updates the keys. The permissions,
 * keys and coordinator are held by guarded pointers, so each step checks that its object is still
 * there.
 */
#include "app/speechreadinessmonitor.h"

#include "app/lifetimeregistry.h"
#include "dictation/dictationcoordinator.h"
#include "dictation/dictationhotkeys.h"
#include "speech/speechpermissions.h"

namespace velmora {

SpeechReadinessMonitor::SpeechReadinessMonitor(SpeechPermissions &permissions, DictationHotkeys *hotkeys,
                                               DictationCoordinator *dictation, LifetimeRegistry &registry,
                                               std::function<void(bool)> openSettings, QObject *parent)
    : QObject(parent), m_permissions(&permissions), m_hotkeys(hotkeys), m_dictation(dictation), m_registry(registry),
      m_openSettings(std::move(openSettings)) {}

void SpeechReadinessMonitor::start() {
    if (!m_permissions)
        return;
    m_registry.windowShown();
    // Dropping the earlier connection keeps a repeated start() from opening the setup twice for
    // one refusal.
    disconnect(m_needsSettings);
    if (m_dictation)
        m_needsSettings =
            connect(m_dictation, &DictationCoordinator::needsSettings, this, &SpeechReadinessMonitor::openSetup);
    if (m_permissions->isMonitoring())
        return;
    // Refreshes and applies now, then every 2 s for the rest of the run.
    QPointer<SpeechReadinessMonitor> self(this);
    // The guarded pointer turns a report that comes after this object is gone into a no-op.
    m_permissions->startMonitoring([self](bool accessibility) {
        if (self)
            self->apply(accessibility);
    });
}

void SpeechReadinessMonitor::refreshOnActivation() {
    if (!m_permissions)
        return;
    m_permissions->refresh();
    if (m_hotkeys)
        m_hotkeys->setAccessibilityGranted(m_permissions->accessibility());
}

void SpeechReadinessMonitor::apply(bool accessibility) {
    if (m_hotkeys)
        m_hotkeys->setAccessibilityGranted(accessibility);
    if (!m_permissions || !m_dictation)
        return;
    // Both grants are read from the permissions object, since the argument covers Accessibility
    // alone.
    if (m_permissions->microphone() == SpeechPermissions::MicrophoneStatus::Authorized &&
        m_permissions->accessibility())
        return;
    if (m_dictation->state() != DictationCoordinator::State::Idle)
        m_dictation->cancel();
}

void SpeechReadinessMonitor::openSetup() {
    // Without a permissions object this is false, which opens the permissions pane.
    const bool granted = m_permissions &&
                         m_permissions->microphone() == SpeechPermissions::MicrophoneStatus::Authorized &&
                         m_permissions->accessibility();
    // With both grants the missing piece is the speech model.
    if (m_openSettings)
        m_openSettings(granted);
}

} // namespace velmora
