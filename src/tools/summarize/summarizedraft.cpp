/*
 * Adds the style and language, as their raw strings, to the shared draft's JSON, and reads them
 * back through the field reader that readTexts() returns after loading the shared part.
 */
#include "tools/summarize/summarizedraft.h"

namespace velmora {

QJsonObject SummarizeDraft::toJson() const {
    return json({{"style", toString(style)}, {"language", toString(language)}});
}

SummarizeDraft SummarizeDraft::fromJson(const QJsonObject &o) {
    SummarizeDraft draft;
    const DraftFields fields = draft.readTexts(o, "summarize draft");
    draft.style = fields.raw("style", &summaryStyleFromString);
    draft.language = fields.raw("language", &summaryLanguageFromString);
    return draft;
}

} // namespace velmora
