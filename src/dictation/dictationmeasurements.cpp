#include "dictation/dictationmeasurements.h"

#include "core/enumname.h"
#include "core/measurementscodec.h"

namespace velmora {

namespace {

using M = DictationMeasurements;

const MeasurementsCodec<M> &codec() {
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

} // namespace

QJsonObject DictationMeasurements::toJson() const {
    return codec().toJson(*this);
}

std::optional<DictationMeasurements> DictationMeasurements::fromJson(const QJsonObject &object) {
    return codec().fromJson(object);
}

QString DictationMeasurements::encoded() const {
    return codec().encode(*this);
}

std::optional<DictationMeasurements> DictationMeasurements::decode(const QString &json) {
    return codec().decode(json);
}

} // namespace velmora
