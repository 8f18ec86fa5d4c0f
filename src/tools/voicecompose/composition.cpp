/*
 * Turns a finished transcript into the text a run ends with. clean() asks the model for a tidied
 * transcript and falls back to the transcript itself, compose() streams that text into the chosen
 * format, and a Result holding both decides the outcome and the text to show. Without a reply,
 * outcome() and text() read the clean-up instead. Both coroutines take their strings by value,
 * because these must survive suspension; the generator is a reference and has to live until they
 * finish.
 */
#include "tools/voicecompose/composition.h"

#include "core/continuousclock.h"
#include "llm/llmruntime.h"
#include "llm/promptblock.h"
#include "recording/transcriptcleanup.h"

namespace velmora::Composition {

ActivityEvent::Outcome Result::outcome() const {
    using Outcome = ActivityEvent::Outcome;
    if (!reply)
        return cleanup.text.isEmpty() ? Outcome::Failed : Outcome::Completed;
    // Emptiness counts even when the reply finished normally: a reply of only "..." was emptied by
    // contentOf() in compose(), so it fails here.
    if (reply->text.isEmpty() || reply->end.kind == StreamedReply::End::Kind::Failed)
        return Outcome::Failed;
    return reply->end.kind == StreamedReply::End::Kind::Finished ? Outcome::Completed : Outcome::Partial;
}

QString Result::text() const {
    return reply ? reply->text : cleanup.text;
}

QString contentOf(const QString &text) {
    // Walks code points, not UTF-16 units: a letter such as U+20000 is stored as two surrogates,
    // neither of which is a letter by itself.
    for (auto it = text.cbegin(); it != text.cend(); ++it) {
        char32_t c = it->unicode();
        if (it->isHighSurrogate() && it + 1 != text.cend() && (it + 1)->isLowSurrogate()) {
            c = QChar::surrogateToUcs4(*it, *(it + 1));
            ++it;
        }
        if (QChar::isLetterOrNumber(c))
            return text;
    }
    return {};
}

QCoro::Task<Cleanup> clean(QString transcript, CleanupContext context, TextGenerator &llm, CancellationToken token) {
    const auto startedAt = ContinuousClock::now();
    const LLMChatRequest request = TranscriptCleanup::request(transcript, context);
    // The transcript is only read here, not moved, since it is the fallback when no reply comes.
    QCoro::Task<std::optional<TranscriptCleanup::Result>> race =
        TranscriptCleanup::run(request, llm, TranscriptCleanup::budget(transcript), std::move(token));
    const std::optional<TranscriptCleanup::Result> reply = co_await std::move(race);
    Cleanup cleanup;
    if (reply) {
        cleanup.text = reply->text;
        cleanup.applied = true;
        cleanup.promptTokens = reply->promptTokens;
        cleanup.completionTokens = reply->completionTokens;
    } else {
        cleanup.text = transcript;
    }
    // Measured on both paths, so a clean-up that gave nothing still reports the time it took.
    cleanup.duration = ContinuousClock::now() - startedAt;
    co_return cleanup;
}

QCoro::Task<StreamedReply::Result> compose(QString cleanedText, ComposeFormat format, QString outputLanguage,
                                           TextGenerator &llm, StreamedReply::Progress progress,
                                           CancellationToken token) {
    if (token.isCancelled())
        co_return StreamedReply::Result{};
    // A closing tag in the text went to the model broken up; a reply that copied it is mended
    // before it is shown or kept.
    if (PromptBlock::needsGuard(cleanedText) && progress)
        progress = [shown = std::move(progress)](const QString &text) { shown(PromptBlock::unguard(text)); };
    QCoro::Task<StreamedReply::Result> running =
        StreamedReply::run(ComposePrompt::request(format, cleanedText, outputLanguage), llm,
                           ComposePrompt::timeBudget(format, cleanedText), std::move(progress), std::move(token));
    StreamedReply::Result reply = co_await std::move(running);
    // The progress wrapper mends only what is shown, so the final text is mended here as well.
    reply.text = contentOf(PromptBlock::unguard(reply.text));
    co_return reply;
}

} // namespace velmora::Composition
