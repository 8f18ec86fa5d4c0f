#pragma once

#include "speech/signalreader.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace velmora {

// Why a sound file gives no samples.
enum class SoundFileProblem { Missing, Unreadable, NotSound, Silent };

// Any sound file FFmpeg reads, as mono 32-bit float samples at a given rate, decoded a piece at
// a time as they are read: an hour-long file costs no more memory than a short one. A decoding
// error partway through ends the file there.
class SoundFile : public SignalReader {
public:
    // The file, its first samples decoded; none when it cannot be read or holds no audio, with
    // the reason in problem.
    static std::unique_ptr<SoundFile> open(const QString &path, int sampleRate, SoundFileProblem *problem = nullptr);
    ~SoundFile() override;

    QByteArray read(qint64 frames) override;
    bool rewind() override;

    // The bytes of decoded samples held for the reads to come.
    qsizetype heldBytes() const { return m_held.capacity(); }

private:
    struct Decoder;
    SoundFile(QString path, int sampleRate, std::unique_ptr<Decoder> decoder);

    QString m_path;
    int m_sampleRate;
    std::unique_ptr<Decoder> m_decoder;
    // Decoded samples not read yet, from m_start on.
    QByteArray m_held;
    qsizetype m_start = 0;
};

// What a tap says when the sound file named as the microphone gives no samples (in the
// application language).
QString soundFileProblemText(const QString &path, SoundFileProblem problem);
// The same in the log's words.
const char *soundFileProblemLog(SoundFileProblem problem);

} // namespace velmora
