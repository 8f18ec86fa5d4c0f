#pragma once

// The helper side of the speech helper protocol: one JSON object per line on standard input
// (requests) and standard output (replies). A helper program supplies a HelperEngine; the loop
// reads requests, rejects the malformed ones and hands "load" and "transcribe" to the engine.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmora::helper {

// Status codes of "error" replies.
inline constexpr qint64 kStatusLoadFailed = 1;
inline constexpr qint64 kStatusNotLoaded = 2;
inline constexpr qint64 kStatusEngineFailed = 3;
inline constexpr qint64 kStatusBadRange = 4;
inline constexpr qint64 kStatusBadRequest = 100;
inline constexpr qint64 kStatusUnknownType = 101;

// The protocol stream. claim() takes standard output for the replies and points file
// descriptor 1 at standard error, so nothing a library prints can land among the replies.
// Writes are whole lines and safe from any thread.
namespace Output {
void claim();
// The file descriptor of the protocol stream, for a last reply written from a signal handler.
int fd();
void writeBytes(const QByteArray &bytes);
void writeObject(const QJsonObject &object);
// An "error" reply; one answering "transcribe" also carries "complete" false and the text
// transcribed so far.
void replyError(const QString &id, qint64 status, bool forTranscribe, const QString &text = {});
// The "result" of a finished transcription.
void replyResult(const QString &id, const QString &text);
} // namespace Output

struct HelperRequest {
    QJsonObject object;
    QByteArray line; // the request as received, without its line feed
    QString id;
    QString type;
};

class HelperEngine {
public:
    virtual ~HelperEngine() = default;
    // The first line, once the helper can take "load": "ready" unless the engine knows better.
    virtual void start();
    // Each must write exactly one final reply.
    virtual void load(const HelperRequest &request) = 0;
    virtual void transcribe(const HelperRequest &request) = 0;
};

// Answers requests until standard input ends; returns the exit status.
int runProtocol(HelperEngine &engine);

// Writes "working" for one request at a steady pace while it lives; it stops before its
// destructor returns, so the final reply always comes after the last "working".
class WorkingTicker {
public:
    WorkingTicker(QString id, std::chrono::milliseconds every);
    ~WorkingTicker();
    WorkingTicker(const WorkingTicker &) = delete;
    WorkingTicker &operator=(const WorkingTicker &) = delete;

private:
    QString m_id;
    std::chrono::milliseconds m_every;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace velmora::helper
