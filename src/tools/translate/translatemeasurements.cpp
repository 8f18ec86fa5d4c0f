/*
 * Ties each figure of a Translate run to its JSON key in one table, which the codec uses in both
 * directions.
 */
#include "tools/translate/translatemeasurements.h"

#include "core/measurementscodec.h"

namespace velmora {

// The table is built on the first call and shared from then on, so callers get a reference that
// stays valid.
const MeasurementsCodec<TranslateMeasurements> &TranslateMeasurements::codec() {
    using M = TranslateMeasurements;
    // The strings are the stored keys: renaming one cuts off values already saved under the old
    // name. A new member needs its own entry here to be stored. Tone is an enum, so it also passes
    // its two string conversions.
    static const MeasurementsCodec<M> fields = MeasurementsCodec<M>()
                                                   .field("sourceLanguage", &M::sourceLanguage)
                                                   .field("targetLanguage", &M::targetLanguage)
                                                   .field("detected", &M::detected)
                                                   .field("tone", &M::tone, &toString, &translateToneFromString)
                                                   .field("sourceCharacters", &M::sourceCharacters)
                                                   .field("resultCharacters", &M::resultCharacters)
                                                   .field("resultWords", &M::resultWords)
                                                   .field("countVersion", &M::countVersion)
                                                   .field("promptTokens", &M::promptTokens)
                                                   .field("completionTokens", &M::completionTokens)
                                                   .field("translateMs", &M::translateMs)
                                                   .field("firstTextMs", &M::firstTextMs)
                                                   .field("textModel", &M::textModel);
    return fields;
}

} // namespace velmora
