#pragma once

#include "core/cancellationtoken.h"
#include "core/continuousclock.h"
#include "core/error.h"
#include "core/log.h"
#include "core/promise.h"
#include "llm/chatwire.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace velmora {

class TextGenerator;

// Runs one streamed chat request for a writing tool under a time budget.
struct StreamedReply {
    Q_GADGET
public:
    // An end's kind; a gadget nested in End would not get its names.
    enum class EndKind { Failed, Finished, Truncated, Stopped, TimedOut };
    Q_ENUM(EndKind)

    struct End {
        using Kind = EndKind;
        Kind kind = Kind::Stopped;
        QString message; // Failed: the error's code text

        static End failed(QString message) { return {Kind::Failed, std::move(message)}; }
        static End finished() { return {Kind::Finished, {}}; }
        static End truncated() { return {Kind::Truncated, {}}; }
        static End stopped() { return {Kind::Stopped, {}}; }
        static End timedOut() { return {Kind::TimedOut, {}}; }

        // finished, truncated, stopped, timedOut, or failed("<code text>").
        QString description() const;
        // Failed because the server refused the request as longer than the model's context:
        // trying again cannot help, a shorter text can.
        bool isTooLong() const;
        // Failed because the reply ran past what any answer to the request can hold (see
        // maxPieces): the text is what came up to that point.
        bool isPastAnyAnswer() const;

        friend bool operator==(const End &, const End &) = default;
    };

    struct Result {
        QString text; // trimmed at both ends
        End end;
        std::optional<qint64> promptTokens;
        std::optional<qint64> completionTokens;
        std::optional<std::chrono::nanoseconds> firstText; // from the run's start
        std::chrono::nanoseconds duration{0};

        // completed, partial or failed.
        QString outcome() const;
        // The run's summary line (and, for a failure, an error line) in the tool's log.
        void log(const QString &tool, const Logger &logger) const;

        friend bool operator==(const Result &, const Result &) = default;
    };

    // The text so far (trimmed), with everything that came since the last call: at most once a
    // frame, less often when the caller's update takes long, and once more as the run ends when
    // text came after the last call.
    using Progress = std::function<void(const QString &text)>;

    // The failure of a run whose reply carried its own prompt (see PromptEcho).
    static constexpr const char *kEchoedPrompt = "Velmora.PromptEcho 0";
    // The failure of a run whose reply went on past what any answer to its request can hold.
    static constexpr const char *kPastAnyAnswer = "Velmora.StreamedReply 0";

    // A server sends one token a piece and stops at the request's max tokens: a reply of more
    // pieces than this, or more text, is a model caught in a loop or no model at all, and is cut
    // there (the text before the piece that passed the bound is kept).
    static qint64 maxPieces(const LLMChatRequest &request);
    static qint64 maxCharacters(const LLMChatRequest &request);

    // 15 s plus one second for every 20 of the request's max tokens.
    static std::chrono::nanoseconds budgetFor(const LLMChatRequest &request);

    // Never fails. A reply that carries its prompt's scaffolding is refused: no text, failed
    // with kEchoedPrompt. A reply past maxPieces or maxCharacters is cut: failed with
    // kPastAnyAnswer, its text up to the bound kept. The budget starts once the server has taken the request (a cold
    // model's load does not eat into it); firstText and duration count from the call. Cancelling caller ends the run as
    // it stands (stopped unless it had already ended).
    static QCoro::Task<Result> run(LLMChatRequest request, TextGenerator &llm, std::chrono::nanoseconds budget,
                                   Progress progress, CancellationToken caller = {});
};

} // namespace velmora
