#pragma once

// Speech's failures. Each is an Error with its own domain; its kind is read through kind().

#include "core/error.h"

#include <QObject>
#include <QString>

namespace velmora {

// Failures of the speech helper client. The code is the case's position below.
class SpeechHelperError : public Error {
    Q_GADGET
public:
    enum class Kind {
        Engine,            // "error" in place of "ready" or to "load"; engineStatus() holds the status
        Unavailable,       // the helper cannot start, or transcribe was called without a model or with a bad range
        ProtocolViolation, // the helper broke the protocol, or a request would be too long
        Exited,            // no helper to write to, the write failed, or the helper exited
        Busy,              // another operation is pending, or a stop is in progress
        TimedOut,          // no final reply within the deadline
    };
    Q_ENUM(Kind)
    static constexpr const char *kDomain = "Velmora.SpeechHelperError";

    explicit SpeechHelperError(Kind kind, qint64 engineStatus = -1, QString engineMessage = {});

    Kind kind() const { return m_kind; }
    // The engine's status for Kind::Engine (-1 when the reply carried none).
    qint64 engineStatus() const { return m_engineStatus; }
    // What the engine said of the failure for Kind::Engine, when it said anything.
    const QString &engineMessage() const { return m_engineMessage; }

    static QString toString(Kind kind);

private:
    Kind m_kind;
    qint64 m_engineStatus;
    QString m_engineMessage;
};

// Why a capture could not start, convert or write.
class SpeechCaptureError : public Error {
    Q_GADGET
public:
    enum class Kind { Unavailable, Conversion, WriteFailed };
    Q_ENUM(Kind)
    static constexpr const char *kDomain = "Velmora.SpeechCaptureError";

    explicit SpeechCaptureError(Kind kind);
    Kind kind() const { return Kind(code()); }
};

// A write to a recording's History event that is no longer being recorded.
class RecordingHistoryError : public Error {
public:
    static constexpr const char *kDomain = "Velmora.RecordingHistoryError";
    enum class Kind { NotActive = 0 };
    explicit RecordingHistoryError(Kind kind);
    Kind kind() const { return Kind(code()); }
};

// Why an archive conversion failed when neither the file system nor the encoder is to blame.
class RecordingAudioArchiveError : public Error {
public:
    static constexpr const char *kDomain = "Velmora.RecordingAudioArchiveError";
    enum class Kind { EmptyInput = 0, BufferUnavailable = 1 };

    explicit RecordingAudioArchiveError(Kind kind);
    Kind kind() const { return Kind(code()); }
};

// A failure reported by FFmpeg that is not an operating-system error; the code is FFmpeg's
// own (negative) error value.
class FFmpegError : public Error {
public:
    static constexpr const char *kDomain = "Velmora.FFmpegError";
    explicit FFmpegError(int averror, const QString &what = {});
};

// Throws PosixError for FFmpeg errors that wrap an errno value, FFmpegError otherwise.
[[noreturn]] void throwFFmpegError(int averror, const QString &what);

} // namespace velmora
