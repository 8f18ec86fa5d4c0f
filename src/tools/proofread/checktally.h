#pragma once

#include "core/continuousclock.h"
#include "tools/proofread/proofreadchecking.h"
#include "tools/proofread/proofreadlanguage.h"

#include <QString>

#include <chrono>
#include <optional>

namespace velmora {

// The running count of one check, from its start to its end: what its History run and log say.
struct CheckTally {
    QString source; // the text as the check started
    ProofreadLanguage language = ProofreadLanguage::English;
    qsizetype chunks = 0;
    ContinuousClock::time_point started = ContinuousClock::now();
    qsizetype received = 0;
    qsizetype cached = 0;
    qsizetype failed = 0;
    qsizetype tooLong = 0;     // of the failed, those too long for the model
    qsizetype suggestions = 0; // as they came, before the merge dropped any
    qsizetype droppedEdits = 0;
    std::optional<qint64> promptTokens;
    std::optional<qint64> completionTokens;
    std::optional<std::chrono::nanoseconds> firstResult;

    // Counts one chunk's result.
    void add(const ProofreadChecking::ChunkResult &result);
};

} // namespace velmora
