#pragma once

#include "speech/speechcapturer.h"

#include <QString>

#include <memory>

namespace velmora {

class SpeechCaptureSource;
class CaptureWorker;

// Records the chosen input into a 16 kHz mono sample file for the recorder. Main thread only;
// owns at most one worker, and nothing from a replaced or cancelled worker reaches the owner.
// Each worker runs on its own three threads: "speech.capture.session" (the device),
// "speech.capture.callback" (delivered buffers) and "speech.capture.conversion" (the writer and
// the file).
class SpeechCapture : public SpeechCapturer {
    Q_OBJECT
public:
    // The capture folder: the temporary folder plus "com.velmora.app.dictation-pcm".
    static QString defaultDirectory();
    // Where a recording goes when no disk takes it: the user's runtime folder ($XDG_RUNTIME_DIR,
    // which a desktop session keeps in memory) plus "com.velmora.app.dictation-pcm"; empty
    // without one.
    static QString memoryDirectory();

    // Removes the whole capture folder and the one in memory (stale files of an earlier run);
    // the next start creates them again. An empty memoryDirectory: no folder in memory.
    SpeechCapture(QString directory, QString memoryDirectory, SpeechCaptureSource &source, QObject *parent = nullptr);
    ~SpeechCapture() override;

    QCoro::Task<QString> start(std::optional<QString> selectedDeviceID, QUuid recordingID,
                               std::optional<QString> stagingPath) override;
    QCoro::Task<> beginRecording() override;
    QCoro::Task<SpeechRecording> stop() override;
    QCoro::Task<> cancel(bool keepingFile) override;

    const QString &directory() const { return m_directory; }
    bool hasWorker() const { return bool(m_worker); }

private:
    void wire(const std::shared_ptr<CaptureWorker> &worker);
    bool isCurrent(quint64 serial) const;

    std::shared_ptr<CaptureWorker> m_worker;
    qint64 m_writtenSamples = 0;
    qint64 m_generation = 0;
    const QString m_directory;
    const QString m_memoryDirectory;
    SpeechCaptureSource &m_source;
};

} // namespace velmora
