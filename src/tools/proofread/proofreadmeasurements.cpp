/*
 * Turns the tally of an ended check into the figures stored with its History run, and defines how
 * they are coded. measure copies the tally's counts, counts the source text and works out the
 * times. codec ties the members to their stored keys, using the two string functions for the end.
 */
#include "tools/proofread/proofreadmeasurements.h"

#include "core/measurementscodec.h"
#include "text/characters.h"
#include "text/wordcount.h"

namespace velmora {

namespace {

using End = ProofreadMeasurements::End;

// The cast cuts towards zero: 1,999,999 nanoseconds become 1 millisecond, and anything shorter
// than a millisecond becomes 0.
qint64 wholeMilliseconds(std::chrono::nanoseconds duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

} // namespace

QString toString(End end) {
    return end == End::Stopped ? QStringLiteral("stopped") : QStringLiteral("finished");
}

std::optional<End> proofreadMeasurementsEndFromString(const QString &raw) {
    if (raw == QLatin1String("finished"))
        return End::Finished;
    if (raw == QLatin1String("stopped"))
        return End::Stopped;
    return std::nullopt;
}

ProofreadMeasurements ProofreadMeasurements::measure(const CheckTally &tally, ProofreadCheckEnd end,
                                                     const QString &textModel) {
    ProofreadMeasurements m;
    m.language = proofreadLanguageCode(tally.language);
    m.sourceCharacters = countCharacters(tally.source);
    // Uses the language set above, so that assignment has to come first.
    m.sourceWords = countWords(tally.source, m.language);
    m.countVersion = kCountVersion;
    m.chunks = tally.chunks;
    m.cachedChunks = tally.cached;
    m.failedChunks = tally.failed;
    m.suggestions = tally.suggestions;
    m.droppedEdits = tally.droppedEdits;
    m.end = end == ProofreadCheckEnd::Stopped ? End::Stopped : End::Finished;
    m.promptTokens = tally.promptTokens;
    m.completionTokens = tally.completionTokens;
    // Without a first result the field stays unset, which keeps it apart from a measured 0.
    if (tally.firstResult)
        m.firstResultMs = wholeMilliseconds(*tally.firstResult);
    // Takes this moment as the check's end, so measure must be called as the check ends, not
    // later. The counting above falls within the time.
    m.checkMs = wholeMilliseconds(ContinuousClock::now() - tally.started);
    m.textModel = textModel;
    return m;
}

const MeasurementsCodec<ProofreadMeasurements> &ProofreadMeasurements::codec() {
    using M = ProofreadMeasurements;
    // Built once, on the first call, and shared afterwards. A new member needs its own line here,
    // and renaming a key changes the stored form. The end is an enum, so it brings its conversions
    // both ways.
    static const MeasurementsCodec<M> fields =
        MeasurementsCodec<M>()
            .field("language", &M::language)
            .field("sourceCharacters", &M::sourceCharacters)
            .field("sourceWords", &M::sourceWords)
            .field("countVersion", &M::countVersion)
            .field("chunks", &M::chunks)
            .field("cachedChunks", &M::cachedChunks)
            .field("failedChunks", &M::failedChunks)
            .field("suggestions", &M::suggestions)
            .field("droppedEdits", &M::droppedEdits)
            .field("end", &M::end, &toString, &proofreadMeasurementsEndFromString)
            .field("promptTokens", &M::promptTokens)
            .field("completionTokens", &M::completionTokens)
            .field("firstResultMs", &M::firstResultMs)
            .field("checkMs", &M::checkMs)
            .field("textModel", &M::textModel);
    return fields;
}

} // namespace velmora
