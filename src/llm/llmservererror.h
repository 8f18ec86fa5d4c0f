#pragma once

#include "core/error.h"

namespace velmora {

// The one failure of the language-model runtime; features turn it into their own texts.
class LLMServerError : public Error {
public:
    static constexpr const char *kDomain = "Velmora.LLMServerError";

    // The code of each case is its position, so log lines read "Velmora.LLMServerError 2".
    // ContextExceeded: the server refused a request longer than the model's context (an answer
    // of status 400 that says so), which trying again cannot mend.
    enum class Kind { Http, Unavailable, Exited, Timeout, ProtocolViolation, ContextExceeded };

    explicit LLMServerError(Kind kind, int status = 0);

    static LLMServerError http(int status) { return LLMServerError(Kind::Http, status); }
    // A failure the server reported, in an answer of that status or in the middle of a streamed
    // reply, with its own words and the type it gave them: ContextExceeded when it says the
    // request does not fit the model's context, Http otherwise.
    static LLMServerError server(int status, QString serverMessage, const QString &type = {});
    static LLMServerError unavailable() { return LLMServerError(Kind::Unavailable); }
    static LLMServerError exited() { return LLMServerError(Kind::Exited); }
    static LLMServerError timeout() { return LLMServerError(Kind::Timeout); }
    static LLMServerError protocolViolation() { return LLMServerError(Kind::ProtocolViolation); }
    static LLMServerError contextExceeded() { return LLMServerError(Kind::ContextExceeded, 400); }

    // How log lines and a failed run name a failure of this kind: "Velmora.LLMServerError 5".
    static QString codeText(Kind kind);

    Kind kind() const { return m_kind; }
    // The HTTP status of a failure the server answered (Http, ContextExceeded); 0 otherwise.
    int status() const { return m_status; }
    // What the server said of the failure; empty when it said nothing.
    const QString &serverMessage() const { return m_serverMessage; }

    friend bool operator==(const LLMServerError &a, const LLMServerError &b) {
        return a.m_kind == b.m_kind && a.m_status == b.m_status;
    }

private:
    Kind m_kind;
    int m_status;
    QString m_serverMessage;
};

} // namespace velmora
