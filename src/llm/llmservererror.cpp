/*
 * Builds the runtime's error values: server() sorts a failed answer into ContextExceeded or Http,
 * and the constructor gives the base class the domain, the kind's number and a description.
 */
#include "llm/llmservererror.h"

#include <utility>

namespace velmora {

namespace {
QString describe(LLMServerError::Kind kind, int status) {
    switch (kind) {
    case LLMServerError::Kind::Http: return QStringLiteral("HTTP status %1").arg(status);
    case LLMServerError::Kind::Unavailable: return QStringLiteral("language-model server unavailable");
    case LLMServerError::Kind::Exited: return QStringLiteral("language-model server went away");
    case LLMServerError::Kind::Timeout: return QStringLiteral("language-model server did not become ready");
    case LLMServerError::Kind::ProtocolViolation: return QStringLiteral("language-model server broke the protocol");
    case LLMServerError::Kind::ContextExceeded: return QStringLiteral("request longer than the model's context");
    }
    return {};
}
} // namespace

// The status is kept for Http and ContextExceeded alone; a Timeout given 503 stores 0, so it still
// equals timeout().
LLMServerError::LLMServerError(Kind kind, int status)
    : Error(QString::fromLatin1(kDomain), qint64(kind), describe(kind, status)), m_kind(kind),
      m_status(kind == Kind::Http || kind == Kind::ContextExceeded ? status : 0) {}

// Only status 400 can become ContextExceeded: a 500 whose message says "context size" stays Http.
LLMServerError LLMServerError::server(int status, QString serverMessage, const QString &type) {
    // llama-server's type for it; servers before it said so in the message only.
    const bool exceeded =
        status == 400 && (type == QLatin1StringView("exceed_context_size_error") ||
                          serverMessage.contains(QLatin1StringView("context size"), Qt::CaseInsensitive));
    LLMServerError error(exceeded ? Kind::ContextExceeded : Kind::Http, status);
    error.m_serverMessage = std::move(serverMessage);
    return error;
}

// StreamedReply::End::isTooLong compares a failure's message with this text, so a changed format
// must match what Log::errorCode gives.
QString LLMServerError::codeText(Kind kind) {
    return QString::fromLatin1(kDomain) + QLatin1Char(' ') + QString::number(qint64(kind));
}

} // namespace velmora
