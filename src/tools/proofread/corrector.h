#pragma once

// Asks the writing model for the corrected text of one chunk, and remembers the answers.

#include "core/cancellationtoken.h"
#include "llm/streamedreply.h"
#include "tools/proofread/languageprofile.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace velmora {

class TextGenerator;

class Corrector {
public:
    struct Correction {
        std::optional<QString> text;                // normalised; none when the chunk got no usable correction
        std::optional<StreamedReply::Result> reply; // none when the cache answered
    };

    // The most corrections kept; the insert that finds the cache full empties it first.
    static constexpr qsizetype kCacheLimit = 500;

    // The time a reply may take once the server has the request (a cold model's load does not
    // count against it).
    using Budget = std::function<std::chrono::nanoseconds(const LLMChatRequest &)>;

    explicit Corrector(TextGenerator &llm, Budget budget = &StreamedReply::budgetFor);

    // Never fails. Cancelling ends the request; the correction then has no text.
    QCoro::Task<Correction> correct(QString text, LanguageProfile profile, CancellationToken token = {});

    qsizetype cacheSize() const { return m_cache.size(); }

    // The corrected text of a finished reply: what follows its last "<corrected>" (or all of
    // it), without "</corrected>", trimmed; none when empty.
    static std::optional<QString> extracted(const QString &reply);

private:
    TextGenerator &m_llm;
    Budget m_budget;
    QHash<QString, QString> m_cache; // language code and the chunk's composed form
};

} // namespace velmora
