/*
 * Converts the Translate draft to and from JSON, adding source mode, target and tone to the text
 * fields its base type reads and writes.
 */
#include "tools/translate/translatedraft.h"

namespace velmora {

std::optional<TranslateLanguage> TranslateDraft::chosenSource() const {
    return translateLanguageFromString(sourceMode);
}

QString TranslateDraft::sourceModeFor(std::optional<TranslateLanguage> chosen) {
    return chosen ? toString(*chosen) : QStringLiteral("auto");
}

QJsonObject TranslateDraft::toJson() const {
    return json({{"sourceMode", sourceMode}, {"target", toString(target)}, {"tone", toString(tone)}});
}

TranslateDraft TranslateDraft::fromJson(const QJsonObject &o) {
    TranslateDraft draft;
    const DraftFields fields = draft.readTexts(o, "translate draft");
    // Kept as written: an unknown mode survives loading and saving, and only chosenSource() reads
    // it as automatic.
    draft.sourceMode = fields.string("sourceMode");
    draft.target = fields.raw("target", &translateLanguageFromString);
    draft.tone = fields.raw("tone", &translateToneFromString);
    return draft;
}

} // namespace velmora
