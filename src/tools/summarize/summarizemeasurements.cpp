/*
 * Turns a run's start data and its reply into one flat record, and defines how that record maps to
 * JSON. measure() fills the members and codec() ties each to a key, so a new figure needs a
 * member, an assignment and a codec field to be both recorded and stored.
 */
#include "tools/summarize/summarizemeasurements.h"

#include "core/measurementscodec.h"
#include "text/wordcount.h"

namespace velmora {

namespace {

// The cast truncates toward zero: 1,999,999 ns gives 1, and anything under a millisecond gives 0.
qint64 wholeMilliseconds(std::chrono::nanoseconds duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

} // namespace

SummarizeMeasurements SummarizeMeasurements::measure(const Start &start, const StreamedReply::Result &reply,
                                                     const QString &model) {
    SummarizeMeasurements m;
    m.style = start.style;
    m.languageChoice = start.languageChoice;
    m.sourceLanguage = start.detected;
    m.outputLanguage = start.outputLanguage;
    m.sourceCharacters = countCharacters(start.text);
    m.sourceWords = countWords(start.text, start.detected);
    m.resultCharacters = countCharacters(reply.text);
    m.resultWords = countWords(reply.text, start.outputLanguage);
    m.countVersion = kCountVersion;
    m.end = measuredEnd(reply.end);
    m.promptTokens = reply.promptTokens;
    m.completionTokens = reply.completionTokens;
    // A reply that never produced text leaves this field empty. Storing 0 instead would look like
    // a first text that arrived within a millisecond.
    if (reply.firstText)
        m.firstTextMs = wholeMilliseconds(*reply.firstText);
    m.summarizeMs = wholeMilliseconds(reply.duration);
    m.textModel = model;
    return m;
}

const MeasurementsCodec<SummarizeMeasurements> &SummarizeMeasurements::codec() {
    using M = SummarizeMeasurements;
    // Built once, on first use, and shared by all callers. The keys are the stored format, so
    // renaming one would leave the values of existing records under a key no longer read. Each
    // enum field needs a matching pair of functions: what toString writes, the parser beside it
    // must accept.
    static const MeasurementsCodec<M> fields =
        MeasurementsCodec<M>()
            .field("style", &M::style, &toString, &summaryStyleFromString)
            .field("languageChoice", &M::languageChoice, &toString, &summaryLanguageFromString)
            .field("sourceLanguage", &M::sourceLanguage)
            .field("outputLanguage", &M::outputLanguage)
            .field("sourceCharacters", &M::sourceCharacters)
            .field("sourceWords", &M::sourceWords)
            .field("resultCharacters", &M::resultCharacters)
            .field("resultWords", &M::resultWords)
            .field("countVersion", &M::countVersion)
            .field("end", &M::end, &toString, &replyEndFromString)
            .field("promptTokens", &M::promptTokens)
            .field("completionTokens", &M::completionTokens)
            .field("firstTextMs", &M::firstTextMs)
            .field("summarizeMs", &M::summarizeMs)
            .field("textModel", &M::textModel);
    return fields;
}

} // namespace velmora
