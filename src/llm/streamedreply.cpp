#include "llm/streamedreply.h"

#include "core/enumname.h"
#include "llm/llmeventstream.h"
#include "llm/llmlog.h"
#include "llm/llmruntime.h"
#include "llm/llmserver.h"
#include "llm/llmservererror.h"
#include "llm/promptecho.h"

#include "text/characters.h"

#include <QTimer>

#include <algorithm>

namespace velmora {

namespace {

using Clock = ContinuousClock;

// The shortest time between two updates of the page: one frame.
constexpr std::chrono::milliseconds kUpdateInterval{16};
// The next update waits at least this many times what the last one took: a page whose update
// grows with the text (its paragraph laid out again) is updated less often instead of taking
// the whole main thread.
constexpr int kUpdateCostFactor = 3;
// A real reply's pieces: one token each, a few more for the server's own (a role, an end).
constexpr qint64 kPiecesBeyondMaxTokens = 64;
// A token is a few characters; the longest (a run of spaces or signs) a dozen or so. Sixteen a
// token and a page more is past any real answer, and still only tens of kilobytes per thousand
// tokens for the page to show and History to keep.
constexpr qint64 kCharactersPerToken = 16;
constexpr qint64 kCharactersBeyondMaxTokens = 1024;

qint64 tokensAllowed(const LLMChatRequest &request) {
    return std::min<qint64>(request.maxTokens.value_or(LLMServer::kContextTokens), LLMServer::kContextTokens);
}

class Run {
public:
    Run(Clock::time_point started, StreamedReply::Progress progress, const LLMChatRequest &request)
        : started(started), progress(std::move(progress)), maxPieces(StreamedReply::maxPieces(request)),
          maxCharacters(StreamedReply::maxCharacters(request)) {
        // The page hears of what came at most once a frame, with everything that came since: a
        // reply of many small pieces would otherwise have the whole text copied, trimmed and
        // laid out again for every piece, which grows with the square of its length.
        updateTimer.setSingleShot(true);
        QObject::connect(&updateTimer, &QTimer::timeout, &updateTimer, [this] { update(); });
    }

    Clock::time_point started;
    StreamedReply::Progress progress;
    StreamedReply::Result result;
    bool ended = false;
    QString raw;
    const qint64 maxPieces;
    const qint64 maxCharacters;
    qint64 pieces = 0;

    // False once the reply has run past its bound: nothing more of it is read.
    bool handle(const LLMStreamEvent &event) {
        if (event.kind == LLMStreamEvent::Kind::Text) {
            if (++pieces > maxPieces || raw.size() + event.text.size() > maxCharacters) {
                Log::llm().error("LLM reply cut after %ld pieces, %ld chars: longer than any answer",
                                 {pieces - 1, qint64(raw.size())});
                result.end = StreamedReply::End::failed(QString::fromLatin1(StreamedReply::kPastAnyAnswer));
                ended = true;
                return false;
            }
            raw += event.text;
            if (!result.firstText)
                result.firstText = Clock::now() - started;
            if (progress && !updateTimer.isActive()) {
                const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextUpdate - Clock::now());
                updateTimer.start(std::max(wait, std::chrono::milliseconds(0)));
            }
            return true;
        }
        result.end = event.reply.finishReason == QLatin1StringView("stop") ? StreamedReply::End::finished()
                                                                           : StreamedReply::End::truncated();
        result.promptTokens = event.reply.promptTokens;
        result.completionTokens = event.reply.completionTokens;
        ended = true;
        return true;
    }

    // The reply has ended: what came since the last update is handed on with it.
    void finish() {
        result.text = raw.trimmed();
        if (updateTimer.isActive()) {
            updateTimer.stop();
            progress(result.text);
        }
    }

private:
    void update() {
        const auto began = Clock::now();
        result.text = raw.trimmed();
        progress(result.text);
        const auto took = Clock::now() - began;
        nextUpdate = Clock::now() + std::max<std::chrono::nanoseconds>(kUpdateInterval, took * kUpdateCostFactor);
    }

    QTimer updateTimer;
    Clock::time_point nextUpdate = started;
};

QCoro::Task<> consume(Run *run, LLMEventStream *stream, CancellationToken token, Promise<void> first) {
    try {
        while (auto event = co_await stream->next(token)) {
            if (!run->handle(*event))
                break;
        }
    } catch (...) {
        const auto error = std::current_exception();
        if (!isCancellation(error)) {
            run->result.end = StreamedReply::End::failed(Log::errorCode(error));
            run->ended = true;
        }
    }
    first.resolve();
}

QCoro::Task<> budgetTimer(LLMEventStream *stream, std::chrono::nanoseconds budget, CancellationToken token,
                          Promise<void> first) {
    try {
        co_await stream->whenReady(token);
        co_await sleepFor(budget, token);
    } catch (...) {
        co_return;
    }
    first.resolve();
}

qint64 wholeMs(std::chrono::nanoseconds d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

QString countText(const std::optional<qint64> &value) {
    return value ? QString::number(*value) : QStringLiteral("-");
}

} // namespace

QString StreamedReply::End::description() const {
    if (kind != Kind::Failed)
        return enumName(kind);
    QString escaped = message;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QStringLiteral("failed(\"%1\")").arg(escaped);
}

bool StreamedReply::End::isTooLong() const {
    return kind == Kind::Failed && message == LLMServerError::codeText(LLMServerError::Kind::ContextExceeded);
}

bool StreamedReply::End::isPastAnyAnswer() const {
    return kind == Kind::Failed && message == QLatin1StringView(kPastAnyAnswer);
}

qint64 StreamedReply::maxPieces(const LLMChatRequest &request) {
    return tokensAllowed(request) + kPiecesBeyondMaxTokens;
}

qint64 StreamedReply::maxCharacters(const LLMChatRequest &request) {
    return tokensAllowed(request) * kCharactersPerToken + kCharactersBeyondMaxTokens;
}

QString StreamedReply::Result::outcome() const {
    if (text.isEmpty())
        return QStringLiteral("failed");
    switch (end.kind) {
    case End::Kind::Finished: return QStringLiteral("completed");
    case End::Kind::Failed: return QStringLiteral("failed");
    default: return QStringLiteral("partial");
    }
}

void StreamedReply::Result::log(const QString &tool, const Logger &logger) const {
    logger.notice("%{public}s finished: %{public}s (%{public}s), %ld chars, tokens %{public}s/%{public}s, "
                  "first text %{public}s ms, total %{public}s ms",
                  {tool, outcome(), end.description(), countCharacters(text), countText(promptTokens),
                   countText(completionTokens), firstText ? QString::number(wholeMs(*firstText)) : QStringLiteral("-"),
                   QString::number(wholeMs(duration))});
    if (end.kind == End::Kind::Failed)
        logger.error("%{public}s failed: %{public}s", {tool, end.message});
}

std::chrono::nanoseconds StreamedReply::budgetFor(const LLMChatRequest &request) {
    const double seconds = 15.0 + (request.maxTokens ? double(*request.maxTokens) / 20.0 : 0.0);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
}

QCoro::Task<StreamedReply::Result> StreamedReply::run(LLMChatRequest request, TextGenerator &llm,
                                                      std::chrono::nanoseconds budget, Progress progress,
                                                      CancellationToken caller) {
    Run run(Clock::now(), std::move(progress), request);
    const LLMChatRequest asked = request;
    LLMEventStream stream = llm.stream(std::move(request));
    CancellationSource group(caller);
    Promise<void> first;
    auto consumer = consume(&run, &stream, group.token(), first);
    auto timer = budgetTimer(&stream, budget, group.token(), first);
    co_await first;
    group.cancel();
    co_await std::move(consumer);
    co_await std::move(timer);
    stream.cancel();
    run.finish();
    if (!run.ended && !caller.isCancelled())
        run.result.end = End::timedOut();
    // A reply that repeats its prompt would put the prompt into the user's text.
    if (!run.result.text.isEmpty() && PromptEcho::carries(run.result.text, asked)) {
        run.result.text.clear();
        run.result.end = End::failed(QString::fromLatin1(kEchoedPrompt));
    }
    run.result.duration = Clock::now() - run.started;
    co_return run.result;
}

} // namespace velmora
