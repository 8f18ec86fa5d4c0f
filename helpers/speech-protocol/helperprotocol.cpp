/*
 * Reads requests on one thread and hands the well-formed ones to the engine, which answers before
 * the next line is read. Replies can also come from a WorkingTicker's thread, so every write goes
 * through writeBytes() and its lock. claim() sets g_out without that lock and therefore has to run
 * before a second thread writes.
 */
#include "helperprotocol.h"

#include <QJsonDocument>

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace velmora::helper {

namespace {
std::mutex g_writeMutex;
FILE *g_out = nullptr;

FILE *out() {
    return g_out ? g_out : stdout;
}
} // namespace

void Output::claim() {
    // Pushes out what stdout already buffered while descriptor 1 still leads to the real output.
    std::fflush(stdout);
    const int protocolFd = ::dup(STDOUT_FILENO);
    if (protocolFd < 0)
        return;
    FILE *stream = ::fdopen(protocolFd, "w");
    // Once fdopen() succeeds the stream owns the descriptor; until then it must be closed by hand.
    // After either failure g_out stays null and replies keep using stdout.
    if (!stream) {
        ::close(protocolFd);
        return;
    }
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    g_out = stream;
}

int Output::fd() {
    return ::fileno(out());
}

void Output::writeBytes(const QByteArray &bytes) {
    const std::lock_guard lock(g_writeMutex);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out());
    // Output to a pipe is block buffered, so without the flush a reply would wait here while the
    // reader waits for it.
    std::fflush(out());
}

void Output::writeObject(const QJsonObject &object) {
    writeBytes(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

void Output::replyError(const QString &id, qint64 status, bool forTranscribe, const QString &text) {
    QJsonObject o{{"v", 1}, {"type", "error"}};
    if (!id.isEmpty())
        o.insert(QLatin1String("id"), id);
    o.insert(QLatin1String("status"), status);
    if (forTranscribe) {
        o.insert(QLatin1String("complete"), false);
        o.insert(QLatin1String("text"), text);
    }
    writeObject(o);
}

void Output::replyResult(const QString &id, const QString &text) {
    QJsonObject o{{"v", 1}, {"type", "result"}, {"id", id}, {"status", 0}, {"complete", true}};
    o.insert(QLatin1String("text"), text);
    writeObject(o);
}

void HelperEngine::start() {
    Output::writeObject(QJsonObject{{"v", 1}, {"type", "ready"}});
}

int runProtocol(HelperEngine &engine) {
    engine.start();
    std::string text;
    while (std::getline(std::cin, text)) {
        HelperRequest request;
        request.line = QByteArray::fromStdString(text);
        const QJsonDocument doc = QJsonDocument::fromJson(request.line);
        // A line that is not a JSON object gives an empty object, so the error reply below carries
        // no id.
        request.object = doc.object();
        request.id = request.object.value(QLatin1String("id")).toString();
        request.type = request.object.value(QLatin1String("type")).toString();
        if (!doc.isObject() || request.object.value(QLatin1String("v")).toInt() != 1)
            Output::replyError(request.id, kStatusBadRequest, false);
        else if (request.type == QLatin1String("load"))
            engine.load(request);
        else if (request.type == QLatin1String("transcribe"))
            engine.transcribe(request);
        else
            Output::replyError(request.id, kStatusUnknownType, false);
    }
    return 0;
}

WorkingTicker::WorkingTicker(QString id, std::chrono::milliseconds every) : m_id(std::move(id)), m_every(every) {
    m_thread = std::thread([this] {
        std::unique_lock lock(m_mutex);
        // A timeout with m_stop unset writes one line, so the first "working" comes a full
        // interval after the start.
        while (!m_wake.wait_for(lock, m_every, [this] { return m_stop; }))
            Output::writeObject(QJsonObject{{"v", 1}, {"type", "working"}, {"id", m_id}});
    });
}

WorkingTicker::~WorkingTicker() {
    {
        // Changing m_stop under the lock keeps the wake-up from falling between the thread's check
        // and its wait.
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

} // namespace velmora::helper
