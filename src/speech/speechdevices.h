#pragma once

#include "speech/speechcapturesource.h"

#include <QObject>

#include <vector>

namespace velmora {

// The audio inputs the user can pick as the speech input, in discovery order, following
// devices as they are plugged in and pulled out. Main thread only.
class SpeechDevices : public QObject {
    Q_OBJECT
public:
    // Subscribes to the source's connect and disconnect notifications; the list itself is read
    // when first asked for, so building this at start-up never waits on the sound server.
    explicit SpeechDevices(SpeechCaptureSource &source, QObject *parent = nullptr);

    const std::vector<SpeechDevice> &devices() const;

    // Reads the list again; devicesChanged() only when it differs.
    void refresh();

signals:
    void devicesChanged();

private:
    void deviceNotification();

    mutable std::vector<SpeechDevice> m_devices;
    mutable bool m_listed = false;
    SpeechCaptureSource &m_source;
};

} // namespace velmora
