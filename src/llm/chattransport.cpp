// The HTTP side of the server: plain and streamed chat requests over loopback.

#include "core/continuousclock.h"
#include "core/log.h"
#include "llm/llmlog.h"
#include "llm/llmserver.h"
#include "platform/networkreply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>

namespace velmora {

namespace {

std::optional<int> httpStatus(QNetworkReply *reply) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

// A streamed reply's line is one small JSON chunk; a line past this bound is no chunk at all
// (and waiting for its end would let an endless line hold memory and the main thread).
constexpr qsizetype kMaxLineBytes = 1 << 20;
// What a streamed reply's reader decodes at a time: some sixty small chunks, more than a model
// makes in a frame, and a fraction of a millisecond of the main thread.
constexpr qint64 kSliceBytes = 4 << 10;
// How long one turn of the event loop goes on decoding slices: one slice a turn left a fast stream
// read at the pace of the event loop's turns rather than at the pace it came.
constexpr std::chrono::milliseconds kTurnBudget{2};
// And at most this many bytes a turn, however fast the machine: what a turn hands on to the page
// stays bounded in size, not only in time.
constexpr qint64 kTurnBytes = 16 * kSliceBytes;
// A plain reply is one JSON object of at most the model's context (16,384 tokens, a few hundred
// kilobytes even as escaped text); a body past this bound is no reply at all, and reading on
// would let a server that never ends its answer fill our memory for as long as the request lasts.
constexpr qint64 kMaxPlainReplyBytes = 4 << 20;
// A streamed reply carries each token in a chunk line of a few hundred bytes (a kilobyte for a
// token of escaped characters); four kilobytes a token of the reply's most, and never less than a
// plain reply may hold, is far above any real answer. A server that streams on past that holds
// our memory and the page's text for as long as the run's time budget (minutes for a long text).
constexpr qint64 kMaxStreamedBytesPerToken = 4 << 10;

qint64 maxStreamedBody(const LLMChatRequest &request) {
    const qint64 tokens =
        std::min<qint64>(request.maxTokens.value_or(LLMServer::kContextTokens), LLMServer::kContextTokens);
    return std::max(kMaxPlainReplyBytes, tokens * kMaxStreamedBytesPerToken);
}

void logDropped(qint64 bytes) {
    Log::llm().error("LLM reply dropped after %ld bytes: longer than any answer", {bytes});
}

// An answer other than 200 carries the server's reason, a small JSON object.
constexpr qint64 kMaxFailureBytes = 64 << 10;

// Qt's HTTP thread stops reading once this much waits for us: a server that sends faster than
// we read can neither fill our memory nor keep that thread (and with it every other request and
// the abort of this one) busy for as long as it sends. A reply with a body starts its request on
// the next turn of the event loop, and a bound set before that never reaches the HTTP thread,
// so it is set on that turn, right after the start.
void boundReadAhead(QNetworkReply *reply) {
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(kMaxLineBytes); }, Qt::QueuedConnection);
}

// A reply's body as it arrives, counted while it is read: past the bound the transfer is
// dropped, so an answer that never ends holds no more of our memory than that.
class BoundedBody {
public:
    BoundedBody(QNetworkReply *reply, qint64 bound) : m_bound(bound) {
        m_connection = QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, reply] { take(*reply); });
    }
    ~BoundedBody() { QObject::disconnect(m_connection); }
    BoundedBody(const BoundedBody &) = delete;
    BoundedBody &operator=(const BoundedBody &) = delete;

    // Reads what has arrived, at most one byte past the bound.
    void take(QNetworkReply &reply) {
        if (m_exceeded)
            return;
        // Only what has arrived: read() sets aside all it is asked for at each call.
        m_data += reply.read(std::min(reply.bytesAvailable(), m_bound + 1 - m_data.size()));
        if (m_data.size() > m_bound) {
            m_exceeded = true;
            reply.abort();
        }
    }
    const QByteArray &data() const { return m_data; }
    bool exceeded() const { return m_exceeded; }

private:
    qint64 m_bound;
    QByteArray m_data;
    bool m_exceeded = false;
    QMetaObject::Connection m_connection;
};

// Reads one streamed reply line by line and hands its events to the stream. Deletes itself
// when the transfer has ended.
class StreamReader : public QObject {
public:
    StreamReader(QNetworkReply *reply, LLMEventStream::Producer producer, qint64 bound)
        : m_reply(reply), m_producer(std::move(producer)), m_bound(bound) {
        connect(reply, &QNetworkReply::readyRead, this, &StreamReader::onReadyRead);
        connect(reply, &QNetworkReply::finished, this, &StreamReader::onFinished);
        // A manager that goes away takes its replies with it.
        connect(reply, &QObject::destroyed, this, [this] {
            m_reply = nullptr;
            end(std::make_exception_ptr(LLMServerError::exited()));
        });
        m_cancelLink = m_producer.token().onCancelled([this] { end(std::make_exception_ptr(CancelledError())); });
        // A timer rather than a queued call: timers and input take their turns between slices.
        m_nextSlice.setSingleShot(true);
        m_nextSlice.setInterval(0);
        connect(&m_nextSlice, &QTimer::timeout, this, &StreamReader::readOn);
    }

private:
    // False once the response head said anything but 200: its body is the server's reason.
    bool headAccepted() {
        if (!m_headSeen) {
            const auto status = httpStatus(m_reply);
            if (!status)
                return true; // no head yet; the transfer's outcome decides
            m_headSeen = true;
            if (*status != 200)
                m_failureStatus = *status;
        }
        return !m_failureStatus;
    }

    // Reads the reason of a failed answer; the stream ends with it once the answer has ended.
    // The transfer is left to end by itself: aborted, Qt would raise the answer's error a
    // second time when it arrives.
    void readFailure() {
        m_failureBody += m_reply->read(kMaxFailureBytes + 1 - m_failureBody.size());
        if (m_reply->isFinished() || m_failureBody.size() > kMaxFailureBytes)
            end(std::make_exception_ptr(answerFailure(*m_failureStatus, m_failureBody.left(kMaxFailureBytes))));
    }

    // Reads the next slice of what has arrived and feeds its complete lines, up to one byte past
    // the bound; false once the stream has ended. A line without its terminator waits for more
    // bytes and is never decoded on its own: the body may have been cut in its middle. Past the
    // bound the lines before it have been handed on and the transfer is dropped.
    bool feedSlice() {
        // Only what has arrived: read() sets aside all it is asked for at each call.
        const QByteArray data =
            m_reply->read(std::min({m_reply->bytesAvailable(), kSliceBytes, m_bound + 1 - m_received}));
        m_received += data.size();
        m_buffer += data;
        if (!feedBuffer())
            return false;
        if (m_received > m_bound) {
            logDropped(m_received);
            end(std::make_exception_ptr(LLMServerError::protocolViolation()));
            return false;
        }
        return true;
    }

    // Decodes the complete lines in the buffer; false once the stream has ended.
    bool feedBuffer() {
        for (;;) {
            // Only the bytes not searched before: an endless line costs its length once.
            const qsizetype newline = m_buffer.indexOf('\n', m_searched);
            const qsizetype lineEnd = newline < 0 ? m_buffer.size() : newline;
            if (lineEnd - m_lineStart > kMaxLineBytes) {
                end(std::make_exception_ptr(LLMServerError::protocolViolation()));
                return false;
            }
            if (newline < 0) {
                m_searched = m_buffer.size();
                break;
            }
            QByteArrayView line(m_buffer.constData() + m_lineStart, newline - m_lineStart);
            if (line.endsWith('\r'))
                line.chop(1);
            m_lineStart = m_searched = newline + 1;
            try {
                if (auto piece = m_decoder.feed(line))
                    m_producer.yield(LLMStreamEvent::makeText(std::move(*piece)));
            } catch (...) {
                end(std::current_exception());
                return false;
            }
            if (m_decoder.isDone) {
                endAfterBody(true);
                return false;
            }
        }
        if (m_lineStart > 0) {
            m_buffer.remove(0, m_lineStart);
            m_searched -= m_lineStart;
            m_lineStart = 0;
        }
        return true;
    }

    void onReadyRead() {
        if (!m_ended && !m_nextSlice.isActive())
            readOn();
    }

    void onFinished() {
        m_finished = true;
        if (!m_ended && !m_nextSlice.isActive())
            readOn();
    }

    // Decodes what has arrived for at most a couple of milliseconds (and kTurnBytes) per turn of the
    // event loop: a
    // server that streams faster than its lines are decoded would otherwise keep the main thread
    // decoding for as long as it sends, and the stop, the time budget and the window would wait
    // behind it.
    void readOn() {
        if (m_ended)
            return;
        if (m_finished && !httpStatus(m_reply)) {
            // Refused, reset or timed out before any answer.
            end(std::make_exception_ptr(LLMServerError::exited()));
            return;
        }
        if (!headAccepted()) {
            readFailure();
            return;
        }
        const auto began = ContinuousClock::now();
        const qint64 receivedBefore = m_received;
        do {
            if (!feedSlice())
                return;
        } while (m_reply->bytesAvailable() > 0 && ContinuousClock::now() - began < kTurnBudget &&
                 m_received - receivedBefore < kTurnBytes);
        if (m_reply->bytesAvailable() > 0) {
            m_nextSlice.start();
            return;
        }
        if (!m_finished)
            return;
        if (bodyCutShort(*m_reply, m_received)) {
            // The server went away or the transfer timed out in the middle of the body.
            end(std::make_exception_ptr(LLMServerError::exited()));
            return;
        }
        endAfterBody(false);
    }

    // The end rules: a finish reason makes a finished reply, with or without the marker.
    void endAfterBody(bool sawDone) {
        if (m_decoder.finishReason) {
            m_producer.yield(LLMStreamEvent::makeFinished(m_decoder.reply()));
            end(nullptr);
        } else if (sawDone) {
            end(std::make_exception_ptr(LLMServerError::protocolViolation()));
        } else {
            end(std::make_exception_ptr(LLMServerError::exited()));
        }
    }

    void end(std::exception_ptr error) {
        if (m_ended)
            return;
        m_ended = true;
        if (error)
            m_producer.fail(error);
        else
            m_producer.finish();
        if (m_reply) {
            m_reply->disconnect(this);
            if (m_reply->isFinished()) {
                m_reply->deleteLater();
            } else if (!error && m_decoder.isDone) {
                // Only the body's last bytes are left after the end marker: let the transfer
                // finish so the connection is kept for the next request.
                QNetworkReply *reply = m_reply;
                connect(reply, &QNetworkReply::readyRead, reply, [reply] { reply->readAll(); });
                connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
            } else {
                m_reply->abort();
                m_reply->deleteLater();
            }
            m_reply = nullptr;
        }
        m_cancelLink.reset();
        deleteLater();
    }

    QNetworkReply *m_reply;
    LLMEventStream::Producer m_producer;
    CancellationRegistration m_cancelLink;
    LLMStreamDecoder m_decoder;
    qint64 m_bound; // the most of the body read
    QByteArray m_buffer;
    qsizetype m_lineStart = 0; // where the line being read begins in m_buffer
    qsizetype m_searched = 0;  // m_buffer before this holds no newline of that line
    qint64 m_received = 0;
    QTimer m_nextSlice;
    bool m_finished = false; // the transfer has ended; what it left may still wait to be read
    bool m_headSeen = false;
    std::optional<int> m_failureStatus; // the answer's status when it was not 200
    QByteArray m_failureBody;
    bool m_ended = false;
};

} // namespace

LLMServer::PreparedRequest LLMServer::chatRequest(const LLMChatRequest &request) const {
    if (!m_ready || m_baseUrl.isEmpty())
        throw LLMServerError::unavailable();
    QNetworkRequest http(QUrl(m_baseUrl.toString() + QStringLiteral("/v1/chat/completions")));
    http.setTransferTimeout(int(m_timings.requestTimeout.count()));
    http.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    http.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + m_apiKey.toUtf8());
    http.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // The body as the server writes it. Qt asks for a compressed one by default and inflates it
    // as it reads, its read-ahead bound counting compressed bytes (a megabyte of a repeated text
    // is a gigabyte of it), and its guard against such a body fails the reply without ever
    // finishing it: a flood that arrives while we are busy passes every bound.
    http.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
    return {http, request.encode()};
}

std::exception_ptr LLMServer::mapTransportError(std::exception_ptr error, const CancellationToken &token) {
    if (token.isCancelled() || isCancellation(error))
        return std::make_exception_ptr(CancelledError());
    try {
        std::rethrow_exception(error);
    } catch (const LLMServerError &) {
        return error;
    } catch (...) {
        return std::make_exception_ptr(LLMServerError::exited());
    }
}

QCoro::Task<LLMChatReply> LLMServer::complete(LLMChatRequest request, CancellationToken token) {
    const PreparedRequest prepared = chatRequest(request);
    token.throwIfCancelled();
    QPointer<QNetworkReply> reply = m_network->post(prepared.request, prepared.body);
    boundReadAhead(reply);
    track(reply);
    BoundedBody body(reply, kMaxPlainReplyBytes);
    bool cancelled = false;
    {
        auto link = token.onCancelled([&cancelled, reply] {
            cancelled = true;
            if (reply)
                reply->abort();
        });
        co_await replyFinished(reply);
    }
    if (reply)
        reply->deleteLater();
    if (cancelled || token.isCancelled())
        throw CancelledError();
    if (!reply)
        throw LLMServerError::exited();
    body.take(*reply);
    if (body.exceeded()) {
        logDropped(body.data().size());
        throw LLMServerError::protocolViolation();
    }
    const auto status = httpStatus(reply);
    if (!status)
        throw LLMServerError::exited(); // refused, reset or timed out
    if (*status != 200)
        throw answerFailure(*status, body.data().left(kMaxFailureBytes));
    if (bodyCutShort(*reply, body.data().size()))
        throw LLMServerError::exited();
    try {
        co_return LLMChatReply::fromData(body.data());
    } catch (...) {
        throw LLMServerError::protocolViolation();
    }
}

LLMEventStream LLMServer::stream(LLMChatRequest request) {
    request.stream = true;
    auto [events, producer] = LLMEventStream::make();
    std::optional<PreparedRequest> prepared;
    try {
        prepared = chatRequest(request);
    } catch (...) {
        producer.fail(mapTransportError(std::current_exception()));
        return std::move(events);
    }
    QNetworkReply *reply = m_network->post(prepared->request, prepared->body);
    boundReadAhead(reply);
    track(reply);
    new StreamReader(reply, producer, maxStreamedBody(request));
    return std::move(events);
}

} // namespace velmora
