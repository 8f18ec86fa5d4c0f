#pragma once

// The figures of one recorded check, stored as JSON with its History run: the language, the size
// of the text, how its chunks went, what the filter dropped, the token use, the timings and the
// model file. Every field is optional; a recorded check fills all but the token counts and the
// first result's time, which it fills when it has them.

#include "core/measurementscodec.h"
#include "tools/proofread/checktally.h"
#include "tools/proofread/proofreadcheckend.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmora {

struct ProofreadMeasurements : CodedMeasurements<ProofreadMeasurements> {
    static constexpr qint64 kVersion = 1;
    static constexpr qint64 kCountVersion = 1;

    // A partial check counts as finished here: its failed chunks show in failedChunks.
    enum class End { Finished, Stopped };

    std::optional<QString> language;
    std::optional<qint64> sourceCharacters;
    std::optional<qint64> sourceWords;
    std::optional<qint64> countVersion;
    std::optional<qint64> chunks;
    std::optional<qint64> cachedChunks;
    std::optional<qint64> failedChunks;
    std::optional<qint64> suggestions;
    std::optional<qint64> droppedEdits;
    std::optional<End> end;
    std::optional<qint64> promptTokens;
    std::optional<qint64> completionTokens;
    std::optional<qint64> firstResultMs;
    std::optional<qint64> checkMs;
    std::optional<QString> textModel;

    bool operator==(const ProofreadMeasurements &) const = default;

    // The record of a check that ends now; milliseconds are whole, the fraction dropped.
    static ProofreadMeasurements measure(const CheckTally &tally, ProofreadCheckEnd end, const QString &textModel);

    static const MeasurementsCodec<ProofreadMeasurements> &codec();
};

// "finished", "stopped".
QString toString(ProofreadMeasurements::End end);
std::optional<ProofreadMeasurements::End> proofreadMeasurementsEndFromString(const QString &raw);

} // namespace velmora
