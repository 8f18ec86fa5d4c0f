/*
 * Builds the speech errors: each passes the base its domain, a numeric code and a message. FFmpeg
 * results go through throwFFmpegError(), which picks the error type from the value's range.
 */
#include "speech/speecherror.h"

#include "core/enumname.h"

extern "C" {
#include <libavutil/error.h>
}

namespace velmora {

// Status and message are kept for Kind::Engine alone: a Busy error built with the default status
// -1 reports engineStatus() 0.
SpeechHelperError::SpeechHelperError(Kind kind, qint64 engineStatus, QString engineMessage)
    : Error(QString::fromLatin1(kDomain), qint64(kind), toString(kind)), m_kind(kind),
      m_engineStatus(kind == Kind::Engine ? engineStatus : 0),
      m_engineMessage(kind == Kind::Engine ? std::move(engineMessage) : QString()) {}

QString SpeechHelperError::toString(Kind kind) {
    return enumName(kind);
}

SpeechCaptureError::SpeechCaptureError(Kind kind) : Error(QString::fromLatin1(kDomain), qint64(kind), enumName(kind)) {}

RecordingHistoryError::RecordingHistoryError(Kind kind)
    : Error(QString::fromLatin1(kDomain), qint64(kind), QStringLiteral("the recording is not active")) {}

RecordingAudioArchiveError::RecordingAudioArchiveError(Kind kind)
    : Error(QString::fromLatin1(kDomain), qint64(kind),
            kind == Kind::EmptyInput ? QStringLiteral("the recording holds no whole sample")
                                     : QStringLiteral("no conversion buffer")) {}

FFmpegError::FFmpegError(int averror, const QString &what)
    : Error(QString::fromLatin1(kDomain), averror, [&] {
          char text[AV_ERROR_MAX_STRING_SIZE] = {};
          // Writes a generic text even for a code it does not know, so the message is never blank.
          av_strerror(averror, text, sizeof text);
          return what.isEmpty() ? QString::fromUtf8(text) : what + QStringLiteral(": ") + QString::fromUtf8(text);
      }()) {}

void throwFFmpegError(int averror, const QString &what) {
    // FFmpeg reports file-system failures as negated errno values; keep them as what they are.
    if (averror < 0 && averror > -4096)
        throw PosixError(-averror, what);
    // Zero, positive values and FFmpeg's large negative tags end here: -2 (ENOENT) became
    // PosixError(2) above, while AVERROR_EOF, -541478725, keeps its value.
    throw FFmpegError(averror, what);
}

} // namespace velmora
