/*
 * Maps the check language to its stored code and back, matching case exactly, so "EN" gives
 * nothing.
 */
#include "tools/proofread/proofreadlanguage.h"

namespace velmora {

// Any value but Japanese becomes "en".
QString proofreadLanguageCode(ProofreadLanguage language) {
    return language == ProofreadLanguage::Japanese ? QStringLiteral("ja") : QStringLiteral("en");
}

std::optional<ProofreadLanguage> proofreadLanguageFromCode(const QString &code) {
    if (code == QLatin1String("en"))
        return ProofreadLanguage::English;
    if (code == QLatin1String("ja"))
        return ProofreadLanguage::Japanese;
    return std::nullopt;
}

} // namespace velmora
