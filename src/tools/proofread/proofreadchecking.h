#pragma once

#include "core/cancellationtoken.h"
#include "text/textrange.h"
#include "tools/proofread/chunker.h"
#include "tools/proofread/languageprofile.h"
#include "tools/proofread/proofreadsuggestion.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>
#include <optional>

namespace velmora {

// What a check needs of the checking engine: a planned text worked through chunk by chunk.
class ProofreadChecking {
public:
    struct Plan {
        LanguageProfile profile = LanguageProfile::english();
        QList<Chunker::Chunk> chunks;     // in text order
        QList<TextRange> protectedRanges; // in the whole text
    };

    // What one chunk of a run came to.
    struct ChunkResult {
        qsizetype index = 0;
        QList<ProofreadSuggestion> suggestions; // positioned in the whole planned text
        bool cached = false;
        bool failed = false;
        // Failed because the chunk is too long for the model: checking again cannot help.
        bool tooLong = false;
        std::optional<qint64> promptTokens;
        std::optional<qint64> completionTokens;
        qsizetype droppedEdits = 0;
    };

    using ChunkHandler = std::function<void(const ChunkResult &)>;

    virtual ~ProofreadChecking() = default;
    // Calls onChunk once per handled chunk, in order, before the next chunk is asked for;
    // returns after the last one or, silently, at the first cancellation it notices.
    virtual QCoro::Task<> run(Plan plan, ChunkHandler onChunk, CancellationToken token = {}) = 0;
};

} // namespace velmora
