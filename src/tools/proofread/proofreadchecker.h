#pragma once

// The checking engine: plans a text into chunks and corrects them one at a time, handing each
// chunk's surviving edits back as suggestions.

#include "llm/chatwire.h"
#include "tools/proofread/corrector.h"
#include "tools/proofread/editfilter.h"
#include "tools/proofread/proofreadchecking.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace velmora {

class SpellingService;
class TextGenerator;

class ProofreadChecker : public ProofreadChecking {
public:
    // spelling, when given, lets the filter tell US from British spellings once it has both
    // dictionaries; it must outlive the checker.
    ProofreadChecker(std::unique_ptr<Corrector> corrector, SpellingService *spelling);
    ProofreadChecker(TextGenerator &llm, SpellingService *spelling);

    static Plan plan(const QString &text);
    QCoro::Task<> run(Plan plan, ChunkHandler onChunk, CancellationToken token = {}) override;

    // The correction of the last chunk of a heading or list item without the words the model
    // ran on with after the source's end, up to the last punctuation it brought along; the
    // source's own words are never cut.
    static QString trimTrailing(const QString &correction, const QString &source, const LanguageProfile &profile);

    static LLMChatRequest request(const QString &text, const LanguageProfile &profile);
    static QList<LLMMessage> messages(const QString &text, ProofreadLanguage language);
    // The tags of the request's blocks, which a chunk's own text may not bring in whole.
    static const QStringList &tags();

    static const QString englishPrompt;
    static const QString japanesePrompt;
    static const QList<std::pair<QString, QString>> englishFewShots;
    static const QList<std::pair<QString, QString>> japaneseFewShots;

    Corrector &corrector() { return *m_corrector; }

private:
    QCoro::Task<std::optional<EditFilter::Spelling>> spellingFor(QStringList words, CancellationToken token);

    std::unique_ptr<Corrector> m_corrector;
    SpellingService *m_spelling;
    std::optional<bool> m_bothDictionaries;
};

} // namespace velmora
