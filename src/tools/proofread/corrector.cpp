/*
 * Gets one chunk corrected by the language model and keeps the result for the next identical
 * request. correct() first looks in the cache; on a miss it streams a reply, takes the corrected
 * text out of it, checks that the chunk's tags survived and normalises it for the language. Only
 * text that passes these steps is cached, so a chunk that failed is put to the model again when it
 * next comes.
 */
#include "tools/proofread/corrector.h"

#include "llm/llmruntime.h"
#include "llm/promptblock.h"
#include "tools/proofread/proofreadchecker.h"

namespace velmora {

namespace {

// Composing the text first lets "e" plus a combining accent and the single character "é" share one
// entry.
QString cacheKey(const QString &text, ProofreadLanguage language) {
    return proofreadLanguageCode(language) + u'\n' + text.normalized(QString::NormalizationForm_C);
}

// How often each tag of the request occurs in the text, opening and closing forms apart.
QList<qsizetype> tagCounts(const QString &text) {
    // Counts stand in the fixed order of tags(), so two lists can be compared directly.
    QList<qsizetype> counts;
    for (const QString &tag : ProofreadChecker::tags()) {
        counts.append(text.count(u'<' + tag + u'>', Qt::CaseInsensitive));
        counts.append(text.count(QStringLiteral("</") + tag + u'>', Qt::CaseInsensitive));
    }
    return counts;
}

} // namespace

Corrector::Corrector(TextGenerator &llm, Budget budget) : m_llm(llm), m_budget(std::move(budget)) {}

std::optional<QString> Corrector::extracted(const QString &reply) {
    static const QString opening = QStringLiteral("<corrected>");
    const qsizetype last = reply.lastIndexOf(opening);
    QString text = last >= 0 ? reply.sliced(last + opening.size()) : reply;
    text.remove(QStringLiteral("</corrected>"));
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QCoro::Task<Corrector::Correction> Corrector::correct(QString text, LanguageProfile profile, CancellationToken token) {
    const QString key = cacheKey(text, profile.language);
    // The cached value is copied out before any suspension, so an insert or clear by another
    // running call cannot invalidate the iterator.
    if (const auto cached = m_cache.constFind(key); cached != m_cache.cend())
        co_return Correction{*cached, std::nullopt};

    const LLMChatRequest request = ProofreadChecker::request(text, profile);
    StreamedReply::Result reply = co_await StreamedReply::run(request, m_llm, m_budget(request), {}, token);
    // The reply goes back with the empty correction, so the caller can see how it ended.
    if (reply.end.kind != StreamedReply::End::Kind::Finished)
        co_return Correction{std::nullopt, std::move(reply)};
    std::optional<QString> corrected = extracted(reply.text);
    if (corrected && PromptBlock::needsGuard(text, ProofreadChecker::tags())) {
        // The chunk's own tags went in broken up; a reply that lost them, or dropped any, cannot
        // be lined up with the chunk.
        *corrected = PromptBlock::unguard(*corrected);
        if (tagCounts(*corrected) != tagCounts(text))
            corrected.reset();
    }
    if (!corrected)
        co_return Correction{std::nullopt, std::move(reply)};
    QString normalized = profile.normalize(*corrected);
    // With 500 entries held, the next insert leaves just one.
    if (m_cache.size() >= kCacheLimit)
        m_cache.clear();
    m_cache.insert(key, normalized);
    co_return Correction{std::move(normalized), std::move(reply)};
}

} // namespace velmora
