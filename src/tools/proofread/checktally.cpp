/*
 * Adds up the chunk results of one check, one add call per result.
 */
#include "tools/proofread/checktally.h"

namespace velmora {

void CheckTally::add(const ProofreadChecking::ChunkResult &result) {
    if (!firstResult)
        firstResult = ContinuousClock::now() - started;
    ++received;
    if (result.cached)
        ++cached;
    if (result.failed)
        ++failed;
    if (result.tooLong)
        ++tooLong;
    suggestions += result.suggestions.size();
    droppedEdits += result.droppedEdits;
    // Token totals stay empty until a result reports some: none, 5 and 7 make 12.
    if (result.promptTokens)
        promptTokens = promptTokens.value_or(0) + *result.promptTokens;
    if (result.completionTokens)
        completionTokens = completionTokens.value_or(0) + *result.completionTokens;
}

} // namespace velmora
