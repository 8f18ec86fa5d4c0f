#pragma once

// Plays one kept recording through the desktop's default output, decoding it as it plays.

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QTimer;

namespace velmora {

class AudioBackendLoader;
class AudioOutputStream;

class AudioPlayback : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens a file in place of the one open: its exact duration in seconds; none at once when
    // it cannot be read (missing, truncated, no audio in it).
    virtual std::optional<double> open(const QString &path) = 0;
    // Plays from the position; false when there is no file or no output to play on.
    virtual bool play() = 0;
    virtual void pause() = 0;
    // Pauses and goes back to the start.
    virtual void stop() = 0;
    // Moves to a time, clamped to the recording; a time that is no number is ignored.
    virtual void seek(double seconds) = 0;
    virtual double position() const = 0;
    virtual bool isPlaying() const = 0;

signals:
    // While playing, several times a second, and after every seek.
    void positionChanged(double seconds);
    void playingChanged(bool playing);
    // The end was reached: playback stopped at the start again.
    void finished();
};

// FFmpeg's demuxers and decoders into the sound module's output (AudioBackendLoader), so a recording needs no media
// framework plugin and a damaged file fails when it is opened.
class FfmpegAudioPlayback : public AudioPlayback {
    Q_OBJECT
public:
    explicit FfmpegAudioPlayback(std::shared_ptr<AudioBackendLoader> audio, QObject *parent = nullptr);
    ~FfmpegAudioPlayback() override;

    std::optional<double> open(const QString &path) override;
    bool play() override;
    void pause() override;
    void stop() override;
    void seek(double seconds) override;
    double position() const override;
    bool isPlaying() const override;

private:
    class Decoder;
    void setPlaying(bool playing);
    void tick();

    std::shared_ptr<AudioBackendLoader> m_audio;
    std::unique_ptr<Decoder> m_decoder;
    std::unique_ptr<AudioOutputStream> m_sink;
    QTimer *m_timer;
    double m_duration = 0;
    double m_position = 0; // while paused or stopped
    double m_started = 0;  // where the sink started
    bool m_playing = false;
};

} // namespace velmora
