#pragma once

#include <QString>

#include <optional>

namespace velmora {

// The language of a check; its code is how drafts, History and the logs name it.
enum class ProofreadLanguage { English, Japanese };

// "en" or "ja".
QString proofreadLanguageCode(ProofreadLanguage language);
// The language of exactly "en" or "ja"; any other text names none.
std::optional<ProofreadLanguage> proofreadLanguageFromCode(const QString &code);

} // namespace velmora
