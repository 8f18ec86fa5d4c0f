/*
 * Fills in the figures of a run and maps them to their stored names. Recording a composition takes
 * its clean-up first and then, when there is one, its compose reply; countResult() adds the counts
 * of the text that came out. codec() holds the single table that ties the names to the members.
 */
#include "tools/voicecompose/voicecomposemeasurements.h"

#include "core/enumname.h"
#include "text/wordcount.h"

namespace velmora {

qint64 wholeMilliseconds(std::chrono::nanoseconds duration) {
    // The cast drops the fraction: 1,999,999 ns becomes 1 ms.
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

void VoiceComposeMeasurements::record(const StreamedReply::Result &reply) {
    end = measuredEnd(reply.end);
    // No first text is stored as no value, which keeps it apart from a text that came within the
    // first millisecond and counts as 0.
    firstTextMs = reply.firstText ? std::optional(wholeMilliseconds(*reply.firstText)) : std::nullopt;
    composeMs = wholeMilliseconds(reply.duration);
    promptTokens = reply.promptTokens;
    completionTokens = reply.completionTokens;
}

void VoiceComposeMeasurements::record(const Composition::Result &result) {
    const Composition::Cleanup &c = result.cleanup;
    cleanup = c.applied ? Cleanup::Applied : Cleanup::Skipped;
    // Uses spokenLanguage, so that must be set before this call, as VoiceComposeSession::compose()
    // does. Without text the counts stay unset instead of becoming 0.
    if (!c.text.isEmpty()) {
        spokenCharacters = countCharacters(c.text);
        spokenWords = countWords(c.text, spokenLanguage);
        countVersion = kCountVersion;
    }
    cleanupMs = wholeMilliseconds(c.duration);
    cleanupPromptTokens = c.promptTokens;
    cleanupCompletionTokens = c.completionTokens;
    // Clean text has no compose reply, and its compose figures stay unset.
    if (result.reply)
        record(*result.reply);
}

void VoiceComposeMeasurements::countResult(const QString &text) {
    if (text.isEmpty())
        return;
    characters = countCharacters(text);
    words = countWords(text, outputLanguage ? outputLanguage : spokenLanguage);
    countVersion = kCountVersion;
}

const MeasurementsCodec<VoiceComposeMeasurements> &VoiceComposeMeasurements::codec() {
    using M = VoiceComposeMeasurements;
    // Built once and shared. The strings are the keys in the stored JSON: renaming one cuts the
    // field off from the records already written, while renaming the member does not.
    static const MeasurementsCodec<M> fields =
        MeasurementsCodec<M>()
            .field("format", &M::format, &toString, &composeFormatFromString)
            .field("spokenLanguage", &M::spokenLanguage)
            .field("outputLanguage", &M::outputLanguage)
            .field("audioSeconds", &M::audioSeconds)
            .field("chunks", &M::chunks)
            .field("micInterrupted", &M::micInterrupted)
            .field("transcribeMs", &M::transcribeMs)
            .field("spokenCharacters", &M::spokenCharacters)
            .field("spokenWords", &M::spokenWords)
            .field("cleanup", &M::cleanup, &enumName<M::Cleanup>, &enumFromName<M::Cleanup>)
            .field("cleanupMs", &M::cleanupMs)
            .field("cleanupPromptTokens", &M::cleanupPromptTokens)
            .field("cleanupCompletionTokens", &M::cleanupCompletionTokens)
            .field("end", &M::end, &toString, &replyEndFromString)
            .field("firstTextMs", &M::firstTextMs)
            .field("composeMs", &M::composeMs)
            .field("promptTokens", &M::promptTokens)
            .field("completionTokens", &M::completionTokens)
            .field("characters", &M::characters)
            .field("words", &M::words)
            .field("countVersion", &M::countVersion)
            .field("speechModel", &M::speechModel)
            .field("textModel", &M::textModel);
    return fields;
}

} // namespace velmora
