/*
 * Describes how the figures of a run are written and read, pairing each member with its JSON key
 * in one shared table.
 */
#include "dictation/dictationmeasurements.h"

#include "core/enumname.h"
#include "core/measurementscodec.h"

namespace velmora {

const MeasurementsCodec<DictationMeasurements> &DictationMeasurements::codec() {
    using M = DictationMeasurements;
    // Built at the first call and kept for the life of the program, so the returned reference
    // stays valid. The enum members carry a pair of conversion functions; renaming an enumerator
    // therefore changes the stored value.
    static const MeasurementsCodec<M> fields =
        MeasurementsCodec<M>()
            .field("audioSeconds", &M::audioSeconds)
            .field("chunks", &M::chunks)
            .field("characters", &M::characters)
            .field("words", &M::words)
            .field("countVersion", &M::countVersion)
            .field("cleanup", &M::cleanup, &enumName<M::Cleanup>, &enumFromName<M::Cleanup>)
            .field("promptTokens", &M::promptTokens)
            .field("completionTokens", &M::completionTokens)
            .field("delivery", &M::delivery, &enumName<M::Delivery>, &enumFromName<M::Delivery>)
            .field("micInterrupted", &M::micInterrupted)
            .field("transcribeMs", &M::transcribeMs)
            .field("cleanupMs", &M::cleanupMs)
            .field("speechModel", &M::speechModel)
            .field("textModel", &M::textModel);
    return fields;
}

} // namespace velmora
