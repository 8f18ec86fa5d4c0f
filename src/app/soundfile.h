#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

// Why a sound file gives no samples.
enum class SoundFileProblem { Missing, Unreadable, NotSound, Silent };

// Any sound file FFmpeg reads, as mono 32-bit float samples at the given rate; none when the
// file cannot be read or holds no audio, with the reason in problem.
std::optional<QByteArray> decodeSoundFile(const QString &path, int sampleRate, SoundFileProblem *problem = nullptr);

// What a tap says when the sound file named as the microphone gives no samples (in the
// application language).
QString soundFileProblemText(const QString &path, SoundFileProblem problem);
// The same in the log's words.
const char *soundFileProblemLog(SoundFileProblem problem);

} // namespace velmora
