#include "tools/summarize/summarizedraft.h"

#include "core/uuid.h"
#include "tools/texttool/draftfields.h"

namespace velmora {

QJsonObject SummarizeDraft::toJson() const {
    QJsonObject o;
    o.insert(QLatin1StringView("source"), source);
    o.insert(QLatin1StringView("style"), toString(style));
    o.insert(QLatin1StringView("language"), toString(language));
    o.insert(QLatin1StringView("result"), result);
    if (taskId)
        o.insert(QLatin1StringView("taskId"), uuidString(*taskId));
    if (resultCut)
        o.insert(QLatin1StringView("resultCut"), true);
    return o;
}

SummarizeDraft SummarizeDraft::fromJson(const QJsonObject &o) {
    const DraftFields fields(o, "summarize draft");
    SummarizeDraft draft;
    draft.source = fields.string("source");
    draft.style = fields.raw("style", &summaryStyleFromString);
    draft.language = fields.raw("language", &summaryLanguageFromString);
    draft.result = fields.string("result");
    draft.taskId = fields.taskId();
    draft.resultCut = fields.flag("resultCut");
    return draft;
}

} // namespace velmora
