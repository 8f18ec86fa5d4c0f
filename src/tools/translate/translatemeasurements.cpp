#include "tools/translate/translatemeasurements.h"

#include "core/measurementscodec.h"

namespace velmora {

namespace {

using M = TranslateMeasurements;

const MeasurementsCodec<M> &codec() {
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

} // namespace

QJsonObject TranslateMeasurements::toJson() const {
    return codec().toJson(*this);
}

std::optional<TranslateMeasurements> TranslateMeasurements::fromJson(const QJsonObject &object) {
    return codec().fromJson(object);
}

QString TranslateMeasurements::encoded() const {
    return codec().encode(*this);
}

std::optional<TranslateMeasurements> TranslateMeasurements::decode(const QString &json) {
    return codec().decode(json);
}

} // namespace velmora
