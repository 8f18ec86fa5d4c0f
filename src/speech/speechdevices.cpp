/*
 * Keeps a copy of the source's device list, filled by the first devices() or refresh() call.
 * Connect and disconnect notifications queue a refresh() on the application's thread, which
 * replaces the copy and signals when it differs.
 */
#include "speech/speechdevices.h"

#include <QCoreApplication>
#include <QPointer>

namespace velmora {

SpeechDevices::SpeechDevices(SpeechCaptureSource &source, QObject *parent) : QObject(parent), m_source(source) {
    connect(&source, &SpeechCaptureSource::deviceConnected, this, &SpeechDevices::deviceNotification);
    connect(&source, &SpeechCaptureSource::deviceDisconnected, this, &SpeechDevices::deviceNotification);
}

const std::vector<SpeechDevice> &SpeechDevices::devices() const {
    if (!m_listed) {
        // Set before the source is asked, so a nested devices() call returns the current copy
        // instead of listing again.
        m_listed = true;
        m_source.listDevices();
        m_devices = m_source.devices();
    }
    return m_devices;
}

void SpeechDevices::refresh() {
    m_listed = true;
    m_source.listDevices();
    std::vector<SpeechDevice> devices = m_source.devices();
    // Order and names count too, so a renamed device is a change.
    if (devices == m_devices)
        return;
    m_devices = std::move(devices);
    emit devicesChanged();
}

void SpeechDevices::deviceNotification() {
    // Each notification refreshes once, later on the main thread, unless this object is gone.
    QPointer<SpeechDevices> self(this);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self] {
            if (self)
                self->refresh();
        },
        Qt::QueuedConnection);
}

} // namespace velmora
