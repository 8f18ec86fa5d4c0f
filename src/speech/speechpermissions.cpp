/*
 * Keeps the last known state of the microphone and Accessibility grants and signals changes. Both
 * kinds of request and the poll go through refresh, which compares fresh readings with the
 * members. Answers and timer ticks are posted to the application's event loop, so the members are
 * touched only there.
 */
#include "speech/speechpermissions.h"

#include "core/defaults.h"
#include "core/guarded.h"
#include "core/promise.h"
#include "platform/accessibilitytrust.h"
#include "platform/settingspanes.h"
#include "speech/speechsettings.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUrl>

namespace velmora {

namespace {
// The anchor must form a settings address, as the pane is named by one.
const QString kPaneAddress = QStringLiteral("settings:privacy?");
} // namespace

SpeechPermissions::SpeechPermissions(Defaults &defaults, MicrophoneAccess &microphone, AccessibilityTrust &trust,
                                     SettingsPanes &panes, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_microphoneAccess(microphone), m_trust(trust), m_panes(panes) {}

void SpeechPermissions::refresh() {
    const MicrophoneStatus status = m_microphoneAccess.status();
    // With false the trust is only read; requestAccessibility passes true to bring up the prompt.
    const bool trusted = m_trust.isTrusted(false);
    if (status != m_microphone) {
        m_microphone = status;
        emit microphoneChanged();
    }
    if (trusted != m_accessibility) {
        m_accessibility = trusted;
        emit accessibilityChanged();
    }
}

void SpeechPermissions::setRequestingMicrophone(bool on) {
    if (on == m_requestingMicrophone)
        return;
    m_requestingMicrophone = on;
    emit requestingMicrophoneChanged();
}

QCoro::Task<> SpeechPermissions::requestMicrophone() {
    if (m_requestingMicrophone)
        co_return;
    // The status may have changed since the last poll, and it decides between asking and opening
    // the settings.
    refresh();
    if (m_microphone != MicrophoneStatus::NotDetermined) {
        openSettings(QString::fromLatin1(kMicrophonePane));
        co_return;
    }
    // Set before the coroutine suspends, so a second call made while the question is open returns
    // at once.
    setRequestingMicrophone(true);
    Promise<void> answered;
    // The callback holds its own copy of the promise, and resolving that copy wakes the wait
    // below.
    m_microphoneAccess.request([answered](bool) mutable {
        // The answer may come on any thread; the state is only touched on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [answered]() mutable { answered.resolve(); }, Qt::QueuedConnection);
    });
    QPointer<SpeechPermissions> self(this);
    co_await guarded(self, answered);
    setRequestingMicrophone(false);
    refresh();
}

void SpeechPermissions::requestAccessibility() {
    // The flag is kept in the settings, so the prompt is not repeated at later launches.
    if (m_defaults.get(kAccessibilityPrompted)) {
        openSettings(QString::fromLatin1(kAccessibilityPane));
    } else {
        m_defaults.set(kAccessibilityPrompted, true);
        m_trust.isTrusted(true);
    }
    refresh();
}

void SpeechPermissions::openSettings(const QString &anchor) {
    // The address serves only as a check of the anchor; the pane is opened with the anchor alone.
    const QUrl url(kPaneAddress + anchor, QUrl::StrictMode);
    if (anchor.isEmpty() || !url.isValid())
        return;
    m_panes.openPrivacyPane(anchor);
}

void SpeechPermissions::startMonitoring(std::function<void(bool)> onAccessibility) {
    if (m_monitor)
        return;
    m_onAccessibility = std::move(onAccessibility);
    refresh();
    if (m_onAccessibility)
        m_onAccessibility(m_accessibility);
    m_monitor = std::make_unique<QTimer>();
    m_monitor->setInterval(kPollIntervalMs);
    // A coarse timer may fire a little late, which the poll tolerates.
    m_monitor->setTimerType(Qt::CoarseTimer);
    // The object may be destroyed between the timeout and the queued call, so the pointer is
    // tested when the call runs.
    QPointer<SpeechPermissions> self(this);
    connect(m_monitor.get(), &QTimer::timeout, this, [self] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self)
                    self->tick();
            },
            Qt::QueuedConnection);
    });
    m_monitor->start();
}

// The callback is told the grant at every poll, changed or not, unlike the signals.
void SpeechPermissions::tick() {
    refresh();
    if (m_onAccessibility)
        m_onAccessibility(m_accessibility);
}

} // namespace velmora
