#pragma once

// The figures of one finished Translate run, stored as JSON with the run's History event.
// Every field is optional; the session fills all but the token counts and the first-text time
// whenever it records a run.

#include "core/measurementscodec.h"
#include "tools/translate/translatetone.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmora {

struct TranslateMeasurements : CodedMeasurements<TranslateMeasurements> {
    static constexpr qint64 kVersion = 1;

    std::optional<QString> sourceLanguage;
    std::optional<QString> targetLanguage;
    std::optional<bool> detected;
    std::optional<TranslateTone> tone;
    std::optional<qint64> sourceCharacters;
    std::optional<qint64> resultCharacters;
    std::optional<qint64> resultWords;
    std::optional<qint64> countVersion;
    std::optional<qint64> promptTokens;
    std::optional<qint64> completionTokens;
    std::optional<qint64> translateMs;
    std::optional<qint64> firstTextMs;
    std::optional<QString> textModel;

    bool operator==(const TranslateMeasurements &) const = default;

    static const MeasurementsCodec<TranslateMeasurements> &codec();
};

} // namespace velmora
